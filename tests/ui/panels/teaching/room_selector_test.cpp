/*
 * Runs RoomSelectorState, which offers rooms on one side and lists an entity's assigned rooms on
 * the other, against a small school read from JSON. The tests build a state for a meeting,
 * lecture, session or student group, tap a row to select it, then assign or unassign. Helpers
 * flatten both lists to strings, so a single comparison covers order, source label and lock. The
 * document's change records tell an action that took effect from one the entity ignored. Taps are
 * timed on a virtual clock, so the double tap limit is checked to the millisecond.
 */
#include "ui/panels/teaching/room_selector.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/group_sub_lecture.h"
#include "services/localization/app_strings.h"
#include "services/localization/locale.h"
#include "support/document_testing.h"
#include "support/multi_lecture_school.h"
#include "support/teaching_document.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using testing::TeachingDocument;
using Names = std::vector<std::string>;

// Rooms "Room 10" (1), "Room 2" (2), "Zeta" (3), "alpha" (4), R1 (5), R2 (6), R3 (7). Course
// "Year 1": Maths (5) in R1 and R2, Art (6) without rooms. Group G (41, in alpha): Maths 12
// (sessions 101, 102), Art 13 whose room id names no room. Meeting "Staff" (1). Session 101 is
// not the lecture's room holder: it draws its rooms from the lecture.
constexpr const char* roomSelectorBody = R"({
    "nextLectureId": 20, "nextGroupLectureId": 100, "nextSessionId": 300,
    "rooms": [{"id": 1, "name": "Room 10"}, {"id": 2, "name": "Room 2"}, {"id": 3, "name": "Zeta"},
              {"id": 4, "name": "alpha"}, {"id": 5, "name": "R1"}, {"id": 6, "name": "R2"}, {"id": 7, "name": "R3"}],
    "meetings": [{"id": 1, "name": "Staff"}],
    "courses": [{"id": 1, "name": "Year 1",
        "courseLectures": [
            {"id": 5, "name": "Maths", "sessionsPerWeek": 2, "roomIDs": ["5", "6"], "groupLectureIDs": ["12"]},
            {"id": 6, "name": "Art", "sessionsPerWeek": 1, "groupLectureIDs": ["13"]}],
        "studentGroups": [{"id": 41, "name": "G", "roomIDs": ["4"], "groupLectures": [
            {"id": 12, "name": "Maths", "courseLectureID": "5", "sessionIDs": ["101", "102"]},
            {"id": 13, "name": "Art", "courseLectureID": "6", "roomIDs": ["99"]}]}]}],
    "sessions": [
        {"id": 101, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "12", "type": "SimpleLectureSession"},
        {"id": 102, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "12", "type": "SimpleLectureSession"}]
})";

// The states built here keep company with a pointer to messages, so a state must not outlive the
// fixture; the tests hold them as locals.
struct RoomSelectorTest : ::testing::Test {
    TeachingDocument document{roomSelectorBody};
    document_testing::FakeMessages messages;

    std::unique_ptr<RoomSelectorState> stateFor(std::shared_ptr<MVObject> entity) {
        return std::make_unique<RoomSelectorState>(std::make_shared<RoomSelector>(document.environment, entity),
                                                   &messages);
    }
    // Keeps the order in which the state offers the rooms, so comparing the result checks the
    // sorting as well as the content.
    static Names available(const RoomSelectorState& state) {
        Names names;
        for (const auto& room : state.availableRooms()) names.push_back(room->getName());
        return names;
    }
    // A row reads as name, source label, lock, with the empty parts left out: a room drawn from
    // the course lecture gives "R1 (Course Lecture) locked", a meeting's own room just "Zeta".
    static Names assigned(const RoomSelectorState& state) {
        Names rows;
        for (const auto& row : state.assignedRows()) {
            rows.push_back(row.name + (row.sourceLabel.empty() ? "" : " " + row.sourceLabel) +
                           (row.locked ? " locked" : ""));
        }
        return rows;
    }
    // Returns null when the room is not offered, for instance because it already stands among the
    // assigned rows.
    std::shared_ptr<RoomInstance> availableNamed(const RoomSelectorState& state, const std::string& name) const {
        for (const auto& room : state.availableRooms()) {
            if (room->getName() == name) return room;
        }
        return nullptr;
    }
    void advance(std::chrono::milliseconds step) { document.executor.virtualClock().advance(step); }
};

