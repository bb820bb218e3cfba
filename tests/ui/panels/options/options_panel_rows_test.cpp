/*
 * Checks the plain data behind the options pages without opening a window: the drop-downs' entries
 * and selected index, the mapping from an index back to a value, the check on number fields, and
 * the contents of the two fixed pages. Expected texts are the English ones that the default string
 * table returns.
 */
#include "ui/panels/options/options_panel_rows.h"

#include <gtest/gtest.h>

#include "generated/s.h"

namespace morvalen {
namespace {

// Reduces the entries to their labels, so one comparison covers their number, order and wording.
std::vector<std::string> optionsRowLabels(const TextDropdown& dropdown) {
    std::vector<std::string> labels;
    for (const auto& entry : dropdown.entries) labels.push_back(entry.label);
    return labels;
}

TEST(OptionsPanelRows, TheDropdownOffersNoneFirstAndSelectsTheCurrentText) {
    const S texts = S::of();
    // With no texts and no current value the "(None)" entry is still there and selected, and its
    // value is an empty optional.
    const auto empty = textDropdown({}, std::nullopt, texts);
    EXPECT_EQ(optionsRowLabels(empty), std::vector<std::string>{"(None)"});
    EXPECT_EQ(empty.selected, 0);
    EXPECT_TRUE(empty.entries.front().italic);
    EXPECT_EQ(empty.valueAt(0), std::nullopt);

    const auto cycles = textDropdown({"ESO", "Bachillerato"}, std::string("Bachillerato"), texts);
    EXPECT_EQ(optionsRowLabels(cycles), (std::vector<std::string>{"(None)", "ESO", "Bachillerato"}));
    EXPECT_EQ(cycles.selected, 2);
    EXPECT_EQ(cycles.valueAt(1), std::optional<std::string>("ESO"));
    // An index past the end, 7 among three entries, yields no value, the same answer as for
    // "(None)".
    EXPECT_EQ(cycles.valueAt(7), std::nullopt);
    // A text the list does not hold selects nothing.
    EXPECT_EQ(textDropdown({"ESO"}, std::string("Gone"), texts).selected, -1);
    EXPECT_EQ(textDropdown({"ESO"}, std::nullopt, texts).selected, 0);
}

TEST(OptionsPanelRows, ProfilesWithoutANameReadUnnamedProfile) {
    const S texts = S::of();
    // The selection goes by id, not by name: id 7 is the second profile, and "(None)" ahead of it
    // makes its index 2.
    const auto dropdown = profileDropdown({{4, "Compact"}, {7, ""}}, std::int64_t{7}, texts);
    ASSERT_EQ(dropdown.entries.size(), 3u);
    EXPECT_EQ(dropdown.entries[1].label, "Compact");
    EXPECT_EQ(dropdown.entries[2].label, "Unnamed Profile");
    EXPECT_EQ(dropdown.selected, 2);
    EXPECT_EQ(dropdown.valueAt(2), std::optional<std::int64_t>(7));
    EXPECT_EQ(profileDropdown({{4, "Compact"}}, std::nullopt, texts).selected, 0);
}

TEST(OptionsPanelRows, TheNumberRuleAcceptsWholeNumbersOnly) {
    const S texts = S::of();
    // Missing and empty texts count as not filled in, while one of blanks only is a wrong number.
    // Blanks around the digits and a leading sign are accepted; a sign alone or a blank between
    // digits is not.
    const struct {
        std::optional<std::string> text;
        std::optional<std::string> error;
    } cases[] = {
        {std::nullopt, "Required"},
        {std::string(""), "Required"},
        {std::string(" 12 "), std::nullopt},
        {std::string("-3"), std::nullopt},
        {std::string("+4"), std::nullopt},
        {std::string("1.5"), "Must be a number"},
        {std::string("x"), "Must be a number"},
        {std::string("+"), "Must be a number"},
        {std::string("   "), "Must be a number"},
        {std::string("1 2"), "Must be a number"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(numberOptionError(item.text, texts), item.error) << item.text.value_or("<none>");
    }
}

TEST(OptionsPanelRows, TheFixedPagesShowTheirGivenValues) {
    const S texts = S::of();
    const auto group = groupLectureOptionsPage(texts);
    EXPECT_EQ(group.title, "Group Lecture Options");
    ASSERT_EQ(group.sections.size(), 2u);
    EXPECT_EQ(group.sections[0].title, "Group Settings");
    // A row is a pair of which one side is set: number rows are read through first, switch rows
    // through second. Dereferencing the other side would fail, so the tests depend on each row's
    // kind.
    EXPECT_EQ(group.sections[0].rows[0].second->label, "Allow group splitting");
    EXPECT_FALSE(group.sections[0].rows[1].second->value);
    EXPECT_EQ(group.sections[1].rows[1].first->label, "Duration per session (hours)");
    EXPECT_EQ(group.sections[1].rows[0].first->value, 2);

    const auto meeting = easyOptionsPage(texts);
    EXPECT_EQ(meeting.title, "Meeting Options");
    EXPECT_TRUE(meeting.sections[0].rows[1].second->value);  // "Send notifications"
    EXPECT_EQ(meeting.sections[1].rows[0].first->value, 1);
    EXPECT_EQ(meeting.sections[1].rows[1].second->label, "Flexible timing");
}

}  // namespace
}  // namespace morvalen
