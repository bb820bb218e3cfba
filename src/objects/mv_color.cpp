/*
 * Turns text, names or random draws into palette and user colours, held in one stored form,
 * "#RRGGBB" in upper case. The name, random and palette-list functions pick entries of one fixed
 * table and pass them through fromHex, the single place where the text is checked and upper-cased.
 * Equality and displayColor rely on that form and do no checks of their own.
 */
#include "objects/mv_color.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "exceptions/errors.h"
#include "utils/random_source.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// The order matters: forName picks by position, so moving, adding or removing an entry gives
// existing names other colours.
constexpr std::array<std::string_view, MVColor::paletteSize> timetablePalette = {
    "#3F51B5", "#E91E63", "#009688", "#FF9800", "#9C27B0", "#4CAF50",  //
    "#F44336", "#2196F3", "#FF5722", "#00BCD4", "#8BC34A", "#FFC107",  //
    "#673AB7", "#03A9F4", "#CDDC39", "#FF6F00", "#D32F2F", "#7B1FA2",  //
    "#1976D2", "#388E3C", "#F57C00", "#0097A7", "#C2185B", "#5D4037",  //
    "#455A64", "#E64A19", "#00796B", "#AFB42B", "#512DA8", "#0288D1",  //
    "#689F38", "#FBC02D", "#F06292", "#BA68C8", "#4DD0E1", "#AED581",
};

// Takes a full UTF-16 unit, because narrowing first would let U+0141 pass as 'A' (0x41).
bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Needs a checked upper-case digit: 'F' gives 15, but 'f' would give 47.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return c - 'A' + 10;  // the stored text is upper case
}

double channel(const std::string& hex, std::size_t at) {
    return (hexValue(hex[at]) * 16 + hexValue(hex[at + 1])) / 255.0;
}

}  // namespace

MVColor MVColor::fromHex(std::string_view text) {
    // The form every stored colour has, read without the general path's conversions.
    if (text.size() == 7 && text[0] == '#' &&
        std::all_of(text.begin() + 1, text.end(), [](char c) { return isHexDigit(static_cast<unsigned char>(c)); })) {
        std::string hex(text);
        for (char& c : hex) {
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        }
        return MVColor(std::move(hex));
    }
    // Lengths are counted in UTF-16 code units, as users' tools count characters, so a stray
    // non-ASCII letter is reported as a wrong digit rather than as a wrong length.
    std::u16string units = text::toUtf16(text::trim(text));
    // The '#' goes in before the length tests, so both spellings share them: "abc" becomes "#abc",
    // then "#aabbcc". Blank input becomes "#" and fails on length.
    if (units.empty() || units.front() != u'#') {
        units.insert(units.begin(), u'#');
    }
    if (units.size() == 4) {
        units = {u'#', units[1], units[1], units[2], units[2], units[3], units[3]};
    }
    if (units.size() != 7) {
        throw FormatError("Invalid hex color format: " + std::string(text) + " (expected #RRGGBB or #RGB)");
    }
    std::string hex = "#";
    for (std::size_t i = 1; i < units.size(); ++i) {
        if (!isHexDigit(units[i])) {
            throw FormatError("Invalid hex color format: " + std::string(text) + " (contains non-hex characters)");
        }
        // The digit check leaves ASCII only, so the narrowing loses nothing.
        char c = static_cast<char>(units[i]);
        hex += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return MVColor(std::move(hex));
}

// Hashes whole UTF-16 units of the trimmed, lower-cased name. "A" and " a " both hash to
// 0x640C292C, which modulo 36 is 32, so both get "#F06292".
MVColor MVColor::forName(std::string_view name) {
    const std::u16string units = text::toUtf16(text::toLower(text::trim(name)));
    if (units.empty()) {
        return fromHex(timetablePalette[0]);
    }
    // 32-bit FNV-1a with the top bit cleared after every step.
    std::uint32_t hash = 0x811C9DC5u;
    for (char16_t unit : units) {
        hash ^= unit;
        hash *= 0x01000193u;
        hash &= 0x7FFFFFFFu;
    }
    return fromHex(timetablePalette[hash % paletteSize]);
}

MVColor MVColor::randomTimetableColor() {
    return randomTimetableColor(RandomSource::processDefault());
}

MVColor MVColor::randomTimetableColor(RandomSource& random) {
    return fromHex(timetablePalette[static_cast<std::size_t>(random.nextInt(static_cast<int>(paletteSize)))]);
}

std::vector<MVColor> MVColor::getTimetablePalette() {
    std::vector<MVColor> colors;
    colors.reserve(paletteSize);
    for (std::string_view hex : timetablePalette) {
        colors.push_back(fromHex(hex));
    }
    return colors;
}

// Offsets 1, 3 and 5 skip the '#': "#FF9800" gives 1.0, 152/255 (about 0.596) and 0.0.
DisplayColor MVColor::displayColor() const {
    return DisplayColor{channel(_hex, 1), channel(_hex, 3), channel(_hex, 5), 1.0};
}

std::string MVColor::toString() const {
    return "MVColor(" + _hex + ")";
}

}  // namespace morvalen
