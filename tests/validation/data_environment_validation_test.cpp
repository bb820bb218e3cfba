/*
 * Drives a DataEnvironment through its Check command, edits and the periodic re-check, and pins
 * the problem list that each leaves behind. Test checks are put into a registry, write their runs
 * into `log` and return chosen problems or throw. Time is moved by hand through a ManualExecutor,
 * so the five-minute periods cost no waiting. A check replaces the problem list with its findings,
 * and a later edit appends one error that stays until the next check.
 */
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "support/problem_titles.h"
#include "support/session_school.h"
#include "support/validation_testing.h"
#include "utils/log_sink.h"
#include "validation/validation_engine.h"
#include "validation/validation_setup.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using sessions_testing::makeSessionSchool;
using sessions_testing::SessionSchool;
using validation_testing::CleanRegistry;
using validation_testing::RecordingCheck;
using validation_testing::TemporaryDirectory;
using Lines = std::vector<std::string>;

using testing::titlesOf;

// Throws before any object is visited, so the run fails as a whole. A check that throws from
// check() instead costs just its own result, and the walk goes on.
class FailingStartCheck : public ValidationCheck {
public:
    std::string name() const override { return "FailingStartCheck"; }
    std::string description() const override { return "Fails before the walk"; }
    void beginRun() override { throw std::runtime_error("boom"); }
    std::vector<TimetableProblem> check(const std::shared_ptr<MVObject>&, ValidationContext&) override { return {}; }
};

// Members are built in declaration order, and the environment is built from the executor, the
// directory and the school, so these have to stand above it.
struct DataEnvironmentValidation : ::testing::Test {
    CleanRegistry registry;
    TemporaryDirectory directory;
    ManualExecutor executor;
    SessionSchool s = makeSessionSchool();
    DataEnvironment environment{executor, (directory.path() / "checked.mvx").string(), s.school};
    Lines log;

    // Disposes the environment while all members still exist; `log` is declared after the
    // environment and would otherwise be gone first. A test may already have called dispose()
    // itself, so a second call has to be harmless.
    ~DataEnvironmentValidation() override { environment.dispose(); }

    // Runs the Check command to its end; false when it failed.
    bool check() {
        // Three outcomes are kept apart: empty means the task never finished, false that it
        // failed, true that it ended well.
        std::optional<bool> ok;
        startTask(environment.validateTimetable(), [&](TaskOutcome<void> outcome) { ok = outcome.ok(); });
        // Runs the queued work on this thread. If the task were still waiting once the executor is
        // idle, `ok` would stay empty and the expectation below would fail.
        executor.runUntilIdle();
        EXPECT_TRUE(ok.has_value()) << "the Check command ran to its end";
        return ok.value_or(false);
    }
    // The toolbar's Check command: the periodic re-check runs while problems remain.
    void checkCommand() {
        // ASSERT_TRUE returns from this helper alone, not from the calling test, and it needs a
        // void function. That is why check() above uses EXPECT_TRUE and returns its result.
        ASSERT_TRUE(check());
        if (environment.problems().empty()) {
            environment.stopAutoValidation();
        } else {
            environment.startAutoValidation();
        }
    }
    void edit() { environment.broadcastChange(DataChange(ChangeType::updated, "course")); }
    // Counts the runs a check took part in, not the objects it visited: the line compared is the
    // one logged when a run begins.
    long runs(const std::string& name) const { return std::count(log.begin(), log.end(), name + " begins"); }
    // Registers a check that returns one warning for the school. As a warning it is not fatal, so
    // a test can tell it from the error that an edit adds.
    void addSchoolWarning() {
        registry->registerCheck(
            EntityKind::school, std::make_shared<RecordingCheck>("Warn", log, [](const std::shared_ptr<MVObject>& e) {
                return std::vector<TimetableProblem>{
                    TimetableProblem("Heads up", "warning", e, {.severity = ProblemSeverity::warning})};
            }));
    }
};

