#pragma once

#include <gtkmm.h>

#include <memory>

#include "ui/dialogs/modal_dialog.h"
#include "utils/change_notifier.h"

namespace morvalen {

class DataEnvironment;
class StartupServices;

// The solve of one document as it runs (progress, Get best, Stop) and its outcome (placed,
// unplaced, conflicts, the moved placements, Solve again, Close). It only reads the document's
// solver state and sets its flags; a click outside does not close it.
class SolverProgressDialog : public ModalDialog {
public:
    // Shows the dialog; it deletes itself when closed. account may be null (Solve again then
    // runs as a non-administrator without a token).
    static SolverProgressDialog* open(Gtk::Window& parent, Executor& executor,
                                      std::shared_ptr<DataEnvironment> document, StartupServices* account);
    static SolverProgressDialog* current();

    bool runningFace() const noexcept { return _running; }
    Gtk::ProgressBar& progressBar() { return _bar; }
    bool barIndeterminate() const noexcept { return _pulsing; }
    Gtk::Label& statusLabel() { return _status; }
    bool summaryShown() const { return _summary.get_visible(); }
    Gtk::Label& placedFigure() { return _placed; }
    bool closingHintShown() const { return _hint.get_visible(); }
    Gtk::Button& stopButton() { return _stop; }
    Gtk::Button& solveAgainButton() { return _again; }
    Gtk::Button& closeButton() { return _closeButton; }

private:
    SolverProgressDialog(Gtk::Window& parent, Executor& executor, std::shared_ptr<DataEnvironment> document,
                         StartupServices* account);
    ~SolverProgressDialog() override;
    void _dismissed() override {}
    void _rebuild();
    void _showProgress();
    void _finish();

    std::shared_ptr<DataEnvironment> _document;
    StartupServices* _account;
    bool _running = false;
    bool _pulsing = false;
    Gtk::Spinner _spinner;
    Gtk::ProgressBar _bar;
    Gtk::Box _summary{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Label _placed;
    Gtk::Label _unplaced;
    Gtk::Label _conflicts;
    Gtk::Label _status;
    Gtk::Box _movedBox{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label _movedHeader;
    Gtk::ScrolledWindow _movedScroller;
    Gtk::Box _movedList{Gtk::ORIENTATION_VERTICAL, 2};
    std::vector<std::unique_ptr<Gtk::Label>> _movedRows;
    Gtk::Label _hint;
    Gtk::Button _getBest;
    Gtk::Button _stop;
    Gtk::Button _again;
    Gtk::Button _closeButton;
    sigc::connection _pulse;
    Connection _documentConnection;
    Connection _progressConnection;
};

}  // namespace morvalen
