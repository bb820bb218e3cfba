/*
 * Fixes which filter chip an entity type belongs to, since problems carry the same kind of entity
 * under several spellings. The first test maps each spelling to its chip, or to none, and the
 * second checks that passesEntityFilter follows the same mapping when the sessions chip is chosen.
 */
#include "feedback/problem_entity_chips.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace morvalen {
namespace {

// Every entity type that the checks, the engine, the data environment, change records and the
// session-to-lecture rule of problem records write, with the chip each belongs to.
TEST(ProblemEntityChips, EveryWrittenTypeLandsOnItsChip) {
    struct Case {
        std::string_view type;
        // Empty when the type belongs to no chip.
        std::optional<std::string_view> chip;
    };
    // The start or end of a word does not decide the chip: "GroupLecture" goes to lectures
    // although it begins with "Group", and "MeetingSession" has no chip although it ends in
    // "Session". A new spelling needs its own row here.
    const std::vector<Case> cases{
        {"Course", entity_chip::courses},
        {"course", entity_chip::courses},
        {"StudentGroup", entity_chip::groups},
        {"group", entity_chip::groups},
        {"CourseLecture", entity_chip::lectures},
        {"GroupLecture", entity_chip::lectures},
        {"GroupMultiLecture", entity_chip::lectures},
        {"course_lecture", entity_chip::lectures},
        {"course_multi_lecture", entity_chip::lectures},
        {"course_sub_lecture", entity_chip::lectures},
        {"group_lecture", entity_chip::lectures},
        {"group_multi_lecture", entity_chip::lectures},
        {"group_sub_lecture", entity_chip::lectures},
        {"courseLecture", entity_chip::lectures},
        {"groupLecture", entity_chip::lectures},
        {"Professor", entity_chip::profs},
        {"professor", entity_chip::profs},
        {"Room", entity_chip::rooms},
        {"Session", entity_chip::sessions},
        {"session", entity_chip::sessions},
        {"MeetingSession", std::nullopt},
        {"MultiSession", std::nullopt},
        {"meeting", std::nullopt},
        {"School", std::nullopt},
        {"school", std::nullopt},
        {"System", std::nullopt},
        {"schedule", std::nullopt},
        {"document", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(entityChipOf(c.type), c.chip) << c.type;
}

TEST(ProblemEntityChips, SessionsChipKeepsMeetingAndMultiSessionsOut) {
    const std::string sessions(entity_chip::sessions);
    EXPECT_TRUE(passesEntityFilter("Session", sessions));
    EXPECT_FALSE(passesEntityFilter("MeetingSession", sessions));
    EXPECT_FALSE(passesEntityFilter("MultiSession", sessions));
    // A problem without an entity type is held back as soon as a chip is chosen.
    EXPECT_FALSE(passesEntityFilter(std::nullopt, sessions));
}

}  // namespace
}  // namespace morvalen
