#pragma once

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>

#include "interfaces/completion.h"
#include "interfaces/task.h"
#include "ui/dialogs/modal_dialog.h"
#include "ui/editors/time_collection_settings_model.h"

namespace morvalen {

class School;
class TimeCollection;

// The start time and the days per week of one time collection. Apply & Reset applies (from the
// main collection, to every collection), calls onApplied and closes; a failed check shows its
// error in the dialog, which stays open. Cancel closes without a change.
class TimeCollectionSettingsDialog : public ModalDialog {
public:
    static Task<void> show(Gtk::Window& parent, Executor& executor, std::shared_ptr<TimeCollection> collection,
                           std::shared_ptr<School> school, std::function<void()> onApplied);
    // The dialog on screen, if any (tests drive it).
    static TimeCollectionSettingsDialog* current();

    Gtk::ComboBoxText& hourChoice() { return _hour; }
    Gtk::ComboBoxText& minuteChoice() { return _minute; }
    Gtk::ComboBoxText& dayChoice() { return _days; }
    Gtk::Label& errorLabel() { return _error; }
    Gtk::Button& applyButton() { return _apply; }
    Gtk::Button& cancelButton() { return _cancel; }

private:
    TimeCollectionSettingsDialog(Gtk::Window& parent, Executor& executor, std::shared_ptr<TimeCollection> collection,
                                 std::shared_ptr<School> school, std::function<void()> onApplied);
    ~TimeCollectionSettingsDialog() override;
    void _dismissed() override { _finish(); }
    void _finish();
    void _tryApply();
    void _showError();

    TimeCollectionSettingsModel _model;
    std::function<void()> _onApplied;
    Completion<bool> _closedAnswer;
    Gtk::ComboBoxText _hour;
    Gtk::ComboBoxText _minute;
    Gtk::ComboBoxText _days;
    Gtk::Label _error;
    Gtk::Button _cancel;
    Gtk::Button _apply;
};

}  // namespace morvalen
