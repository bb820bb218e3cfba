#include "objects/sessions/lecture_session.h"

#include <exception>

#include "exceptions/errors.h"
#include "objects/lecture.h"
#include "objects/not_implemented.h"
#include "utils/logging_system.h"

namespace morvalen {

std::shared_ptr<MVObject> LectureSession::getLecture() const {
    if (auto own = _ownLecture.lock()) return own;
    auto parent = getParentLecture();
    return std::dynamic_pointer_cast<Lecture>(parent) ? parent : nullptr;
}

void LectureSession::setLecture(const std::shared_ptr<MVObject>& lecture) {
    const auto asLecture = std::dynamic_pointer_cast<Lecture>(lecture);
    if (!asLecture) {
        LoggingSystem::logWarning("LectureSession.setLecture called with non-Lecture object");
        throw ArgumentError("LectureSession.setLecture called with non-Lecture object");
    }
    lectureID = std::to_string(asLecture->id);
    _ownLecture = asLecture;
    Session::setLecture(lecture);
    if (auto collection = asLecture->getTimeCollection()) setTimeCollection(collection);
    notifyListeners();
}

std::string LectureSession::getDescription() const {
    const auto lecture = getLecture();
    if (!lecture) return getName();
    return lecture->getName() + " - " + getName();
}

std::vector<std::shared_ptr<RoomInstance>> LectureSession::getRooms() { return {}; }

std::shared_ptr<SessionResources> LectureSession::generateResources(int, std::set<std::string>*) {
    notImplementedYet("LectureSession::generateResources");
}

void LectureSession::releaseResources() {
    try {
        lectureID.reset();
        MVObject::releaseResources();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error freeing lecture session resources: ") + error.what());
    }
}

}  // namespace morvalen
