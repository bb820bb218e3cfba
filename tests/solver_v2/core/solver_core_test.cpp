#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/room.h"
#include "solver_v2/core/schedule.h"
#include "solver_v2/core/solver_config.h"
#include "solver_v2/core/solver_session.h"
#include "solver_v2/core/time_slot.h"
#include "support/solver_school.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;
using solver::LectureSession;
using solver::Schedule;
using solver::SolverConfig;
using solver::TimeSlot;
using solver::V1SessionAdapter;

TEST(SolverTimeSlot, TextJsonAndOverlap) {
    const TimeSlot monday(0, 480, 60);
    EXPECT_EQ(monday.toString(), "Mon 08:00-09:00");
    EXPECT_EQ(TimeSlot(6, 1380, 45).toString(), "Sun 23:00-23:45");
    EXPECT_THROW(TimeSlot(7, 480, 60).toString(), RangeError);
    EXPECT_EQ(monday.toJson().dump(), R"({"dayOfWeek":0,"startMinute":480,"durationMinutes":60,"weekPattern":2})");
    EXPECT_EQ(solver::toString(monday.weekPattern()), "WeekPattern.everyWeek");

    EXPECT_FALSE(monday.overlaps(TimeSlot(0, 540, 60)));  // touching
    EXPECT_TRUE(monday.overlaps(TimeSlot(0, 510, 15)));
    EXPECT_FALSE(monday.overlaps(TimeSlot(1, 480, 60)));  // another day
    EXPECT_TRUE(TimeSlot(0, 500, 0).overlaps(monday));    // zero length inside
    EXPECT_EQ(monday, TimeSlot(0, 480, 60));
    EXPECT_EQ(monday.hashCode(), TimeSlot(0, 480, 60).hashCode());
}

TEST(SolverSchedule, AssignKeepsFirstPositionAndCopiesAreIndependent) {
    Schedule schedule;
    EXPECT_EQ(schedule.toJson().dump(),
              R"({"assignments":{},"roomAssignments":{},"violations":[],"softConstraintScore":0.0})");
    schedule.assign("7", TimeSlot(0, 480, 60));
    schedule.assign("3", TimeSlot(1, 480, 60));
    schedule.assign("7", TimeSlot(2, 600, 60));
    ASSERT_EQ(schedule.assignedCount(), 2u);
    EXPECT_EQ(schedule.assignments()[0].id, "7");
    EXPECT_EQ(schedule.assignments()[0].slot, TimeSlot(2, 600, 60));

    auto copy = schedule.copy();
    copy.unassign("7");
    copy.unassign("missing");
    EXPECT_EQ(copy.assignedCount(), 1u);
    EXPECT_EQ(schedule.assignedCount(), 2u);
    EXPECT_EQ(copy.slotOf("3"), TimeSlot(1, 480, 60));
    EXPECT_FALSE(copy.slotOf("7"));

    const auto json = schedule.toJson();
    EXPECT_TRUE(json["roomAssignments"]["7"].is_null());
    EXPECT_EQ(json["assignments"].begin().key(), "7");
    EXPECT_EQ(schedule.toString(), "Schedule(assigned: 2, violations: 0, score: 0.00)");
}

