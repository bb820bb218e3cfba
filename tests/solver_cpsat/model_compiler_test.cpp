#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>

#include "exceptions/errors.h"
#include "interfaces/yield_hook.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school_lookups.h"
#include "solver_cpsat/model_compiler_fixture.h"
#include "solver_v2/core/schedule.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

constexpr int fixedStatus = 0;
constexpr int lockedStatus = 3;

std::vector<std::string> candidateTexts(const CompiledSession& session) {
    std::vector<std::string> texts;
    for (const auto& candidate : session.candidates) texts.push_back(candidate.toString());
    return texts;
}

TEST(ModelCompilerCompile, SessionWithoutLegalSlotFailsStrictAndIsUnplacedInBestEffort) {
    // One day of one slot, already taken by a fixed session of the same group.
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(1))).teacher(1).group(11).lecture(21, 11, {1});
    plan.session(1, 21, 0, 0, 1, fixedStatus).session(5, 21);
    const auto school = plan.build();

    EXPECT_THAT([&] { compileSchool(*school); },
                ::testing::ThrowsMessage<StateError>(::testing::StrEq(
                    "Session 5 has no legal slot (all candidates cut by occupancy or impossible wishes)")));

    const auto model = compileSchool(*school, true);
    const auto& proto = model.proto();
    ASSERT_EQ(model.sessions().size(), 1u);
    EXPECT_TRUE(model.sessions()[0].candidates.empty());
    const int np = varIndex(proto, "s5_np");
    ASSERT_GE(np, 0);
    ASSERT_EQ(proto.objective().vars_size(), 1);
    EXPECT_EQ(proto.objective().vars(0), np);
    EXPECT_EQ(proto.objective().coeffs(0), 1000000);
    EXPECT_TRUE(model.decode({1}).empty());

    const auto unplaceable = ModelCompiler().findUnplaceableSessions(*school);
    ASSERT_EQ(unplaceable.size(), 1u);
    EXPECT_EQ(unplaceable[0].sessionId, "5");
    EXPECT_EQ(unplaceable[0].session, school->findSessionById("5"));
}

TEST(ModelCompilerCompile, TheLookForUnplaceableSessionsFindsWhatACompileLeavesWithoutCandidates) {
    // A day of two hours: teacher 1 is held at 08:00 by fixed session 3, teacher 2 at 09:00 by
    // locked session 2. Session 5 is listed by lectures 21 (teacher 1), 22 (teacher 2) and 26
    // (teacher 3), so it fits nowhere only when every listing lecture's teachers count. Meeting
    // session 7 needs teachers 1 and 2 too; sessions 6 and 8 fit. The look and the compile read
    // the sessions apart, so they must agree session by session.
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(2))).teacher(1).teacher(2).teacher(3);
    plan.group(11).group(12).group(13).group(14).group(15).group(16);
    plan.lecture(21, 11, {1}).lecture(22, 12, {2}).lecture(23, 13, {2}).lecture(24, 14, {3}).lecture(25, 15, {1});
    plan.lecture(26, 16, {3});
    plan.session(5, 21).session(3, 25, 0, 0, 1, fixedStatus).session(2, 23, 0, 1, 1, lockedStatus);
    plan.session(6, 24).session(8, 21);
    plan.meeting(70, {1, 2}, {7});
    plan.groupJson(12)["groupLectures"][0]["sessionIDs"].push_back("5");
    plan.groupJson(16)["groupLectures"][0]["sessionIDs"].push_back("5");
    const auto school = plan.build();

    const auto model = compileSchool(*school, true);
    std::vector<std::string> withoutCandidates;
    for (const auto& session : model.sessions()) {
        if (session.candidates.empty()) withoutCandidates.push_back(session.key);
    }
    std::vector<std::string> found;
    for (const auto& record : ModelCompiler().findUnplaceableSessions(*school)) {
        found.push_back(record.sessionId);
        EXPECT_EQ(record.session, school->findSessionById(record.sessionId));
    }
    EXPECT_THAT(found, ::testing::ElementsAre("5", "7"));
    EXPECT_EQ(found, withoutCandidates);
}

