/*
 * Binds a session to its lecture and collects what that lecture brings along. The lecture is held
 * weakly beside its id, with the parent reference as fallback, and the description and the
 * resources both reach it through getLecture(). Resources start from the base session's result and
 * gain groups and teachers according to the kind of lecture.
 */
#include "objects/sessions/lecture_session.h"

#include <exception>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/known_cast.h"
#include "objects/lecture.h"
#include "objects/sessions/resources.h"
#include "objects/student_group.h"
#include "utils/logging_system.h"

namespace morvalen {

std::shared_ptr<MVObject> LectureSession::getLecture() const {
    // The weak reference does not keep the lecture alive; once it has expired, the parent is
    // tried.
    if (auto own = _ownLecture.lock()) return own;
    auto parent = getParentLecture();
    return knownCast<Lecture>(parent.get()) ? parent : nullptr;
}

void LectureSession::setLecture(const std::shared_ptr<MVObject>& lecture) {
    const auto asLecture = std::dynamic_pointer_cast<Lecture>(lecture);
    if (!asLecture) {
        LoggingSystem::logWarning("LectureSession.setLecture called with non-Lecture object");
        throw ArgumentError("LectureSession.setLecture called with non-Lecture object");
    }
    // Id and reference are set before the base binding, so getLecture() already answers the new
    // lecture while that runs.
    lectureID = std::to_string(asLecture->id);
    _ownLecture = asLecture;
    Session::setLecture(lecture);
    setTimeCollection(asLecture->getTimeCollection());
    notifyListeners();
}

std::string LectureSession::getDescription() const {
    const auto lecture = getLecture();
    if (!lecture) return getName();
    return lecture->getName() + " - " + getName();
}

std::vector<std::shared_ptr<RoomInstance>> LectureSession::getRooms() {
    return {};
}

std::shared_ptr<SessionResources> LectureSession::generateResources(int depth, std::set<std::string>* visited) {
    auto resources = Session::generateResources(depth, visited);
    const auto lecture = getLecture();
    if (!lecture) return resources;
    resources->setLecture(lecture);
    if (const auto groupLecture = std::dynamic_pointer_cast<GroupLecture>(lecture)) {
        auto group = groupLecture->getGroup();
        // A sub-lecture without a group of its own takes the one of its multi-lecture. The class
        // name check is what makes the static cast valid.
        if (!group && groupLecture->className() == "GroupSubLecture") {
            if (const auto multi = std::static_pointer_cast<GroupSubLecture>(groupLecture)->getGroupMultiLecture()) {
                group = multi->getGroup();
            }
        }
        resources->addGroup(group);
        for (const auto& professor : groupLecture->professors()) resources->addProfessor(professor);
    } else if (const auto courseLecture = std::dynamic_pointer_cast<CourseLecture>(lecture)) {
        // A course lecture concerns each student group of its course.
        if (const auto course = courseLecture->getCourse()) {
            for (const auto& group : course->studentGroups()) resources->addGroup(group);
        }
    }
    return resources;
}

void LectureSession::releaseResources() {
    try {
        lectureID.reset();
        // Calls MVObject's release directly, passing over Session.
        MVObject::releaseResources();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error freeing lecture session resources: ") + error.what());
    }
}

}  // namespace morvalen
