#pragma once

#include <functional>
#include <memory>

#include "ui/config/entity_dialogs.h"

namespace Gtk {
class Window;
}

namespace morvalen {

class Executor;
class MessagesHook;

// The add and edit dialogs of the object lists, opened as modal dialogs over the window that
// shows the list (found when a dialog opens). The course lecture dialog is not wired yet: it
// answers nothing, as a cancelled dialog would.
class GtkEntityDialogs : public EntityDialogs {
public:
    using WindowFinder = std::function<Gtk::Window*()>;
    using MessagesFinder = std::function<MessagesHook*()>;

    // document is the list's own: the meeting rename reads its school.
    GtkEntityDialogs(Executor& executor, WindowFinder window, MessagesFinder messages,
                     std::shared_ptr<DataEnvironment> document);

    Task<std::shared_ptr<Professor>> addProfessor(DataEnvironment& environment) override;
    Task<std::shared_ptr<Professor>> editProfessor(DataEnvironment& environment,
                                                   std::shared_ptr<Professor> professor) override;
    Task<std::shared_ptr<RoomInstance>> addRoom(DataEnvironment& environment) override;
    Task<std::shared_ptr<RoomInstance>> editRoom(DataEnvironment& environment,
                                                 std::shared_ptr<RoomInstance> room) override;
    Task<std::shared_ptr<Course>> addCourse(DataEnvironment& environment) override;
    Task<std::shared_ptr<Course>> editCourse(DataEnvironment& environment, std::shared_ptr<Course> course) override;
    Task<std::shared_ptr<CourseLecture>> courseLecture(DataEnvironment& environment, std::shared_ptr<Course> course,
                                                       std::shared_ptr<CourseLecture> lecture) override;
    Task<std::shared_ptr<StudentGroup>> studentGroup(DataEnvironment& environment, std::shared_ptr<Course> course,
                                                     std::shared_ptr<StudentGroup> group) override;
    Task<std::shared_ptr<Meeting>> addMeeting(DataEnvironment& environment) override;
    Task<std::shared_ptr<Meeting>> editMeeting(std::shared_ptr<Meeting> meeting) override;
    Task<std::shared_ptr<StandBy>> addStandBy(DataEnvironment& environment) override;

private:
    // The window to open over; throws StateError when the list is not in a window.
    Gtk::Window& _window() const;

    Executor& _executor;
    WindowFinder _findWindow;
    MessagesFinder _findMessages;
    std::shared_ptr<DataEnvironment> _document;
};

}  // namespace morvalen