TEST_F(DataEnvironmentValidation, NewDocumentCannotBeSolvedAndEditsBeforeTheFirstCheckAddNothing) {
    // Before any check the list already holds one error, which is enough to keep the solver
    // blocked.
    ASSERT_EQ(environment.problems().size(), 1u);
    const TimetableProblem first = environment.problems()[0];
    EXPECT_EQ(first.title(), "Validation Checklist Incomplete");
    EXPECT_EQ(first.problemType(), ProblemType::validationNotPerformed);
    EXPECT_EQ(first.severity(), ProblemSeverity::error);
    EXPECT_TRUE(environment.hasFatalErrors());

    edit();
    edit();
    // Marking the result stale by hand adds nothing either: there is no earlier check that could
    // have become outdated.
    environment.markValidationStale(true);
    EXPECT_EQ(titlesOf(environment.problems()), (Lines{"Validation Checklist Incomplete"}));
    EXPECT_FALSE(environment.hasValidated());
}

// A walk that gives way lets the window run; an edit made meanwhile calls for another check, and
// a walk that gave way without an edit leaves nothing behind.
TEST_F(DataEnvironmentValidation, EditWhileTheWalkGaveWayLeavesRecheckRequired) {
    registry->registerCheck(EntityKind::school, std::make_shared<RecordingCheck>("Slow", log, [](const auto&) {
                                // Sleeps in real time, since the walk has to last long enough to
                                // call the yield hook; the executor's clock is not moved.
                                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                return std::vector<TimetableProblem>{};
                            }));
    for (const bool editing : {false, true}) {
        int calls = 0;
        environment.validationEngine().setYieldHook(YieldHook([&] {
            ++calls;
            // The edit arrives in the middle of the walk, so the findings may describe the state
            // before it. That is why the second round ends with a problem although the check found
            // none.
            if (editing) edit();
        }));
        ASSERT_TRUE(check());
        EXPECT_GE(calls, 1);
        EXPECT_TRUE(environment.validationEngine().yieldedInLastRun());
        EXPECT_EQ(titlesOf(environment.problems()), editing ? Lines{"Re-check Required"} : Lines{}) << editing;
    }
    // The old hook refers to variables of the finished loop body, so it has to be replaced before
    // another check runs. The slow check is still registered, but without a hook the walk does not
    // give way.
    environment.validationEngine().setYieldHook(YieldHook());
    ASSERT_TRUE(check());
    EXPECT_FALSE(environment.validationEngine().yieldedInLastRun());
}

TEST_F(DataEnvironmentValidation, TwoEditsAfterACheckLeaveOneRecheckRequiredAtTheEnd) {
    addSchoolWarning();
    ASSERT_TRUE(check());
    EXPECT_TRUE(environment.hasValidated());
    EXPECT_EQ(titlesOf(environment.problems()), (Lines{"Heads up"}));
    EXPECT_FALSE(environment.hasFatalErrors());

    edit();
    edit();
    const auto problems = environment.problems();
    // The stale error is appended behind the findings, which stay visible, and the second edit
    // does not add another.
    ASSERT_EQ(titlesOf(problems), (Lines{"Heads up", "Re-check Required"}));
    // `problems` is this test's own copy, so the reference remains valid while the environment
    // changes its list below.
    const TimetableProblem& stale = problems.back();
    EXPECT_EQ(stale.description(),
              "The timetable was changed after the last check. Please run Check Errors again before using "
              "the solver.");
    EXPECT_EQ(stale.severity(), ProblemSeverity::error);
    EXPECT_EQ(stale.problemType(), ProblemType::validationNotPerformed);
    EXPECT_EQ(stale.entityType(), "System");
    EXPECT_EQ(stale.source(), s.school);
    EXPECT_TRUE(environment.hasFatalErrors());

    int notified = 0;
    Connection connection = environment.addListener([&] { ++notified; });
    // Repeating the mark on an already stale result still tells the listeners once, but the list
    // stays at two problems.
    environment.markValidationStale(true);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(environment.problems().size(), 2u);

    ASSERT_TRUE(check());
    // The new check drops the stale error. The warning is present because it was found again, not
    // because it was kept.
    EXPECT_EQ(titlesOf(environment.problems()), (Lines{"Heads up"}));
}

TEST_F(DataEnvironmentValidation, EmptySchoolNameIsTheLastProblem) {
    addSchoolWarning();
    s.school->setName("");
    ASSERT_TRUE(check());
    const auto problems = environment.problems();
    // The single registered check returns just the warning, so the environment itself adds the
    // name problem, after the findings of the walk.
    ASSERT_EQ(titlesOf(problems), (Lines{"Heads up", "Empty School Name"}));
    EXPECT_EQ(problems.back().description(), "The school name is empty");
    EXPECT_EQ(problems.back().severity(), ProblemSeverity::warning);
    // Written in lower case here, unlike the "School" that the structure checks report.
    EXPECT_EQ(problems.back().entityType(), "school");

    s.school->setName("Renamed");
    ASSERT_TRUE(check());
    EXPECT_EQ(titlesOf(environment.problems()), (Lines{"Heads up"}));
}

