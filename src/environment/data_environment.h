#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "environment/change_stream.h"
#include "environment/data_change.h"
#include "environment/pending_solution.h"
#include "environment/solve_result_summary.h"
#include "environment/undo_redo_service.h"
#include "environment/virtual_session_store.h"
#include "feedback/timetable_problem.h"
#include "interfaces/clock.h"
#include "interfaces/task.h"
#include "interfaces/timer.h"
#include "interfaces/yield_hook.h"
#include "objects/problem_severity.h"
#include "persistence/document_metadata.h"
#include "utils/change_notifier.h"
#include "utils/value_notifier.h"

namespace morvalen {

class BackupService;
class Executor;
class School;
class ValidationEngine;
class Session;

namespace solver {
class Schedule;
}

// The open document: owns its school, metadata, problem list, change history, change stream,
// back-up service, validation engine and undo/redo service. Screens change the document through
// it and learn of changes from it: a DataChange is applied where it carries new values, kept in
// the history, delivered on the change stream, and marks the document changed (which restarts
// the back-up timer and makes the last check stale).
//
// Everything runs on the executor's thread. Listeners are notified synchronously; the change
// stream delivers later, on the executor. Loading, saving and back-ups do their file work on a
// worker thread and resume on the executor.
class DataEnvironment : public ChangeNotifier {
public:
    using WallTime = Clock::WallTime;

    // The back-up waits this long after the last change; the periodic re-check ticks this often.
    static constexpr std::chrono::seconds backupDelay{300};
    static constexpr std::chrono::seconds autoValidationPeriod{300};

    // Without metadata, DocumentMetadata::create(filePath). Appends the first problem
    // ("Validation Checklist Incomplete").
    DataEnvironment(Executor& executor, std::string filePath, std::shared_ptr<School> school,
                    std::optional<DocumentMetadata> metadata = std::nullopt);
    ~DataEnvironment() override;
    DataEnvironment(const DataEnvironment&) = delete;
    DataEnvironment& operator=(const DataEnvironment&) = delete;

    Executor& executor() const { return _executor; }
    const Clock& clock() const;

    // ---- The document ----

    // Fixed for the object's whole life (Save As builds a new data environment).
    const std::string& filePath() const noexcept { return _filePath; }
    const DocumentMetadata& metadata() const noexcept { return _metadata; }
    DocumentMetadata& metadata() { return _metadata; }
    const std::shared_ptr<School>& school() const noexcept { return _school; }
    bool hasUnsavedChanges() const noexcept { return _hasUnsavedChanges; }
    bool isLoading() const noexcept { return _isLoading; }
    bool isSaving() const noexcept { return _isSaving; }
    // Every broadcast record, oldest first (memory only).
    const std::vector<DataChange>& changeHistory() const noexcept { return _changeHistory; }
    // A copy of the problem list: later changes of the list do not show in it.
    std::vector<TimetableProblem> problems() const;
    // Appends one problem and notifies nobody (the operation that caused it notifies).
    void addProblem(TimetableProblem problem);
    // The school's isUseRooms flag.
    bool isUseRooms() const;
    ChangeStream& changes() { return _changes; }
    // The timetable boards' virtual-session positions and statuses for this document.
    VirtualSessionStore& virtualSessions() { return _virtualSessions; }
    bool isDisposed() const noexcept { return _disposed; }

    const std::set<std::string>& registeredWindowIds() const noexcept { return _registeredWindowIds; }
    // Both notify, also when the set did not change.
    void registerWindow(const std::string& windowId);
    void unregisterWindow(const std::string& windowId);

    // ---- Change records ----

    // Applies the record to the model ("school" name; "session" day, hour, status), then
    // broadcasts it, also when applying failed or did nothing. Never throws: failures become
    // problems.
    void applyChange(const DataChange& change);
    // Records and delivers a record without applying it. Never throws.
    void broadcastChange(const DataChange& change);
    // Marks the document changed and restarts the back-up timer; does not notify.
    void markAsChanged();
    // Counts every markAsChanged: a save clears the unsaved flag only when it did not move
    // while the file was being written.
    std::uint64_t changeCount() const noexcept { return _changeCount; }

    // {"school", "metadata", "problems"}.
    nlohmann::ordered_json exportToJson() const;
    // Renames every course's Break and Lunch pseudo-lectures; broadcasts and marks nothing.
    void applyLocalizedBreakLunchNames(const std::string& breakName, const std::string& lunchName);
    // Cancels the re-check and back-up timers, leaves the school, closes the change stream and
    // drops every listener. Later broadcasts only append to the history.
    void dispose();

    // ---- Document file ----

