/*
 * Checks RoomSessionSelectorState, which shows the school's rooms as cards and gives a session the
 * room whose card is chosen. A card's key is the room id as text, the same form in which the
 * session stores its room. The tests read the marked cards and the session's description for
 * several entities, then choose a card and follow the change into the session and the document's
 * records.
 */
#include "ui/panels/teaching/room_session_selector.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/teaching_document.h"

namespace morvalen {
namespace {

using testing::TeachingDocument;

// Rooms 3 ("Lab"), 5 ("Hall") and 8 (no name). Maths 12 of group G with session 101 in room 3 on
// Monday's second slot, 102 without a room and unplaced, 103 in room 99, which the school lacks.
constexpr const char* roomSessionBody = R"({
    "nextLectureId": 20, "nextGroupLectureId": 100, "nextSessionId": 300,
    "rooms": [{"id": 3, "name": "Lab"}, {"id": 5, "name": "Hall"}, {"id": 8, "name": ""}],
    "meetings": [{"id": 1, "name": "Staff"}],
    "courses": [{"id": 1, "name": "Year 1",
        "courseLectures": [{"id": 5, "name": "Maths", "sessionsPerWeek": 3, "groupLectureIDs": ["12"]}],
        "studentGroups": [{"id": 41, "name": "G", "groupLectures": [
            {"id": 12, "name": "Maths", "courseLectureID": "5", "sessionIDs": ["101", "102", "103"]}]}]}],
    "sessions": [
        {"id": 101, "day": 0, "hour": 1, "length": 1, "status": 4, "lectureID": "12", "roomID": "3",
         "type": "SimpleLectureSession"},
        {"id": 102, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "12", "type": "SimpleLectureSession"},
        {"id": 103, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "12", "roomID": "99",
         "type": "SimpleLectureSession"}]
})";

struct RoomSessionSelectorTest : ::testing::Test {
    TeachingDocument document{roomSessionBody};

    RoomSessionSelectorState stateFor(std::shared_ptr<MVObject> entity) {
        return RoomSessionSelectorState(std::make_shared<RoomSessionSelector>(document.environment, entity));
    }
    // Returns a list and not a single key, so that two cards marked at once would fail a
    // comparison.
    static std::vector<std::string> marked(const RoomSessionSelectorState& state) {
        std::vector<std::string> keys;
        for (const auto& card : state.cards()) {
            if (card.selected) keys.push_back(card.key);
        }
        return keys;
    }
};

TEST_F(RoomSessionSelectorTest, TheSessionsRoomIsMarkedWhileTheSchoolHasIt) {
    struct Case {
        std::shared_ptr<MVObject> entity;
        std::vector<std::string> marked;
        std::string description;
    };
    // Day 0 with hour 1 reads "Monday, 09:00". Unplaced sessions, with day and hour -1, and an
    // entity that is no session fall back to "Session". Session 103 stores room 99, which matches
    // no card, so nothing is marked.
    const std::vector<Case> cases = {
        {document.session(101), {"3"}, "Monday, 09:00"},
        {document.session(102), {}, "Session"},
        {document.session(103), {}, "Session"},
        {document.meeting(1), {}, "Session"},
    };
    for (const auto& c : cases) {
        const auto state = stateFor(c.entity);
        EXPECT_EQ(marked(state), c.marked);
        EXPECT_EQ(state.sessionDescription(), c.description);
    }
    const auto cards = stateFor(document.session(101)).cards();
    // Stops the test before the indexing below if a card is missing. Cards follow the order of the
    // rooms in the JSON, so index 2 is room 8, whose empty name is replaced by a placeholder
    // title.
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].title, "Lab");
    EXPECT_EQ(cards[2].title, "Unnamed Room");
    EXPECT_EQ(cards[2].subtitle, "Room");
}

TEST_F(RoomSessionSelectorTest, TappingACardGivesTheSessionThatRoom) {
    const auto session = document.session(101);
    auto state = stateFor(session);
    state.selectRoom("5");
    EXPECT_EQ(marked(state), std::vector<std::string>{"5"});
    // The stored id and the room it resolves to are checked separately, since the id alone can
    // name a room the school lacks, as with session 103.
    EXPECT_EQ(session->roomID, std::optional<std::string>("5"));
    EXPECT_EQ(session->getAssignedRoom(), document.room(5));
    // The record is filed under the session, whereas the room selector files its records under the
    // room.
    EXPECT_EQ(document.records(), std::vector<std::string>{"session 101 Session 101 room set to Hall"});

    // The marked card does nothing.
    state.selectRoom("5");
    // Still the one record from the first choice: choosing the same room again adds nothing to the
    // history.
    EXPECT_EQ(document.records().size(), 1u);
}

TEST(RoomSessionSelectorEmptyTest, ASchoolWithoutRoomsShowsNoCards) {
    // This school has a session but no rooms and no lecture, so it cannot share the fixture's
    // JSON.
    TeachingDocument empty(R"({"sessions": [{"id": 1, "day": -1, "hour": -1, "length": 1, "status": 4}]})");
    RoomSessionSelectorState state(std::make_shared<RoomSessionSelector>(empty.environment, empty.session(1)));
    EXPECT_TRUE(state.cards().empty());
    // No selection is an empty optional, not an empty string.
    EXPECT_FALSE(state.selectedRoomId().has_value());
}

}  // namespace
}  // namespace morvalen