TEST(ModelCompilerCompile, TheLookReadsOnOverTheLecturesItStartedWithAfterGivingWay) {
    // The look reads the open look-up scope's list of lectures in place; while it gives way the
    // scope closes and its list goes, so it reads on over what it had not read yet, as it stood.
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(1))).teacher(1).teacher(2).teacher(3).group(11).group(12).group(13);
    plan.lecture(21, 11, {1}).lecture(22, 12, {2}).lecture(23, 13, {3});
    plan.session(1, 21, 0, 0, 1, fixedStatus).session(5, 21);
    plan.session(2, 22, 0, 0, 1, fixedStatus).session(6, 22);
    plan.session(3, 23, 0, 0, 1, fixedStatus).session(7, 23);
    const auto school = plan.build();
    for (const int givingWayAt : {1, 2, 3}) {
        std::optional<SchoolLookupScope> scope(std::in_place, *school);
        int pauses = 0;
        ModelCompiler compiler;
        compiler.setYieldHook(YieldHook([&] {
                                  if (++pauses == givingWayAt) scope.reset();
                              }),
                              std::chrono::steady_clock::duration::zero());
        std::vector<std::string> found;
        for (const auto& record : compiler.findUnplaceableSessions(*school)) found.push_back(record.sessionId);
        EXPECT_THAT(found, ::testing::ElementsAre("5", "6", "7")) << givingWayAt;
    }
}

TEST(ModelCompilerCompile, PausesAtItsPausePointsAndAThrowingHookEndsTheCompile) {
    SchoolPlan plan;
    plan.grid(gridJson(5, hourSlots(4))).teacher(1).teacher(2).group(11).group(12);
    plan.lecture(21, 11, {1}).lecture(22, 12, {2});
    for (int id = 1; id <= 8; ++id) plan.session(id, id <= 4 ? 21 : 22);
    const auto school = plan.build();

    int pauses = 0;
    ModelCompiler counted;
    counted.setYieldHook(YieldHook([&pauses] { ++pauses; }), std::chrono::steady_clock::duration::zero());
    const auto model = counted.compile(*school);
    EXPECT_GE(pauses, static_cast<int>(model.sessions().size())) << "at least once per session";
    EXPECT_EQ(model.numConstraints(), compileSchool(*school).numConstraints()) << "pausing changes nothing";

    ModelCompiler stopped;
    stopped.setYieldHook(YieldHook([] { throw OperationCancelled(); }), std::chrono::steady_clock::duration::zero());
    EXPECT_THROW(stopped.compile(*school), OperationCancelled);
}

