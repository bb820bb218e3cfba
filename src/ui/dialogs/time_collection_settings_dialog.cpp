/*
 * Lets the user pick a start hour, a start minute and a number of days for one time collection,
 * and gives the caller a task that ends when the dialog closes. The pickers are filled from the
 * model first and connected afterwards; from then on a pick goes straight into the model, and the
 * error label mirrors what the model reports. Cancel, a successful apply and a dismissal all end
 * in _finish(), which completes the awaited answer before closing.
 */
#include "ui/dialogs/time_collection_settings_dialog.h"

#include <gtkmm.h>

#include "services/localization/app_strings.h"

namespace morvalen {

namespace {

// Set by the constructor, cleared on closing or destruction. Both places compare it with this
// first, so a dialog that goes late cannot wipe the pointer to a newer one.
TimeCollectionSettingsDialog* openTimeCollectionSettings = nullptr;

// Pads one digit to two: 7 gives "07", 30 gives "30". Meant for values from 0 up, because a
// negative number would get the zero before its sign.
std::string settingsTwoDigits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

Task<void> TimeCollectionSettingsDialog::show(Gtk::Window& parent, Executor& executor,
                                              std::shared_ptr<TimeCollection> collection,
                                              std::shared_ptr<School> school, std::function<void()> onApplied) {
    auto* dialog = new TimeCollectionSettingsDialog(parent, executor, std::move(collection), std::move(school),
                                                    std::move(onApplied));
    // The wait is taken before the dialog appears, so it is in place however soon the dialog
    // closes. After the co_await nothing of the dialog is touched, as it may be gone by then.
    auto waiting = dialog->_closedAnswer.wait();
    dialog->_dialog.show();
    co_await waiting;
}

TimeCollectionSettingsDialog* TimeCollectionSettingsDialog::current() {
    return openTimeCollectionSettings;
}

TimeCollectionSettingsDialog::TimeCollectionSettingsDialog(Gtk::Window& parent, Executor& executor,
                                                           std::shared_ptr<TimeCollection> collection,
                                                           std::shared_ptr<School> school,
                                                           std::function<void()> onApplied)
    : ModalDialog(parent, executor, appStrings().timeCollectionSettingsDialogTitle(), true),
      _model(std::move(collection), std::move(school)),
      _onApplied(std::move(onApplied)),
      _closedAnswer(executor) {
    openTimeCollectionSettings = this;
    const S t = appStrings();
    _dialog.set_name("time-collection-settings-dialog");
    _dialog.set_default_size(460, -1);
    auto& area = _content();
    area.set_size_request(420, -1);
    auto* heading = Gtk::make_managed<Gtk::Label>(t.timeCollectionSettingsDialogTitle());
    heading->get_style_context()->add_class("dialog-heading");
    heading->set_xalign(0);
    area.pack_start(*heading, false, false);
    auto* warning = Gtk::make_managed<Gtk::Label>(t.timeCollectionSettingsDialogResetWarning());
    warning->get_style_context()->add_class("dialog-muted");
    warning->set_xalign(0);
    warning->set_line_wrap(true);
    warning->set_max_width_chars(54);
    area.pack_start(*warning, false, false);

    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_row_spacing(10);
    grid->set_column_spacing(8);
    grid->set_margin_top(6);
    auto* startLabel = Gtk::make_managed<Gtk::Label>(t.timeCollectionSettingsDialogStartTimeLabel());
    startLabel->set_xalign(0);
    grid->attach(*startLabel, 0, 0);
    auto* startRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    _hour.set_name("time-collection-settings-hour");
    // A row's id is the bare number and its text the padded form: hour 8 has the id "8" and shows
    // "08". The handlers below read the id back with std::stoi, so ids must stay plain numbers.
    for (int hour : TimeCollectionSettingsModel::hourChoices())
        _hour.append(std::to_string(hour), settingsTwoDigits(hour));
    // Selects by id, so the number must be formatted just as in the append above; an id without a
    // row would leave the picker with no choice.
    _hour.set_active_id(std::to_string(_model.startHour()));
    _minute.set_name("time-collection-settings-minute");
    for (int minute : TimeCollectionSettingsModel::minuteChoices()) {
        _minute.append(std::to_string(minute), settingsTwoDigits(minute));
    }
    _minute.set_active_id(std::to_string(_model.startMinute()));
    startRow->pack_start(_hour, false, false);
    startRow->pack_start(*Gtk::make_managed<Gtk::Label>(":"), false, false);
    startRow->pack_start(_minute, false, false);
    grid->attach(*startRow, 1, 0);
    auto* daysLabel = Gtk::make_managed<Gtk::Label>(t.timeCollectionSettingsDialogDaysInWeekLabel());
    daysLabel->set_xalign(0);
    grid->attach(*daysLabel, 0, 1);
    _days.set_name("time-collection-settings-days");
    for (int days : _model.dayChoices())
        _days.append(std::to_string(days), t.timeCollectionSettingsDialogDaysCount(days));
    _days.set_active_id(std::to_string(_model.days()));
    _days.set_halign(Gtk::ALIGN_START);
    // Another collection has as many days as the main one.
    _days.set_sensitive(!_model.daysFixed());
    grid->attach(_days, 1, 1);
    area.pack_start(*grid, false, false);

    _error.set_name("time-collection-settings-error");
    _error.get_style_context()->add_class("dialog-error");
    _error.set_xalign(0);
    _error.set_line_wrap(true);
    _error.set_max_width_chars(54);
    // Keeps the show_all() at the end from putting an empty error line on screen. _showError()
    // uses show(), which this flag does not block.
    _error.set_no_show_all(true);
    area.pack_start(_error, false, false);

    // Connected after the initial choices are set, so filling the pickers does not write back into
    // the model. std::stoi throws when there is no number to read, so these handlers need an
    // active row; no row is removed after the fill.
    _hour.signal_changed().connect([this] {
        _model.setStartHour(std::stoi(_hour.get_active_id().raw()));
        _showError();
    });
    _minute.signal_changed().connect([this] {
        _model.setStartMinute(std::stoi(_minute.get_active_id().raw()));
        _showError();
    });
    _days.signal_changed().connect([this] {
        _model.setDays(std::stoi(_days.get_active_id().raw()));
        _showError();
    });

    _addButton(_cancel, t.cancel(), "time-collection-settings-cancel").signal_clicked().connect([this] { _finish(); });
    _addButton(_apply, t.timeCollectionSettingsDialogApplyAndReset(), "time-collection-settings-apply", true)
        .signal_clicked()
        .connect([this] { _tryApply(); });
    area.show_all();
}

TimeCollectionSettingsDialog::~TimeCollectionSettingsDialog() {
    if (openTimeCollectionSettings == this) openTimeCollectionSettings = nullptr;
}

void TimeCollectionSettingsDialog::_showError() {
    if (const auto& error = _model.error()) {
        _error.set_text(*error);
        _error.show();
    } else {
        _error.set_text("");
        _error.hide();
    }
}

// The callback runs after the model has applied and while the dialog still exists. A refused apply
// skips both the callback and the closing, so the user can correct the choice and try again.
void TimeCollectionSettingsDialog::_tryApply() {
    if (_closed) return;
    if (!_model.apply(appStrings())) {
        _showError();
        return;
    }
    if (_onApplied) _onApplied();
    _finish();
}

// _closed turns a repeated call away, so the answer is not completed twice. _close() comes last
// because no member may be needed once closing has begun.
void TimeCollectionSettingsDialog::_finish() {
    if (_closed) return;
    _closedAnswer.complete(true);
    if (openTimeCollectionSettings == this) openTimeCollectionSettings = nullptr;
    _close();
}

}  // namespace morvalen
