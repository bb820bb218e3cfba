/*
 * Answers the lecture panels' requests with real dialogs and windows. A question finds the window
 * above the anchor widget, opens its dialog there and suspends the coroutine until the user
 * answers; without a window it returns the negative answer at once. Messages and selection go
 * through the GUI environment instead, so they do not depend on the anchor.
 */
#include "ui/panels/entities/gtk_lecture_panel_host.h"

#include <gtkmm.h>

#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "environment/messages_panel.h"
#include "interfaces/completion.h"
#include "ui/dialogs/colour_picker_dialog.h"
#include "ui/dialogs/entities/sublecture_dialog.h"
#include "ui/panels/entities/lecture_question_dialog.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// Shared by all hosts: the picker opened last, cleared when it hides.
ColorPickerDialog* openPicker = nullptr;

}  // namespace

GtkLecturePanelHost::GtkLecturePanelHost(Gtk::Widget& anchor, Executor& executor)
    : _anchor(&anchor), _executor(executor) {}

// Looked up for each question, because a widget can be moved or unparented. An anchor outside any
// window is its own toplevel, so the cast gives null.
Gtk::Window* GtkLecturePanelHost::_window() const {
    if (_anchor == nullptr) return nullptr;
    return dynamic_cast<Gtk::Window*>(_anchor->get_toplevel());
}

ColorPickerDialog* GtkLecturePanelHost::openColourPicker() {
    return openPicker;
}

Task<bool> GtkLecturePanelHost::confirm(LectureQuestion question) {
    Gtk::Window* window = _window();
    if (window == nullptr) co_return false;
    auto asking = LectureQuestionDialog::show(*window, _executor, std::move(question));
    co_return co_await asking;
}

Task<std::optional<MVColor>> GtkLecturePanelHost::pickColour(MVColor initial) {
    Gtk::Window* window = _window();
    if (window == nullptr) co_return std::nullopt;
    // Copies of this completion go to both handlers. The first answer counts, so the none queued
    // after a chosen colour changes nothing.
    Completion<std::optional<MVColor>> chosen(_executor);
    auto* dialog = ColorPickerDialog::open(*window, std::move(initial),
                                           [chosen](const MVColor& colour) mutable { chosen.complete(colour); });
    openPicker = dialog;
    // The dialog hides before OK's own handler reports the colour: the answer of none waits for
    // the idle loop, so a colour reported meanwhile comes first.
    dialog->signal_hide().connect([chosen, dialog]() mutable {
        // A picker opened since then must keep its place.
        if (openPicker == dialog) openPicker = nullptr;
        Glib::signal_idle().connect_once([chosen]() mutable { chosen.complete(std::nullopt); });
    });
    auto waiting = chosen.wait();
    co_return co_await waiting;
}

Task<std::shared_ptr<CourseSubLecture>> GtkLecturePanelHost::subLectureDialog(
    std::shared_ptr<CourseMultiLecture> parent, std::shared_ptr<CourseSubLecture> subLecture) {
    Gtk::Window* window = _window();
    if (window == nullptr) co_return nullptr;
    auto naming = SubLectureDialog::show(*window, _executor, std::move(parent), std::move(subLecture));
    co_return co_await naming;
}

// The panel belongs to the GUI environment; the caller only borrows the pointer.
MessagesHook* GtkLecturePanelHost::messages() {
    GUIEnvironment* gui = GUIEnvironment::instance();
    return gui != nullptr ? &gui->messagesPanel() : nullptr;
}

void GtkLecturePanelHost::select(const DataEnvironment& environment, const std::string& entityType,
                                 const std::shared_ptr<MVObject>& entity) {
    GUIEnvironment* gui = GUIEnvironment::instance();
    if (gui == nullptr) return;
    std::shared_ptr<DocumentWindow> window = gui->activeWindow();
    // Environments are compared by address, so the window must show this very document object.
    if (!window || window->dataEnvironment().get() != &environment) {
        const auto windows = gui->getWindowsForEnvironment(environment);
        window = windows.empty() ? nullptr : windows.front();
    }
    if (!window) {
        LogSink::write("Lecture panels: no window shows the document; selection unchanged");
        return;
    }
    window->setSelection(entityType, entity, 1);
}

}  // namespace morvalen
