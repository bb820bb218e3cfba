/*
 * Runs the form that adds a stand-by from a name and a type; it has no editing mode. Confirming,
 * by button or by Enter in either field, copies both texts to the model and checks the name. The
 * buttons are then locked while the model saves, and they are released only if saving gives
 * nothing, since success closes the dialog.
 */
#include "ui/dialogs/entities/stand_by_dialog.h"

#include <gtkmm.h>

#include "objects/stand_by.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/entities/entity_form_dialog.h"
#include "ui/widgets/theme_icons.h"

namespace morvalen {
namespace {

class StandByDialogView : public EntityFormDialog<StandBy> {
public:
    StandByDialogView(Gtk::Window& parent, Executor& executor, DataEnvironment& environment)
        : EntityFormDialog(parent, executor, appStrings().standByDialogAddTitle(), "access_time", "stand-by-dialog"),
          _model(environment) {
        const S t = appStrings();
        // 400 pixels is a minimum width; -1 leaves the height to the content.
        _column.set_size_request(400, -1);
        _name = _addTextField(t.courseDialogNameLabel(), t.standByDialogNameHint(), "label", "stand-by-name", "");
        _name.entry->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_WORDS);
        _name.entry->signal_activate().connect([this] { _confirmed(); });
        _type = _addTextField(t.standByDialogTypeLabel(), t.standByDialogTypeHint(), "category", "stand-by-type", "",
                              t.standByDialogTypeHelper());
        _type.entry->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_WORDS);
        _type.entry->signal_activate().connect([this] { _confirmed(); });
        // The info row is built by hand and packed into the inherited column. Managed widgets
        // belong to their container, so nothing here deletes them.
        auto* info = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        info->get_style_context()->add_class("stand-by-info");
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(themeIconName("info"), Gtk::ICON_SIZE_BUTTON);
        info->pack_start(*icon, false, false);
        auto* text = Gtk::make_managed<Gtk::Label>(t.standByDialogInfo());
        text->set_xalign(0);
        text->set_line_wrap(true);
        // Wrapping at about 44 characters keeps a long translation from stretching the dialog.
        text->set_max_width_chars(44);
        text->get_style_context()->add_class("dialog-small");
        info->pack_start(*text, true, true);
        _column.pack_start(*info, false, false, 6);
        // GTK 3 widgets start hidden, so the new row needs this call to appear.
        _column.show_all();
        _addActions(t.add(), "stand-by-confirm", [this] { _confirmed(); });
    }
    Gtk::Widget* focus() { return _name.entry; }

private:
    void _confirmed() {
        // Greyed-out buttons do not stop Enter in the entries, so a second confirm during a save
        // has to be turned away here.
        if (_model.saving()) return;
        _model.name = _text(_name);
        _model.type = _text(_type);
        const auto failure = _model.checkName();
        _showError(_name, failure);
        if (failure) return;
        _setSaving(true);
        auto standBy = _model.save();
        // Failure unlocks the buttons and keeps the input for another try.
        if (!standBy) {
            _setSaving(false);
            return;
        }
        _answer(std::move(standBy));
    }
    // The label set back afterwards is the same string the constructor gave the button, so a
    // failed save leaves it as it was.
    void _setSaving(bool saving) {
        _cancel.set_sensitive(!saving);
        _confirm.set_sensitive(!saving);
        _confirm.set_label(saving ? appStrings().standByDialogAdding() : appStrings().add());
    }

    StandByDialogModel _model;
    Field _name;
    Field _type;
};

}  // namespace

Task<std::shared_ptr<StandBy>> AddStandByDialog::show(Gtk::Window& parent, Executor& executor,
                                                      DataEnvironment& environment) {
    auto* dialog = new StandByDialogView(parent, executor, environment);
    return EntityFormDialog<StandBy>::present(dialog, dialog->focus());
}

}  // namespace morvalen