TEST_F(RoomSelectorTest, TheAvailableRoomsStartWithAnyRoomWhereTheSchoolUsesRooms) {
    auto meeting = stateFor(document.meeting(1));
    // The names after the placeholder sort by plain character codes: "R1" precedes "Room 10"
    // because '1' comes before 'o', "Room 10" precedes "Room 2", and "alpha" ends the list because
    // small letters follow capitals.
    EXPECT_EQ(available(*meeting), (Names{"Any Room", "R1", "R2", "R3", "Room 10", "Room 2", "Zeta", "alpha"}));
    // A session holding the placeholder still offers it first.
    const auto session = document.session(101);
    session->assignRoom(Room::any());
    auto holder = stateFor(session);
    EXPECT_EQ(available(*holder).front(), "Any Room");

    // A student group refuses the placeholder: it is not offered.
    EXPECT_EQ(available(*stateFor(document.group(41))).front(), "R1");

    // The meeting's state was built before this switch and is asked again afterwards, so its list
    // has to follow the school's current setting.
    document.school->isUseRooms = false;
    EXPECT_EQ(available(*meeting), (Names{"R1", "R2", "R3", "Room 10", "Room 2", "Zeta", "alpha"}));
}

TEST_F(RoomSelectorTest, AnyRoomSpeaksTheLanguageTheUserSwitchedTo) {
    const auto session = document.session(101);
    session->assignRoom(Room::any());
    updateAppStrings(Locale("de"));
    // Made afresh for the list, and the one the session held before the switch alike.
    EXPECT_EQ(available(*stateFor(document.meeting(1))).front(), "Beliebiger Raum");
    EXPECT_EQ(session->getAssignedRoom()->getName(), "Beliebiger Raum");
    updateAppStrings(Locale("fr"));
    // The school resolves the placeholder's id although its JSON lists no such room.
    EXPECT_EQ(document.school->findRoomById(Room::anyId)->getName(), "N'importe quelle salle");
    // The strings are shared by the whole program, so this last switch also leaves English in
    // place for the tests that run afterwards.
    updateAppStrings(Locale("en"));
    EXPECT_EQ(session->getAssignedRoom()->getName(), "Any Room");
}

TEST_F(RoomSelectorTest, ALecturesInheritedRoomsAreLockedUntilItGetsARoomOfItsOwn) {
    const auto maths = document.lecture(12);
    auto state = stateFor(maths);
    // Lecture 12 names no rooms, so both rows come from its course lecture, Maths 5. The rooms
    // shown here are missing from the available list checked next.
    EXPECT_EQ(assigned(*state), (Names{"R1 (Course Lecture) locked", "R2 (Course Lecture) locked"}));
    EXPECT_EQ(available(*state), (Names{"Any Room", "R3", "Room 10", "Room 2", "Zeta", "alpha"}));
    EXPECT_FALSE(state->hasOwnAssignment());

    // An inherited row can be selected but not removed; a double tap only toggles it.
    const auto inherited = state->assignments().front();
    state->tapAssigned(inherited);
    EXPECT_TRUE(state->selectedAssignment().has_value());
    EXPECT_FALSE(state->canUnassign());
    state->unassignSelected();
    EXPECT_EQ(messages.shown, Names{"warning: Cannot delete inherited room assignments. | -"});
    state->tapAssigned(inherited);
    EXPECT_FALSE(state->selectedAssignment().has_value());
    EXPECT_EQ(state->assignments().size(), 2u);

    const auto session = document.session(101);
    // Called for its side effect: the session works out its resources now, so that the dirty flag
    // checked further down can be put down to the assignment.
    session->getResources();
    state->tapAvailable(availableNamed(*state, "R3"));
    EXPECT_TRUE(state->canAssign());
    EXPECT_EQ(state->assignTooltip(), "Assign selected room");
    state->assignSelected();
    // A single room of its own hides both inherited rows, and R1 and R2 become available again.
    EXPECT_EQ(assigned(*state), Names{"R3 (Group Lecture)"});
    EXPECT_EQ(available(*state), (Names{"Any Room", "R1", "R2", "Room 10", "Room 2", "Zeta", "alpha"}));
    EXPECT_EQ(state->selectedRoom(), nullptr);
    // A record shows the kind and id of the object it is filed under, then the description; R3 is
    // room 7.
    EXPECT_EQ(document.records(), Names{"room 7 Assigned room R3"});
    EXPECT_TRUE(document.environment->hasUnsavedChanges());
    // The sessions that draw their rooms from the lecture work them out again.
    EXPECT_TRUE(session->resourcesDirty());

    // One room of its own: assigning is off.
    state->tapAvailable(availableNamed(*state, "R1"));
    // R1 is offered and selected, yet the lecture's own R3 blocks a second room. The inherited
    // rows earlier did not block the first.
    EXPECT_FALSE(state->canAssign());
    EXPECT_EQ(state->assignTooltip(), "Please unassign the current room first");

    state->tapAssigned(state->assignments().front());
    EXPECT_TRUE(state->canUnassign());
    state->unassignSelected();
    // With R3 gone the lecture falls back on the course lecture's rooms, locked as before.
    EXPECT_EQ(assigned(*state), (Names{"R1 (Course Lecture) locked", "R2 (Course Lecture) locked"}));
    EXPECT_EQ(document.records(), (Names{"room 7 Assigned room R3", "room 7 Removed room R3"}));
}