// Withdrawing an entry from the middle shifts the later ones: every look-up and the day list must
// follow, also after re-assigning one of them to another day.
TEST(SolverSchedule, UnassignFromTheMiddleKeepsLookUpsAndDays) {
    Schedule schedule;
    for (int k = 0; k < 6; ++k) schedule.assign(std::to_string(k), TimeSlot(k % 5, 480 + 60 * k, 60));
    schedule.unassign("1");
    schedule.unassign("3");
    schedule.assign("4", TimeSlot(3, 600, 60));
    schedule.assign("9", TimeSlot(2, 540, 60));
    const std::vector<std::pair<std::string, TimeSlot>> expected{{"0", TimeSlot(0, 480, 60)},
                                                                 {"2", TimeSlot(2, 600, 60)},
                                                                 {"4", TimeSlot(3, 600, 60)},
                                                                 {"5", TimeSlot(0, 780, 60)},
                                                                 {"9", TimeSlot(2, 540, 60)}};
    ASSERT_EQ(schedule.assignedCount(), expected.size());
    ASSERT_EQ(schedule.entryDays().size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(schedule.assignments()[k].id, expected[k].first);
        EXPECT_EQ(schedule.slotOf(expected[k].first), expected[k].second);
        EXPECT_EQ(schedule.entryDays()[k], expected[k].second.dayOfWeek());
    }
    EXPECT_FALSE(schedule.contains("1"));
    EXPECT_FALSE(schedule.contains("3"));
    auto copy = schedule.copy();
    EXPECT_EQ(copy.entryDays(), schedule.entryDays());
    // A copy (made either way) renumbers its own entries, never the original's.
    Schedule plain = schedule;
    copy.unassign("2");
    plain.unassign("0");
    plain.unassign("5");
    copy.assign("7", TimeSlot(1, 480, 60));
    copy.unassign("4");
    const auto follows = [](const Schedule& s, const std::vector<std::string>& ids) {
        ASSERT_EQ(s.assignedCount(), ids.size());
        for (std::size_t k = 0; k < ids.size(); ++k) {
            EXPECT_EQ(s.assignments()[k].id, ids[k]);
            EXPECT_EQ(s.slotOf(ids[k]), s.assignments()[k].slot) << ids[k];
        }
    };
    follows(schedule, {"0", "2", "4", "5", "9"});
    follows(copy, {"0", "5", "9", "7"});
    follows(plain, {"2", "4", "9"});
}

// The ids of the entries the index hands out for a day, keys and room.
std::vector<std::string> ids(const Schedule& of, int day, const std::vector<std::int64_t>& wanted,
                             std::optional<std::int64_t> roomId = std::nullopt) {
    std::vector<std::size_t> positions;
    of.candidates(day, wanted, roomId, positions);
    std::vector<std::string> found;
    for (const auto k : positions) found.push_back(of.assignments()[k].id);
    return found;
}

// The occupancy index hands out, per day, the entries holding a key or standing in a room, plus
// every id its table does not know; it follows assign, re-assign, unassign and copy.
TEST(SolverSchedule, OccupancyIndexFollowsEveryChange) {
    auto keys = std::make_shared<Schedule::KeyTable>();
    (*keys)["a"] = {1, 2};
    (*keys)["b"] = {2};
    (*keys)["c"] = {3};
    auto room = std::make_shared<RoomInstance>();
    room->id = 5;
    Schedule schedule;
    schedule.assign("a", TimeSlot(0, 480, 60));
    schedule.indexBy(keys);  // entries placed before are indexed too
    schedule.assign("b", TimeSlot(0, 540, 60));
    schedule.assign("c", TimeSlot(1, 480, 60), room);
    schedule.assign("x", TimeSlot(1, 600, 60));  // unknown to the table
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids(schedule, 0, {2}), (Ids{"a", "b"}));
    EXPECT_EQ(ids(schedule, 0, {1, 2}), (Ids{"a", "b"}));
    EXPECT_EQ(ids(schedule, 1, {2}), (Ids{"x"}));
    EXPECT_EQ(ids(schedule, 1, {}, 5), (Ids{"c", "x"}));
    EXPECT_EQ(ids(schedule, -1, {3}), (Ids{"c", "x"}));

    const auto before = schedule.copy();
    schedule.assign("a", TimeSlot(1, 540, 60));  // to another day
    schedule.unassign("b");
    schedule.assign("c", TimeSlot(1, 480, 60));  // the room given up
    EXPECT_EQ(ids(schedule, 0, {1, 2}), (Ids{}));
    EXPECT_EQ(ids(schedule, 1, {1}), (Ids{"a", "x"}));
    EXPECT_EQ(ids(schedule, 1, {}, 5), (Ids{"x"}));
    EXPECT_EQ(ids(before, 0, {2}), (Ids{"a", "b"}));
    EXPECT_TRUE(before.indexed());
    schedule.dropIndex();
    EXPECT_FALSE(schedule.indexed());
}