    // Reads filePath into this document: metadata and school are replaced only when both read.
    // A failure adds one problem and is then thrown. A load or save already running makes it
    // fail with StateError at once.
    Task<void> loadFromFile();
    // Writes the document to filePath atomically (version + 1, lastModified now, autolocated
    // sessions written as free). A failure adds one problem and is then thrown; a load or save
    // already running makes it fail with StateError at once.
    Task<void> saveToFile();
    // The envelope Save As writes: metadata unchanged, autolocated sessions kept.
    nlohmann::ordered_json saveAsEnvelope() const;
    // A never-saved document's path: "unnamed.mvx", "unknown.mvx", "untitled.mvx", "untitled_….mvx",
    // or a path inside the temporary-documents directory (compared by path components).
    static bool isTemporaryFilePath(std::string_view path);

    // ---- Back-up ----

    BackupService& backupService() { return *_backup; }
    Task<bool> checkForBackup();
    // Replaces school and metadata by the back-up's (both read first); the document then has
    // unsaved changes. Does nothing without a back-up file; throws when it cannot be read.
    Task<void> restoreBackup();
    Task<void> discardBackup();
    // Writes the back-up of the current state unless a save is running.
    Task<void> _doBackup();
    Task<void> _writeBackup();

    // ---- Pending solution (what loading, saving and restoring need of it) ----

    // Ids of the sessions of the pending solver solution, in order.
    const std::vector<std::string>& pendingSolutionIds() const { return _pending.ids(); }
    bool hasPendingSolution() const { return _pending.exists(); }
    // The autolocated sessions of the school become the pending solution, with no snapshot (a
    // discard then takes them off the grid); broadcasts nothing. Defined in data_environment_pending.cpp.
    void adoptAutolocatedAsPendingSolution();

    // ---- Pending solution (defined in data_environment_pending.cpp; the PendingSolution does the work) ----

    // Accept: fixes the pending sessions; with a scope (groupIds given), sessions outside the
    // chosen groups and teachers are taken off the grid and freed instead. Broadcasts one
    // "schedule" change; does nothing without a pending solution.
    void applyPendingSolution(const std::optional<std::set<std::string>>& groupIds = std::nullopt,
                              const std::optional<std::set<std::string>>& professorIds = std::nullopt);
    // Discard: puts every snapshot session back where it stood before the run, as free, and
    // takes every other autolocated session off the grid. Broadcasts one "schedule" change.
    void discardPendingSolution();
    // Where the movable sessions stood when the last run started (empty after accept, discard,
    // or when the school was replaced since).
    const SoftSnapshot& softSnapshot() const;
    // Refills the snapshot from the school's placed movable sessions (lectures and meetings).
    void _captureSoftSnapshot(const std::shared_ptr<School>& school);
    // Writes a solver schedule onto the sessions of the map that still exist and may still move,
    // as autolocated, and makes them the pending solution. A schedule that places nothing
    // changes nothing. Answers whether anything was applied.
    bool _applyScheduleToV1Sessions(const solver::Schedule& schedule, const std::shared_ptr<School>& school,
                                    const SolvableSessions& solvableSessions);
    // A group-lecture or meeting session with that id text, or none.
    static std::shared_ptr<Session> _findSolverSessionById(const School& school, const std::string& id);

    // ---- Solver runs (defined in data_environment_solver.cpp) ----

    // The Solve command: one run (CP-SAT when an engine is registered, else the heuristic) that
    // leaves a pending solution. Does nothing while a run is going. isAdmin and accessToken only
    // decide the background upload of the result.
    Task<void> runSolver(bool isAdmin, std::optional<std::string> accessToken);
    // Stop: the run ends at its next poll without changing the timetable.
    void cancelSolver();
    // Get best: the run stops and applies the best result found so far.
    void requestBestSolution();
    // Before the document is closed: stops a running solve and completes once it has ended, so
    // the run never writes into a closed document. Completes at once when no run is going.
    Task<void> stopSolverRun();
    bool isSolving() const noexcept { return _isSolving; }
    double solverProgress() const noexcept { return _solverProgress; }
    const std::string& solverStatus() const noexcept { return _solverStatus; }
    // The progress alone, for the progress bar.
    ValueNotifier<double>& solverProgressNotifier() { return _solverProgressNotifier; }
    const std::optional<SolveStats>& lastSolveStats() const noexcept { return _lastSolveStats; }
    // The placements the last run moved or removed.
    std::vector<MovedPlacement> solverMovedWished() const;
    // Called by the heuristic solver at its fixed yield points; the app's hook runs pending events.
    void setSolverYieldHook(YieldHook hook) { _solverYieldHook = std::move(hook); }
    // Stores both, sets the progress notifier and notifies the environment's listeners.
    void _updateSolverProgress(const std::string& text, double progress);
    // Stores the progress and sets the progress notifier only.
    void _updateSolverProgressOnly(double progress);

    // ---- Validation (defined in data_environment_validation.cpp) ----

