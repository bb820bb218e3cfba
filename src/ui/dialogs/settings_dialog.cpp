/*
 * Runs two modal forms that edit a school's name, one of them with a switch for room scheduling as
 * well. Each static show() creates its dialog, puts it on screen and suspends the caller until the
 * dialog completes its Completion. Save and Enter both lead to _trySave, which either shows the
 * validation message and leaves the form open or stores the name and answers. One pointer per
 * dialog class holds the dialog last opened and is cleared when that dialog answers or is
 * destroyed.
 */
#include "ui/dialogs/settings_dialog.h"

#include "environment/data_environment.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/dialog_form_rules.h"

namespace morvalen {

namespace {

// Set by the constructor and returned by current(). Code that clears it first compares it with
// this, so an older dialog going away does not wipe out the entry of a newer one.
SettingsDialog* openSettings = nullptr;
SchoolNameDialog* openSchoolName = nullptr;

// Returns the label it was given, so a call can stand inside pack_start. With an empty class list
// it only aligns the text to the left.
Gtk::Label& styled(Gtk::Label& label, std::initializer_list<const char*> classes) {
    for (const char* c : classes) label.get_style_context()->add_class(c);
    label.set_xalign(0);
    return label;
}

// The name field with its help line and its error line below it.
void packNameField(Gtk::Box& into, Gtk::Entry& entry, Gtk::Label& error, const std::string& placeholder,
                   const char* icon, const S& t) {
    entry.set_name("school-name-entry");
    entry.set_placeholder_text(placeholder);
    entry.set_icon_from_icon_name(icon, Gtk::ENTRY_ICON_PRIMARY);
    // Enter reaches _trySave through the signal_activate handler that both constructors connect,
    // so the entry is kept from also activating a default button.
    entry.set_activates_default(false);
    into.pack_start(entry, false, false);
    auto* help = Gtk::make_managed<Gtk::Label>(t.schoolNameHelp());
    styled(*help, {"dialog-muted", "dialog-small"});
    help->set_line_wrap(true);
    // The two-line limit works only together with wrapping and an ellipsize mode; longer text is
    // cut with an ellipsis instead of making the dialog taller.
    help->set_lines(2);
    help->set_ellipsize(Pango::ELLIPSIZE_END);
    help->set_max_width_chars(50);
    into.pack_start(*help, false, false);
    error.set_name("school-name-error");
    styled(error, {"dialog-error"});
    // Keeps the empty error line hidden when the constructors call show_all() on the whole area;
    // _trySave reveals it with an explicit show() once validation has failed.
    error.set_no_show_all(true);
    into.pack_start(error, false, false);
}

}  // namespace

// ---- Settings ----

Task<std::optional<bool>> SettingsDialog::show(Gtk::Window& parent, Executor& executor,
                                               std::shared_ptr<DataEnvironment> document) {
    auto* dialog = new SettingsDialog(parent, executor, std::move(document));
    // The wait is taken before the dialog is on screen, and what is awaited below is this local
    // object, so show() reads nothing from the dialog after it has answered.
    auto waiting = dialog->_answered.wait();
    dialog->_dialog.show();
    dialog->_name.grab_focus();
    co_return co_await waiting;
}

SettingsDialog* SettingsDialog::current() {
    return openSettings;
}

SettingsDialog::SettingsDialog(Gtk::Window& parent, Executor& executor, std::shared_ptr<DataEnvironment> document)
    : ModalDialog(parent, executor, appStrings().settings(), true),
      _document(std::move(document)),
      _answered(executor) {
    openSettings = this;
    const S t = appStrings();
    _dialog.set_name("settings-dialog");
    _dialog.set_default_size(440, -1);
    auto& area = _content();
    area.set_size_request(400, -1);
    auto* heading = Gtk::make_managed<Gtk::Label>(t.schoolName());
    area.pack_start(styled(*heading, {"dialog-heading"}), false, false);
    _name.set_text(_document->school()->getName());
    packNameField(area, _name, _error, t.enterSchoolName(), "go-home-symbolic", t);
    _name.signal_activate().connect([this] { _trySave(); });
    area.pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false, 6);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("mark-location-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    row->pack_start(*icon, false, false);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(t.settingsScheduleRooms());
    texts->pack_start(styled(*title, {}), false, false);
    _roomsHelp.set_name("rooms-help");
    styled(_roomsHelp, {"dialog-muted", "dialog-small"});
    _roomsHelp.set_line_wrap(true);
    _roomsHelp.set_max_width_chars(44);
    texts->pack_start(_roomsHelp, false, false);
    row->pack_start(*texts, true, true);
    _rooms.set_name("rooms-switch");
    _rooms.set_valign(Gtk::ALIGN_CENTER);
    // Set before the handler below is connected, so loading the stored value does not write it
    // back through setUseRooms. For the same reason the help text has to be filled in by hand
    // once.
    _rooms.set_active(_document->school()->isUseRooms);
    _roomsHelp.set_text(dialog_rules::roomsHelp(_rooms.get_active(), t));
    // Writes straight to the document on a change, outside the Save path. The strings are fetched
    // anew because t is gone once the constructor has returned.
    _rooms.property_active().signal_changed().connect([this] {
        const bool on = _rooms.get_active();
        _roomsHelp.set_text(dialog_rules::roomsHelp(on, appStrings()));
        dialog_rules::setUseRooms(*_document, on);
    });
    row->pack_start(_rooms, false, false);
    area.pack_start(*row, false, false);

    _addButton(_cancel, t.cancel(), "settings-cancel").signal_clicked().connect([this] { _answer(false); });
    _addButton(_save, t.save(), "settings-save", true).signal_clicked().connect([this] { _trySave(); });
    area.show_all();
}

SettingsDialog::~SettingsDialog() {
    // Covers a dialog destroyed without an answer; after _answer the pointer is already null or
    // belongs to another dialog.
    if (openSettings == this) openSettings = nullptr;
}

void SettingsDialog::_dismissed() {
    _answer(std::nullopt);
}

// Cancel, a successful Save and dismissal all end here. The _closed check makes the first answer
// final, so the Completion is not completed twice. It is completed before _close(), while this
// member surely still exists, and the pointer is cleared so that current() stops returning this
// dialog at once.
void SettingsDialog::_answer(std::optional<bool> answer) {
    if (_closed) return;
    _answered.complete(answer);
    if (openSettings == this) openSettings = nullptr;
    _close();
}

// On a validation failure the school's name stays untouched. On success it is stored before the
// answer is given, so the resumed caller finds the new name in place.
void SettingsDialog::_trySave() {
    const S t = appStrings();
    if (const auto failure = dialog_rules::validateSchoolName(_name.get_text().raw(), t)) {
        _error.set_text(*failure);
        _error.show();
        return;
    }
    dialog_rules::saveSchoolName(*_document->school(), _name.get_text().raw());
    _answer(true);
}

// ---- School name ----

Task<bool> SchoolNameDialog::show(Gtk::Window& parent, Executor& executor, std::shared_ptr<School> school) {
    auto* dialog = new SchoolNameDialog(parent, executor, std::move(school));
    auto waiting = dialog->_answered.wait();
    dialog->_dialog.show();
    dialog->_name.grab_focus();
    co_return co_await waiting;
}

SchoolNameDialog* SchoolNameDialog::current() {
    return openSchoolName;
}

SchoolNameDialog::SchoolNameDialog(Gtk::Window& parent, Executor& executor, std::shared_ptr<School> school)
    : ModalDialog(parent, executor, appStrings().schoolName(), false), _school(std::move(school)), _answered(executor) {
    openSchoolName = this;
    const S t = appStrings();
    _dialog.set_name("school-name-dialog");
    _dialog.set_default_size(440, -1);
    auto& area = _content();
    area.set_size_request(400, -1);
    auto* title = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("go-home-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->get_style_context()->add_class("dialog-primary-icon");
    auto* heading = Gtk::make_managed<Gtk::Label>(t.schoolName());
    title->pack_start(*icon, false, false);
    title->pack_start(styled(*heading, {"dialog-heading"}), false, false);
    area.pack_start(*title, false, false);
    auto* prompt = Gtk::make_managed<Gtk::Label>(t.enterSchoolName());
    area.pack_start(styled(*prompt, {}), false, false);
    _name.set_text(_school->getName());
    packNameField(area, _name, _error, t.schoolNameDialogNameHint(), "document-edit-symbolic", t);
    _name.signal_activate().connect([this] { _trySave(); });
    _addButton(_save, t.save(), "school-name-save", true).signal_clicked().connect([this] { _trySave(); });
    area.show_all();
}

SchoolNameDialog::~SchoolNameDialog() {
    if (openSchoolName == this) openSchoolName = nullptr;
}

// Save and Enter are the only ways out of this form, so the _closed check stands here: a second
// activation neither saves nor completes again. With a valid name the order is store, complete,
// clear the pointer, close.
void SchoolNameDialog::_trySave() {
    if (_closed) return;
    if (const auto failure = dialog_rules::validateSchoolName(_name.get_text().raw(), appStrings())) {
        _error.set_text(*failure);
        _error.show();
        return;
    }
    dialog_rules::saveSchoolName(*_school, _name.get_text().raw());
    _answered.complete(true);
    if (openSchoolName == this) openSchoolName = nullptr;
    _close();
}

}  // namespace morvalen
