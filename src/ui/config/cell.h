#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace morvalen {

class MVObject;

// What an object list draws in one table cell, as a value: the list renders it.
enum class CellKind {
    text,           // text, optionally coloured, weighted, monospace, ellipsised
    chip,           // a small status chip (font size 12) in the emphasised or muted state
    initialAvatar,  // a circle (radius 16) with the name's initial, then the name
    iconAvatar,     // a circle with the kind's icon, then the name
    swatchAvatar,   // a 24×24 colour square, then an icon avatar and the name (course lectures)
};

enum class ChipState { none, emphasised, muted };

struct Cell {
    CellKind kind = CellKind::text;
    std::string text;
    // ARGB; none draws in the theme's text colour.
    std::optional<std::uint32_t> color;
    int weight = 400;
    bool monospace = false;
    bool ellipsis = false;
    ChipState chip = ChipState::none;
    // Avatars: the initial or the icon name, drawn in the foreground shade on the background shade.
    std::string avatarText;
    std::string iconName;
    int iconSize = 16;
    std::uint32_t avatarForeground = 0;
    std::uint32_t avatarBackground = 0;
    // The swatch avatar's square (ARGB) and border (grey 400).
    std::uint32_t swatchColor = 0;
};

namespace cells {

inline constexpr std::uint32_t grey = 0xFF9E9E9E;
inline constexpr std::uint32_t blue700 = 0xFF1976D2;
inline constexpr std::uint32_t green700 = 0xFF388E3C;
inline constexpr std::uint32_t red700 = 0xFFD32F2F;
inline constexpr std::uint32_t orange700 = 0xFFF57C00;
inline constexpr std::uint32_t purple700 = 0xFF7B1FA2;
inline constexpr std::uint32_t blueGrey700 = 0xFF455A64;
inline constexpr std::uint32_t grey700 = 0xFF616161;
inline constexpr std::uint32_t grey400 = 0xFFBDBDBD;

// The decimal count; below 1 grey at weight 400, else the column's colour at weight 500.
Cell count(long long value, std::uint32_t color);
// The text, or "-" in grey when absent; ellipsised.
Cell dashText(const std::optional<std::string>& value);
Cell chip(const std::string& text, bool emphasised);
// The first code point of the name upper-cased ("?" for an empty name), then the name.
Cell initialAvatar(const std::string& name, std::uint32_t foreground, std::uint32_t background);
Cell iconAvatar(const std::string& name, const std::string& iconName, std::uint32_t foreground,
                std::uint32_t background, int iconSize = 16);
std::string initialOf(std::string_view name);

// Both lower-cased, then by UTF-16 code unit; a prefix comes first.
int compareNames(std::string_view a, std::string_view b);
// The key that orders names as compareNames does, made once per name.
std::u16string nameSortKey(std::string_view name);
int compareCounts(long long a, long long b);
// True before false.
int compareFlagFirst(bool a, bool b);
// The lower-cased search text is contained in the lower-cased field.
bool matches(std::string_view field, std::string_view search);

}  // namespace cells
}  // namespace morvalen
