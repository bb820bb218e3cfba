/*
 * Opens the add and edit dialogs for school objects over whichever window the list is in at that
 * moment. Each operation looks up that window, passes it on to the matching dialog with the data
 * environment and the objects involved, and hands back the dialog's task unchanged. The operations
 * are plain functions rather than coroutines, so a missing window or document throws from the call
 * itself, not when the task is awaited. The executor is held by reference and must outlive this
 * object.
 */
#include "ui/dialogs/entities/gtk_entity_dialogs.h"

#include <gtkmm.h>

#include "exceptions/errors.h"
#include "ui/dialogs/entities/course_dialog.h"
#include "ui/dialogs/entities/course_lecture_dialog.h"
#include "ui/dialogs/entities/meeting_dialog.h"
#include "ui/dialogs/entities/professor_dialog.h"
#include "ui/dialogs/entities/room_dialog.h"
#include "ui/dialogs/entities/stand_by_dialog.h"
#include "ui/dialogs/entities/student_group_dialog.h"

namespace morvalen {

// Either finder may be empty: without a window finder no dialog can open, while without a messages
// finder the dialogs get a null hook. The document may be null too, and then only the meeting
// rename fails.
GtkEntityDialogs::GtkEntityDialogs(Executor& executor, WindowFinder window, MessagesFinder messages,
                                   std::shared_ptr<DataEnvironment> document)
    : _executor(executor),
      _findWindow(std::move(window)),
      _findMessages(std::move(messages)),
      _document(std::move(document)) {}

// An empty finder and a finder that returns null end in the same StateError, so the reference is
// never made from a null pointer.
Gtk::Window& GtkEntityDialogs::_window() const {
    Gtk::Window* window = _findWindow ? _findWindow() : nullptr;
    if (window == nullptr) throw StateError("The list is not shown in a window");
    return *window;
}

// The messages hook is looked up anew for each dialog, like the window, rather than kept from
// construction.
Task<std::shared_ptr<Professor>> GtkEntityDialogs::addProfessor(DataEnvironment& environment) {
    return AddProfessorDialog::show(_window(), _executor, environment, _findMessages ? _findMessages() : nullptr);
}

Task<std::shared_ptr<Professor>> GtkEntityDialogs::editProfessor(DataEnvironment& environment,
                                                                 std::shared_ptr<Professor> professor) {
    return EditProfessorDialog::show(_window(), _executor, environment, std::move(professor),
                                     _findMessages ? _findMessages() : nullptr);
}

Task<std::shared_ptr<RoomInstance>> GtkEntityDialogs::addRoom(DataEnvironment& environment) {
    return AddRoomDialog::show(_window(), _executor, environment, _findMessages ? _findMessages() : nullptr);
}

// No messages hook goes along here, unlike when a room is added.
Task<std::shared_ptr<RoomInstance>> GtkEntityDialogs::editRoom(DataEnvironment& environment,
                                                               std::shared_ptr<RoomInstance> room) {
    return EditRoomDialog::show(_window(), _executor, environment, std::move(room));
}

Task<std::shared_ptr<Course>> GtkEntityDialogs::addCourse(DataEnvironment& environment) {
    return AddCourseDialog::show(_window(), _executor, environment);
}

Task<std::shared_ptr<Course>> GtkEntityDialogs::editCourse(DataEnvironment& environment,
                                                           std::shared_ptr<Course> course) {
    return EditCourseDialog::show(_window(), _executor, environment, std::move(course));
}

// Unlike the other dialogs, this one is opened without the executor.
Task<std::shared_ptr<CourseLecture>> GtkEntityDialogs::courseLecture(DataEnvironment& environment,
                                                                     std::shared_ptr<Course> course,
                                                                     std::shared_ptr<CourseLecture> lecture) {
    return openCourseLectureDialog(_window(), environment, std::move(course), std::move(lecture));
}

Task<std::shared_ptr<StudentGroup>> GtkEntityDialogs::studentGroup(DataEnvironment& environment,
                                                                   std::shared_ptr<Course> course,
                                                                   std::shared_ptr<StudentGroup> group) {
    return StudentGroupDialog::show(_window(), _executor, environment, std::move(course), std::move(group));
}

Task<std::shared_ptr<Meeting>> GtkEntityDialogs::addMeeting(DataEnvironment& environment) {
    return AddMeetingDialog::show(_window(), _executor, environment, _findMessages ? _findMessages() : nullptr);
}

// No environment comes in with the call, so the list's own document is used. It is checked before
// the window is looked up, and a null one throws instead of being dereferenced.
Task<std::shared_ptr<Meeting>> GtkEntityDialogs::editMeeting(std::shared_ptr<Meeting> meeting) {
    if (!_document) throw StateError("The list has no document");
    return EditMeetingDialog::show(_window(), _executor, *_document, std::move(meeting));
}

Task<std::shared_ptr<StandBy>> GtkEntityDialogs::addStandBy(DataEnvironment& environment) {
    return AddStandByDialog::show(_window(), _executor, environment);
}

}  // namespace morvalen
