#pragma once

#include "ui/panels/entities/lecture_panel_host.h"

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace morvalen {

class ColorPickerDialog;
class Executor;
class LectureQuestionDialog;

// The lecture panels' host on the screen: its dialogs open over the window of the widget it is
// anchored to, messages go to the shell's messages panel, the selection to the active document
// window when it shows the document, else to the document's first window. Once the widget is
// gone (detach) every question answers no.
class GtkLecturePanelHost : public LecturePanelHost {
public:
    GtkLecturePanelHost(Gtk::Widget& anchor, Executor& executor);

    void detach() { _anchor = nullptr; }

    Task<bool> confirm(LectureQuestion question) override;
    Task<std::optional<MVColor>> pickColour(MVColor initial) override;
    Task<std::shared_ptr<CourseSubLecture>> subLectureDialog(std::shared_ptr<CourseMultiLecture> parent,
                                                             std::shared_ptr<CourseSubLecture> subLecture) override;
    MessagesHook* messages() override;
    void select(const DataEnvironment& environment, const std::string& entityType,
                const std::shared_ptr<MVObject>& entity) override;

    // The colour picker on screen, if any (tests answer it).
    static ColorPickerDialog* openColourPicker();

private:
    Gtk::Window* _window() const;

    Gtk::Widget* _anchor;
    Executor& _executor;
};

}  // namespace morvalen
