/*
 * Shows a document's solver run live and then its outcome in the same window, switching between
 * the two by hiding and showing widgets. The constructor registers two listeners: a change of the
 * document leads to _rebuild, a progress notice to the lighter _showProgress. The buttons act on
 * the document, and the display follows when the document notifies. Stop and Close leave through
 * _finish, which cuts the pulse timer and both listeners before closing. Figures, colours and the
 * conditions for showing the summary and the hint come from the solver_dialog functions.
 */
#include "ui/dialogs/solver_progress_dialog.h"

#include <algorithm>

#include "app/startup_services.h"
#include "environment/data_environment.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/solver_progress_rules.h"

namespace morvalen {

namespace {

SolverProgressDialog* openSolver = nullptr;

// These are the CSS classes that setFigure removes as a set, so a colour added here must be added
// to its list too. The return after the switch serves only a value outside the enumeration.
const char* classOf(solver_dialog::FigureColour colour) {
    switch (colour) {
        case solver_dialog::FigureColour::good:
            return "good";
        case solver_dialog::FigureColour::normal:
            return "normal";
        case solver_dialog::FigureColour::warning:
            return "warning";
        case solver_dialog::FigureColour::error:
            return "error";
    }
    return "normal";
}

// The labels are reused from run to run, so the earlier colour class is taken off first; otherwise
// a count that went from error to good would carry both classes.
void setFigure(Gtk::Label& label, const std::string& text, solver_dialog::FigureColour colour) {
    label.set_text(text);
    auto style = label.get_style_context();
    for (const char* c : {"good", "normal", "warning", "error"}) style->remove_class(c);
    style->add_class(classOf(colour));
}

// The figure is a member of the dialog, while the box and the caption are managed and go with
// their parent. The widget name is given to the figure label, not to the box.
Gtk::Box& tile(Gtk::Label& figure, const std::string& name, const std::string& caption) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    figure.set_name(name);
    figure.get_style_context()->add_class("solver-figure");
    auto* label = Gtk::make_managed<Gtk::Label>(caption);
    label->get_style_context()->add_class("dialog-muted");
    label->get_style_context()->add_class("dialog-small");
    label->set_justify(Gtk::JUSTIFY_CENTER);
    box->pack_start(figure, false, false);
    box->pack_start(*label, false, false);
    return *box;
}

}  // namespace

SolverProgressDialog* SolverProgressDialog::open(Gtk::Window& parent, Executor& executor,
                                                 std::shared_ptr<DataEnvironment> document, StartupServices* account) {
    // Nothing is awaited here: the caller gets the pointer at once, while the solve goes on. The
    // pointer must not be used after the dialog has closed.
    auto* dialog = new SolverProgressDialog(parent, executor, std::move(document), account);
    dialog->_dialog.show();
    return dialog;
}

SolverProgressDialog* SolverProgressDialog::current() {
    return openSolver;
}

SolverProgressDialog::SolverProgressDialog(Gtk::Window& parent, Executor& executor,
                                           std::shared_ptr<DataEnvironment> document, StartupServices* account)
    : ModalDialog(parent, executor, appStrings().solverProgressDialogSolver(), false),
      _document(std::move(document)),
      _account(account) {
    openSolver = this;
    const S t = appStrings();
    _dialog.set_name("solver-progress-dialog");
    auto& area = _content();
    area.set_size_request(420, -1);

    auto* title = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("system-run-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->get_style_context()->add_class("dialog-primary-icon");
    auto* heading = Gtk::make_managed<Gtk::Label>(t.solverProgressDialogSolver());
    heading->get_style_context()->add_class("dialog-heading");
    title->pack_start(*icon, false, false);
    title->pack_start(*heading, false, false);
    title->pack_start(_spinner, false, false);
    area.pack_start(*title, false, false);

    _bar.set_name("solver-progress-bar");
    _bar.get_style_context()->add_class("solver-progress");
    area.pack_start(_bar, false, false, 4);

    _summary.set_name("solver-summary");
    _summary.get_style_context()->add_class("solver-summary");
    _summary.set_homogeneous(true);
    _summary.pack_start(tile(_placed, "solver-placed", t.solverResultsPlacedLabel()), true, true);
    _summary.pack_start(tile(_unplaced, "solver-unplaced", t.solverResultsUnplacedLabel()), true, true);
    _summary.pack_start(tile(_conflicts, "solver-conflicts", t.solverResultsConflictsLabel()), true, true);
    area.pack_start(_summary, false, false);

    _status.set_name("solver-status");
    _status.set_xalign(0);
    _status.set_line_wrap(true);
    _status.set_max_width_chars(52);
    area.pack_start(_status, false, false);

    _movedHeader.set_xalign(0);
    _movedHeader.get_style_context()->add_class("dialog-small");
    _movedHeader.get_style_context()->add_class("dialog-heading");
    _movedHeader.set_line_wrap(true);
    _movedHeader.set_max_width_chars(52);
    // The list takes the height its rows need up to 160 pixels and scrolls beyond that. Horizontal
    // scrolling is off, which is why the rows are made to wrap.
    _movedScroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    _movedScroller.set_max_content_height(160);
    _movedScroller.set_propagate_natural_height(true);
    _movedScroller.add(_movedList);
    _movedBox.pack_start(_movedHeader, false, false);
    _movedBox.pack_start(_movedScroller, false, false);
    area.pack_start(_movedBox, false, false);

    _hint.set_text(t.solverProgressDialogCanClose());
    _hint.set_xalign(0);
    _hint.get_style_context()->add_class("dialog-muted");
    _hint.get_style_context()->add_class("dialog-small");
    area.pack_start(_hint, false, false);

    // Unlike Stop, this leaves the dialog open, so the outcome can be shown here once the document
    // reports the end of the run.
    _addButton(_getBest, t.solverProgressDialogGetBest(), "solver-get-best").signal_clicked().connect([this] {
        solver_dialog::requestBest(*_document);
    });
    // Asks the run to end and closes the dialog at once, without waiting for the outcome.
    _addButton(_stop, t.solverProgressDialogStop(), "solver-stop").signal_clicked().connect([this] {
        solver_dialog::requestStop(*_document);
        _finish();
    });
    _stop.get_style_context()->add_class("solver-stop");
    _addButton(_again, t.solverResultsSolveAgain(), "solver-again").signal_clicked().connect([this] {
        if (_closed) return;
        // The null test comes first in both expressions, so a missing account is not followed. An
        // account that is not signed in also gives no token.
        const bool admin = _account != nullptr && _account->isAdmin();
        const auto token = _account != nullptr && _account->isAuthenticated() ? _account->accessToken() : std::nullopt;
        // The dialog is kept for the new run: when the document notifies, _rebuild reads
        // isSolving() and brings back the running face.
        startTask(_document->runSolver(admin, token));
    });
    _addButton(_closeButton, t.close(), "solver-close", true).signal_clicked().connect([this] { _finish(); });

    area.show_all();
    // _rebuild decides whether these parts are visible. The flag is set after show_all(), which
    // has to reach the children of the summary and of the moved box once; from then on another
    // show_all() leaves these parts as _rebuild set them.
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&_spinner, &_summary, &_movedBox, &_hint, &_getBest,
                                                              &_stop, &_again, &_closeButton}) {
        w->set_no_show_all(true);
    }
    // Both listeners capture this, so they must be disconnected before the dialog goes. The
    // _rebuild() below fills in the present state, as a run may already be going when the dialog
    // opens.
    _documentConnection = _document->addListener([this] { _rebuild(); });
    _progressConnection = _document->solverProgressNotifier().addListener([this] { _showProgress(); });
    _rebuild();
}

