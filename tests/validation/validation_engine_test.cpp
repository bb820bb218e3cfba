#include "validation/validation_engine.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/sessions/simple_lecture_session.h"
#include "support/problem_titles.h"
#include "support/session_school.h"
#include "support/validation_testing.h"
#include "utils/log_sink.h"
#include "validation/validation_registry.h"

namespace morvalen {
namespace {

using sessions_testing::makeSessionSchool;
using sessions_testing::SessionSchool;
using validation_testing::errorOn;
using validation_testing::RecordingCheck;
using validation_testing::TemporaryDirectory;
using Lines = std::vector<std::string>;

std::vector<TimetableProblem> runEngine(ValidationEngine& engine) {
    std::optional<std::vector<TimetableProblem>> result;
    startTask(engine.validate(), [&](TaskOutcome<std::vector<TimetableProblem>> outcome) { result = outcome.value(); });
    EXPECT_TRUE(result.has_value()) << "the walk runs in one stretch";
    return result.value_or(std::vector<TimetableProblem>{});
}

using testing::titlesOf;

// Teachers Ada, Ben, Cleo (1-3); course 1 with lectures Maths (5) and Art (6); group A (11) with
// Maths (21), Art (22) and the multi-lecture Options (25); group B (12) with Maths (23); one
// session of Maths A and one of Art A.
struct ValidationEngineWalk : ::testing::Test {
    TemporaryDirectory directory;
    ManualExecutor executor;
    SessionSchool s = makeSessionSchool();
    std::shared_ptr<Session> first = s.addSession(s.mathsA);
    std::shared_ptr<Session> second = s.addSession(s.artA);
    DataEnvironment environment{executor, (directory.path() / "walk.mvx").string(), s.school};
    ValidationRegistry registry;
    ValidationEngine engine{[this] { return environment.school(); }, registry};
    Lines log;

    ValidationEngineWalk() { s.addMultiLecture({}); }

