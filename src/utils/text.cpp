/*
 * Handles UTF-8 text by code point: decoding, encoding, UTF-16 conversion, trimming and case
 * mapping, along with byte-wise searching, splitting and number conversion. The Unicode functions
 * pass through decodeUtf8, which turns malformed bytes into U+FFFD instead of failing, and build
 * their UTF-8 results with appendUtf8. Nothing is shared between calls except constant tables.
 */
#include "utils/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "utils/unicode_case_data.h"
#include "utils/unicode_category.h"

namespace morvalen::text {
namespace {

// Binary search, so the table must be sorted by ascending `from`. Null means the code point has no
// mapping.
const unicode_case::CaseMapping* findMapping(const unicode_case::CaseMapping* table, std::size_t size, char32_t cp) {
    auto end = table + size;
    auto it =
        std::lower_bound(table, end, cp, [](const unicode_case::CaseMapping& m, char32_t c) { return m.from < c; });
    return (it != end && it->from == cp) ? it : nullptr;
}

std::string mapCase(std::string_view s, const unicode_case::CaseMapping* table, std::size_t size) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : decodeUtf8(s)) {
        // ASCII skips the table search. The table's address tells which direction is wanted, and
        // the two cases lie 32 apart: 'a' is 97 and 'A' is 65.
        if (cp < 0x80 && table == unicode_case::upperTable) {
            out.push_back(cp >= 'a' && cp <= 'z' ? static_cast<char>(cp - 32) : static_cast<char>(cp));
            continue;
        }
        if (cp < 0x80 && table == unicode_case::lowerTable) {
            out.push_back(cp >= 'A' && cp <= 'Z' ? static_cast<char>(cp + 32) : static_cast<char>(cp));
            continue;
        }
        if (auto m = findMapping(table, size, cp)) {
            // One code point may map to several, so the result can be longer than the input.
            for (int i = 0; i < m->length; ++i) appendUtf8(out, m->to[i]);
        } else {
            appendUtf8(out, cp);
        }
    }
    return out;
}

}  // namespace

// The lead byte gives the length and the first bits, and each following byte adds six more. C3 A9
// starts as 3 and becomes (3 << 6) | 0x29, which is U+00E9.
std::vector<char32_t> decodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    std::size_t i = 0;
    const auto n = s.size();
    while (i < n) {
        auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        if ((b0 & 0xE0) == 0xC0) {
            len = 2;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3;
            cp = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4;
            cp = b0 & 0x07;
        }
        // The length is tested before the loop, so a sequence cut off by the end of the text is
        // never read past it.
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (b & 0x3F);
        }
        if (ok) {
            // Reject overlong forms, surrogates and values beyond Unicode.
            static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
            if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ok = false;
        }
        if (ok) {
            out.push_back(cp);
            i += len;
        } else {
            // Only one byte is skipped, so decoding resumes at the very next one and a valid
            // character after a broken lead byte is kept. C0 80 therefore gives two U+FFFD.
            out.push_back(0xFFFD);
            ++i;
        }
    }
    return out;
}

// The caller must pass a valid code point, as nothing is checked here. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string encodeUtf8(const std::vector<char32_t>& cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t cp : cps) appendUtf8(out, cp);
    return out;
}

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (char32_t cp : decodeUtf8(s)) {
        if (cp >= 0x10000) {
            // Splits the 20 bits left after the subtraction into two halves of ten. U+1F600 leaves
            // 0xF600, giving D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate counts only with a low one right after it, and the pair uses up two
        // units. Any surrogate left alone becomes U+FFFD, so the output stays valid UTF-8.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

// Equals toUtf16(s).size() without building the string.
std::size_t utf16Length(std::string_view s) {
    std::size_t n = 0;
    for (char32_t cp : decodeUtf8(s)) n += cp >= 0x10000 ? 2 : 1;
    return n;
}

// Orders by UTF-16 unit, which differs from code point order above U+FFFF: U+1F600 starts with
// D83D and so sorts before U+FF5E.
int compareUtf16(std::string_view a, std::string_view b) {
    const auto ua = toUtf16(a);
    const auto ub = toUtf16(b);
    const int c = ua.compare(ub);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string trim(std::string_view s) {
    auto cps = decodeUtf8(s);
    std::size_t b = 0, e = cps.size();
    while (b < e && isWhiteSpace(cps[b])) ++b;
    while (e > b && isWhiteSpace(cps[e - 1])) --e;
    // Untouched text returns with its original bytes. Otherwise the remainder is encoded anew,
    // with U+FFFD for malformed bytes.
    if (b == 0 && e == cps.size()) return std::string(s);
    return encodeUtf8(std::vector<char32_t>(cps.begin() + static_cast<long>(b), cps.begin() + static_cast<long>(e)));
}

bool isBlank(std::string_view s) {
    return trim(s).empty();
}

std::string collapseWhitespace(std::string_view s) {
    std::vector<char32_t> out;
    bool pendingSpace = false;
    for (char32_t cp : decodeUtf8(trim(s))) {
        if (isWhiteSpace(cp)) {
            pendingSpace = true;
            continue;
        }
        // A run of white space is written as one space only when another character follows.
        // Trimming first means none can come at the start.
        if (pendingSpace) out.push_back(U' ');
        pendingSpace = false;
        out.push_back(cp);
    }
    return encodeUtf8(out);
}

std::string toUpper(std::string_view s) {
    return mapCase(s, unicode_case::upperTable, unicode_case::upperTableSize);
}

std::string toLower(std::string_view s) {
    return mapCase(s, unicode_case::lowerTable, unicode_case::lowerTableSize);
}

// Accepts one optional sign and then digits only, with no spaces. Empty text, a lone sign or a
// value outside 64 bits gives nullopt.
std::optional<std::int64_t> parseDecimal(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    if (i >= s.size()) return std::nullopt;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (s[k] < '0' || s[k] > '9') return std::nullopt;
    }
    // Parse as unsigned magnitude so INT64_MIN is accepted.
    std::uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + s.size(), magnitude);
    // The characters are known to be digits, so this catches magnitudes too large even for 64
    // unsigned bits.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    constexpr std::uint64_t maxPositive = 9223372036854775807ULL;
    if (negative) {
        if (magnitude > maxPositive + 1) return std::nullopt;
        // The magnitude of INT64_MIN, 9223372036854775808, does not fit the signed type, so it
        // cannot be cast and negated like the others.
        return magnitude == maxPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> parseDecimalTrimmed(std::string_view s) {
    return parseDecimal(trim(s));
}

bool startsWith(std::string_view s, std::string_view prefix) {
    // substr stops at the end of s, so a text shorter than the prefix simply compares unequal.
    return s.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view s, std::string_view suffix) {
    // The size test must come first, or the subtraction would wrap and substr would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and empty text gives one empty piece.
// Joining with the same separator restores the input.
std::vector<std::string> split(std::string_view s, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        auto pos = s.find(separator, start);
        if (pos == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(separator);
        out.append(parts[i]);
    }
    return out;
}

std::string doubleText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Whole numbers keep one decimal, so 3 becomes "3.0". Below 1e21 that is at most 21 digits,
    // which fits the buffer; larger ones take the shortest form, such as "1e+21".
    if (value == std::trunc(value) && std::fabs(value) < 1e21) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f", value);
        return buf;
    }
    // Shortest text that reads back to the same value.
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, ptr);
}

}  // namespace morvalen::text