TEST(ModelCompilerCompile, NamesStructureAndParsingBack) {
    SchoolPlan plan;
    plan.grid(gridJson(5, hourSlots(2))).teacher(12).group(11).lecture(21, 11, {12});
    plan.session(1, 21).session(2, 21, 1, 0).session(3, 21, 0, 0, 1, lockedStatus);
    const auto school = plan.build();
    auto profile = school->addProfessorProfile(std::make_shared<ProfessorProfile>("P"));
    school->findProfessorById(12)->setProfile(profile);
    profile->setFreeDays(1);
    profile->balancedDays = true;

    const auto model = compileSchool(*school);
    const auto& proto = model.proto();
    EXPECT_EQ(proto.name(), "morvalen-timetable");
    ASSERT_EQ(model.sessions().size(), 2u) << "the locked session is no variable";
    const auto& first = model.sessions()[0];
    EXPECT_EQ(first.key, "1");
    // Locked Monday 08:00 keeps the lecture off Monday only through the day spread, not the
    // candidates: day 0 08:00 is occupied by the group, 09:00 is free.
    EXPECT_EQ(candidateTexts(first).front(), "d0@540(idx 1)");
    for (std::size_t j = 0; j < first.lits.size(); ++j) {
        EXPECT_EQ(proto.variables(first.lits[j]).name(), "s1_c" + std::to_string(j));
    }
    EXPECT_GE(varIndex(proto, "p12u_d3"), 0);
    for (const auto& variable : proto.variables()) {
        const bool peak = variable.name() == "p12_peak";
        ASSERT_EQ(variable.domain_size(), 2) << variable.name();
        EXPECT_EQ(variable.domain(0), 0);
        if (!peak) {
            EXPECT_EQ(variable.domain(1), 1) << variable.name();
        }
    }
    EXPECT_GE(varIndex(proto, "p12_peak"), 0);
    int exactlyOne = 0;
    for (const auto& c : proto.constraints()) exactlyOne += c.has_exactly_one() ? 1 : 0;
    EXPECT_EQ(exactlyOne, 2);
    // The hint is the current position of session 2 (Tuesday 08:00).
    ASSERT_EQ(proto.solution_hint().vars_size(), 1);
    EXPECT_EQ(proto.solution_hint().vars(0), litAt(model, "2", 1, 480));

    const auto bytes = model.serialize();
    sat::CpModelProto parsed;
    ASSERT_TRUE(parsed.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(parsed.SerializeAsString(), proto.SerializeAsString());
    EXPECT_EQ(model.numVariables(), proto.variables_size());
    EXPECT_EQ(model.numConstraints(), proto.constraints_size());
}

TEST(ModelCompilerCandidates, SpansKeepToContiguousTeachingSlots) {
    // 08:00, 09:00, break 10:00, 10:30, 11:30 lunch, 13:00, then 14:05 after a gap.
    const std::vector<GridSlot> slots = {{480, 60},    {540, 60}, {600, 30, 1}, {630, 60},
                                         {690, 60, 2}, {780, 60}, {845, 60}};
    SchoolPlan plan;
    plan.grid(gridJson(1, slots)).teacher(1).group(11).lecture(21, 11, {1}).lecture(22, 11, {1});
    plan.session(1, 21, -1, -1, 2).session(2, 22);
    const auto model = compileSchool(*plan.build());
    EXPECT_EQ(candidateTexts(sessionOf(model, "1")), std::vector<std::string>{"d0@480(idx 0)"});
    EXPECT_EQ(candidateTexts(sessionOf(model, "2")),
              (std::vector<std::string>{"d0@480(idx 0)", "d0@540(idx 1)", "d0@630(idx 3)", "d0@780(idx 5)",
                                        "d0@845(idx 6)"}));
    EXPECT_EQ(sessionOf(model, "1").candidates.front().endMinute, 600);
}

TEST(ModelCompilerCandidates, OccupancyAndWishesCutCandidates) {
    // Teacher 1 fixed Monday 09:00 (session 9, group 12); a meeting of teacher 2 fixed Monday 08:00.
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(4))).teacher(1).teacher(2).teacher(3).group(11).group(12);
    plan.lecture(21, 11, {1}).lecture(22, 12, {1}).lecture(23, 11, {2}).lecture(24, 11, {3});
    plan.session(1, 21).session(9, 22, 0, 1, 1, fixedStatus).session(3, 23).session(4, 24);
    plan.meeting(50, {2}, {51});
    auto body = plan.body();
    for (auto& session : body["sessions"]) {
        if (session["id"] == 51) {
            session["day"] = 0;
            session["hour"] = 0;
            session["status"] = fixedStatus;
        }
    }
    const auto school = School::fromJson(body);
    // Teacher 3 cannot teach at 10:00 and would rather not at 11:00.
    school->findProfessorById(3)->setWisher(wisherWith(*school, {{0, 2, 2}, {0, 3, 1}}));
    const auto model = compileSchool(*school);
    // Touching the fixed 09:00-10:00 is no overlap: 08:00 and 10:00 stay.
    EXPECT_EQ(candidateTexts(sessionOf(model, "1")),
              (std::vector<std::string>{"d0@480(idx 0)", "d0@600(idx 2)", "d0@660(idx 3)"}));
    // The fixed meeting holds its teacher only, not the group.
    EXPECT_EQ(candidateTexts(sessionOf(model, "3")),
              (std::vector<std::string>{"d0@540(idx 1)", "d0@600(idx 2)", "d0@660(idx 3)"}));
    EXPECT_EQ(candidateTexts(sessionOf(model, "4")),
              (std::vector<std::string>{"d0@480(idx 0)", "d0@540(idx 1)", "d0@660(idx 3)"}));
}

TEST(ModelCompilerCandidates, ListedRoomsAreBookedAsValidationReadsThem) {
    // Two lectures of different groups and teachers that both list rooms 1 and 2, and a third
    // listing them too with a fixed session at 08:00. A run never chooses among listed rooms, so
    // validation and the board count every listed room as held: in a school that uses rooms the
    // sessions keep apart and the fixed one takes 08:00 from them; with rooms off nothing does.
    for (const bool useRooms : {true, false}) {
        SchoolPlan plan;
        plan.grid(gridJson(1, hourSlots(3))).useRooms(useRooms).teacher(1).teacher(2).room(1).room(2);
        plan.group(11).group(12).lecture(21, 11, {1}, {1, 2}).lecture(22, 12, {2}, {1, 2});
        plan.group(13).lecture(23, 13, {3}, {1, 2}).teacher(3);
        plan.session(1, 21).session(2, 22).session(3, 23, 0, 0, 1, fixedStatus);
        auto body = plan.body();
        const auto school = School::fromJson(body);
        const auto model = compileSchool(*school);
        EXPECT_EQ(sessionOf(model, "1").roomIds, useRooms ? (std::set<int>{1, 2}) : std::set<int>{});
        EXPECT_EQ(allows(model, {{"1", {0, 540}}, {"2", {0, 540}}}), !useRooms);
        EXPECT_EQ(sessionOf(model, "2").candidates.size(), useRooms ? 2u : 3u) << "the fixed session's rooms";
    }
}

