/*
 * Opens each toolbar dialog over the main window, supplying the executor, GUI state, account
 * services or assets directory that it needs. Most methods only forward to the dialog's own entry
 * point; those returning a Task finish when the awaited dialog does, and the others return without
 * waiting for an answer. The sign-out question is the exception, being built here, with a
 * Completion carrying the answer from the GTK signal to the waiting coroutine.
 */
#include "ui/dialogs/dialog_service.h"

#include <gtkmm.h>

#include <filesystem>

#include "environment/gui_environment.h"
#include "interfaces/completion.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/apply_scope_dialog.h"
#include "ui/dialogs/entities/course_wizard_dialog.h"
#include "ui/dialogs/export/export_dialog.h"
#include "ui/dialogs/import/import_wizard_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/solver_progress_dialog.h"
#include "ui/dialogs/stored_results_dialog.h"
#include "ui/guide/user_guide_dialog.h"
#include "ui/platform/glib_executor.h"
#include "ui/screens/auth/sign_in_pages.h"

namespace morvalen {

DialogService::DialogService(Gtk::Window& parent, Executor& executor, GUIEnvironment& gui, StartupServices& account,
                             std::string assetsDirectory)
    : _parent(parent),
      _executor(executor),
      _gui(gui),
      _account(account),
      _assetsDirectory(std::move(assetsDirectory)) {}

Task<std::optional<bool>> DialogService::showSettings(std::shared_ptr<DataEnvironment> document) {
    auto showing = SettingsDialog::show(_parent, _executor, std::move(document));
    co_return co_await showing;
}

void DialogService::showImportWizard() {
    // The interface returns void here, so the wizard's task is handed to startTask instead of
    // being awaited.
    startTask(ImportWizardDialog::show(_parent, _executor, _gui));
}

void DialogService::showStoredResults(std::string accessToken) {
    StoredResultsDialog::open(_parent, _executor, _gui, std::move(accessToken));
}

Task<void> DialogService::showExport(std::shared_ptr<School> school) {
    ExportDialogOptions options;
    // The web viewer, fonts and logo come from the program's own assets, wherever it was told they are.
    if (!_assetsDirectory.empty()) {
        std::filesystem::path assets(_assetsDirectory);
        // A trailing slash leaves the path with no file name, and parent_path() would then remove
        // just the slash. Dropping it first makes both spellings agree: `/opt/mv/assets` and
        // `/opt/mv/assets/` both pass `/opt/mv` on to the export. The hook lets pending window
        // events be handled when the export calls it.
        if (!assets.has_filename()) assets = assets.parent_path();
        options.resources =
            ExportDialogResources{assets.parent_path(), nullptr, YieldHook([] { pumpPendingEvents(); })};
    }
    auto showing = ExportDialog::show(_parent, std::move(school), std::move(options));
    co_await showing;
}

Task<void> DialogService::showCourseWizard(std::shared_ptr<DataEnvironment> document) {
    // The wizard gets a loader bound to the assets directory rather than the path itself.
    auto showing = CourseWizardDialog::show(_parent, _executor, std::move(document),
                                            SchoolSystemSelector::assetLoader(_assetsDirectory));
    co_await showing;
}

void DialogService::showSolverProgress(std::shared_ptr<DataEnvironment> document) {
    SolverProgressDialog::open(_parent, _executor, std::move(document), &_account);
}

Task<std::optional<ApplyScopeResult>> DialogService::showApplyScope(
    std::vector<std::shared_ptr<StudentGroup>> groups, std::vector<std::shared_ptr<Professor>> professors) {
    auto showing = ApplyScopeDialog::show(_parent, _executor, std::move(groups), std::move(professors));
    co_return co_await showing;
}

void DialogService::showUserGuide() {
    showUserGuideDialog(_parent, _assetsDirectory);
}

void DialogService::showProfile() {
    SignInFlow::openProfile(_parent);
}

Task<bool> DialogService::confirmSignOut() {
    const S t = appStrings();
    Completion<bool> answered(_executor);
    auto* dialog = new Gtk::MessageDialog(_parent, t.canvasToolbarSignOut(), false, Gtk::MESSAGE_QUESTION,
                                          Gtk::BUTTONS_NONE, true);
    dialog->set_name("sign-out-dialog");
    dialog->set_secondary_text(t.canvasToolbarSignOutConfirm());
    // GTK's own response codes are negative, so 0 and 1 cannot collide with them. Only the confirm
    // button sends 1, which makes the comparison in the handler true for that button alone.
    dialog->add_button(t.cancel(), 0)->set_name("sign-out-cancel");
    auto* confirm = dialog->add_button(t.canvasToolbarSignOut(), 1);
    confirm->set_name("sign-out-confirm");
    confirm->get_style_context()->add_class("danger-button");
    // Cancel, Escape and the close button (a click outside) all keep the user signed in.
    dialog->signal_response().connect([dialog, answered](int response) mutable {
        answered.complete(response == 1);
        dialog->hide();
        // The dialog must outlive the emission of its own response signal, so it is hidden now and
        // deleted on a later turn of the loop.
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    });
    dialog->show();
    // By this point the response handler holds its own copy of `answered`, which is how the click
    // reaches this waiting coroutine.
    auto waiting = answered.wait();
    co_return co_await waiting;
}

}  // namespace morvalen
