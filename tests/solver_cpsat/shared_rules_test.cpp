// Rules that validation, the heuristic's placement test and the CP-SAT model must read alike:
// teacher gaps around a break, daily stay, sessions per day, the diversification feeder case and
// the rooms a session books.

#include <optional>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "environment/solver_run.h"
#include "interfaces/manual_executor.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "services/diversification/control_matrix.h"
#include "solver_cpsat/cpsat_engine.h"
#include "solver_cpsat/ffi_executor.h"
#include "solver_cpsat/model_compiler_fixture.h"
#include "solver_v2/graph/diver_session_class.h"
#include "support/cluster_solver_fixture.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "validation/checks/placement_checks.h"
#include "validation/checks/professor_profile_check.h"
#include "validation/validation_context.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;
using namespace std::chrono_literals;

// 08:00, 09:00, a break 10:00-10:30, 10:30, 11:30. Teacher 1 (no gaps allowed) teaches session 1
// (lecture 21), fixed at 09:00 on day 0, and session 2 (lecture 22), still to place.
std::shared_ptr<School> breakSchool() {
    SchoolPlan plan;
    plan.grid(gridJson(1, {{480, 60}, {540, 60}, {600, 30, 1}, {630, 60}, {690, 60}})).useRooms(false);
    plan.teacher(1).group(11).lecture(21, 11, {1}).session(1, 21, 0, 1, 1, 0).lecture(22, 11, {1}).session(2, 22);
    auto school = plan.build();
    auto profile = school->addProfessorProfile(std::make_shared<ProfessorProfile>("Compact"));
    profile->setMaxGaps(0);
    school->findProfessorById(1)->setProfile(profile);
    return school;
}

TEST(SharedRules, ABreakBetweenTwoLessonsIsNoGapForAnyReader) {
    struct Case {
        int slot;
        bool gap;
    };
    for (const auto& c : {Case{3, false}, Case{4, true}}) {
        const auto school = breakSchool();
        const auto start = c.slot == 3 ? 630 : 690;

        Board board(school);
        board.place(1, 0, 1);
        EXPECT_EQ(board.solver._violatesMaxGaps(board.schedule, *board.session(2), board.at(0, c.slot), *school), c.gap)
            << "heuristic, slot " << c.slot;

        const auto model = compileSchool(*school);
        EXPECT_EQ(allows(model, {{"2", {0, start}}}), !c.gap) << "CP-SAT, slot " << c.slot;

        auto second = school->findSessionById("2");
        second->day = 0;
        second->hour = c.slot;
        second->status = SessionStatus::fixed;
        const auto teacher = school->findProfessorById(1);
        const auto problems =
            ProfileLogic::validate(*teacher->getProfile(), {school->findSessionById("1"), second}, teacher);
        bool reported = false;
        for (const auto& problem : problems) reported = reported || problem.title() == "Too many gaps";
        EXPECT_EQ(reported, c.gap) << "validation, slot " << c.slot;
    }
}

// 08:00, 09:00, 10:05 (five minutes between classes), 11:05. Teacher 1 teaches session 1
// (lecture 21), fixed, and session 2 (lecture 22), still to place.
std::shared_ptr<School> dayRuleSchool(int fixedSlot, int movableLength) {
    SchoolPlan plan;
    plan.grid(gridJson(1, {{480, 60}, {540, 60}, {605, 60}, {665, 60}})).useRooms(false);
    plan.teacher(1).group(11).lecture(21, 11, {1}).session(1, 21, 0, fixedSlot, 1, 0);
    plan.lecture(22, 11, {1}).session(2, 22, -1, -1, movableLength);
    return plan.build();
}

