/*
 * Builds the Cell values that object lists draw, plus the comparisons and the search test for
 * their columns. Each builder starts from a default Cell and sets just the fields that differ, so
 * a colour left unset keeps its meaning of "theme's text colour". Name comparison, sort key and
 * search lower-case both sides through the same helper, so letter case affects none of them.
 */
#include "ui/config/cell.h"

#include <vector>

#include "utils/text.h"

namespace morvalen::cells {

Cell count(long long value, std::uint32_t color) {
    Cell cell;
    cell.text = std::to_string(value);
    if (value < 1) {
        cell.color = grey;
        cell.weight = 400;
    } else {
        cell.color = color;
        cell.weight = 500;
    }
    return cell;
}

Cell dashText(const std::optional<std::string>& value) {
    Cell cell;
    cell.ellipsis = true;
    // Only an absent value becomes "-"; a present but empty string stays empty, so a caller
    // wanting the dash must pass nullopt.
    std::string text = value ? *value : std::string(1, '-');
    cell.text = std::move(text);
    if (!value) cell.color = grey;
    return cell;
}

Cell chip(const std::string& text, bool emphasised) {
    Cell cell;
    cell.kind = CellKind::chip;
    cell.text = text;
    cell.chip = emphasised ? ChipState::emphasised : ChipState::muted;
    return cell;
}

std::string initialOf(std::string_view name) {
    // Decoding first keeps a multi-byte first letter whole; "anna" gives "A".
    const std::vector<char32_t> points = text::decodeUtf8(name);
    if (points.empty()) return "?";
    std::string first;
    text::appendUtf8(first, points.front());
    return text::toUpper(first);
}

Cell initialAvatar(const std::string& name, std::uint32_t foreground, std::uint32_t background) {
    Cell cell;
    cell.kind = CellKind::initialAvatar;
    cell.text = name;
    cell.ellipsis = true;
    cell.avatarText = initialOf(name);
    cell.weight = 700;
    cell.avatarForeground = foreground;
    cell.avatarBackground = background;
    return cell;
}

Cell iconAvatar(const std::string& name, const std::string& iconName, std::uint32_t foreground,
                std::uint32_t background, int iconSize) {
    Cell cell;
    cell.kind = CellKind::iconAvatar;
    cell.text = name;
    cell.ellipsis = true;
    cell.iconName = iconName;
    cell.iconSize = iconSize;
    cell.avatarForeground = foreground;
    cell.avatarBackground = background;
    return cell;
}

int compareNames(std::string_view a, std::string_view b) {
    return text::compareUtf16(text::toLower(a), text::toLower(b));
}

std::u16string nameSortKey(std::string_view name) {
    return text::toUtf16(text::toLower(name));
}

int compareCounts(long long a, long long b) {
    // Compares rather than subtracts, as a difference of two long long values could overflow.
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareFlagFirst(bool a, bool b) {
    if (a == b) return 0;
    return a ? -1 : 1;
}

bool matches(std::string_view field, std::string_view search) {
    return text::contains(text::toLower(field), text::toLower(search));
}

}  // namespace morvalen::cells