TEST(ModelCompilerCandidates, SessionReachedTwiceIsCollectedOnce) {
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(2))).teacher(1).teacher(2).group(11).group(12);
    plan.lecture(21, 11, {1}).lecture(22, 12, {2}).session(1, 21);
    auto body = plan.body();
    body["courses"][0]["studentGroups"][1]["groupLectures"][0]["sessionIDs"].push_back("1");
    const auto model = compileSchool(*School::fromJson(body));
    ASSERT_EQ(model.sessions().size(), 1u);
    EXPECT_EQ(model.sessions()[0].professorIds, (std::set<int>{1, 2}));
}

TEST(ModelCompilerDecode, FirstTrueCandidateWins) {
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(3))).teacher(1).group(11).lecture(21, 11, {1}).session(1, 21).session(2, 21);
    const auto model = compileSchool(*plan.build());
    const auto& one = sessionOf(model, "1");
    const auto& two = sessionOf(model, "2");
    std::vector<std::int64_t> values(model.numVariables(), 0);
    values[one.lits[1]] = 1;
    values[one.lits[2]] = 1;
    values[two.lits[0]] = 1;
    const auto decoded = model.decode(values);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded.at("1"), one.candidates[1]);
    EXPECT_EQ(decoded.at("2"), two.candidates[0]);

    // A literal beyond the solution's length counts as not chosen.
    const std::vector<std::int64_t> shortValues(values.begin(), values.begin() + two.lits[0]);
    EXPECT_EQ(model.decode(shortValues).count("2"), 0u);

    const auto schedule = model.toSchedule(values);
    ASSERT_EQ(schedule.assignedCount(), 2u);
    EXPECT_EQ(schedule.assignments()[0].id, "1");
    EXPECT_EQ(schedule.slotOf("1"), solver::TimeSlot(0, 540, 60));
    EXPECT_EQ(schedule.roomOf("2"), nullptr);
}

TEST(ModelCompilerDecode, ALargeAnswerIsReadWithTurnsOfTheEventLoop) {
    // 1,100 sessions of one candidate each, all chosen: a turn after every 512 read.
    std::vector<CompiledSession> sessions(1100);
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        sessions[i].key = std::to_string(i + 1);
        sessions[i].candidates = {CandidateSlot{static_cast<int>(i % 5), 0, 480, 540}};
        sessions[i].lits = {static_cast<int>(i)};
    }
    const CompiledModel model(std::make_shared<const operations_research::sat::CpModelProto>(), std::move(sessions));
    int turns = 0;
    const auto schedule = model.toSchedule(std::vector<std::int64_t>(1100, 1), YieldHook([&turns] { ++turns; }));
    EXPECT_EQ(turns, 2);
    ASSERT_EQ(schedule.assignedCount(), 1100u);
    EXPECT_EQ(schedule.assignments()[1099].id, "1100");
    EXPECT_EQ(schedule.slotOf("7"), solver::TimeSlot(1, 480, 60));
}

TEST(ModelCompilerCompile, WithoutTimeCollectionNothingHasCandidates) {
    SchoolPlan plan;
    plan.teacher(1).group(11).lecture(21, 11, {1}).session(1, 21);
    auto body = plan.body();
    body["timeCollections"] = Json::array();
    const auto school = School::fromJson(body);
    EXPECT_EQ(ModelCompiler().findUnplaceableSessions(*school).size(), 1u);
    EXPECT_THROW(compileSchool(*school), StateError);
}

