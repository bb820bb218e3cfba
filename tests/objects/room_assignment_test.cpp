/*
 * Checks the value that joins a room, the source it was assigned from and a flag: its priority,
 * equality, hash and sorting. Equality and hash go by the room's kind and id instead of its
 * address, and sorting goes by the priority that the source gives. Small fake objects take the
 * place of real rooms, so no school is needed.
 */
#include "objects/room_assignment.h"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>
#include <vector>

#include "objects/mv_object.h"

namespace morvalen {
namespace {

// Reports the class name of a real room, so that identity by kind and id can be tested without
// room data.
class FakeRoom : public MVObject {
public:
    explicit FakeRoom(std::int64_t roomId) { id = roomId; }
    std::string className() const override { return "RoomInstance"; }
};

// Differs from FakeRoom only in its class name, which allows two objects with id 3 to be of
// different kinds.
class FakeGroup : public MVObject {
public:
    explicit FakeGroup(std::int64_t groupId) { id = groupId; }
    std::string className() const override { return "StudentGroup"; }
};

TEST(RoomAssignment, PriorityFollowsTheSource) {
    // A lower number wins: the session's own choice comes first, and 99 puts an assignment without
    // a source behind the rest.
    const std::pair<RoomAssignmentSource, int> table[] = {
        {RoomAssignmentSource::session, 1},       {RoomAssignmentSource::groupLecture, 2},
        {RoomAssignmentSource::courseLecture, 3}, {RoomAssignmentSource::studentGroup, 4},
        {RoomAssignmentSource::none, 99},
    };
    auto room = std::make_shared<FakeRoom>(3);
    for (const auto& [source, priority] : table) {
        EXPECT_EQ(RoomAssignment(room, source, false).priority(), priority) << toString(source);
    }
    EXPECT_EQ(toString(RoomAssignmentSource::groupLecture), "RoomAssignmentSource.groupLecture");
    EXPECT_EQ(toString(RoomAssignmentSource::none), "RoomAssignmentSource.none");
}

TEST(RoomAssignment, EqualityByRoomIdentitySourceAndFlag) {
    auto room = std::make_shared<FakeRoom>(3);
    auto sameIdOtherObject = std::make_shared<FakeRoom>(3);
    const RoomAssignment own(room, RoomAssignmentSource::courseLecture, false);

    EXPECT_EQ(own, RoomAssignment(sameIdOtherObject, RoomAssignmentSource::courseLecture, false));
    // Equal values must hash alike; a hash of the pointer would break this, since the two rooms
    // are separate objects.
    EXPECT_EQ(std::hash<RoomAssignment>{}(own), std::hash<RoomAssignment>{}(RoomAssignment(
                                                    sameIdOtherObject, RoomAssignmentSource::courseLecture, false)));
    // From here on each comparison changes one part of the value, so a part left out of equality
    // is found by its own line.
    EXPECT_FALSE(own == RoomAssignment(room, RoomAssignmentSource::courseLecture, true));
    EXPECT_FALSE(own == RoomAssignment(room, RoomAssignmentSource::groupLecture, false));
    EXPECT_FALSE(own == RoomAssignment(std::make_shared<FakeRoom>(4), RoomAssignmentSource::courseLecture, false));
    // Another kind with the same id is another object.
    EXPECT_FALSE(own == RoomAssignment(std::make_shared<FakeGroup>(3), RoomAssignmentSource::courseLecture, false));

    // Three go in and two stay: the second equals the first through room id 3, the third differs
    // by its flag.
    std::unordered_set<RoomAssignment> set{
        own, RoomAssignment(sameIdOtherObject, RoomAssignmentSource::courseLecture, false),
        RoomAssignment(room, RoomAssignmentSource::courseLecture, true)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(RoomAssignment, SortByPriorityIsStable) {
    auto a = std::make_shared<FakeRoom>(1);
    auto b = std::make_shared<FakeRoom>(2);
    // Two entries share priority 3, with b (id 2) ahead of a (id 1). They must keep that order,
    // which a tie broken by room id would reverse.
    std::vector<RoomAssignment> list{
        {a, RoomAssignmentSource::none, false},         {a, RoomAssignmentSource::studentGroup, true},
        {b, RoomAssignmentSource::courseLecture, true}, {a, RoomAssignmentSource::courseLecture, true},
        {b, RoomAssignmentSource::session, false},
    };
    sortByPriority(list);
    const std::vector<RoomAssignment> expected{
        {b, RoomAssignmentSource::session, false},      {b, RoomAssignmentSource::courseLecture, true},
        {a, RoomAssignmentSource::courseLecture, true}, {a, RoomAssignmentSource::studentGroup, true},
        {a, RoomAssignmentSource::none, false},
    };
    EXPECT_EQ(list, expected);
}

}  // namespace
}  // namespace morvalen
