#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvalen::text {

// Removes leading and trailing white space (ASCII and the Unicode space characters).
std::string trim(std::string_view s);
bool isBlank(std::string_view s);
// Collapses every inner run of white space into one blank (after trimming).
std::string collapseWhitespace(std::string_view s);

// Locale-independent full Unicode case mapping ("Straße" → "STRASSE").
std::string toUpper(std::string_view s);
std::string toLower(std::string_view s);

// UTF-8 ⇄ code points / UTF-16 code units. Invalid UTF-8 bytes decode as U+FFFD.
std::vector<char32_t> decodeUtf8(std::string_view s);
std::string encodeUtf8(const std::vector<char32_t>& cps);
void appendUtf8(std::string& out, char32_t cp);
std::u16string toUtf16(std::string_view s);
std::string fromUtf16(std::u16string_view s);

// Length as peers count it: in UTF-16 code units.
std::size_t utf16Length(std::string_view s);
// Orders two texts by their UTF-16 code units (differs from byte order only above U+FFFF).
int compareUtf16(std::string_view a, std::string_view b);
inline bool lessUtf16(std::string_view a, std::string_view b) {
    return compareUtf16(a, b) < 0;
}

// Strict decimal integer: optional sign, then ASCII digits, nothing else; nullopt beyond 64 bits.
std::optional<std::int64_t> parseDecimal(std::string_view s);
// Like parseDecimal after trimming white space.
std::optional<std::int64_t> parseDecimalTrimmed(std::string_view s);

bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
bool contains(std::string_view s, std::string_view part);
std::vector<std::string> split(std::string_view s, char separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
// Dart-like number text of a real: 1.0 → "1.0", 0.5 → "0.5", 1e21 → "1e+21".
std::string doubleText(double value);

}  // namespace morvalen::text