TEST(SharedRules, DailyStayAndSessionsPerDayReadAlikeEverywhere) {
    // Where the readings differed: the CP-SAT model summed the slots' minutes (not the clock's),
    // so the five minutes between classes went uncounted; both solvers counted a double lesson as
    // one session of the day where validation counts its two slots.
    struct Case {
        const char* title;
        int limit;
        int fixedSlot;
        int movableLength;
        int slot;
        bool broken;
    };
    const Case cases[] = {
        {"Daily stay too long", 180, 0, 1, 2, true},  // 08:00-11:05: 185 minutes
        {"Daily stay too long", 180, 0, 1, 1, false},
        {"Too many sessions in day", 2, 3, 2, 0, true},  // a double lesson and one more: 3 slots
        {"Too many sessions in day", 3, 3, 2, 0, false},
    };
    for (const auto& c : cases) {
        const bool stay = std::string(c.title) == "Daily stay too long";
        const auto school = dayRuleSchool(c.fixedSlot, c.movableLength);
        auto profile = school->addProfessorProfile(std::make_shared<ProfessorProfile>("Day"));
        if (stay) {
            profile->setMaxDailyPermanenceHours(c.limit);
        } else {
            profile->setMaxDailySessions(c.limit);
        }
        school->findProfessorById(1)->setProfile(profile);
        const std::string label = std::string(c.title) + ", limit " + std::to_string(c.limit);

        Board board(school);
        board.place(1, 0, c.fixedSlot);
        const auto candidate = board.at(0, c.slot);
        const bool heuristic =
            stay ? board.solver._violatesMaxDailyPermanence(board.schedule, *board.session(2), candidate, *school)
                 : board.solver._violatesMaxSessionsPerDay(board.schedule, *board.session(2), candidate);
        EXPECT_EQ(heuristic, c.broken) << "heuristic: " << label;

        const auto model = compileSchool(*school);
        EXPECT_EQ(allows(model, {{"2", {0, candidate.startMinute()}}}), !c.broken) << "CP-SAT: " << label;

        auto second = school->findSessionById("2");
        second->day = 0;
        second->hour = c.slot;
        second->status = SessionStatus::fixed;
        const auto teacher = school->findProfessorById(1);
        bool reported = false;
        for (const auto& problem :
             ProfileLogic::validate(*teacher->getProfile(), {school->findSessionById("1"), second}, teacher))
            reported = reported || problem.title() == c.title;
        EXPECT_EQ(reported, c.broken) << "validation: " << label;
    }
}

TEST(SharedRules, EverySlotOfATwoSlotSessionIsTestedForImpossibleWishes) {
    // Four hour slots; the teacher cannot teach in slot 1, so the lab may start only at slot 2.
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(4))).useRooms(false).teacher(1).group(11).lecture(21, 11, {1});
    plan.session(1, 21, -1, -1, 2);
    const auto school = plan.build();
    school->findProfessorById(1)->setWisher(wisherWith(*school, {{0, 1, 2}}));
    Board board(school);
    EXPECT_FALSE(board.fits(1, 0, 0)) << "its second slot is impossible";
    EXPECT_FALSE(board.fits(1, 0, 1));
    EXPECT_TRUE(board.fits(1, 0, 2));
    const auto model = compileSchool(*school);
    ASSERT_EQ(sessionOf(model, "1").candidates.size(), 1u);
    EXPECT_EQ(sessionOf(model, "1").candidates[0].startMinute, 600);
}

// Feeder 11 (common lecture 21, session 1) and feeder 12 (substitute lecture 22 of topic 1,
// session 4) feed diversification group 19 (main lecture 91 of topic 1, session 3). The
// diversification students of 11 sit in 21 while those of 12 would follow topic 1: the two may
// not share a time.
std::shared_ptr<School> feederSchool() {
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(3))).useRooms(false);
    withDiversifiedFeeder(plan);
    plan.group(12).lecture(22, 12);
    plan.groupJson(19)["feederGroupIds"] = {11, 12};
    plan.courseLecture(1022)["diverRole"] = "substitute";
    plan.courseLecture(1022)["diverTopicId"] = 1;
    plan.session(4, 22);
    return plan.build();
}

