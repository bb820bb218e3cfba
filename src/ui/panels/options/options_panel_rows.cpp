/*
 * Turns plain values and caption texts into descriptions of option rows, with no widget involved.
 * The two drop-down builders put an entry without a value first and work out which index is shown,
 * the number check picks an error text, and the two page functions fill in constant rows. Nothing
 * is kept between calls, so other captions show only once the result is built again.
 */
#include "ui/panels/options/options_panel_rows.h"

#include <cctype>

#include "generated/s.h"
#include "utils/text.h"

namespace morvalen {

TextDropdown textDropdown(const std::vector<std::string>& choices, const std::optional<std::string>& current,
                          const S& texts) {
    TextDropdown dropdown;
    dropdown.entries.push_back({std::nullopt, texts.optionsPanelsNone(), true});
    if (!current) dropdown.selected = 0;
    for (const auto& choice : choices) {
        if (current && dropdown.selected < 0 && choice == *current) {
            // The size before the push is the index this entry is about to get: with choices A and
            // B and current B, the list holds "(None)" and A, so selected becomes 2. Testing
            // selected < 0 lets the first of two equal choices win.
            dropdown.selected = static_cast<int>(dropdown.entries.size());
        }
        dropdown.entries.push_back({choice, choice, false});
    }
    return dropdown;
}

IdDropdown profileDropdown(const std::vector<std::pair<std::int64_t, std::string>>& profiles,
                           const std::optional<std::int64_t>& current, const S& texts) {
    IdDropdown dropdown;
    dropdown.entries.push_back({std::nullopt, texts.optionsPanelsNone(), true});
    if (!current) dropdown.selected = 0;
    for (const auto& [id, name] : profiles) {
        // Ids are compared, not names, so profiles that share a name stay apart.
        if (current && dropdown.selected < 0 && id == *current) {
            dropdown.selected = static_cast<int>(dropdown.entries.size());
        }
        dropdown.entries.push_back({id, name.empty() ? texts.groupLectureOptionsPanelUnnamedProfile() : name, false});
    }
    return dropdown;
}

bool isWholeNumber(std::string_view text) {
    const std::string trimmed = text::trim(text);
    std::size_t start = 0;
    if (!trimmed.empty() && (trimmed[0] == '+' || trimmed[0] == '-')) start = 1;
    // Rejects an empty text and a lone sign: for "+" both start and the size are 1. Without this
    // the loop would run zero times and the text would pass.
    if (start >= trimmed.size()) return false;
    for (std::size_t i = start; i < trimmed.size(); ++i) {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // of a non-ASCII text can have.
        if (!std::isdigit(static_cast<unsigned char>(trimmed[i]))) return false;
    }
    return true;
}

std::optional<std::string> numberOptionError(const std::optional<std::string>& text, const S& texts) {
    if (!text || text->empty()) return texts.optionsPanelsRequired();
    // A text of blanks is not empty, so it gets this message and not the one above.
    if (!isWholeNumber(*text)) return texts.optionsPanelsMustBeNumber();
    return std::nullopt;
}

namespace {

// These two helpers fill exactly one half of the pair, which keeps each row either a number or a
// switch.
std::pair<std::optional<FixedNumberRow>, std::optional<FixedSwitchRow>> fixedNumberRow(std::string label,
                                                                                       long long value) {
    return {FixedNumberRow{std::move(label), value}, std::nullopt};
}

std::pair<std::optional<FixedNumberRow>, std::optional<FixedSwitchRow>> fixedSwitchRow(std::string label, bool value) {
    return {std::nullopt, FixedSwitchRow{std::move(label), value}};
}

}  // namespace

FixedOptionsPage groupLectureOptionsPage(const S& texts) {
    return FixedOptionsPage{texts.optionsPanelsGroupLectureOptions(),
                            {{texts.optionsPanelsGroupSettings(),
                              {fixedSwitchRow(texts.optionsPanelsAllowGroupSplitting(), false),
                               fixedSwitchRow(texts.optionsPanelsSynchronizeWithOtherGroups(), false)}},
                             {texts.optionsPanelsScheduling(),
                              {fixedNumberRow(texts.optionsPanelsSessionsPerWeek(), 2),
                               fixedNumberRow(texts.optionsPanelsDurationPerSession(), 2)}}}};
}

FixedOptionsPage easyOptionsPage(const S& texts) {
    return FixedOptionsPage{texts.optionsPanelsMeetingOptions(),
                            {{texts.optionsPanelsMeetingSettings(),
                              {fixedSwitchRow(texts.optionsPanelsRecurringMeeting(), false),
                               fixedSwitchRow(texts.optionsPanelsSendNotifications(), true)}},
                             {texts.optionsPanelsScheduling(),
                              {fixedNumberRow(texts.optionsPanelsDurationHours(), 1),
                               fixedSwitchRow(texts.optionsPanelsFlexibleTiming(), true)}}}};
}

}  // namespace morvalen
