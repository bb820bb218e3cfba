/*
 * Checks how a tree selection message is read from a loosely typed map, written back to one and
 * built by its named constructors. Reading is lenient about the node type, which falls back to
 * school when it is missing, unknown or not text, but a list, flag or time of the wrong type
 * throws TypeError. The entity list travels by shared pointer, so sender, map and receiver hold
 * one list object.
 */
#include "ui/panels/tree_selection_message.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "exceptions/errors.h"
#include "objects/professor.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;

struct FromMapCase {
    const char* label;
    Message map;
    TreeNodeType nodeType;
};

TEST(TreeSelectionMessage, FromMapFallsBackForMissingAndUnknownValues) {
    const FromMapCase cases[] = {
        {"only a node type", Message{{"nodeType", std::string("room")}}, TreeNodeType::room},
        {"empty map", Message{}, TreeNodeType::school},
        {"capitalised name", Message{{"nodeType", std::string("Room")}}, TreeNodeType::school},
        {"tree word", Message{{"nodeType", std::string("roomCategory")}}, TreeNodeType::school},
        {"not a text", Message{{"nodeType", 3}}, TreeNodeType::school},
        {"null values",
         Message{{"nodeType", nullptr},
                 {"selectedEntities", nullptr},
                 {"isMultiSelection", nullptr},
                 {"timestamp", nullptr}},
         TreeNodeType::school},
        {"last value", Message{{"nodeType", std::string("standby")}}, TreeNodeType::standby},
    };
    for (const auto& testCase : cases) {
        // The cases share their assertions, so the label is what tells which case failed.
        SCOPED_TRACE(testCase.label);
        // The bounds lie a millisecond outside the parse on both sides, so a time stamp rounded to
        // a coarser unit than the clock's still falls between them.
        const auto before = std::chrono::system_clock::now() - 1ms;
        const auto message = TreeSelectionMessage::fromMap(testCase.map);
        EXPECT_EQ(message.nodeType(), testCase.nodeType);
        // Ends the whole test on a null list, because the next line dereferences it.
        ASSERT_NE(message.selectedEntities(), nullptr);
        EXPECT_TRUE(message.selectedEntities()->empty());
        EXPECT_FALSE(message.isMultiSelection());
        // No time stamp reads as the moment of parsing.
        EXPECT_GE(message.timestamp(), before);
        EXPECT_LE(message.timestamp(), std::chrono::system_clock::now() + 1ms);
    }
}

TEST(TreeSelectionMessage, FromMapRejectsValuesOfTheWrongType) {
    // The number 1 is not converted to true. Null counts as absent, as the cases above show, but a
    // present value of another type is an error.
    EXPECT_THROW(TreeSelectionMessage::fromMap(Message{{"isMultiSelection", 1}}), TypeError);
    EXPECT_THROW(TreeSelectionMessage::fromMap(Message{{"selectedEntities", std::string("a")}}), TypeError);
    EXPECT_THROW(TreeSelectionMessage::fromMap(Message{{"timestamp", 5}}), TypeError);
    // An unparsable time is not an error.
    EXPECT_NO_THROW(TreeSelectionMessage::fromMap(Message{{"timestamp", std::string("yesterday")}}));
}

TEST(TreeSelectionMessage, RoundTripKeepsTheListObjectAndTheTimeToTheMicrosecond) {
    auto list = std::make_shared<SelectedEntities>();
    list->push_back(std::make_shared<Professor>("Ada"));
    list->push_back(std::make_shared<Professor>("Bo"));
    const auto sent = TreeSelectionMessage::multi(list, TreeNodeType::manyLectures);
    const Message map = sent.toMap();
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) keys.push_back(key);
    // The comparison follows the map's iteration order, which is not alphabetical here, so a
    // reordering in toMap fails as well as a missing key.
    EXPECT_EQ(keys, (std::vector<std::string>{"nodeType", "selectedEntities", "isMultiSelection", "timestamp"}));

    const auto received = TreeSelectionMessage::fromMap(map);
    EXPECT_EQ(received.nodeType(), TreeNodeType::manyLectures);
    // Compares addresses rather than contents: a copy holding the same two professors would fail.
    EXPECT_EQ(received.selectedEntities().get(), list.get());
    EXPECT_TRUE(received.isMultiSelection());
    // Exact equality requires that the sent message holds no finer a time than the map carries,
    // since the system clock may tick in nanoseconds.
    EXPECT_EQ(received.timestamp(), sent.timestamp());
}

TEST(TreeSelectionMessage, ConstructorsAndTextForm) {
    auto list = std::make_shared<SelectedEntities>();
    for (const char* name : {"A", "B", "C"}) list->push_back(std::make_shared<Professor>(name));
    EXPECT_EQ(TreeSelectionMessage::multi(list, TreeNodeType::manyLectures).toString(),
              "TreeSelectionMessage(nodeType: TreeNodeType.manyLectures, entityCount: 3, isMultiSelection: true)");

    const auto teacher = std::make_shared<Professor>("Ada");
    const auto single = TreeSelectionMessage::single(teacher, TreeNodeType::professor);
    ASSERT_EQ(single.selectedEntities()->size(), 1u);
    EXPECT_EQ(single.selectedEntities()->front(), teacher);
    EXPECT_FALSE(single.isMultiSelection());

    const auto branch = TreeSelectionMessage::collection(TreeNodeType::professors);
    EXPECT_TRUE(branch.selectedEntities()->empty());
    // The list of a collection message is empty but can still be filled: the const message fixes
    // which list it points to, not what that list holds.
    branch.selectedEntities()->push_back(teacher);
    EXPECT_EQ(branch.selectedEntities()->size(), 1u);
    EXPECT_EQ(toString(TreeNodeType::courseSubLecture), "TreeNodeType.courseSubLecture");
}

}  // namespace
}  // namespace morvalen