TEST(SharedRules, AFeedersCommonLectureAndAnotherFeedersSubstituteNeverMeet) {
    const auto school = feederSchool();
    const auto common = solver::DiverSessionClass::of(*adapterOf(*school, 1));
    const auto substitute = solver::DiverSessionClass::of(*adapterOf(*school, 4));
    const auto main = solver::DiverSessionClass::of(*adapterOf(*school, 3));
    EXPECT_TRUE(solver::DiverSessionClass::conflicts(common, substitute));
    EXPECT_TRUE(solver::DiverSessionClass::conflicts(substitute, common));
    EXPECT_FALSE(solver::DiverSessionClass::conflicts(substitute, main));

    Board board(school);
    board.place(1, 0, 0);
    EXPECT_FALSE(board.fits(4, 0, 0));
    EXPECT_TRUE(board.fits(4, 0, 1));

    const auto model = compileSchool(*school);
    EXPECT_FALSE(allows(model, {{"1", {0, 480}}, {"4", {0, 480}}, {"3", {0, 540}}}));
    EXPECT_TRUE(allows(model, {{"1", {0, 480}}, {"4", {0, 540}}, {"3", {0, 540}}}));

    for (const auto& [id, hour] : {std::pair<const char*, int>{"1", 0}, {"4", 0}, {"3", 1}}) {
        auto session = school->findSessionById(id);
        session->day = 0;
        session->hour = hour;
        session->status = SessionStatus::fixed;
    }
    int violations = 0;
    for (const auto& matrix : ControlMatrix::forSchool(*school))
        violations += static_cast<int>(matrix.violations().size());
    EXPECT_EQ(violations, 1);
}

// A random small school: a week of 3 days × 5 teaching slots with a break and five minutes
// between the last two classes, 3 teachers with random limits (gaps, free afternoons, daily stay,
// sessions per day),
// 3 groups with 2 to 4 one- or two-slot lectures each, and a diversification group fed by the
// first two groups (a topic lecture in it and substitutes in the feeders).
std::shared_ptr<School> randomSchool(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const auto below = [&random](int bound) { return static_cast<int>(random() % static_cast<std::uint64_t>(bound)); };
    SchoolPlan plan;
    plan.grid(gridJson(3, {{480, 60}, {540, 60}, {600, 30, 1}, {630, 60}, {690, 60}, {755, 60}})).useRooms(false);
    for (int t = 1; t <= 3; ++t) plan.teacher(t);
    int session = 1;
    int lecture = 21;
    for (int g = 11; g <= 13; ++g) {
        plan.group(g);
        const int lectures = 2 + below(3);
        for (int l = 0; l < lectures; ++l, ++lecture) {
            plan.lecture(lecture, g, {1 + below(3)});
            const int length = below(4) == 0 ? 2 : 1;
            for (int k = 0, count = 1 + below(2); k < count; ++k) plan.session(session++, lecture, -1, -1, length);
        }
    }
    plan.group(19);
    plan.groupJson(19)["kind"] = "diversification";
    plan.groupJson(19)["feederGroupIds"] = {11, 12};
    plan.lecture(91, 19, {1 + below(3)}).session(session++, 91);
    plan.courseLecture(1091)["diverRole"] = "main";
    plan.courseLecture(1091)["diverTopicId"] = 1;
    for (const int feeder : {11, 12}) {
        const int id = lecture++;
        plan.lecture(id, feeder, {1 + below(3)}).session(session++, id);
        plan.courseLecture(id + 1000)["diverRole"] = "substitute";
        plan.courseLecture(id + 1000)["diverTopicId"] = 1;
    }
    auto school = plan.build();
    for (int t = 1; t <= 3; ++t) {
        auto profile = school->addProfessorProfile(std::make_shared<ProfessorProfile>("P" + std::to_string(t)));
        if (below(2)) profile->setMaxGaps(below(2));
        if (below(3) == 0) profile->setFreeAfternoons(1);
        if (below(3) == 0) profile->setMaxDailyPermanenceHours(240 + 30 * below(3));
        if (below(3) == 0) profile->setMaxDailySessions(4 + below(2));
        school->findProfessorById(t)->setProfile(profile);
    }
    return school;
}

