#pragma once

// The frame the add and edit dialogs of school objects share: a title with an icon, labelled
// fields whose failed check shows below them, drop-downs of DialogChoice entries, and Cancel
// plus one confirm button. Each dialog answers once: its object, or null when cancelled.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/completion.h"
#include "ui/dialogs/entities/entity_dialog_models.h"
#include "ui/dialogs/modal_dialog.h"

namespace morvalen {

class EntityFormFrame : public ModalDialog {
public:
    EntityFormFrame(Gtk::Window& parent, Executor& executor, const std::string& title, const std::string& icon,
                    const std::string& name);
    ~EntityFormFrame() override;

    // The dialog on screen whose window has the name, if any (tests drive it).
    static Gtk::Dialog* openDialog(const std::string& name);

protected:
    struct Field {
        Gtk::Entry* entry = nullptr;
        Gtk::TextView* text = nullptr;
        Gtk::Label* error = nullptr;
    };
    // A text field: its label, the entry with its icon, an optional supporting line and the line
    // its failed check writes to.
    Field _addTextField(const std::string& label, const std::string& hint, const std::string& icon,
                        const std::string& name, const std::string& value, const std::string& supporting = "");
    // A text field several lines high.
    Field _addTextArea(const std::string& label, const std::string& hint, const std::string& name,
                       const std::string& value, const std::string& supporting = "");
    // A drop-down; changed is called with the chosen entry's value.
    Gtk::ComboBoxText& _addChoiceField(const std::string& label, const std::string& icon, const std::string& name,
                                       const std::vector<DialogChoice>& choices,
                                       const std::optional<std::string>& selected,
                                       std::function<void(const std::optional<std::string>&)> changed);
    Gtk::Label& _addNote(const std::string& text, std::initializer_list<const char*> classes);
    static void _showError(const Field& field, const std::optional<std::string>& message);
    Gtk::Button& _addActions(const std::string& confirmLabel, const std::string& confirmName,
                             std::function<void()> confirm);
    static std::string _text(const Field& field);

    // The fields, scrolling when they are taller than the screen or the window below allows.
    Gtk::ScrolledWindow _fields;
    Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Button _cancel;
    Gtk::Button _confirm;
    std::vector<std::vector<DialogChoice>> _choiceLists;
};

// The frame with its answer.
template <typename R>
class EntityFormDialog : public EntityFormFrame {
public:
    using EntityFormFrame::EntityFormFrame;

    // Shows the dialog and waits for its answer; the dialog deletes itself once closed.
    static Task<std::shared_ptr<R>> present(EntityFormDialog* dialog, Gtk::Widget* focus) {
        auto waiting = dialog->_answered.wait();
        dialog->_dialog.show();
        if (focus != nullptr) focus->grab_focus();
        co_return co_await waiting;
    }

protected:
    void _answer(std::shared_ptr<R> value) {
        if (_closed) return;
        _answered.complete(std::move(value));
        _close();
    }
    void _dismissed() override { _answer(nullptr); }

    Completion<std::shared_ptr<R>> _answered{_executor};
};

}  // namespace morvalen