// Positions handed out by the index must follow the entries that shift behind a withdrawn one, in
// the schedule and in its copies apart; a room first stood in by a copy stays the copy's, and a
// session standing in a room it also books comes out once.
TEST(SolverSchedule, OccupancyIndexPositionsFollowShiftsInCopies) {
    auto keys = std::make_shared<Schedule::KeyTable>();
    for (int k = 0; k < 6; ++k) (*keys)[std::to_string(k)] = {1, 10 + k};
    (*keys)["6"] = {Schedule::roomKey(8), 2};  // books room 8
    auto room8 = std::make_shared<RoomInstance>();
    room8->id = 8;
    auto room9 = std::make_shared<RoomInstance>();
    room9->id = 9;
    Schedule schedule;
    schedule.indexBy(keys);
    for (int k = 0; k < 6; ++k) schedule.assign(std::to_string(k), TimeSlot(k % 2, 480 + 60 * k, 60));
    schedule.assign("6", TimeSlot(0, 900, 60), room8);
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids(schedule, 0, {1, 10, 12, 14}), (Ids{"0", "2", "4"}));
    EXPECT_EQ(ids(schedule, 0, {2}, 8), (Ids{"6"}));

    auto copy = schedule.copy();
    schedule.unassign("0");
    schedule.unassign("3");
    copy.unassign("4");
    copy.assign("2", TimeSlot(1, 480, 60), room9);
    EXPECT_EQ(ids(schedule, 0, {1}), (Ids{"2", "4"}));
    EXPECT_EQ(ids(schedule, -1, {1}), (Ids{"1", "2", "4", "5"}));
    EXPECT_EQ(ids(schedule, 1, {}, 9), (Ids{}));
    EXPECT_EQ(ids(copy, 0, {1}), (Ids{"0"}));
    EXPECT_EQ(ids(copy, 1, {}, 9), (Ids{"2"}));
    EXPECT_EQ(ids(copy, -1, {1}), (Ids{"0", "1", "2", "3", "5"}));
    EXPECT_EQ(ids(copy, 0, {}, 8), (Ids{"6"}));
    schedule.unassign("6");
    EXPECT_EQ(ids(schedule, 0, {Schedule::roomKey(8)}), (Ids{}));
    EXPECT_EQ(ids(copy, 0, {Schedule::roomKey(8)}), (Ids{"6"}));
    // Re-indexed, the entries placed so far are found again.
    copy.indexBy(keys);
    EXPECT_EQ(ids(copy, -1, {1}, 9), (Ids{"0", "1", "2", "3", "5"}));
}