TEST_F(RoomSelectorTest, TwoTapsOnARoomAssignItOnlyWithinTheLimit) {
    auto state = stateFor(document.meeting(1));
    state->tapAvailable(availableNamed(*state, "Zeta"));
    // A gap of exactly 400 ms is already too long: the second tap counts as a plain one, which
    // takes back the first tap's selection and assigns nothing.
    advance(400ms);
    state->tapAvailable(availableNamed(*state, "Zeta"));
    EXPECT_EQ(state->selectedRoom(), nullptr);
    EXPECT_TRUE(state->assignments().empty());

    state->tapAvailable(availableNamed(*state, "Zeta"));
    advance(399ms);
    state->tapAvailable(availableNamed(*state, "Zeta"));
    EXPECT_EQ(assigned(*state), Names{"Zeta"});
    EXPECT_EQ(document.records(), Names{"room 3 Assigned room Zeta"});

    // An own room: two taps remove it.
    const auto own = state->assignments().front();
    // The clock does not move between these two taps, so the gap is zero and they count as a
    // double tap.
    state->tapAssigned(own);
    state->tapAssigned(own);
    EXPECT_TRUE(state->assignments().empty());
    EXPECT_EQ(document.records().back(), "room 3 Removed room Zeta");
}

TEST_F(RoomSelectorTest, ACallTheEntityIgnoresRecordsNothing) {
    // Art's room id names no room: it shows its group's room, inherited, and ignores another.
    auto art = stateFor(document.lecture(13));
    EXPECT_EQ(assigned(*art), Names{"alpha (Student Group) locked"});
    // Nothing is selected yet. The inherited row is no obstacle, as the tap on R3 shows by
    // enabling the assignment.
    EXPECT_FALSE(art->canAssign());
    art->tapAvailable(availableNamed(*art, "R3"));
    EXPECT_TRUE(art->canAssign());
    // The button is enabled but the lecture does not take the room. The selection is cleared all
    // the same, and no record is written for a change that did not happen.
    art->assignSelected();
    EXPECT_EQ(assigned(*art), Names{"alpha (Student Group) locked"});
    EXPECT_EQ(art->selectedRoom(), nullptr);
    EXPECT_TRUE(document.records().empty());

    // The group takes a room and records it.
    auto group = stateFor(document.group(41));
    // The same room that was locked on the lecture is unlocked here, because the group is where it
    // was assigned.
    EXPECT_EQ(assigned(*group), Names{"alpha (Student Group)"});
    group->tapAvailable(availableNamed(*group, "Zeta"));
    group->assignSelected();
    // The group still holds alpha, so Zeta is ignored in the same way.
    EXPECT_TRUE(document.records().empty());
    // Removed on the group directly and not through the selector, which is why the records checked
    // below hold the assignment of Zeta and no removal.
    document.group(41)->removeRoom(document.room(4));
    group->tapAvailable(availableNamed(*group, "Zeta"));
    group->assignSelected();
    EXPECT_EQ(document.records(), Names{"room 3 Assigned room Zeta"});
}

TEST(RoomSelectorSubLectureTest, ARoomOfASiblingSubLectureIsRefusedAndStaysSelected) {
    testing::MultiLectureSchool multi;
    ManualExecutor executor;
    auto environment = std::make_shared<DataEnvironment>(executor, "multi.mvx", multi.school);
    // The sibling takes room 1 first, which sets up the conflict for the second sub-lecture.
    ASSERT_TRUE(multi.branch(11, 0)->setRoom(multi.room(1)));
    RoomSelectorState state(std::make_shared<RoomSelector>(environment, multi.branch(11, 1)), nullptr);
    // The history length is taken before the attempt, so the check at the end measures the attempt
    // alone.
    const auto records = environment->changeHistory().size();
    state.tapAvailable(multi.room(1));
    // The capture has to exist before the attempt, or the logged refusal would be missed.
    LogCapture log;
    state.assignSelected();
    EXPECT_TRUE(log.containsSubstring("Failed to assign room: "));
    // A refusal keeps the selection, unlike a call the entity ignores, which clears it.
    ASSERT_NE(state.selectedRoom(), nullptr);
    EXPECT_EQ(state.selectedRoom()->id, 1);
    EXPECT_TRUE(state.assignments().empty());
    EXPECT_EQ(environment->changeHistory().size(), records);
    environment->dispose();
}

}  // namespace
}  // namespace morvalen
