/*
 * Runs one form for adding and editing a room, where a null room selects adding. The category goes
 * to the model whenever the drop-down changes, and the name when the user confirms. Only the name
 * is checked; a failure shows under it and keeps the form open, and otherwise the room is updated
 * or created and becomes the answer that closes the dialog.
 */
#include "ui/dialogs/entities/room_dialog.h"

#include <gtkmm.h>

#include "objects/room.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/entities/entity_form_dialog.h"
#include "utils/text.h"

namespace morvalen {
namespace {

class RoomDialogView : public EntityFormDialog<RoomInstance> {
public:
    // The room is moved into _model only after the base class has used it to choose the title, so
    // from then on the mode comes from _model.isEdit().
    RoomDialogView(Gtk::Window& parent, Executor& executor, DataEnvironment& environment,
                   std::shared_ptr<RoomInstance> room, MessagesHook* messages)
        : EntityFormDialog(parent, executor,
                           room ? appStrings().roomDialogEditRoom() : appStrings().roomDialogAddRoom(), "meeting_room",
                           "room-dialog"),
          _model(environment, std::move(room)),
          _messages(messages) {
        const S t = appStrings();
        _name = _addTextField(t.courseDialogNameLabel(), t.roomDialogEnterRoomName(), "meeting_room", "room-name",
                              _model.name);
        // The model holds the category as a number, but drop-down entries carry strings. Category
        // 7 is therefore selected as "7", and the callback below parses "7" back to 7. No category
        // is an empty optional in both directions.
        const std::optional<std::string> selected =
            _model.categoryId ? std::optional<std::string>(std::to_string(*_model.categoryId)) : std::nullopt;
        _addChoiceField(t.roomDialogCategory(), "folder", "room-category", _model.categoryChoices(), selected,
                        [this](const std::optional<std::string>& value) {
                            _model.categoryId = value ? text::parseDecimal(*value) : std::nullopt;
                        });
        if (_model.isEdit()) {
            _addActions(t.courseDialogUpdate(), "room-confirm", [this] { _confirmed(); });
        } else {
            _addActions(t.add(), "room-confirm", [this] { _confirmed(); });
            // Enter confirms only when adding; an edit is confirmed with the button.
            _name.entry->signal_activate().connect([this] { _confirmed(); });
        }
    }
    Gtk::Widget* focus() { return _name.entry; }

private:
    // The entry's text is copied to the model first, because checkName() looks at the model and
    // not at the entry.
    void _confirmed() {
        _model.name = _text(_name);
        const auto failure = _model.checkName();
        _showError(_name, failure);
        if (failure) return;
        if (_model.isEdit()) {
            _answer(_model.update());
            return;
        }
        // Only a created room closes the dialog. On null it stays open, since a null answer stands
        // for cancelling.
        if (auto room = _model.save(_messages)) _answer(std::move(room));
    }

    RoomDialogModel _model;
    MessagesHook* _messages;
    Field _name;
};

}  // namespace

Task<std::shared_ptr<RoomInstance>> AddRoomDialog::show(Gtk::Window& parent, Executor& executor,
                                                        DataEnvironment& environment, MessagesHook* messages) {
    auto* dialog = new RoomDialogView(parent, executor, environment, nullptr, messages);
    return EntityFormDialog<RoomInstance>::present(dialog, dialog->focus());
}

Task<std::shared_ptr<RoomInstance>> EditRoomDialog::show(Gtk::Window& parent, Executor& executor,
                                                         DataEnvironment& environment,
                                                         std::shared_ptr<RoomInstance> room) {
    // The null hook is never used: _messages is read only by the save() call, which an edit
    // returns before reaching.
    auto* dialog = new RoomDialogView(parent, executor, environment, std::move(room), nullptr);
    return EntityFormDialog<RoomInstance>::present(dialog, dialog->focus());
}

}  // namespace morvalen