// Repeats the clean-up of _finish for a dialog destroyed by another route, since the timer would
// otherwise call into a destroyed object.
SolverProgressDialog::~SolverProgressDialog() {
    if (openSolver == this) openSolver = nullptr;
    _pulse.disconnect();
    _documentConnection.disconnect();
    _progressConnection.disconnect();
}

void SolverProgressDialog::_finish() {
    if (openSolver == this) openSolver = nullptr;
    _pulse.disconnect();
    _documentConnection.disconnect();
    _progressConnection.disconnect();
    _close();
}

// Touches the timer only when the bar switches between pulsing and showing a value, since a
// restart on each progress notice would keep putting off the next pulse. For example, a run at
// progress 0.0 pulses every 120 ms; at 0.25 the timer is dropped and the bar stands at a quarter.
void SolverProgressDialog::_showProgress() {
    const bool indeterminate = solver_dialog::barIndeterminate(_document->isSolving(), _document->solverProgress());
    if (indeterminate != _pulsing) {
        _pulsing = indeterminate;
        _pulse.disconnect();
        if (_pulsing) {
            _pulse = Glib::signal_timeout().connect(
                [this] {
                    _bar.pulse();
                    // Returning true keeps the timeout repeating until _pulse is disconnected.
                    return true;
                },
                120);
        }
    }
    if (!_pulsing) {
        _bar.set_fraction(std::clamp(_document->solverProgress(), 0.0, 1.0));
    }
}

// Derives the whole face from the document's present state instead of from what changed, so
// repeated calls give the same picture.
void SolverProgressDialog::_rebuild() {
    const S t = appStrings();
    const auto& document = *_document;
    _running = document.isSolving();
    _spinner.set_visible(_running);
    if (_running) {
        _spinner.start();
    } else {
        _spinner.stop();
    }
    _showProgress();
    const auto& stats = document.lastSolveStats();
    // True only when stats holds a value, which is what allows *stats to be read below.
    const bool summary = solver_dialog::showsSummary(_running, stats);
    if (summary) {
        const auto figures = solver_dialog::summaryFigures(*stats);
        setFigure(_placed, figures.placedText, figures.placedColour);
        setFigure(_unplaced, figures.unplacedText, figures.unplacedColour);
        setFigure(_conflicts, figures.conflictsText, figures.conflictsColour);
    }
    _summary.set_visible(summary);
    _status.set_text(solver_dialog::statusLine(document.solverStatus(), t));

    // Empty during a run, so the moves of the previous run vanish together with its figures.
    const auto moved = _running ? std::vector<MovedPlacement>{} : document.solverMovedWished();
    // Destroying the labels also takes them out of _movedList, as they are owned by this vector
    // and not managed by the box. Without this, each rebuild would add the rows again below the
    // old ones.
    _movedRows.clear();
    if (!moved.empty()) {
        _movedHeader.set_text(t.solverMovedHeader() + " (" + std::to_string(moved.size()) + ")");
        for (const auto& placement : moved) {
            auto row = std::make_unique<Gtk::Label>(solver_dialog::movedLine(placement, t));
            row->set_xalign(0);
            row->get_style_context()->add_class("dialog-small");
            row->set_line_wrap(true);
            row->set_max_width_chars(52);
            _movedList.pack_start(*row, false, false);
            // The show_all() in the constructor ran before this row existed, so it has to be shown
            // by itself.
            row->show();
            _movedRows.push_back(std::move(row));
        }
    }
    _movedBox.set_visible(!moved.empty());
    _hint.set_visible(solver_dialog::showsClosingHint(_running, document.solverProgress()));
    _getBest.set_visible(_running);
    _stop.set_visible(_running);
    _again.set_visible(!_running);
    _closeButton.set_visible(!_running);
}

}  // namespace morvalen
