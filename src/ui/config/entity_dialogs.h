#pragma once

#include <memory>

#include "interfaces/task.h"
#include "objects/model_fwd.h"

namespace morvalen {

class DataEnvironment;

// The add and edit dialogs the object lists open, as the GTK-free configurations see them. Each
// completes with the dialog's result, or null when it was cancelled. The dialogs implement it.
class EntityDialogs {
public:
    virtual ~EntityDialogs() = default;

    // Adds the new teacher to the school itself.
    virtual Task<std::shared_ptr<Professor>> addProfessor(DataEnvironment& environment) = 0;
    virtual Task<std::shared_ptr<Professor>> editProfessor(DataEnvironment& environment,
                                                           std::shared_ptr<Professor> professor) = 0;
    virtual Task<std::shared_ptr<RoomInstance>> addRoom(DataEnvironment& environment) = 0;
    virtual Task<std::shared_ptr<RoomInstance>> editRoom(DataEnvironment& environment,
                                                         std::shared_ptr<RoomInstance> room) = 0;
    // A new course, not yet added.
    virtual Task<std::shared_ptr<Course>> addCourse(DataEnvironment& environment) = 0;
    virtual Task<std::shared_ptr<Course>> editCourse(DataEnvironment& environment, std::shared_ptr<Course> course) = 0;
    // Without a lecture a new one for the course; with one, that lecture edited.
    virtual Task<std::shared_ptr<CourseLecture>> courseLecture(DataEnvironment& environment,
                                                               std::shared_ptr<Course> course,
                                                               std::shared_ptr<CourseLecture> lecture) = 0;
    // Without a group a new one for the course (not added); with one, that group edited in place.
    virtual Task<std::shared_ptr<StudentGroup>> studentGroup(DataEnvironment& environment,
                                                             std::shared_ptr<Course> course,
                                                             std::shared_ptr<StudentGroup> group) = 0;
    virtual Task<std::shared_ptr<Meeting>> addMeeting(DataEnvironment& environment) = 0;
    virtual Task<std::shared_ptr<Meeting>> editMeeting(std::shared_ptr<Meeting> meeting) = 0;
    virtual Task<std::shared_ptr<StandBy>> addStandBy(DataEnvironment& environment) = 0;
};

}  // namespace morvalen
