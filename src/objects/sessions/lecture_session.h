#pragma once

#include <memory>
#include <set>
#include <string>

#include "objects/sessions/session.h"

namespace morvalen {

// A session of a lecture. Abstract: its one concrete form is SimpleLectureSession.
class LectureSession : public Session {
public:
    std::string className() const override { return "LectureSession"; }

    // The own lecture, else the parent reference when that is a lecture.
    std::shared_ptr<MVObject> getLecture() const override;
    // Warns and throws ArgumentError for an argument that is not a lecture; otherwise records the
    // lecture's id and the lecture, runs the base binding and notifies again.
    void setLecture(const std::shared_ptr<MVObject>& lecture) override;
    // The lecture's name, " - " and the session's name; the session's name without a lecture.
    std::string getDescription() const override;
    // A new empty list: a lecture session's rooms are read through getAssignedRooms.
    std::vector<std::shared_ptr<RoomInstance>> getRooms() override;
    std::shared_ptr<SessionResources> generateResources(int depth = 0,
                                                        std::set<std::string>* visited = nullptr) override;
    // Clears `lectureID`, then the base release; failures are logged, not passed on.
    void releaseResources() override;

protected:
    LectureSession() = default;
};

}  // namespace morvalen
