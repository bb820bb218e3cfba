#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "export/excel/xlsx_writer.h"

namespace morvalen {

// Spreadsheet programs allow at most this many UTF-16 code units in a sheet name.
inline constexpr std::size_t maxSheetNameLength = 31;

// A sheet name the spreadsheet programs accept and no earlier sheet holds: characters XML cannot
// carry are dropped, the forbidden ones ("[]:*?/\" and the apostrophe) become blanks, white space
// collapses, an empty name becomes "Sheet", a long one is cut to 31 UTF-16 code units (never inside
// a character) and a clash gets " (2)", " (3)", ... within the same limit. Spreadsheet programs
// compare sheet names without case, so `used` holds the lower-case forms of the names given so
// far; the new one is added.
std::string sanitizeSheetName(std::string_view name, std::set<std::string>& used);

// "#aabbcc" → "AABBCC"; eight digits keep their first six; anything else → none.
std::optional<std::string> normalizeHex(const std::optional<std::string>& text);
// The readable text colour on a RRGGBB fill: "000000" on light fills (and on one that does not
// parse), "FFFFFF" on dark ones.
std::string contrastFontColor(const std::string& fill);

// "8:5" → "08:05", "08:00:00" → "08:00"; any other text comes back trimmed.
std::string shortTime(std::string_view text);
// shortTime(start) + "-" + shortTime(end).
std::string timeRangeLabel(std::string_view start, std::string_view end);

}  // namespace morvalen

// The looks of the timetable workbook's cells, shared by its sheet builders.
namespace morvalen::excel_styles {

inline const XlsxStyle headerStyle{"D9D9D9",           std::nullopt,       true, 11, false,
                                   XlsxHAlign::center, XlsxVAlign::center, true};
inline const XlsxStyle dayStyle{"C9DAF8", std::nullopt, true, 11, false, XlsxHAlign::center, XlsxVAlign::center, true};
inline const XlsxStyle slotStyle{"EFEFEF", std::nullopt, true, 9, false, XlsxHAlign::center, XlsxVAlign::center, true};
inline const XlsxStyle ownerStyle{std::nullopt,     std::nullopt,       true, 11, false,
                                  XlsxHAlign::left, XlsxVAlign::center, true};
inline const XlsxStyle gridStyle{std::nullopt, std::nullopt, false, 11, false, XlsxHAlign::left, XlsxVAlign::top, true};
inline const XlsxStyle rowStyle{"F2F2F2", std::nullopt, true, 10, false, XlsxHAlign::center, XlsxVAlign::center, true};
inline const XlsxStyle footerStyle{std::nullopt, "9E9E9E", false, 8, false, XlsxHAlign::left, XlsxVAlign::top, false};

inline XlsxStyle posterSessionStyle(const std::string& fill, const std::string& font) {
    return XlsxStyle{fill, font, false, 9, true, XlsxHAlign::center, XlsxVAlign::center, true};
}

inline XlsxStyle itemSessionStyle(const std::optional<std::string>& fill, const std::optional<std::string>& font) {
    return XlsxStyle{fill, font, false, 10, true, XlsxHAlign::center, XlsxVAlign::center, true};
}

}  // namespace morvalen::excel_styles
