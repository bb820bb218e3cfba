/*
 * Checks a room category: its list of room ids, its equipment and capacity range, and its JSON
 * form. Adding a room skips an id already listed, whereas reading keeps the stored list as it is.
 */
#include "objects/room_category.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/room.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

TEST(RoomCategory, AddRoomListsEachRoomOnceWithoutNotifying) {
    RoomCategory category("Labs");
    RoomInstance lab("Lab");
    lab.id = 3;
    RoomInstance other("Other");
    other.id = 4;
    int notified = 0;
    // Counts calls to show that there are none: changing the list is silent, so a view of it
    // cannot rely on this listener.
    auto connection = category.addListener([&] { ++notified; });
    category.addRoom(lab);
    category.addRoom(lab);
    EXPECT_EQ(category.roomIDs(), std::vector<std::string>{"3"});
    // Id 4 was never added, so removing it leaves the list alone.
    category.deleteRoom(other);
    EXPECT_EQ(category.roomIDs(), std::vector<std::string>{"3"});
    category.deleteRoom(lab);
    EXPECT_TRUE(category.roomIDs().empty());
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(category.getRooms().empty());
    EXPECT_TRUE(category.getSessions().empty());
}

TEST(RoomCategory, ReaderDefaultsAndKeepsWhatItReads) {
    auto empty = RoomCategory::fromJson(Json::parse(R"({"id": 2, "name": "Gyms"})"));
    EXPECT_TRUE(empty->equipmentSpecs.empty());
    EXPECT_EQ(empty->minCapacity, 0);
    EXPECT_EQ(empty->maxCapacity, 0);
    EXPECT_TRUE(empty->roomIDs().empty());

    const Json stored = Json::parse(R"({
        "id": 6, "name": "Labs", "equipmentSpecs": ["sinks", "gas"], "minCapacity": 30, "maxCapacity": 10,
        "roomIDs": ["3", "3", "8"], "imported": true, "additional": "north wing", "importParameters": {"n": "1"}
    })");
    // The alias goes into a copy, which keeps the original as the expected output.
    Json withAlias = stored;
    withAlias["alias"] = "L";
    auto category = RoomCategory::fromJson(withAlias);
    // The range is kept as read, duplicates of the room list too; the alias is not kept.
    EXPECT_EQ(category->minCapacity, 30);
    EXPECT_EQ(category->roomIDs(), (std::vector<std::string>{"3", "3", "8"}));
    // Comparing the text also holds the writer to the key order of the sample.
    EXPECT_EQ(category->toJson().dump(), stored.dump());
}

TEST(RoomCategory, WronglyTypedValuesFailTheRead) {
    // Nothing is converted: "3" is no number, 3 is no id, and a single string is no list.
    for (const char* text : {R"({"minCapacity": "3"})", R"({"roomIDs": [3]})", R"({"equipmentSpecs": "gas"})"}) {
        EXPECT_THROW(RoomCategory::fromJson(Json::parse(text)), TypeError) << text;
    }
}

}  // namespace
}  // namespace morvalen
