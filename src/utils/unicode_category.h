#pragma once

namespace morvalen::text {

// General-category tests of one code point (Unicode letters L*, marks M*, numbers N*).
bool isLetter(char32_t cp);
bool isMark(char32_t cp);
bool isNumber(char32_t cp);
// Unicode white space as text::trim counts it.
bool isWhiteSpace(char32_t cp);

// The simple (one code point to one) case fold used for case-insensitive matching: the lower
// case of the upper case where both map to single code points ("ς" and "Σ" fold to "σ").
char32_t foldCase(char32_t cp);

}  // namespace morvalen::text
