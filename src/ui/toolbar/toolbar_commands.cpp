/*
 * Carries out the toolbar's actions as calls on the GUI environment, the dialogs and the account
 * services that a ToolbarContext refers to. The coroutines hold that context by reference and go
 * on using it after a wait, so it has to outlive the task. A command first finds its document or
 * window and ends early without one, then awaits the work and reports the result. Some failures go
 * through reportFailure to both log and user, while validation, export and the course wizard only
 * log theirs. Where the screen may be gone after a wait, isMounted decides whether a message is
 * still shown.
 */
#include "ui/toolbar/toolbar_commands.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <set>

#include "app/startup_services.h"
#include "config/demo_school.h"
#include "environment/canvas_commands.h"
#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "environment/screen_context.h"
#include "interfaces/open_file_picker.h"
#include "interfaces/usage_event_service.h"
#include "objects/course.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "persistence/application_factory.h"
#include "services/localization/app_strings.h"
#include "services/update/update_service.h"
#include "ui/dialogs/solver_progress_rules.h"
#include "utils/log_sink.h"

namespace morvalen {

// Has to be asked again after a wait, because the answer from before a co_await may no longer
// hold.
bool ToolbarContext::isMounted() const {
    return screen == nullptr || screen->isMounted();
}

namespace toolbar_commands {

namespace {

// The text inside an exception_ptr can only be reached by throwing it again and catching it by
// type. The pointer must not be null: rethrow_exception requires a real exception. Something
// thrown that is not a std::exception has no what() and gets the fixed text.
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

void debug(const std::string& line) {
    LogSink::write("CanvasToolbar: " + line);
}

// The command's failure: logged always, shown while the toolbar is on screen.
void reportFailure(ToolbarContext& context, const std::string& title, const std::exception_ptr& error) {
    debug("Error: " + errorText(error));
    if (context.isMounted()) {
        context.gui.messagesPanel().showError(title, errorText(error));
    }
}

// The active document a window shows, or the no-active-document warning and none.
std::shared_ptr<DataEnvironment> requireDocument(ToolbarContext& context) {
    auto document = canvas_commands::shownActiveDocument(context.gui);
    if (!document) {
        const S texts = appStrings();
        context.gui.messagesPanel().showWarning(texts.canvasToolbarNoActiveDocument(),
                                                texts.canvasToolbarOpenOrCreateFirst());
    }
    return document;
}

// Drops the folders, so "/tmp/untitled_5.mvx" is shown as "untitled_5.mvx".
std::string fileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

// Builds a default school, wraps it in a data environment and opens a window on it, in that order,
// since each step takes the result of the one before. The success message comes last, so it
// appears only when the window was created too.
Task<void> createNewDocument(ToolbarContext& context) {
    debug("_createNewDocument called");
    const S texts = appStrings();
    auto& gui = context.gui;
    // The handler below only stores the exception. It is reported after the try block, where a
    // null pointer means that nothing went wrong.
    std::exception_ptr failure;
    try {
        const auto stored = gui.getAppSchoolName();
        // A stored name that is empty counts as not stored.
        const std::string name = stored && !stored->empty() ? *stored : std::string("New School");
        const std::string folder =
            context.temporaryDirectory ? context.temporaryDirectory() : std::filesystem::temp_directory_path().string();
        // The wall clock in milliseconds since the epoch goes into the file name: 1700000000123
        // gives "untitled_1700000000123.mvx". Documents created in different milliseconds
        // therefore get different paths.
        const auto millis =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        const std::string path =
            (std::filesystem::path(folder) / ("untitled_" + std::to_string(millis) + ".mvx")).string();
        auto school = ApplicationFactory::createDefaultSchool();
        school->setName(name);
        auto creating = gui.createDataEnvironment(path, school);
        const auto document = co_await creating;
        // Must be read before createDocumentWindow, because the new window itself would otherwise
        // make the canvas look occupied.
        const bool emptyCanvas = gui.documentWindows().empty();
        auto windowing = gui.createDocumentWindow(document, WindowType::document, emptyCanvas);
        co_await windowing;
        gui.messagesPanel().showSuccess(texts.welcomeScreenCreatedNewDocument(fileNameOf(path)), std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportFailure(context, texts.welcomeScreenErrorCreatingDocument(), failure);
    }
}

Task<void> openFile(ToolbarContext& context) {
    debug("_openFile called");
    const S texts = appStrings();
    debug("Opening file picker");
    auto picking = context.openPicker.pickOpenPath(texts.welcomeScreenOpenTimetableFile(), "mvx", {"mvx"});
    const auto path = co_await picking;
    // No path and an empty path are both a cancelled picker, which ends the command without a
    // message to the user.
    if (!path || path->empty()) {
        debug("File picker cancelled");
        co_return;
    }
    debug("Selected file: " + *path);
    auto opening = canvas_commands::openDocument(context.gui, context.screen, *path);
    co_await opening;
}

// Checks the active document, logs the counts as a usage event and then tells the user the total.
// Without a shown document it ends silently, unlike the commands that use requireDocument and
// warn.
Task<void> runValidation(ToolbarContext& context, std::optional<std::string> via) {
    debug("_runValidation called");
    const auto document = canvas_commands::shownActiveDocument(context.gui);
    if (!document) {
        co_return;
    }
    try {
        // A check that gives way to the window lets Check be pressed again: that press answers
        // at once with the problems as they are.
        if (!document->isValidating()) {
            auto checking = document->validateTimetable();
            co_await checking;
        }
        // Closed while the check gave way to the window: nothing is left to report.
        if (document->isDisposed()) co_return;
        // auto makes a copy here, so the counts, the event and the message all describe the same
        // list.
        const auto problems = document->problems();
        // Severities are counted apart for the event, while the message uses the size of the whole
        // list. With 2 errors and 3 warnings the event carries 2 and 3 and the user reads 5.
        int errors = 0;
        int warnings = 0;
        for (const auto& problem : problems) {
            if (problem.severity() == ProblemSeverity::error) ++errors;
            if (problem.severity() == ProblemSeverity::warning) ++warnings;
        }
        UsageEventFields fields;
        fields.screen = via;
        fields.demo = DemoSchool::isIntact(*document->school());
        fields.errors = errors;
        fields.warnings = warnings;
        UsageEventService::instance()->log("check_pressed", fields);
        const S texts = appStrings();
        // Automatic validation follows the result: it is started while problems remain and stopped
        // once a check finds none.
        if (!problems.empty()) {
            context.gui.messagesPanel().showWarning(
                texts.canvasToolbarFoundProblems(static_cast<long long>(problems.size())), std::nullopt);
            document->startAutoValidation();
        } else {
            context.gui.messagesPanel().showSuccess(texts.canvasToolbarNoProblemsFound(), std::nullopt);
            document->stopAutoValidation();
        }
    } catch (const std::exception& e) {
        // Only the log hears of a failed check. Neither of the two messages above is certain to
        // have been shown by then.
        debug(std::string("Error running validation: ") + e.what());
    }
}

Task<void> saveDocument(ToolbarContext& context) {
    debug("_saveDocument called");
    auto saving = canvas_commands::saveDocument(context.gui, context.screen);
    co_await saving;
}

Task<void> saveDocumentAs(ToolbarContext& context) {
    debug("_saveDocumentAs called");
    auto saving = canvas_commands::saveDocumentAs(context.gui);
    co_await saving;
}

Task<void> openSettings(ToolbarContext& context) {
    debug("_openSettings called");
    // requireDocument has already shown its warning when it answers null, so the callers just
    // return.
    const auto document = requireDocument(context);
    if (!document) {
        co_return;
    }
    const S texts = appStrings();
    std::exception_ptr failure;
    try {
        auto showing = context.dialogs.showSettings(document);
        const auto saved = co_await showing;
        // Cancel (false) and closing the dialog in another way (none) are treated alike: neither
        // shows a message.
        if (saved.value_or(false)) {
            context.gui.messagesPanel().showSuccess(texts.canvasToolbarSettingsSaved(), std::nullopt);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportFailure(context, texts.canvasToolbarErrorOpeningSettings(), failure);
    }
}

// Needs no active document and does not wait, so this returns as soon as the dialog call does.
void openImportWizard(ToolbarContext& context) {
    debug("_openImportWizard called");
    context.dialogs.showImportWizard();
}

void openStoredResults(ToolbarContext& context) {
    debug("_openAwsImportDialog called");
    context.dialogs.showStoredResults(context.account.accessToken().value_or(""));
}

// The dialog receives the school rather than the document. The local shared pointer keeps the
// document alive until the dialog's task has finished.
Task<void> openExportDialog(ToolbarContext& context) {
    debug("_openExportDialog called");
    const auto document = requireDocument(context);
    if (!document) {
        co_return;
    }
    try {
        auto showing = context.dialogs.showExport(document->school());
        co_await showing;
    } catch (const std::exception& e) {
        debug(std::string("Error opening export dialog: ") + e.what());
    }
}

// Works like openExportDialog, but hands over the whole document. A std::exception from the wizard
// is logged and not shown.
Task<void> openCourseWizard(ToolbarContext& context) {
    debug("_openCourseWizard called");
    const auto document = requireDocument(context);
    if (!document) {
        co_return;
    }
    try {
        auto showing = context.dialogs.showCourseWizard(document);
        co_await showing;
    } catch (const std::exception& e) {
        debug(std::string("Error opening Course Wizard: ") + e.what());
    }
}

// The order of the tests decides. A cancelled run is "cancelled" even with 40 of 50 placed.
// Otherwise a missing count or 0 placed is "failed", also for 0 of 0; 30 of 50 is "partial"; and
// 50 of 50, or any positive count without a total, is "solved".
std::string solveOutcome(bool cancelRequested, const std::optional<int>& placed, const std::optional<int>& total) {
    if (cancelRequested) return "cancelled";
    if (!placed || *placed == 0) return "failed";
    if (total && *placed < *total) return "partial";
    return "solved";
}

// Logs the start, shows the progress dialog, awaits the solver, logs the end and finally shows a
// message. The two events share the values of demo and via, so they can be matched. Without an
// active document nothing is logged or shown.
Task<void> runSolver(ToolbarContext& context, std::optional<std::string> via) {
    const S texts = appStrings();
    const auto document = context.gui.activeDataEnvironment();
    if (!document) {
        co_return;
    }
    // Read once before the run, because the school could look different afterwards and the two
    // events would then disagree.
    const bool demo = DemoSchool::isIntact(*document->school());
    // The steady clock does not jump when the system time is changed, so the duration cannot turn
    // negative.
    const auto started = std::chrono::steady_clock::now();
    UsageEventFields startedFields;
    startedFields.demo = demo;
    startedFields.screen = via;
    UsageEventService::instance()->log("solve_started", startedFields);

    // The token is passed on only while the account is authenticated; otherwise the solver gets
    // none, whatever accessToken would answer.
    const auto token = context.account.isAuthenticated() ? context.account.accessToken() : std::nullopt;
    const bool admin = context.account.isAdmin();
    // Clears a stop request left from an earlier run, which would make this one count as
    // cancelled. If a solve is already going, the request may belong to it and has to stay.
    if (!document->isSolving()) solver_dialog::clearStopRequest(*document);
    // Comes before the solver is started, so that the dialog is there during the run.
    context.dialogs.showSolverProgress(document);
    auto solving = document->runSolver(admin, token);
    co_await solving;

    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // Statistics may be absent. The outcome is then "failed", unless a stop was requested, and the
    // placed and total fields stay unset.
    const auto& stats = document->lastSolveStats();
    UsageEventFields finished;
    finished.demo = demo;
    finished.screen = via;
    finished.outcome = solveOutcome(solver_dialog::takeStopRequest(*document),
                                    stats ? std::optional<int>(stats->placed) : std::nullopt,
                                    stats ? std::optional<int>(stats->total) : std::nullopt);
    finished.durationMs = elapsed.count();
    if (stats) {
        finished.placed = stats->placed;
        finished.total = stats->total;
    }
    // Logged before the isMounted test, so a run that ends after the user has left the screen is
    // still recorded.
    UsageEventService::instance()->log("solve_finished", finished);

    if (!context.isMounted()) {
        co_return;
    }
    if (document->hasPendingSolution()) {
        context.gui.messagesPanel().showSuccess(
            texts.canvasToolbarSolverFinished(),
            document->solverStatus() + " " + texts.canvasToolbarReviewPendingSolution());
    } else {
        context.gui.messagesPanel().showInfo(document->solverStatus(), std::nullopt);
    }
}

// The document is taken by value, which keeps it alive while the user decides on the scope.
Task<void> applyPendingSolution(ToolbarContext& context, std::shared_ptr<DataEnvironment> document) {
    if (!document) {
        co_return;
    }
    // A reference into the document, valid through the wait because the parameter above holds the
    // document.
    const auto& school = document->school();
    std::vector<std::shared_ptr<StudentGroup>> groups;
    for (const auto& course : school->courses()) {
        for (const auto& group : course->studentGroups()) groups.push_back(group);
    }
    auto asking = context.dialogs.showApplyScope(groups, school->professors());
    const auto answer = co_await asking;
    // No answer means the dialog gave no scope: nothing is applied and the pending solution is
    // left as it was.
    if (!answer) {
        co_return;
    }
    if (answer->all) {
        document->applyPendingSolution();
    } else {
        // Turning the two id lists into sets drops repeated ids and their order, so only
        // membership counts for a partial apply.
        document->applyPendingSolution(std::set<std::string>(answer->groupIds.begin(), answer->groupIds.end()),
                                       std::set<std::string>(answer->professorIds.begin(), answer->professorIds.end()));
    }
}

// A null document is ignored, as in applyPendingSolution. There is no question to the user first.
void discardPendingSolution(ToolbarContext&, std::shared_ptr<DataEnvironment> document) {
    if (document) {
        document->discardPendingSolution();
    }
}

Task<void> duplicateWindow(ToolbarContext& context, std::shared_ptr<DocumentWindow> window) {
    debug("_duplicateWindow called");
    if (!window) {
        co_return;
    }
    const S texts = appStrings();
    std::exception_ptr failure;
    try {
        // The copy gets the same data environment, so both windows show one document and not two.
        // The original's configuration is passed along. The false stands where createNewDocument
        // passes whether the canvas was empty; here the original window already exists.
        auto creating = context.gui.createDocumentWindow(window->dataEnvironment(), WindowType::document, false,
                                                         window->configuration());
        co_await creating;
        context.gui.messagesPanel().showSuccess(texts.canvasToolbarWindowDuplicated(), std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportFailure(context, texts.canvasToolbarErrorDuplicatingWindow(), failure);
    }
}

namespace {

// The three distribute commands differ only in the manager method to call and the text to show, so
// both come in as member pointers. name is used for the log alone.
void arrange(ToolbarContext& context, const char* name, void (CanvasWindowManager::*arrangement)(),
             std::string (S::*done)() const) {
    debug(std::string(name) + " called");
    const S texts = appStrings();
    try {
        (context.gui.canvasManager().*arrangement)();
        // Reached only when the arrangement did not throw, so success and failure are never both
        // announced for a failed arrangement.
        context.gui.messagesPanel().showInfo((texts.*done)(), std::nullopt);
    } catch (...) {
        reportFailure(context, texts.canvasToolbarErrorDistributingWindows(), std::current_exception());
    }
}

}  // namespace

void distributeHorizontally(ToolbarContext& context) {
    arrange(context, "_distributeHorizontally", &CanvasWindowManager::distributeHorizontally,
            &S::canvasToolbarWindowsDistributedHorizontally);
}

void distributeVertically(ToolbarContext& context) {
    arrange(context, "_distributeVertically", &CanvasWindowManager::distributeVertically,
            &S::canvasToolbarWindowsDistributedVertically);
}

void distributeGrid(ToolbarContext& context) {
    arrange(context, "_distributeGrid", &CanvasWindowManager::distributeGrid,
            &S::canvasToolbarWindowsDistributedInGrid);
}

void openUserGuide(ToolbarContext& context) {
    context.dialogs.showUserGuide();
}

// The value is taken by copy, so the coroutine owns its text even if the caller's string is gone
// after the first suspension.
Task<void> handleAccountSelection(ToolbarContext& context, std::string value) {
    if (value == "profile") {
        context.dialogs.showProfile();
    } else if (value == "sign_out") {
        auto asking = context.dialogs.confirmSignOut();
        if (co_await asking) {
            // The menu does not wait for the back end.
            startTask(context.account.signOut());
        }
    } else if (value == "check_updates") {
        auto checking = checkForUpdates(context);
        co_await checking;
    }
}

Task<void> checkForUpdates(ToolbarContext& context) {
    // The result is awaited before anything is shown. If the screen has gone by then, it is
    // dropped without a message.
    auto checking = UpdateService::checkNow();
    const UpdateCheckResult result = co_await checking;
    if (!context.isMounted()) co_return;
    const S texts = appStrings();
    // A newer version needs no notice: the check brought the update strip back.
    if (result == UpdateCheckResult::upToDate) {
        context.gui.messagesPanel().showInfo(texts.updateNoticeUpToDate(), std::nullopt);
    } else if (result == UpdateCheckResult::failed) {
        context.gui.messagesPanel().showWarning(texts.updateNoticeCheckFailed(), std::nullopt);
    }
}

}  // namespace toolbar_commands
}  // namespace morvalen