// Writes a schedule onto the sessions as autolocated placements.
void place(const solver::Schedule& schedule, School& school) {
    const auto grid = school.getTimeCollection();
    for (const auto& entry : schedule.assignments()) {
        auto session = school.findSessionById(entry.id);
        if (!session) continue;
        const int day = entry.slot.dayOfWeek();
        for (int slot = 0; slot < grid->getNumSlots(day); ++slot) {
            if (grid->getInterval(day, slot)->getStartMinutes() == entry.slot.startMinute()) {
                session->day = day;
                session->hour = slot;
                session->status = SessionStatus::autolocated;
            }
        }
    }
}

// Validation's profile and diversification problems of the placed school.
std::vector<std::string> problemsOf(const School& school) {
    std::vector<std::string> found;
    for (const auto& teacher : school.professors()) {
        if (!teacher->getProfile()) continue;
        for (const auto& problem : ProfileLogic::validate(*teacher->getProfile(), teacher->getSessions(), teacher)) {
            if (problem.severity() == ProblemSeverity::error)
                found.push_back(teacher->getName() + ": " + problem.description());
        }
    }
    for (const auto& matrix : ControlMatrix::forSchool(school)) {
        for (const auto& violation : matrix.violations()) {
            found.push_back(violation.kind + " d" + std::to_string(violation.day) + " s" +
                            std::to_string(violation.slot));
        }
    }
    return found;
}

std::optional<solver::Schedule> heuristicPlacement(const std::shared_ptr<School>& school) {
    SolverRun run(school);
    run.collect();
    ManualExecutor executor;
    std::optional<std::optional<SolverRun::HeuristicOutcome>> outcome;
    startTask(run.solveHeuristic(executor, {}),
              [&outcome](TaskOutcome<std::optional<SolverRun::HeuristicOutcome>> done) {
                  outcome = done.ok() ? done.value() : std::nullopt;
              });
    // No worker takes part: the run's pauses pass on virtual time alone, without waiting.
    for (int step = 0; step < 100000 && !outcome; ++step) {
        executor.runUntilIdle();
        if (!outcome) executor.advance(executor.nextDueIn().value_or(50ms));
    }
    if (!outcome || !*outcome || !(*outcome)->schedule) return std::nullopt;
    return (*outcome)->schedule->copy();
}

// One test per random school: the few that cannot be placed whole keep each solver busy up to
// its budgets, so they run side by side instead of one after the other.
class SharedRulesOnRandomSchools : public ::testing::TestWithParam<std::uint64_t> {};

INSTANTIATE_TEST_SUITE_P(Seeds, SharedRulesOnRandomSchools, ::testing::Range<std::uint64_t>(1, 13),
                         [](const ::testing::TestParamInfo<std::uint64_t>& seed) {
                             return "seed" + std::to_string(seed.param);
                         });

TEST_P(SharedRulesOnRandomSchools, SolvedByTheHeuristicShowNoProfileOrDiversificationProblem) {
    const auto school = randomSchool(GetParam());
    const auto schedule = heuristicPlacement(school);
    if (!schedule) return;
    place(*schedule, *school);
    EXPECT_EQ(problemsOf(*school), std::vector<std::string>{});
}

// Rooms 5, 6 and 7 in a day of two hours. Lecture 21 (session 1) lists rooms 5 and 6, as an
// imported virtual room of two real rooms does; lecture 22 (session 2, fixed at 09:00) lists room
// 6; lecture 23 (session 3, the teacher of session 2) lists none, so it may take any room.
std::shared_ptr<School> bookedRoomsSchool() {
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(2))).room(5).room(6).room(7).teacher(1).teacher(2);
    plan.group(11).lecture(21, 11, {1}, {5, 6}).session(1, 21);
    plan.group(12).lecture(22, 12, {2}, {6}).session(2, 22, 0, 1, 1, 0);
    plan.group(13).lecture(23, 13, {2}).session(3, 23);
    return plan.build();
}

// Writes a schedule onto the sessions, rooms included, and answers validation's collisions.
std::vector<std::string> collisionsAfter(const solver::Schedule& schedule, const std::shared_ptr<School>& school) {
    place(schedule, *school);
    for (const auto& entry : schedule.assignments()) {
        if (const auto room = entry.room) school->findSessionById(entry.id)->setAssignedRoom(room);
    }
    CollisionsCheck collisions;
    collisions.beginRun();
    ValidationContext context(school);
    std::vector<std::string> found;
    for (const auto& session : school->sessions()) {
        for (const auto& problem : collisions.check(session, context))
            found.push_back(std::to_string(session->id) + ": " + problem.title());
    }
    return found;
}