// Ids assigned after others were withdrawn from the middle come last, in the order, the index and
// the JSON alike, and none inherits what a placement test noted on another id's withdrawn entry.
TEST(SolverSchedule, IdsAssignedAfterWithdrawalsComeLastWithoutOldNotes) {
    auto keys = std::make_shared<Schedule::KeyTable>();
    for (int k = 0; k < 8; ++k) (*keys)[std::to_string(k)] = {1};
    Schedule schedule;
    schedule.indexBy(keys);
    for (int k = 0; k < 5; ++k) schedule.assign(std::to_string(k), TimeSlot(0, 480 + 60 * k, 60));
    int noted = 0;
    schedule.assignments()[1].noteTag = 77;
    schedule.assignments()[1].note = &noted;
    schedule.unassign("1");
    schedule.unassign("3");
    schedule.assign("6", TimeSlot(0, 900, 60));
    schedule.assign("7", TimeSlot(1, 480, 60));
    schedule.assign("1", TimeSlot(0, 960, 60));
    using Ids = std::vector<std::string>;
    Ids order;
    for (const auto& entry : schedule.assignments()) {
        order.push_back(entry.id);
        EXPECT_EQ(entry.noteTag, 0u) << entry.id;
        EXPECT_EQ(entry.note, nullptr) << entry.id;
    }
    EXPECT_EQ(order, (Ids{"0", "2", "4", "6", "7", "1"}));
    EXPECT_EQ(ids(schedule, 0, {1}), (Ids{"0", "2", "4", "6", "1"}));
    EXPECT_EQ(ids(schedule, -1, {1}), (Ids{"0", "2", "4", "6", "7", "1"}));
    EXPECT_EQ(schedule.slotOf("1"), TimeSlot(0, 960, 60));
    EXPECT_FALSE(schedule.slotOf("3"));
    Ids written;
    const auto json = schedule.toJson();
    for (const auto& [id, slot] : json["assignments"].items()) written.push_back(id);
    EXPECT_EQ(written, order);
    const auto copy = schedule.copy();
    schedule.unassign("0");
    EXPECT_EQ(ids(copy, -1, {1}).front(), "0");
    EXPECT_EQ(ids(schedule, -1, {1}), (Ids{"2", "4", "6", "7", "1"}));
}

// An id put back into the cell it left (as the repair walk puts back what it just took out)
// keeps what a placement test noted for it and is indexed under its keys again; after a re-index
// by a table that no longer knows it, it is listed as unknown, not under its old keys.
TEST(SolverSchedule, AnIdPutBackKeepsItsNoteAndFollowsTheTable) {
    auto keys = std::make_shared<Schedule::KeyTable>();
    (*keys)["a"] = {1};
    (*keys)["b"] = {2};
    Schedule schedule;
    schedule.indexBy(keys);
    schedule.assign("a", TimeSlot(0, 480, 60));
    schedule.assign("b", TimeSlot(0, 540, 60));
    int noted = 0;
    schedule.assignments()[0].noteTag = 77;
    schedule.assignments()[0].note = &noted;
    schedule.unassign("a");
    schedule.assign("a", TimeSlot(1, 480, 60));
    using Ids = std::vector<std::string>;
    ASSERT_EQ(schedule.assignments()[1].id, "a");
    EXPECT_EQ(schedule.assignments()[1].noteTag, 77u);
    EXPECT_EQ(schedule.assignments()[1].note, &noted);
    EXPECT_EQ(ids(schedule, 1, {1}), (Ids{"a"}));
    EXPECT_EQ(ids(schedule, 0, {1, 2}), (Ids{"b"}));

    schedule.unassign("a");
    auto without = std::make_shared<Schedule::KeyTable>();
    (*without)["b"] = {2};
    schedule.indexBy(without);
    schedule.assign("a", TimeSlot(0, 600, 60));
    EXPECT_EQ(ids(schedule, 0, {2}), (Ids{"b", "a"}));
    EXPECT_EQ(ids(schedule, 1, {2}), (Ids{}));
    schedule.unassign("a");
    EXPECT_EQ(ids(schedule, 0, {2}), (Ids{"b"}));
}

TEST(SolverConfig, DefaultsJsonTextAndEquality) {
    const auto config = SolverConfig::defaultConfig();
    const auto json = config.toJson();
    EXPECT_EQ(json["backtrackingTimeout"], 60);
    EXPECT_EQ(json["constraintWeights"].begin().key(), "professor");
    EXPECT_EQ(json["constraintWeights"]["roomType"], 10.0);
    EXPECT_EQ(config.toString(),
              "SolverConfig(minCluster: 5, maxCluster: 50, backtrackingTimeout: 60s, saIterations: 10000, "
              "gaPopulation: 100)");
    auto reordered = config;
    std::reverse(reordered.constraintWeights.begin(), reordered.constraintWeights.end());
    EXPECT_EQ(reordered, config);
    EXPECT_EQ(reordered.hashCode(), config.hashCode());
    EXPECT_FALSE(config.withBacktrackingTimeout(std::chrono::seconds(5)) == config);
}

