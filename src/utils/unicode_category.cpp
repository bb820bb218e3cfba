/*
 * Classifies single code points and folds their case for matching. ASCII letters and digits are
 * decided by plain comparisons, while other letters, marks and numbers are found by binary search
 * in sorted tables. Case folding chains two table lookups, first to upper and then to lower case,
 * and white space is a fixed list of code points.
 */
#include "utils/unicode_category.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "utils/unicode_case_data.h"
#include "utils/unicode_category_data.h"

namespace morvalen::text {
namespace {

// The last range that starts at or below cp is the only one that can hold it. With ranges 10-20
// and 30-40, the value 25 steps back from 30-40 to 10-20 and fails, because 25 is past 20.
bool inRanges(const unicode_category::CodePointRange* ranges, std::size_t size, char32_t cp) {
    const auto end = ranges + size;
    const auto it = std::upper_bound(
        ranges, end, static_cast<std::uint32_t>(cp),
        [](std::uint32_t value, const unicode_category::CodePointRange& range) { return value < range.first; });
    if (it == ranges) {
        return false;
    }
    return cp <= std::prev(it)->last;
}

// The single code point a table maps cp to, or cp itself (unmapped, or mapped to several).
char32_t mapSingle(const unicode_case::CaseMapping* table, std::size_t size, char32_t cp) {
    const auto end = table + size;
    const auto it = std::lower_bound(table, end, static_cast<std::uint32_t>(cp),
                                     [](const unicode_case::CaseMapping& m, std::uint32_t c) { return m.from < c; });
    if (it != end && it->from == cp && it->length == 1) {
        return static_cast<char32_t>(it->to[0]);
    }
    return cp;
}

}  // namespace

bool isLetter(char32_t cp) {
    if (cp < 0x80) {
        return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    }
    return inRanges(unicode_category::letterRanges, unicode_category::letterRangesSize, cp);
}

bool isMark(char32_t cp) {
    return cp >= 0x300 && inRanges(unicode_category::markRanges, unicode_category::markRangesSize, cp);
}

bool isNumber(char32_t cp) {
    if (cp < 0x80) {
        return cp >= '0' && cp <= '9';
    }
    return inRanges(unicode_category::numberRanges, unicode_category::numberRangesSize, cp);
}

bool isWhiteSpace(char32_t cp) {
    switch (cp) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

char32_t foldCase(char32_t cp) {
    if (cp < 0x80) {
        return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    }
    // Going through upper case first lets several lower-case variants of one capital meet. A code
    // point whose upper case is longer, such as ß, passes this step unchanged.
    const char32_t upper = mapSingle(unicode_case::upperTable, unicode_case::upperTableSize, cp);
    return mapSingle(unicode_case::lowerTable, unicode_case::lowerTableSize, upper);
}

}  // namespace morvalen::text
