// A lesson FET gives several groups at once, raised to more sessions a week, solved, accepted and
// checked: every view reads the sessions the school lists, and the saved file says the same.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/board_model.h"
#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "feedback/timetable_problem.h"
#include "interfaces/manual_executor.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "solver_cpsat/cpsat_engine.h"
#include "support/document_testing.h"
#include "support/joint_lesson_school.h"
#include "validation/validation_setup.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;

using testing::jointLessonSchool;
using testing::sessionsListedNowhere;

// What a check of the document says: "title: description" of every problem, sorted, and how many
// of them are collisions.
struct CheckedJointLessons {
    std::vector<std::string> problems;
    int collisions = 0;
};

// Can be called for one document after another: configure empties the shared registry before it
// fills it, so the checks are not registered twice and no problem is reported double.
CheckedJointLessons checkJointLessons(ManualExecutor& executor, DataEnvironment& environment) {
    ValidationSetup::configure(environment);
    EXPECT_TRUE(document_testing::runToEnd(executor, environment.validateTimetable()).ok());
    CheckedJointLessons checked;
    for (const auto& problem : environment.problems()) {
        checked.problems.push_back(problem.title() + ": " + problem.description());
        if (problem.problemType() == ProblemType::sessionsColliding) ++checked.collisions;
    }
    // Sorted because the problems come in walk order, while the caller compares the lists of two
    // documents by content.
    std::sort(checked.problems.begin(), checked.problems.end());
    return checked;
}

// Per group, in the school's order: the boxes its board draws on the grid.
std::vector<std::size_t> boxesPerGroupBoard(DataEnvironment& environment) {
    std::vector<std::size_t> boxes;
    for (const auto& group : environment.school()->studentGroups()) {
        // A new board for each group, started after the changes under test, so the count comes
        // from the school as it is now and not from a board that was open earlier.
        BoardModel board(environment, group);
        board.start(false);
        boxes.push_back(board.placedSessions().size());
    }
    return boxes;
}

TEST(RaisedJointLesson, RaisingSolvingAcceptingAndCheckingAgreeWithTheBoardsAndTheSavedFile) {
    SolverEngineSelector::ScopedExecutor noEngine(SolverEngineSelector::instance(), nullptr);
    document_testing::ScratchDirectory directory;
    const std::string path = directory.file("joint.mvx");
    ManualExecutor executor;
    // Declared outside the block because they outlive the first document: they are what the
    // reopened file is measured against.
    std::vector<std::string> openProblems;
    std::vector<std::size_t> openBoxes;
    {
        DataEnvironment environment(executor, path, School::fromJson(jointLessonSchool()));
        const auto school = environment.school();
        std::shared_ptr<CourseLecture> pe;
        for (const auto& lecture : school->courseLectures()) {
            if (lecture->getName() == "PE") pe = lecture;
        }
        // Ends the test here when no lecture is called PE, before the pointer is used.
        ASSERT_NE(pe, nullptr);
        ASSERT_EQ(pe->groupLectures().size(), 3u);

        // Raised from 1 to 2 sessions a week as the lecture's options page does it.
        pe->setSessionsPerWeek(2);
        // The setter alone changes the lecture; this call reports the change to the document. The
        // work it queues runs in runUntilIdle below, so the sessions may be read only after that.
        environment.applyChange(DataChange(ChangeType::updated, "courseLecture", std::to_string(pe->id),
                                           nlohmann::ordered_json::object(), "Sessions per week changed to 2"));
        executor.runUntilIdle();
        EXPECT_EQ(sessionsListedNowhere(*school), std::vector<std::int64_t>{})
            << "the lesson's multi-session left its groups and must leave the school";
        for (const auto& groupLecture : pe->groupLectures()) EXPECT_EQ(groupLecture->getSessions().size(), 2u);

        bool done = false;
        startTask(environment.runSolver(true, std::nullopt), [&](TaskOutcome<void>) { done = true; });
        // The solve moves on only while the executor is advanced. The bound of 20000 steps of 10
        // ms, 200 s on the executor's clock, makes a solve that never finishes fail at the
        // assertion below instead of hanging the test.
        for (int step = 0; step < 20000 && !done; ++step) executor.advance(10ms);
        ASSERT_TRUE(done);
        // Asserted first because the lines below dereference the optional; the solver's status is
        // printed when there are no statistics.
        ASSERT_TRUE(environment.lastSolveStats().has_value()) << environment.solverStatus();
        EXPECT_EQ(environment.lastSolveStats()->placed, environment.lastSolveStats()->total);
        EXPECT_EQ(environment.lastSolveStats()->collisions, 0);

        // The solution is pending until this call. Checking or drawing the boards must come after
        // it, or they would read the school without the solver's placements.
        environment.applyPendingSolution();
        const auto checked = checkJointLessons(executor, environment);
        openProblems = checked.problems;
        EXPECT_EQ(checked.collisions, 0) << "the solver's 0 conflicts and the check agree";
        EXPECT_EQ(sessionsListedNowhere(*school), std::vector<std::int64_t>{});
        // Each class: two PE and one Maths, each drawn once.
        openBoxes = boxesPerGroupBoard(environment);
        EXPECT_EQ(openBoxes, (std::vector<std::size_t>{3, 3, 3}));
        // Saved after the solution is accepted and before dispose, so the file holds the same
        // placements that openProblems and openBoxes were taken from.
        ASSERT_TRUE(document_testing::runToEnd(executor, environment.saveToFile()).ok());
        environment.dispose();
    }
    // Starts from an empty school, so whatever the comparisons below find was read from the file
    // and not left over from the first document.
    DataEnvironment reopened(executor, path, School::fromJson(nlohmann::ordered_json::object()));
    ASSERT_TRUE(document_testing::runToEnd(executor, reopened.loadFromFile()).ok());
    // The whole texts are compared, not just their number: a session that came back at another
    // time or with another group could keep the count and still change a description.
    EXPECT_EQ(checkJointLessons(executor, reopened).problems, openProblems) << "the open school and its file agree";
    EXPECT_EQ(boxesPerGroupBoard(reopened), openBoxes);
    reopened.dispose();
}

}  // namespace
}  // namespace morvalen
