// Check run twice in one document, with an edit in between, reports what Check reports on the
// edited school read afresh: nothing a run keeps per teacher, room, group, lecture or session (by
// the number it gives each) is read by the next run.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "feedback/timetable_problem.h"
#include "interfaces/task.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/student_group.h"
#include "support/validation_testing.h"
#include "validation/validation_engine.h"
#include "validation/validation_registry.h"
#include "validation/validation_setup.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

// Each problem as its record without the creation time, one text per problem.
std::vector<std::string> rerunProblemLines(const std::vector<TimetableProblem>& problems) {
    std::vector<std::string> lines;
    for (const auto& problem : problems) {
        Json line = problem.toJson();
        // Both fields are taken off so that two runs finding the same thing give the same text.
        // What stays in the record is compared, and the order of the problems counts too.
        line.erase("id");
        line.erase("timestamp");
        lines.push_back(line.dump());
    }
    return lines;
}

// Nothing drives an executor here, so the task has to finish inside startTask for the result to be
// set. If it has not, the expectation fails and an empty list is returned, which keeps the
// optional from throwing.
std::vector<std::string> rerunCheck(ValidationEngine& engine) {
    std::optional<std::vector<TimetableProblem>> result;
    startTask(engine.validate(),
              [&](TaskOutcome<std::vector<TimetableProblem>> outcome) { result = std::move(outcome.value()); });
    EXPECT_TRUE(result.has_value());
    return rerunProblemLines(result.value_or(std::vector<TimetableProblem>{}));
}

// The first lecture session of the school that stands in the week.
std::shared_ptr<Session> rerunPlacedLectureSession(School& school, std::size_t skip = 0) {
    // Walks the sessions in the school's order and passes over those without a day (below 0). With
    // skip = 2 the first two placed lecture sessions are passed and the third is returned; null
    // means there were too few, which callers assert against.
    for (const auto& session : school.sessions()) {
        if (!std::dynamic_pointer_cast<SimpleLectureSession>(session) || session->day < 0) continue;
        if (skip-- == 0) return session;
    }
    return nullptr;
}

// Names the first problem the two lists differ in, instead of printing both whole.
::testing::AssertionResult rerunSameLists(const std::vector<std::string>& actual,
                                          const std::vector<std::string>& expected) {
    // Runs to the longer length and lets "(end)" stand for a missing entry, so a list that merely
    // stops early still counts as different.
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const std::string left = i < actual.size() ? actual[i] : "(end)";
        const std::string right = i < expected.size() ? expected[i] : "(end)";
        if (left != right) {
            return ::testing::AssertionFailure() << "problem " << i << " of " << actual.size() << " (fresh "
                                                 << expected.size() << ")\nrerun: " << left << "\nfresh: " << right;
        }
    }
    return ::testing::AssertionSuccess();
}

// One change to try: the name labels failures in the trace, and the function changes the school
// that the first engine has already checked once.
struct RerunEdit {
    const char* name;
    std::function<void(School&)> edit;
};

TEST(ValidationRerun, SecondCheckAfterAnEditReportsWhatAFreshReadReports) {
    const std::vector<RerunEdit> edits{
        {"a session moved onto another's place",
         [](School& school) {
             const auto moved = rerunPlacedLectureSession(school);
             // Skipping 0 and 7 picks the first and the eighth placed session, so the two are
             // different objects.
             const auto target = rerunPlacedLectureSession(school, 7);
             ASSERT_TRUE(moved && target);
             moved->day = target->day;
             moved->hour = target->hour;
             // Day and hour are plain fields, so writing them tells nobody; listeners hear of the
             // move through this call.
             moved->notifyListeners();
         }},
        {"a session taken out of the week",
         [](School& school) {
             const auto session = rerunPlacedLectureSession(school, 3);
             ASSERT_TRUE(session);
             // A negative day is what the helper above reads as not placed; the hour is reset
             // along with it.
             session->day = -1;
             session->hour = -1;
             session->notifyListeners();
         }},
        {"a session removed",
         [](School& school) {
             const auto session = rerunPlacedLectureSession(school, 2);
             ASSERT_TRUE(session);
             ASSERT_TRUE(school.removeSession(std::to_string(session->id)));
         }},
        {"a session added beside another of its lecture",
         [](School& school) {
             const auto other = rerunPlacedLectureSession(school, 5);
             ASSERT_TRUE(other);
             const auto lecture = std::dynamic_pointer_cast<GroupLecture>(other->getParentLecture());
             ASSERT_TRUE(lecture);
             auto added = std::make_shared<SimpleLectureSession>();
             // The session joins the school first, and its id is read afterwards to be entered in
             // the lecture. Both directions of the link are then set: the lecture lists the id,
             // and the session points to the lecture.
             school.addSession(added);
             lecture->addSessionID(std::to_string(added->id));
             added->setLecture(lecture);
             // Taking the other session's day and hour puts two sessions of one lecture in the
             // same slot.
             added->day = other->day;
             added->hour = other->hour;
             added->status = SessionStatus::fixed;
             lecture->notifyListeners();
         }},
        {"a teacher removed",
         [](School& school) {
             ASSERT_FALSE(school.professors().empty());
             ASSERT_TRUE(school.removeProfessor(school.professors().front()->id));
         }},
        {"a room removed",
         [](School& school) {
             ASSERT_FALSE(school.rooms().empty());
             ASSERT_TRUE(school.removeRoom(school.rooms().front()->id));
         }},
        {"a group removed",
         [](School& school) {
             ASSERT_FALSE(school.studentGroups().empty());
             ASSERT_TRUE(school.removeStudentGroup(school.studentGroups().front()->id));
         }},
        {"a fixed session set free",
         [](School& school) {
             for (const auto& session : school.sessions()) {
                 if (session->day < 0 || session->status != SessionStatus::fixed) continue;
                 session->status = SessionStatus::free;
                 session->notifyListeners();
                 // One freed session is enough. Falling out of the loop means the fixture holds no
                 // fixed session, which fails the test instead of silently editing nothing.
                 return;
             }
             FAIL() << "no fixed session";
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // Each edit starts from a newly read school, so edits do not add up and a failure belongs
        // to the named edit alone.
        const auto school = School::fromJson(validation_testing::placedDemoBody());
        ValidationRegistry registry;
        ValidationSetup::configure(registry);
        // The same engine, registry and check objects serve both runs on this school. Anything a
        // check keeps between runs would therefore still be there for the second one.
        ValidationEngine engine([school] { return school; }, registry);
        const auto before = rerunCheck(engine);
        ASSERT_FALSE(before.empty());
        edit(*school);
        // An ASSERT inside the edit leaves the lambda but not this test. Without this line the
        // comparison would go on with a school that was not properly edited.
        if (::testing::Test::HasFatalFailure()) return;
        const auto after = rerunCheck(engine);

        // Writing the edited school out and reading it back gives new objects with the same
        // content. The separate registry and engine share no check object with the first pair.
        const auto fresh = School::fromJson(school->toJson());
        ValidationRegistry freshRegistry;
        ValidationSetup::configure(freshRegistry);
        ValidationEngine freshEngine([fresh] { return fresh; }, freshRegistry);
        EXPECT_TRUE(rerunSameLists(after, rerunCheck(freshEngine)));
        // The edit shows in the list, so the comparison is not one of two stale lists.
        EXPECT_NE(after.size(), 0u);
        // An edit that changes no reported problem fails here, so a new edit must be one that the
        // checks notice.
        EXPECT_FALSE(rerunSameLists(after, before));
    }
}

}  // namespace
}  // namespace morvalen