TEST(SharedRules, ASessionBooksEveryRoomItsLectureListsForEveryReader) {
    const auto school = bookedRoomsSchool();
    Board board(school);
    board.place(2, 0, 1);
    EXPECT_FALSE(board.fits(1, 0, 1)) << "heuristic: room 6 is booked by both";
    EXPECT_TRUE(board.fits(1, 0, 0));

    const auto model = compileSchool(*school);
    EXPECT_EQ(sessionOf(model, "1").roomIds, (std::set<int>{5, 6}));
    EXPECT_TRUE(sessionOf(model, "1").candidates.size() == 1 && sessionOf(model, "1").candidates[0].startMinute == 480)
        << "CP-SAT: the fixed session holds room 6 at 09:00";

    auto first = school->findSessionById("1");
    first->day = 0;
    first->hour = 1;
    first->status = SessionStatus::fixed;
    CollisionsCheck collisions;
    collisions.beginRun();
    ValidationContext context(school);
    EXPECT_FALSE(collisions.check(first, context).empty()) << "validation";
}

TEST(SharedRules, TheHeuristicsRoomChoiceLeavesEveryBookedRoomAlone) {
    // Session 1 stands at 08:00 in room 5, the first of its two; session 3 beside it must not be
    // given room 6, which session 1 books too.
    const auto school = bookedRoomsSchool();
    const auto schedule = heuristicPlacement(school);
    ASSERT_TRUE(schedule);
    ASSERT_TRUE(schedule->slotOf("1") && schedule->slotOf("3"));
    ASSERT_TRUE(schedule->roomOf("3"));
    EXPECT_EQ(schedule->roomOf("3")->id, 7);
    EXPECT_EQ(collisionsAfter(*schedule, school), std::vector<std::string>{});
}

#ifdef MV_SOLVER_LIBRARY

// One CP-SAT solve of the school to its end: none when it failed or found nothing.
std::optional<std::optional<CpSatOutcome>> solveByCpSat(const std::shared_ptr<FfiCpSatExecutor>& native,
                                                        const std::shared_ptr<School>& school) {
    CpSatEngine engine(native);
    ManualExecutor loop;
    std::optional<std::optional<CpSatOutcome>> outcome;
    startTask(engine.solve(
                  loop, school, {}, [] { return false; }, [] { return false; }),
              [&outcome](TaskOutcome<std::optional<CpSatOutcome>> done) {
                  outcome = done.ok() ? done.value() : std::optional<CpSatOutcome>();
              });
    // A strict solve and a best-effort re-solve may each use their whole limit on a loaded machine.
    loop.runUntil([&] { return outcome.has_value(); }, 300s);
    return outcome;
}

TEST_P(SharedRulesOnRandomSchools, SolvedByCpSatShowNoProfileOrDiversificationProblem) {
    const auto native = FfiCpSatExecutor::tryCreate(MV_SOLVER_LIBRARY);
    ASSERT_TRUE(native);
    const auto school = randomSchool(GetParam());
    const auto outcome = solveByCpSat(native, school);
    ASSERT_TRUE(outcome.has_value());
    if (!*outcome) return;
    place((*outcome)->schedule, *school);
    EXPECT_EQ(problemsOf(*school), std::vector<std::string>{});
}

TEST(SharedRules, CpSatPlacesTheBookedRoomsSchoolWithoutACollision) {
    const auto native = FfiCpSatExecutor::tryCreate(MV_SOLVER_LIBRARY);
    ASSERT_TRUE(native);
    const auto school = bookedRoomsSchool();
    const auto outcome = solveByCpSat(native, school);
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(*outcome);
    EXPECT_EQ((*outcome)->placed, 2) << "both movable sessions";
    EXPECT_EQ(collisionsAfter((*outcome)->schedule, school), std::vector<std::string>{});
}

#endif

}  // namespace
}  // namespace morvalen
