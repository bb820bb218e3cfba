#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvalen {

class S;

// The rules of the rows every options page is made of (a drop-down among texts, a whole-number
// field, a switch) and of the two profile drop-downs, without the widgets.

// One entry of a drop-down: the value it stands for (none for "(None)") and its label.
template <typename Value>
struct OptionEntry {
    std::optional<Value> value;
    std::string label;
    // "(None)" is drawn in italics.
    bool italic = false;
};

template <typename Value>
struct OptionDropdown {
    std::vector<OptionEntry<Value>> entries;
    // The shown entry; -1 for none.
    int selected = -1;
    bool enabled = true;

    // The value of the entry at the index; none for "(None)" or an index outside the list.
    std::optional<Value> valueAt(int index) const {
        if (index < 0 || index >= static_cast<int>(entries.size())) return std::nullopt;
        return entries[static_cast<std::size_t>(index)].value;
    }
};

using TextDropdown = OptionDropdown<std::string>;
using IdDropdown = OptionDropdown<std::int64_t>;

// "(None)" first (selected when current is none), then one entry per text in list order, the
// entry equal to current selected. A current text that no entry has selects nothing.
TextDropdown textDropdown(const std::vector<std::string>& choices, const std::optional<std::string>& current,
                          const S& texts);

// A profile drop-down: "(None)" first, then one entry per (id, name) in order, an empty name read
// as "Unnamed Profile"; the entry of current selected, "(None)" when current is none.
IdDropdown profileDropdown(const std::vector<std::pair<std::int64_t, std::string>>& profiles,
                           const std::optional<std::int64_t>& current, const S& texts);

// Digits with an optional sign, blanks around them ignored.
bool isWholeNumber(std::string_view text);
// The number row's rule: "Required" for an empty or missing text, "Must be a number" for any
// other text that is not a whole number, none for a valid one.
std::optional<std::string> numberOptionError(const std::optional<std::string>& text, const S& texts);

// A number or switch row that stores nothing: it is shown at its given value and cannot be changed.
struct FixedNumberRow {
    std::string label;
    long long value = 0;
};
struct FixedSwitchRow {
    std::string label;
    bool value = false;
};
struct FixedOptionsSection {
    std::string title;
    // In order; each row is either a number or a switch.
    std::vector<std::pair<std::optional<FixedNumberRow>, std::optional<FixedSwitchRow>>> rows;
};
struct FixedOptionsPage {
    std::string title;
    std::vector<FixedOptionsSection> sections;
};

// The group multi-lecture's options page and the meeting's: fixed values, nothing stored.
FixedOptionsPage groupLectureOptionsPage(const S& texts);
FixedOptionsPage easyOptionsPage(const S& texts);

}  // namespace morvalen