TEST_F(DataEnvironmentValidation, CheckAndStaleMarkingDuringACheckDoNothing) {
    std::optional<bool> innerDone;
    registry->registerCheck(EntityKind::school,
                            std::make_shared<RecordingCheck>("Reenter", log, [&](const std::shared_ptr<MVObject>&) {
                                EXPECT_TRUE(environment.isValidating());
                                auto started = startTask(environment.validateTimetable());
                                // The inner task has to be done as soon as it is started: it sees
                                // a check in progress and returns without a second walk.
                                innerDone = started.isDone();
                                environment.markValidationStale(true);
                                return std::vector<TimetableProblem>{};
                            }));
    Lines states;
    Connection connection =
        environment.addListener([&] { states.push_back(environment.isValidating() ? "on" : "off"); });
    ASSERT_TRUE(check());
    // Comparing the optional itself covers two failures at once: the check was never called, or
    // the inner task was left waiting.
    EXPECT_EQ(innerDone, true);
    EXPECT_EQ(runs("Reenter"), 1);
    EXPECT_TRUE(environment.problems().empty());
    // Listeners hear of the start and the end. The two ignored calls in between notify no one, and
    // the stale mark does not outlive the check, unlike an edit broadcast during a walk.
    EXPECT_EQ(states, (Lines{"on", "off"}));
}

TEST_F(DataEnvironmentValidation, ThrowingCheckYieldsItsErrorProblemAndTheRestIsChecked) {
    registry->registerCheck(
        EntityKind::school,
        std::make_shared<RecordingCheck>("BrokenCheck", log,
                                         [](const std::shared_ptr<MVObject>&) -> std::vector<TimetableProblem> {
                                             // Thrown while an object is being checked: the error
                                             // becomes a problem that carries the check's name and
                                             // the message.
                                             throw std::runtime_error("no time collection");
                                         }));
    registry->registerCheck(EntityKind::professor, std::make_shared<RecordingCheck>("Teachers", log));
    LogCapture capture;
    ASSERT_TRUE(check());
    const auto problems = environment.problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Validation Check Failed");
    EXPECT_NE(problems[0].description().find("BrokenCheck"), std::string::npos);
    EXPECT_NE(problems[0].description().find("no time collection"), std::string::npos);
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    EXPECT_TRUE(environment.hasFatalErrors());
    // Shows that the walk went on after the failure and visited the teacher exactly once.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Teachers:Professor#3"), 1);
    EXPECT_FALSE(environment.isValidating());
}

TEST_F(DataEnvironmentValidation, RunThatFailsAsAWholeLeavesOneValidationCheckFailedProblem) {
    registry->registerCheck(EntityKind::school, std::make_shared<FailingStartCheck>());
    LogCapture capture;
    // The command ends normally even though the run failed, because the exception is turned into a
    // problem instead of reaching the task's outcome.
    ASSERT_TRUE(check());
    const auto problems = environment.problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Validation Check Failed");
    EXPECT_EQ(problems[0].description(), "A validation check encountered an error: boom");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    // The failure happened before any object was visited, so the problem names no entity.
    EXPECT_FALSE(problems[0].entityType().has_value());
    EXPECT_TRUE(capture.contains("Validation check failed: boom"));
    EXPECT_FALSE(environment.isValidating());
}

TEST_F(DataEnvironmentValidation, OtherFailureDuringTheCheckIsRecordedAndClearsTheFlag) {
    bool failed = false;
    Connection connection = environment.addListener([&] {
        // Fires on the first notification during the check. The flag makes it a single failure, so
        // the notification at the end can pass and the validating state can be cleared.
        if (environment.isValidating() && !failed) {
            failed = true;
            throw std::runtime_error("listener failed");
        }
    });
    LogCapture capture;
    ASSERT_TRUE(check());
    EXPECT_FALSE(environment.isValidating());
    const auto problems = environment.problems();
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.back().title(), "Validation Error");
    EXPECT_EQ(problems.back().description(),
              "An error occurred during validation: listener failed. Showing partial results.");
    EXPECT_TRUE(capture.contains("Validation error: listener failed"));
}