    std::string id(const std::shared_ptr<Session>& session) const { return std::to_string(session->id); }
};

TEST_F(ValidationEngineWalk, WalkHandsEachKindItsEntitiesInSchoolOrder) {
    // Registered out of walk order: the walk order does not depend on it.
    const std::pair<EntityKind, std::string> kinds[] = {
        {EntityKind::groupMultiLecture, "GM"}, {EntityKind::studentGroup, "G"}, {EntityKind::groupLecture, "GL"},
        {EntityKind::courseLecture, "CL"},     {EntityKind::course, "C"},       {EntityKind::professor, "P"},
        {EntityKind::session, "Se"},           {EntityKind::school, "S"}};
    for (const auto& [kind, name] : kinds) registry.registerCheck(kind, std::make_shared<RecordingCheck>(name, log));

    EXPECT_TRUE(runEngine(engine).empty());
    // Every course and group also holds the Break and Lunch pseudo-lectures (negative ids); they
    // are walked like any other lecture, counted here and left out of the order below.
    Lines walked;
    int pseudoCourseLectures = 0, pseudoGroupLectures = 0;
    for (const auto& line : log) {
        if (line.find("#-") == std::string::npos) {
            walked.push_back(line);
        } else if (line.starts_with("CL:")) {
            ++pseudoCourseLectures;
        } else if (line.starts_with("GL:")) {
            ++pseudoGroupLectures;
        }
    }
    EXPECT_EQ(pseudoCourseLectures, 2);
    EXPECT_EQ(pseudoGroupLectures, 4);
    const Lines expected = {"GM begins",
                            "G begins",
                            "GL begins",
                            "CL begins",
                            "C begins",
                            "P begins",
                            "Se begins",
                            "S begins",
                            "S:School#" + std::to_string(s.school->id),
                            "Se:SimpleLectureSession#" + id(first),
                            "Se:SimpleLectureSession#" + id(second),
                            "P:Professor#1",
                            "P:Professor#2",
                            "P:Professor#3",
                            "C:Course#1",
                            "CL:CourseSimpleLecture#5",
                            "CL:CourseSimpleLecture#6",
                            "G:StudentGroup#11",
                            "GL:GroupSimpleLecture#21",
                            "GL:GroupSimpleLecture#22",
                            "GL:GroupMultiLecture#25",
                            "GM:GroupMultiLecture#25",
                            "G:StudentGroup#12",
                            "GL:GroupSimpleLecture#23"};
    EXPECT_EQ(walked, expected);
    EXPECT_FALSE(engine.isRunning());
}

TEST_F(ValidationEngineWalk, ProblemsFollowWalkOrderThenRegistrationOrder) {
    auto answer = [](std::string tag) {
        return [tag](const std::shared_ptr<MVObject>& entity) {
            return std::vector<TimetableProblem>{errorOn(entity, tag + std::to_string(entity->id))};
        };
    };
    registry.registerCheck(EntityKind::professor, std::make_shared<RecordingCheck>("P1", log, answer("p")));
    registry.registerCheck(EntityKind::school, std::make_shared<RecordingCheck>("S", log, answer("s")));
    registry.registerCheck(EntityKind::professor, std::make_shared<RecordingCheck>("P2", log, answer("q")));
    const auto titles = titlesOf(runEngine(engine));
    EXPECT_EQ(titles, (Lines{"s" + std::to_string(s.school->id), "p1", "q1", "p2", "q2", "p3", "q3"}));
}

TEST_F(ValidationEngineWalk, DebugLinesOnlyForSchoolSessionAndTeacherFindings) {
    auto found = [](const std::shared_ptr<MVObject>& entity) {
        return std::vector<TimetableProblem>{errorOn(entity, "Too many sessions")};
    };
    for (EntityKind kind : {EntityKind::school, EntityKind::session, EntityKind::professor, EntityKind::course,
                            EntityKind::courseLecture, EntityKind::studentGroup, EntityKind::groupLecture}) {
        registry.registerCheck(kind, std::make_shared<RecordingCheck>("Finder", log, found));
    }
    LogCapture capture;
    runEngine(engine);
    const Lines expected = {"Finder on School found 1 problem(s):",
                            "  - [ERROR] tooManySessions: Too many sessions",
                            "Finder on Session " + id(first) + " found 1 problem(s):",
                            "  - [ERROR] tooManySessions: Too many sessions",
                            "Finder on Session " + id(second) + " found 1 problem(s):",
                            "  - [ERROR] tooManySessions: Too many sessions",
                            "Finder on Professor \"Ada\" found 1 problem(s):",
                            "  - [ERROR] tooManySessions: Too many sessions",
                            "Finder on Professor \"Ben\" found 1 problem(s):",
                            "  - [ERROR] tooManySessions: Too many sessions",
                            "Finder on Professor \"Cleo\" found 1 problem(s):",
                            "  - [ERROR] tooManySessions: Too many sessions"};
    EXPECT_EQ(capture.lines(), expected);

    // A sink that drops the lines changes nothing found; a writer set afterwards gets them again.
    const auto before = titlesOf(runEngine(engine));
    const auto kept = LogSink::discard();
    EXPECT_TRUE(LogSink::isDiscarding());
    EXPECT_EQ(titlesOf(runEngine(engine)), before);
    LogSink::setWriter(kept);
    EXPECT_FALSE(LogSink::isDiscarding());
    capture.clear();
    runEngine(engine);
    EXPECT_EQ(capture.lines(), expected);
}

TEST_F(ValidationEngineWalk, ThrowingCheckIsReportedOnceAndTheWalkGoesOn) {
    int calls = 0;
    auto flaky = [&calls](const std::shared_ptr<MVObject>& entity) -> std::vector<TimetableProblem> {
        // Fails on the second and third teacher.
        if (++calls >= 2) throw std::runtime_error("profile unreadable");
        return {errorOn(entity, "teacher " + std::to_string(entity->id))};
    };
    registry.registerCheck(EntityKind::professor, std::make_shared<RecordingCheck>("FlakyCheck", log, flaky));
    registry.registerCheck(EntityKind::professor, std::make_shared<RecordingCheck>("After", log));
    registry.registerCheck(EntityKind::studentGroup, std::make_shared<RecordingCheck>("Groups", log));

    LogCapture capture;
    const auto problems = runEngine(engine);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].title(), "teacher 1");
    const TimetableProblem& failure = problems[1];
    EXPECT_EQ(failure.title(), "Validation Check Failed");
    EXPECT_EQ(failure.description(),
              "The check FlakyCheck failed on Professor 2: profile unreadable. The school has not been fully "
              "checked.");
    EXPECT_EQ(failure.severity(), ProblemSeverity::error);
    EXPECT_EQ(failure.entityType(), "Professor");
    EXPECT_EQ(failure.entityId(), "2");
    EXPECT_EQ(failure.source(), s.ben);
    ASSERT_TRUE(failure.metadata());
    EXPECT_EQ((*failure.metadata())["check"], "FlakyCheck");