TEST(ModelCompilerCompile, TheDemoSchoolCompilesIntoAValidModel) {
    std::ifstream file(std::string(MV_SOURCE_DIR) + "/assets/data/demo_school.mvx");
    std::stringstream text;
    text << file.rdbuf();
    const auto school = School::fromJson(Json::parse(text.str()).at("school"));
    const auto unplaceable = ModelCompiler().findUnplaceableSessions(*school);
    const auto model = compileSchool(*school, true);
    EXPECT_FALSE(model.sessions().empty());
    if (unplaceable.empty()) {
        EXPECT_EQ(compileSchool(*school).sessions().size(), model.sessions().size());
    }
}

TEST(ModelCompilerHint, ASessionTheHandedPlacementLeavesOutIsHintedOnlyWhereItIsFree) {
    // Sessions 1 and 2 share a teacher and a group in a day of two hours. Session 2 stands at
    // 08:00, where the handed placement puts session 1: hinted there, the hint would break the
    // model and the search would drop hinted placements to mend it.
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(2))).useRooms(false).teacher(1).group(11);
    plan.lecture(21, 11, {1}).session(1, 21).lecture(22, 11, {1}).session(2, 22, 0, 0, 1, 2);
    const auto school = plan.build();
    solver::Schedule handed;
    handed.assign("1", solver::TimeSlot(0, 480, 60));
    for (const bool bestEffort : {false, true}) {
        ModelCompiler compiler(bestEffort);
        compiler.setHint(handed.copy());
        const auto model = compiler.compile(*school);
        const auto& hint = model.proto().solution_hint();
        std::set<int> hintedTrue;
        for (int i = 0; i < hint.vars_size(); ++i)
            if (hint.values(i) == 1) hintedTrue.insert(hint.vars(i));
        EXPECT_EQ(hintedTrue.count(litAt(model, "1", 0, 480)), 1u) << "best effort " << bestEffort;
        EXPECT_EQ(hintedTrue.count(litAt(model, "2", 0, 480)), 0u) << "best effort " << bestEffort;
        EXPECT_EQ(hintedTrue.count(litAt(model, "2", 0, 540)), 1u) << "best effort " << bestEffort;
    }
}

TEST(ModelCompilerHint, FreeDaysFreeTheirSessionsAndTheLeftOutOnThoseDaysOnly) {
    // Three days of three hours. Sessions 1, 2 and 4 are one lecture of group 11 and teacher 1,
    // 3 and 5 one of group 12 and teacher 2. The placement has 1 on day 0, 2 and 5 on day 1, 3 on
    // day 2, and leaves 4 out.
    SchoolPlan plan;
    plan.grid(gridJson(3, hourSlots(3))).useRooms(false).teacher(1).teacher(2).group(11).group(12);
    plan.lecture(21, 11, {1}).session(1, 21).session(2, 21).session(4, 21);
    plan.lecture(22, 12, {2}).session(3, 22).session(5, 22);
    const auto school = plan.build();
    solver::Schedule handed;
    handed.assign("1", solver::TimeSlot(0, 480, 60));
    handed.assign("2", solver::TimeSlot(1, 480, 60));
    handed.assign("5", solver::TimeSlot(1, 540, 60));
    handed.assign("3", solver::TimeSlot(2, 540, 60));

    // Day 2 holds no other session of 4's lecture; of the moments the placement uses, its group
    // and teacher are free at 09:00 on day 1 and at none on day 0.
    EXPECT_EQ(ModelCompiler().daysForLeftOut(*school, handed), (std::vector<int>{2, 1, 0}));
    const auto around = ModelCompiler().neighbourhoodOnDays(*school, handed, {1, 2}, -1);
    EXPECT_EQ(around.leftOut, 1u);
    EXPECT_EQ(around.free, 4u);
    EXPECT_EQ(around.sessions, 5u);

    ModelCompiler compiler;
    compiler.setHint(handed.copy());
    compiler.setFreeOnDays({1, 2});
    const auto model = compiler.compile(*school);
    EXPECT_EQ(compiler.freeSessions(), 4u);
    ASSERT_EQ(sessionOf(model, "1").candidates.size(), 1u);
    EXPECT_EQ(sessionOf(model, "1").candidates.front().day, 0);
    for (const std::string key : {"2", "3", "4", "5"}) {
        const auto& candidates = sessionOf(model, key).candidates;
        EXPECT_EQ(candidates.size(), 6u) << key;
        for (const auto& candidate : candidates) EXPECT_NE(candidate.day, 0) << key;
    }
}

}  // namespace
}  // namespace morvalen
