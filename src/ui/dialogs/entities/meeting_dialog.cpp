/*
 * Runs one form for both adding and renaming a meeting, where a null meeting selects adding.
 * Confirming copies the entry's text to the model, checks it and only then saves; the dialog
 * closes with the saved meeting and otherwise stays open for another try. The form is created on
 * the heap and deletes itself after closing, so the returned task is the caller's way to its
 * result.
 */
#include "ui/dialogs/entities/meeting_dialog.h"

#include <gtkmm.h>

#include "objects/meeting.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/entities/entity_form_dialog.h"

namespace morvalen {
namespace {

class MeetingDialogView : public EntityFormDialog<Meeting> {
public:
    // The base class is initialised before _model, so the title and icon tests read meeting before
    // it is moved away. After that the body has to ask _model.isEdit().
    MeetingDialogView(Gtk::Window& parent, Executor& executor, DataEnvironment& environment,
                      std::shared_ptr<Meeting> meeting, MessagesHook* messages)
        : EntityFormDialog(parent, executor,
                           meeting ? appStrings().meetingDialogRenameMeeting() : appStrings().meetingDialogAddMeeting(),
                           meeting ? "edit" : "event", "meeting-dialog"),
          _model(environment, std::move(meeting)),
          _messages(messages) {
        const S t = appStrings();
        _name = _addTextField(t.courseDialogNameLabel(), t.meetingDialogNameHint(), "event", "meeting-name",
                              _model.name, _model.isEdit() ? std::string() : t.meetingDialogRequiredField());
        _name.entry->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_WORDS);
        _name.entry->signal_activate().connect([this] { _confirmed(); });
        if (_model.isEdit()) {
            _addActions(t.schoolLevelPanelsRename(), "meeting-confirm", [this] { _confirmed(); });
        } else {
            auto& hint = _addNote(t.meetingDialogParticipantsHint(), {"dialog-muted", "dialog-small"});
            // Markup replaces the plain text to make the note italic; escaping keeps an ampersand
            // or angle bracket in a translation from breaking it.
            hint.set_markup("<i>" + Glib::Markup::escape_text(t.meetingDialogParticipantsHint()) + "</i>");
            _addActions(t.add(), "meeting-confirm", [this] { _confirmed(); });
        }
    }
    Gtk::Widget* focus() { return _name.entry; }

private:
    void _confirmed() {
        _model.name = _text(_name);
        const auto failure = _model.checkName();
        _showError(_name, failure);
        if (failure) return;
        // A null result must not reach _answer, because a null answer is what cancelling gives.
        if (auto meeting = _model.save(_messages)) _answer(std::move(meeting));
    }

    MeetingDialogModel _model;
    MessagesHook* _messages;
    Field _name;
};

}  // namespace

Task<std::shared_ptr<Meeting>> AddMeetingDialog::show(Gtk::Window& parent, Executor& executor,
                                                      DataEnvironment& environment, MessagesHook* messages) {
    auto* dialog = new MeetingDialogView(parent, executor, environment, nullptr, messages);
    return EntityFormDialog<Meeting>::present(dialog, dialog->focus());
}

Task<std::shared_ptr<Meeting>> EditMeetingDialog::show(Gtk::Window& parent, Executor& executor,
                                                       DataEnvironment& environment, std::shared_ptr<Meeting> meeting) {
    // Renaming goes through the same save as adding, but with no messages hook.
    auto* dialog = new MeetingDialogView(parent, executor, environment, std::move(meeting), nullptr);
    return EntityFormDialog<Meeting>::present(dialog, dialog->focus());
}

}  // namespace morvalen
