/*
 * Asks the user questions and for file paths through GTK dialogs, as coroutines that wait without
 * blocking the main loop. Each dialog's response handler completes a Completion, and the waiting
 * coroutine then resumes with the answer. The pickers share makeChooser, which places the chooser
 * over the top-most modal window. Their result has three forms: a path, an empty text for a
 * cancelled dialog, and none when no chooser could be made.
 */
#include "ui/platform/gtk_dialogs.h"

#include <gtkmm.h>

#include <cctype>

#include "interfaces/completion.h"

namespace morvalen {

namespace {

// The choice dialog shown last, or null when it has been answered. It does not own the dialog.
Gtk::Window* currentDialog = nullptr;

}  // namespace

Gtk::Window* GtkScreenContext::openDialog() {
    return currentDialog;
}

bool GtkScreenContext::isMounted() const {
    return _window.get_visible();
}

// The response number of a button is its index in choice.buttons, which leads back to the answer.
// With three buttons, the third has response 2, is the default and gets the suggested style.
Task<std::optional<std::string>> GtkScreenContext::showChoiceDialog(ChoiceDialog choice) {
    Completion<std::optional<std::string>> answered(_executor);
    // No parent or smart pointer owns this dialog: the response handler is what deletes it. The
    // false argument turns markup off, so characters such as < in the title show as they are.
    auto* dialog = new Gtk::MessageDialog(_window, choice.title, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
    dialog->set_secondary_text(choice.message);
    dialog->set_name("choice-dialog");
    dialog->set_deletable(false);
    for (std::size_t i = 0; i < choice.buttons.size(); ++i) {
        Gtk::Button* button = dialog->add_button(choice.buttons[i].label, static_cast<int>(i));
        button->set_name("choice-" + choice.buttons[i].answer);
        if (i + 1 == choice.buttons.size()) {
            button->get_style_context()->add_class("suggested-action");
            dialog->set_default_response(static_cast<int>(i));
        }
    }
    std::vector<std::string> answers;
    for (const auto& button : choice.buttons) answers.push_back(button.answer);
    dialog->signal_response().connect([dialog, answers, answered](int response) mutable {
        // GTK's own responses, such as the one for a closed dialog, are negative and match no
        // button, so they give no answer.
        if (response >= 0 && static_cast<std::size_t>(response) < answers.size()) {
            answered.complete(answers[static_cast<std::size_t>(response)]);
        } else {
            answered.complete(std::nullopt);
        }
        dialog->hide();
        // Another choice dialog may have opened since; its entry must not be cleared by this one.
        if (currentDialog == dialog) {
            currentDialog = nullptr;
        }
        // Deleted from an idle callback because this handler still runs inside the dialog's own
        // signal.
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    });
    currentDialog = dialog;
    dialog->show();
    auto waiting = answered.wait();
    co_return co_await waiting;
}

namespace {

// Shows a native chooser and answers its file, "" when cancelled, none when it cannot be shown.
Task<std::optional<std::string>> runChooser(Executor& executor, Glib::RefPtr<Gtk::FileChooserNative> chooser) {
    Completion<std::optional<std::string>> picked(executor);
    chooser->signal_response().connect([chooser, picked](int response) mutable {
        picked.complete(response == Gtk::RESPONSE_ACCEPT ? chooser->get_filename() : std::string());
    });
    chooser->show();
    auto waiting = picked.wait();
    std::optional<std::string> result = co_await waiting;
    co_return result;
}

// The window a picker belongs over: the top-most shown modal dialog above window (a picker opened
// from the import wizard or the export dialog), else window itself. GTK gives every input to the
// latest modal window, so a picker that is not modal over that one takes no click or key.
Gtk::Window& pickerParent(Gtk::Window& window) {
    Gtk::Window* top = &window;
    // Climbs one level per pass: from the window to a dialog over it, then to a dialog over that
    // one. The scan starts afresh after each step because the list of windows is not in stacking
    // order, and it ends when a pass finds nothing higher.
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (Gtk::Window* candidate : Gtk::Window::list_toplevels()) {
            if (candidate != top && candidate->get_visible() && candidate->get_modal() &&
                candidate->get_transient_for() == top) {
                top = candidate;
                deeper = true;
                break;
            }
        }
    }
    return *top;
}

Glib::RefPtr<Gtk::FileChooserNative> makeChooser(const std::string& title, Gtk::Window& window,
                                                 Gtk::FileChooserAction action) {
    try {
        Gtk::Window& parent = pickerParent(window);
        auto chooser = Gtk::FileChooserNative::create(title, parent, action);
        // Modal over its parent, so its own keys (Enter opens, Escape cancels) never reach the
        // dialog below and that dialog's default button stays untouched.
        chooser->set_modal(true);
        chooser->set_transient_for(parent);
        return chooser;
    } catch (const Glib::Error&) {
        // The empty reference is what the pickers turn into none.
        return {};
    }
}

}  // namespace

Task<std::optional<std::string>> GtkOpenFilePicker::pickOpenPath(std::string title, std::string filterName,
                                                                 std::vector<std::string> extensions) {
    auto chooser = makeChooser(title, _window, Gtk::FILE_CHOOSER_ACTION_OPEN);
    if (!chooser) {
        co_return std::nullopt;
    }
    // With no extensions there is no filter, so files of every kind are shown. Extensions come
    // without the dot: "mvx" gives "*.mvx".
    if (!extensions.empty()) {
        auto filter = Gtk::FileFilter::create();
        for (const auto& extension : extensions) {
            filter->add_pattern("*." + extension);
        }
        filter->set_name(filterName);
        chooser->add_filter(filter);
    }
    co_return co_await runChooser(_executor, chooser);
}

Task<std::optional<std::string>> GtkFolderPicker::pickFolder(std::string title, std::string initialFolder) {
    auto chooser = makeChooser(title, _window, Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
    if (!chooser) {
        co_return std::nullopt;
    }
    // A real folder to start in, never the recent files: there a typed location is not taken and
    // Open stays off.
    if (initialFolder.empty() || !Glib::file_test(initialFolder, Glib::FILE_TEST_IS_DIR)) {
        initialFolder = Glib::get_home_dir();
    }
    // Set before the chooser is shown, so that it opens in this folder.
    chooser->set_current_folder(initialFolder);
    co_return co_await runChooser(_executor, chooser);
}

// Known extensions get a proper name, others their own in capitals: "pdf" gives "PDF File
// (*.pdf)". The comparison is case-sensitive.
std::string GtkSaveFilePicker::filterName(const std::string& extension) {
    const std::string pattern = " (*." + extension + ")";
    if (extension == "mvx") return "Timetable" + pattern;
    if (extension == "xlsx") return "Excel Workbook" + pattern;
    std::string upper = extension;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes beyond ASCII can have.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper + " File" + pattern;
}

// Tries the folder in the name, then the user's documents folder, then the home folder. The first
// two must exist: "/data/plans/week" gives "/data/plans" only if that is a folder.
std::string GtkSaveFilePicker::startFolder(const std::string& proposedName) {
    // A proposed name with a folder opens the dialog in that folder.
    if (proposedName.find('/') != std::string::npos) {
        const std::string folder = Glib::path_get_dirname(proposedName);
        if (Glib::file_test(folder, Glib::FILE_TEST_IS_DIR)) return folder;
    }
    const std::string documents = Glib::get_user_special_dir(Glib::USER_DIRECTORY_DOCUMENTS);
    if (!documents.empty() && Glib::file_test(documents, Glib::FILE_TEST_IS_DIR)) return documents;
    return Glib::get_home_dir();
}

Task<std::optional<std::string>> GtkSaveFilePicker::pickSavePath(std::string title, std::string proposedName,
                                                                 std::string allowedExtension) {
    Completion<std::optional<std::string>> picked(_executor);
    Glib::RefPtr<Gtk::FileChooserNative> chooser = makeChooser(title, _window, Gtk::FILE_CHOOSER_ACTION_SAVE);
    if (!chooser) {
        co_return std::nullopt;
    }
    chooser->set_do_overwrite_confirmation(true);
    // Must come before the folder is cut off the name below, as startFolder reads it from there.
    chooser->set_current_folder(startFolder(proposedName));
    if (proposedName.find('/') != std::string::npos) {
        proposedName = Glib::path_get_basename(proposedName);
    }
    // The name must come without its extension, which is added here: "/data/plans/week" with "mvx"
    // has become "week" and is proposed as "week.mvx".
    chooser->set_current_name(proposedName + "." + allowedExtension);
    auto filter = Gtk::FileFilter::create();
    filter->add_pattern("*." + allowedExtension);
    filter->set_name(filterName(allowedExtension));
    chooser->add_filter(filter);
    chooser->signal_response().connect([chooser, picked](int response) mutable {
        if (response == Gtk::RESPONSE_ACCEPT) {
            picked.complete(chooser->get_filename());
        } else {
            picked.complete(std::string());
        }
    });
    chooser->show();
    auto waiting = picked.wait();
    std::optional<std::string> result = co_await waiting;
    co_return result;
}

}  // namespace morvalen
