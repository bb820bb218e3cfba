/*
 * Turns free text into values a workbook can use: distinct sheet names, six-digit colours and
 * padded times. A sheet name is cleaned, cut and then numbered on a clash, and it is recorded in
 * the caller's set, so one set has to serve all the sheets of a workbook. The colour and time
 * helpers keep no state and answer a fallback for text that does not parse.
 */
#include "export/excel/excel_format_utils.h"

#include <cstdint>
#include <string>
#include <vector>

#include "export/excel/xlsx_writer.h"
#include "utils/text.h"

namespace morvalen {
namespace {

bool isForbiddenInSheetName(char32_t cp) {
    switch (cp) {
        case U'[':
        case U']':
        case U':':
        case U'*':
        case U'?':
        case U'/':
        case U'\\':
        case U'\'':
            return true;
        default:
            return false;
    }
}

// UTF-16 writes code points above 0xFFFF as a surrogate pair, hence two units.
std::size_t unitsOf(char32_t cp) {
    return cp > 0xFFFF ? 2 : 1;
}

// The longest prefix of at most `limit` UTF-16 code units that ends between two characters,
// trimmed.
std::string cutTo(const std::string& name, std::size_t limit) {
    if (text::utf16Length(name) <= limit) return name;
    const auto cps = text::decodeUtf8(name);
    std::vector<char32_t> kept;
    std::size_t units = 0;
    for (const char32_t cp : cps) {
        // Stops before a character that would overrun: with limit 31 and 30 units kept, a two-unit
        // character is left out whole.
        if (units + unitsOf(cp) > limit) break;
        units += unitsOf(cp);
        kept.push_back(cp);
    }
    return text::trim(text::encodeUtf8(kept));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string twoDigits(std::int64_t value) {
    std::string digits = std::to_string(value);
    if (digits.size() < 2) digits.insert(digits.begin(), 2 - digits.size(), '0');
    return digits;
}

}  // namespace

std::string sanitizeSheetName(std::string_view name, std::set<std::string>& used) {
    std::string replaced;
    for (const char32_t cp : text::decodeUtf8(xmlSafeText(name))) {
        text::appendUtf8(replaced, isForbiddenInSheetName(cp) ? U' ' : cp);
    }
    std::string base = text::collapseWhitespace(replaced);
    if (base.empty()) base = "Sheet";
    base = cutTo(base, maxSheetNameLength);

    std::string result = base;
    // Numbering starts at 2, since the first holder keeps the bare name: with "room" in the set,
    // "Room" becomes "Room (2)".
    for (int n = 2; used.count(text::toLower(result)); ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        // Cuts from the base each time, so suffixes never pile up; " (2)" leaves 27 units for the
        // base, " (10)" leaves 26.
        result = cutTo(base, maxSheetNameLength - suffix.size()) + suffix;
    }
    used.insert(text::toLower(result));
    return result;
}

std::optional<std::string> normalizeHex(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string value = text::trim(*text);
    if (!value.empty() && value.front() == '#') value.erase(0, 1);
    // The last two of eight digits go before the hex check, so they are not tested.
    if (value.size() == 8) value.resize(6);
    if (value.size() != 6) return std::nullopt;
    for (char& c : value) {
        if (hexValue(c) < 0) return std::nullopt;
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return value;
}

std::string contrastFontColor(const std::string& fill) {
    if (fill.size() != 6) return "000000";
    int channels[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const int high = hexValue(fill[static_cast<std::size_t>(2 * k)]);
        const int low = hexValue(fill[static_cast<std::size_t>(2 * k + 1)]);
        if (high < 0 || low < 0) return "000000";
        channels[k] = high * 16 + low;
    }
    // The weights sum to 1, giving 0 to 1: "FF0000" yields 0.299 and white text, "00FF00" yields
    // 0.587 and black.
    const double luminance = (0.299 * channels[0] + 0.587 * channels[1] + 0.114 * channels[2]) / 255.0;
    return luminance >= 0.5 ? "000000" : "FFFFFF";
}

std::string shortTime(std::string_view text) {
    const std::string trimmed = text::trim(text);
    const auto parts = text::split(trimmed, ':');
    // Parts after the second, such as seconds, are ignored.
    if (parts.size() >= 2) {
        const auto hours = text::parseDecimal(parts[0]);
        const auto minutes = text::parseDecimal(parts[1]);
        if (hours && minutes) return twoDigits(*hours) + ":" + twoDigits(*minutes);
    }
    return trimmed;
}

std::string timeRangeLabel(std::string_view start, std::string_view end) {
    return shortTime(start) + "-" + shortTime(end);
}

}  // namespace morvalen