    ValidationEngine& validationEngine() { return *_validationEngine; }
    // A Check command is running.
    bool isValidating() const noexcept { return _isValidating; }
    // A check has been started at least once; never cleared.
    bool hasValidated() const noexcept { return _hasValidated; }
    bool isAutoValidationRunning() const { return _autoValidationTimer.has_value(); }
    // When the periodic re-check was last started or last ticked; none while it is off.
    std::optional<WallTime> autoValidationStartedAt() const { return _autoValidationStartedAt; }

    // The Check command: one run that replaces the problem list; does nothing while one runs.
    Task<void> validateTimetable();
    Task<void> _performValidation();
    // Starts the 300 s re-check unless it runs (the period is not restarted).
    void startAutoValidation();
    void stopAutoValidation();
    // After an edit following a check: appends "Re-check Required" once.
    void markValidationStale(bool notify = false);
    // At least one problem of severity error stands.
    bool hasFatalErrors() const;

private:
    // ---- Validation (defined in data_environment_validation.cpp) ----

    // Makes the engine bound to this data environment and the process-wide registry.
    static std::unique_ptr<ValidationEngine> _makeValidationEngine(DataEnvironment& environment);
    // One tick of the periodic re-check.
    Task<void> _onAutoValidationTick();

    // ---- Own helpers ----

    void _onSchoolChanged();
    // Any object of the school (other than the school) changed: an edit of the document.
    void _onObjectEdited();
    void _applyChangeToModel(const DataChange& change);
    // Makes the school current and moves the school listener to it.
    void _adoptSchool(std::shared_ptr<School> school);
    // The first problem: severity error, type validationNotPerformed, localized texts.
    TimetableProblem _validationNotPerformedProblem() const;
    void _appendValidationNotPerformedProblem();
    // A load or save is running: refuse a second one clearly.
    void _refuseWhileBusy(std::string_view operation) const;

    // ---- Solver runs (defined in data_environment_solver.cpp) ----

    // What a run shares with the callbacks it hands to the engines: the stop flags, and whether
    // the environment still exists (a callback may outlive it).
    struct SolverRunControl {
        bool cancelRequested = false;
        bool keepBestRequested = false;
        bool alive = true;
        bool running = false;
    };
    // Marks the control dead when the environment is destroyed, so nothing the run left behind
    // touches it again.
    struct SolverRunLifetime {
        std::shared_ptr<SolverRunControl> control = std::make_shared<SolverRunControl>();
        SolverRunLifetime() = default;
        SolverRunLifetime(const SolverRunLifetime&) = delete;
        SolverRunLifetime& operator=(const SolverRunLifetime&) = delete;
        ~SolverRunLifetime() {
            control->alive = false;
            control->cancelRequested = true;
        }
    };
    class SolveRun;

    Task<void> _performSolving(bool isAdmin, std::optional<std::string> accessToken);
    // The run may go on: the environment is neither destroyed nor closed, and its school is the
    // one the run started with.
    bool _runMayContinue(const std::shared_ptr<SolverRunControl>& control, const School* school) const;
    // Starts the background upload of a result (or logs why not); never waits.
    void _uploadSolverResult(const std::optional<std::string>& accessToken, const solver::Schedule& schedule,
                             const std::shared_ptr<School>& school, int placed, int total);
    void _composeSummary(int placed, int total, const std::shared_ptr<School>& school,
                         const SolvableSessions& solvableSessions, const std::optional<CpSatSummaryInfo>& cpSat);

    Executor& _executor;
    std::string _filePath;
    DocumentMetadata _metadata;
    std::shared_ptr<School> _school;
    Connection _schoolConnection;
    Connection _objectEditsConnection;
    bool _hasUnsavedChanges = false;
    bool _isLoading = false;
    bool _isSaving = false;
    bool _disposed = false;
    std::uint64_t _changeCount = 0;
    std::vector<DataChange> _changeHistory;
    // The problem list; validation may edit it directly.
    std::vector<TimetableProblem> _problems;
    UndoRedoService _undoRedoService;
    ChangeStream _changes;
    VirtualSessionStore _virtualSessions;
    std::unique_ptr<BackupService> _backup;
    std::set<std::string> _registeredWindowIds;
    PendingSolution _pending;

    // Solver-run state.
    bool _isSolving = false;
    double _solverProgress = 0.0;
    std::string _solverStatus;
    ValueNotifier<double> _solverProgressNotifier{0.0};
    std::optional<SolveStats> _lastSolveStats;
    YieldHook _solverYieldHook;

    // Validation state.
    std::unique_ptr<ValidationEngine> _validationEngine;
    bool _isValidating = false;
    bool _hasValidated = false;
    std::optional<Timer> _autoValidationTimer;
    std::optional<WallTime> _autoValidationStartedAt;

    // Declared last so it is destroyed first: a suspended run sees the environment gone.
    SolverRunLifetime _solverLifetime;
};

}  // namespace morvalen