    // Every later check and entity was still visited.
    EXPECT_EQ(std::count(log.begin(), log.end(), "After:Professor#3"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Groups:StudentGroup#12"), 1);
    EXPECT_TRUE(capture.contains("Validation error: FlakyCheck on Professor 2: profile unreadable"));
    EXPECT_TRUE(capture.contains("Validation error: FlakyCheck on Professor 3: profile unreadable"));
    EXPECT_FALSE(engine.isRunning());
}

// A check writing into the walk's list in place, which fails after writing one problem.
class HalfWritingCheck : public EntityCheck<Professor> {
public:
    std::string name() const override { return "HalfWritingCheck"; }
    std::string description() const override { return "Writes a problem, then fails"; }

protected:
    std::vector<TimetableProblem> checkEntity(const std::shared_ptr<Professor>& teacher, ValidationContext&) override {
        return {errorOn(teacher, "whole " + std::to_string(teacher->id))};
    }
    void checkEntityInto(const std::shared_ptr<Professor>& teacher, ValidationContext&,
                         std::vector<TimetableProblem>& found) override {
        found.push_back(errorOn(teacher, "half " + std::to_string(teacher->id)));
        if (teacher->id == 2) throw std::runtime_error("cut short");
    }
};

TEST_F(ValidationEngineWalk, ProblemsWrittenInPlaceByAFailingCheckAreTakenBack) {
    registry.registerCheck(EntityKind::professor, std::make_shared<HalfWritingCheck>());
    LogCapture capture;
    // What the teacher it failed on had written goes; the failure stands in its place.
    EXPECT_EQ(titlesOf(runEngine(engine)), (Lines{"half 1", "Validation Check Failed", "half 3"}));
    EXPECT_TRUE(capture.contains("HalfWritingCheck on Professor \"Ada\" found 1 problem(s):"));
    EXPECT_TRUE(capture.contains("Validation error: HalfWritingCheck on Professor 2: cut short"));
    EXPECT_FALSE(capture.contains("HalfWritingCheck on Professor \"Ben\" found 1 problem(s):"));
}

TEST_F(ValidationEngineWalk, RunWhileRunningGivesAnEmptyListAtOnce) {
    std::optional<std::size_t> inner;
    auto reenter = [&](const std::shared_ptr<MVObject>& entity) {
        startTask(engine.validate(),
                  [&](TaskOutcome<std::vector<TimetableProblem>> outcome) { inner = outcome.value().size(); });
        return std::vector<TimetableProblem>{errorOn(entity)};
    };
    registry.registerCheck(EntityKind::school, std::make_shared<RecordingCheck>("Reenter", log, reenter));
    EXPECT_EQ(runEngine(engine).size(), 1u);
    EXPECT_EQ(inner, 0u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Reenter begins"), 1);
}

// The clock is read after a few calls on the per-entity lists, not after each: a run of slow
// calls there still gives way about once a frame.
TEST_F(ValidationEngineWalk, SlowSessionChecksStillGiveWayWithinAFewCalls) {
    for (int extra = 0; extra < 46; ++extra) s.addSession(s.mathsA);
    int calls = 0;
    auto slow = [&calls](const std::shared_ptr<MVObject>&) {
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::vector<TimetableProblem>{};
    };
    registry.registerCheck(EntityKind::session, std::make_shared<RecordingCheck>("Slow", log, slow));
    int yields = 0;
    engine.setYieldHook(YieldHook([&yields] { ++yields; }));
    runEngine(engine);
    ASSERT_EQ(calls, 48);
    // Sixteen calls of a millisecond or more each outlast the walk's half frame.
    EXPECT_GE(yields, calls / 16);
}

// The walk reads the school's list of sessions in place until it first gives way; the window
// may then remove and add sessions, and the walk goes on over the sessions as they stood, each
// still held, in their places.
TEST_F(ValidationEngineWalk, SessionsRemovedOrAddedWhileGivingWayLeaveTheWalkAsItWas) {
    for (int extra = 0; extra < 70; ++extra) s.addSession(s.mathsA);
    const auto listed = s.school->sessions();
    std::vector<std::int64_t> walked;
    auto slow = [&walked](const std::shared_ptr<MVObject>& entity) {
        walked.push_back(entity->id);
        // The walk looks at the clock every few sessions: it gives way every few dozen.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::vector<TimetableProblem>{};
    };
    registry.registerCheck(EntityKind::session, std::make_shared<RecordingCheck>("Slow", log, slow));
    int pauses = 0;
    engine.setYieldHook(YieldHook([&] {
        ++pauses;
        // At every pause the window removes the last session and adds two.
        ASSERT_FALSE(s.school->sessions().empty());
        ASSERT_TRUE(s.school->removeSession(std::to_string(s.school->sessions().back()->id)));
        for (int added = 0; added < 2; ++added) {
            auto session = std::make_shared<SimpleLectureSession>();
            s.school->addSession(session);
        }
    }));
    runEngine(engine);
    ASSERT_GE(pauses, 3);
    std::vector<std::int64_t> expected;
    for (const auto& session : listed) expected.push_back(session->id);
    EXPECT_EQ(walked, expected);
}

// While the walk gives way the window reads the school without the walk's maps; afterwards the
// walk takes its maps up again unless the document changed meanwhile.
TEST_F(ValidationEngineWalk, LookUpMapsOutlastGivingWayOnlyWhileTheDocumentIsUnchanged) {
    const auto school = s.school;
    auto readsInPlace = [&](const std::shared_ptr<MVObject>&) {
        if (auto* lookups = SchoolLookups::of(*school)) (void)lookups->sessionsOf(*s.mathsA);
        // Long enough for the walk to give way after this check.
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
        return std::vector<TimetableProblem>{};
    };
    std::optional<bool> keptAfterwards;
    auto looksForKept = [&](const std::shared_ptr<MVObject>&) {
        const auto* lookups = SchoolLookups::of(*school);
        keptAfterwards = lookups && lookups->keptSessions(*s.mathsA) != nullptr;
        return std::vector<TimetableProblem>{};
    };
    registry.registerCheck(EntityKind::school, std::make_shared<RecordingCheck>("Reads", log, readsInPlace));
    registry.registerCheck(EntityKind::school, std::make_shared<RecordingCheck>("Looks", log, looksForKept));
    std::uint64_t changes = 0;
    engine.setChangeStamp([&changes] { return changes; });
    for (const bool editing : {false, true}) {
        std::optional<bool> mapsWhileGivingWay;
        engine.setYieldHook(YieldHook([&] {
            if (!mapsWhileGivingWay) mapsWhileGivingWay = SchoolLookups::of(*school) != nullptr;
            if (editing) ++changes;
        }));
        keptAfterwards.reset();
        runEngine(engine);
        ASSERT_TRUE(engine.yieldedInLastRun());
        EXPECT_EQ(mapsWhileGivingWay, false) << editing;
        EXPECT_EQ(keptAfterwards, !editing) << editing;
    }
}

}  // namespace
}  // namespace morvalen