TEST_F(DataEnvironmentValidation, ConfigureFillsTheSharedRegistryAndTheStandardChecksRun) {
    registry->registerCheck(EntityKind::school, std::make_shared<RecordingCheck>("Old", log));
    ValidationSetup::configure(environment);
    // The count does not include "Old": configure replaces what was registered instead of adding
    // to it, and the zero runs below confirm this.
    EXPECT_EQ(registry->getAllChecks().size(), 46u);
    // Compares addresses: the engine has to use the one shared registry, not a copy that later
    // registrations would miss.
    EXPECT_EQ(&environment.validationEngine().registry(), &ValidationRegistry::instance());
    ASSERT_TRUE(check());
    EXPECT_EQ(runs("Old"), 0);
    EXPECT_FALSE(environment.isValidating());
}

TEST_F(DataEnvironmentValidation, RecheckRunsEveryFiveMinutesWhileProblemsRemain) {
    // The check reads this by reference, so the test can switch the findings off between runs
    // without registering anything again.
    bool findProblems = true;
    registry->registerCheck(EntityKind::school, std::make_shared<RecordingCheck>(
                                                    "Counter", log, [&](const std::shared_ptr<MVObject>& school) {
                                                        std::vector<TimetableProblem> found;
                                                        if (findProblems)
                                                            found.push_back(validation_testing::errorOn(school));
                                                        return found;
                                                    }));
    const auto t0 = executor.clock().wallNow();
    checkCommand();
    EXPECT_TRUE(environment.isAutoValidationRunning());
    EXPECT_EQ(environment.autoValidationStartedAt(), t0);

    // A second Check command with problems keeps the running period.
    executor.advance(100s);
    // The start time stays at t0, so the next tick remains due 300 s after the first command and
    // not 300 s after this one.
    checkCommand();
    EXPECT_EQ(environment.autoValidationStartedAt(), t0);
    EXPECT_EQ(runs("Counter"), 2);

    // 100 + 199 = 299 s since the start, one second short of the tick that the next step sets off.
    executor.advance(199s);
    EXPECT_EQ(runs("Counter"), 2);
    executor.advance(1s);
    EXPECT_EQ(runs("Counter"), 3);
    // Each tick that still finds problems begins a new period, so the start time moves on to the
    // moment of the tick.
    EXPECT_EQ(environment.autoValidationStartedAt(), t0 + 300s);
    EXPECT_TRUE(environment.isAutoValidationRunning());

    // A tick that finds nothing stops the re-check.
    findProblems = false;
    int notified = 0;
    Connection connection = environment.addListener([&] { ++notified; });
    // Reaches the tick at 600 s, which is the fourth run. It finds nothing, so the start time is
    // cleared and the listeners are told.
    executor.advance(300s);
    EXPECT_EQ(runs("Counter"), 4);
    EXPECT_FALSE(environment.isAutoValidationRunning());
    EXPECT_FALSE(environment.autoValidationStartedAt().has_value());
    EXPECT_GE(notified, 1);
    // Three more periods pass without a run, so the timer has really ended and is not just
    // reported as stopped.
    executor.advance(900s);
    EXPECT_EQ(runs("Counter"), 4);
}

TEST_F(DataEnvironmentValidation, CheckWithoutProblemsOrDisposalStopsTheRecheck) {
    bool findProblems = true;
    registry->registerCheck(EntityKind::school, std::make_shared<RecordingCheck>(
                                                    "Counter", log, [&](const std::shared_ptr<MVObject>& school) {
                                                        std::vector<TimetableProblem> found;
                                                        if (findProblems)
                                                            found.push_back(validation_testing::errorOn(school));
                                                        return found;
                                                    }));
    checkCommand();
    findProblems = false;
    // A manual check with an empty result ends the re-check at once, without waiting for the next
    // tick.
    checkCommand();
    EXPECT_FALSE(environment.isAutoValidationRunning());
    EXPECT_FALSE(environment.autoValidationStartedAt().has_value());

    findProblems = true;
    checkCommand();
    ASSERT_TRUE(environment.isAutoValidationRunning());
    environment.dispose();
    // Two full periods after disposal. The count stays at the three runs made by the commands
    // above, so no tick outlives the environment's disposal.
    executor.advance(600s);
    EXPECT_EQ(runs("Counter"), 3);
}

}  // namespace
}  // namespace morvalen