// Teacher 1, room 1; group 11 with lecture 21 (sessions 1: unplaced, length 3; 2: placed Tue slot 2).
SchoolPlan adapterPlan() {
    SchoolPlan plan;
    plan.teacher(1).room(1).group(11).lecture(21, 11, {1}, {1});
    plan.session(1, 21, -1, -1, 3).session(2, 21, 1, 2, 1, 0);
    return plan;
}

TEST(SolverAdapter, DurationCountsTheShortestSlotOfTheGrid) {
    auto slots = hourSlots();
    slots[3] = {660, 45, 1};  // one 45-minute break among hour-long lessons
    auto school = adapterPlan().grid(gridJson(5, slots)).build();
    auto adapter = adapterOf(*school, 1);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->durationMinutes(), 135);
    EXPECT_EQ(adapter->slotLength(), 3);
    EXPECT_EQ(adapterOf(*school, 2)->durationMinutes(), 45);
    EXPECT_EQ(adapter->toString(), "V1SessionAdapter(1, 135min)");
}

TEST(SolverAdapter, ResourcesPositionAndFixedState) {
    auto school = adapterPlan().build();
    auto unplaced = adapterOf(*school, 1);
    auto placed = adapterOf(*school, 2);
    EXPECT_EQ(unplaced->id(), "1");
    EXPECT_FALSE(unplaced->preferredSlot());
    ASSERT_TRUE(placed->preferredSlot());
    EXPECT_EQ(*placed->preferredSlot(), TimeSlot(1, 600, 60));
    EXPECT_FALSE(unplaced->isFixed());
    EXPECT_TRUE(placed->isFixed());
    ASSERT_NE(unplaced->professor(), nullptr);
    EXPECT_EQ(unplaced->professor()->id, 1);
    ASSERT_EQ(unplaced->studentGroups().size(), 1u);
    EXPECT_EQ(unplaced->studentGroups()[0]->id, 11);
    EXPECT_EQ(unplaced->roomType(), "theory");
    ASSERT_NE(unplaced->preferredRoom(), nullptr);
    EXPECT_EQ(unplaced->preferredRoom()->id, 1);

    // Equality goes by id text across the lecture-session kinds.
    LectureSession plain(school->findGroupLectureById(std::int64_t{21}));
    EXPECT_EQ(plain.id(), "21");
    EXPECT_FALSE(plain.equals(*unplaced));
    EXPECT_TRUE(adapterOf(*school, 1)->equals(*unplaced));
}

TEST(SolverAdapter, RoomsOffHideTheAssignedRoom) {
    auto plan = adapterPlan();
    auto school = plan.build();
    school->findSessionById("1")->setAssignedRoom(school->findRoomById(1));
    EXPECT_NE(adapterOf(*school, 1)->assignedRoom(), nullptr);
    school->isUseRooms = false;
    EXPECT_EQ(adapterOf(*school, 1)->assignedRoom(), nullptr);
}

TEST(SolverLectureSession, WithoutAGroupLecture) {
    LectureSession plain(nullptr);
    EXPECT_EQ(plain.id(), "");
    EXPECT_EQ(plain.name(), "");
    EXPECT_TRUE(plain.studentGroups().empty());
    EXPECT_FALSE(plain.isFixed());
    EXPECT_EQ(plain.durationMinutes(), 60);
    try {
        plain.groupLecture();
        FAIL();
    } catch (const StateError& error) {
        EXPECT_EQ(std::string(error.what()), LectureSession::missingGroupLectureMessage);
        EXPECT_EQ(std::string(error.what()).rfind("LectureSession.groupLecture read on a session that has none", 0),
                  0u);
    }
}

}  // namespace
}  // namespace morvalen
