/*
 * Reads workbook sheets into plain template data, tolerating renamed, reordered or missing tabs
 * and columns. Sheets and columns are found by keywords inside their lower-cased titles; the first
 * filled row of a sheet is its header and the filled rows after it are data, apart from examples.
 * What cannot be used is counted or listed in the result, so that the importer can report it. The
 * parse method handles teachers, rooms, courses and lectures in turn, and its helper lambdas work
 * on the sheet found last.
 */
#include "import_export/excel_template/excel_template_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "utils/text.h"

namespace morvalen {

namespace {

// These words are compared with lower-cased titles, so they have to be lower case themselves. A
// match anywhere in the title counts: "My Teachers 2024" is a teacher sheet.
const ExcelTemplateParser::Keywords teacherSheet = {"teacher", "profesor", "docent", "staff"};
const ExcelTemplateParser::Keywords roomSheet = {"room", "aula", "sala", "classroom"};
const ExcelTemplateParser::Keywords courseSheet = {"course", "cohort", "curso", "class", "year", "grade"};
const ExcelTemplateParser::Keywords lectureSheet = {"lecture",    "lesson",         "subject",
                                                    "asignatura", "mat\xC3\xA8ria", "materia"};

bool containsAny(const std::string& textValue, const ExcelTemplateParser::Keywords& words) {
    for (const auto word : words) {
        if (text::contains(textValue, word)) return true;
    }
    return false;
}

// Whole numbers far beyond any school stay far beyond it without overflowing.
constexpr double numberLimit = 1e15;

}  // namespace

// Returns the first sheet, in workbook order, whose name matches; later matches are not
// considered. The name is returned as written in the workbook, so it can serve as the lookup key.
std::optional<std::string> ExcelTemplateParser::_find(const XlsxSheets& workbook, const Keywords& keywords) {
    for (const auto& [name, grid] : workbook.entries()) {
        if (containsAny(text::toLower(name), keywords)) return name;
    }
    return std::nullopt;
}

const XlsxGrid* ExcelTemplateParser::_rows(const XlsxSheets& workbook, const Keywords& keywords) {
    const auto name = _find(workbook, keywords);
    return name ? workbook.find(*name) : nullptr;
}

// Blank cells stay in the list as empty strings, so an index in the header is also the column
// index in the data rows. A grid without a filled row gives an empty header, in which _col finds
// nothing.
std::vector<std::string> ExcelTemplateParser::_header(const XlsxGrid& grid) {
    for (const auto& row : grid) {
        bool filled = false;
        for (const auto& cell : row) filled = filled || !text::isBlank(cell);
        if (!filled) continue;
        std::vector<std::string> header;
        for (const auto& cell : row) header.push_back(text::toLower(text::trim(cell)));
        return header;
    }
    return {};
}

// Returns pointers into the grid, so the grid has to outlive the result. Blank rows are passed
// over, both before and after the header.
std::vector<const std::vector<std::string>*> ExcelTemplateParser::_data(const XlsxGrid& grid) {
    std::vector<const std::vector<std::string>*> rows;
    bool headerSeen = false;
    for (const auto& row : grid) {
        bool filled = false;
        for (const auto& cell : row) filled = filled || !text::isBlank(cell);
        if (!filled) continue;
        if (!headerSeen) {
            headerSeen = true;
            continue;
        }
        // The first cell alone decides whether a row is an example. This matches the sample rows
        // that ExcelTemplateBuilder writes.
        const std::string first = row.empty() ? std::string() : text::toLower(text::trim(row.front()));
        if (text::startsWith(first, "e.g.") || text::startsWith(first, "(example")) continue;
        rows.push_back(&row);
    }
    return rows;
}

// Gives the leftmost column with a keyword, or -1. A title containing a word from avoid is passed
// over first: "Room capacity" contains "room", yet "capac" keeps it from being taken as the name
// of the room.
int ExcelTemplateParser::_col(const std::vector<std::string>& header, const Keywords& keywords, const Keywords& avoid) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string& cell = header[i];
        if (cell.empty() || containsAny(cell, avoid)) continue;
        if (containsAny(cell, keywords)) return static_cast<int>(i);
    }
    return -1;
}

// Accepts the -1 of a column that was not found, and rows shorter than the header; both read as an
// empty cell.
std::string ExcelTemplateParser::_at(const std::vector<std::string>& row, int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return {};
    return text::trim(row[static_cast<std::size_t>(column)]);
}

// Reads a number with a decimal point or comma and rounds it, halves away from zero: "2,5" becomes
// 2.5 and then 3. Empty text, trailing characters as in "4h", and infinite or unrepresentable
// values give nullopt.
std::optional<std::int64_t> ExcelTemplateParser::_int(std::string_view textValue) {
    std::string number = text::trim(textValue);
    if (number.empty()) return std::nullopt;
    for (char& c : number) {
        if (c == ',') c = '.';
    }
    // A leading plus is removed because std::from_chars does not accept one. With a second sign
    // after it the text is left alone, so "+-4" is refused instead of being read as -4.
    if (number.size() > 1 && number.front() == '+' && number[1] != '-' && number[1] != '+') number.erase(0, 1);
    double value = 0;
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    // The clamp has to come before the cast, since converting a double outside the integer's range
    // is undefined behaviour.
    return static_cast<std::int64_t>(std::round(std::clamp(value, -numberLimit, numberLimit)));
}

// One recognised tab of any kind is enough; neither its columns nor its rows are looked at.
bool ExcelTemplateParser::looksLikeTemplate(const XlsxSheets& workbook) {
    return _find(workbook, teacherSheet) || _find(workbook, lectureSheet) || _find(workbook, courseSheet) ||
           _find(workbook, roomSheet);
}

ExcelTemplateData ExcelTemplateParser::parse(const XlsxSheets& workbook) {
    ExcelTemplateData data;
    std::vector<std::string> sheetsRead;
    // The sheet of a kind, noted as read; the header's cells that none of `used` names, noted too.
    const auto sheetOf = [&](const Keywords& keywords) -> const XlsxGrid* {
        const auto name = _find(workbook, keywords);
        if (!name) return nullptr;
        sheetsRead.push_back(*name);
        return workbook.find(*name);
    };
    const auto noteColumns = [&](const XlsxGrid& grid, const std::vector<int>& used) {
        const std::string& sheet = sheetsRead.back();
        for (const auto& row : grid) {
            bool filled = false;
            for (const auto& cell : row) filled = filled || !text::isBlank(cell);
            if (!filled) continue;
            // Runs on the header row, then returns. A -1 in used equals no column index and so
            // does no harm.
            for (std::size_t i = 0; i < row.size(); ++i) {
                const std::string title = text::trim(row[i]);
                if (title.empty() || std::find(used.begin(), used.end(), static_cast<int>(i)) != used.end()) continue;
                data.columnsNotRead.push_back(sheet + ": " + title);
            }
            return;
        }
    };
    const auto noteRowsLeft = [&](std::int64_t count) {
        if (count > 0) data.rowsNotRead.emplace_back(sheetsRead.back(), count);
    };
    if (const XlsxGrid* grid = sheetOf(teacherSheet)) {
        const auto header = _header(*grid);
        const int name = _col(header, {"name"}, {"code", "email"});
        const int code = _col(header, {"code", "short", "mnemonic", "initial", "alias"});
        const int email = _col(header, {"email", "mail"});
        noteColumns(*grid, {name, code, email});
        std::int64_t left = 0;
        for (const auto* row : _data(*grid)) {
            const std::string nameText = _at(*row, name);
            const std::string codeText = _at(*row, code);
            if (nameText.empty() && codeText.empty()) {
                ++left;
                continue;
            }
            // A code can stand in for a missing name: a row with just "JSM" becomes a teacher
            // whose name and code are both "JSM". A row with neither is counted as left, even if
            // it has an email.
            data.teachers.push_back(TplTeacher{nameText.empty() ? codeText : nameText, codeText, _at(*row, email)});
        }
        noteRowsLeft(left);
    }
    if (const XlsxGrid* grid = sheetOf(roomSheet)) {
        const auto header = _header(*grid);
        const int name = _col(header, {"name", "room"}, {"capac"});
        const int capacity = _col(header, {"capac", "size", "seats"});
        noteColumns(*grid, {name, capacity});
        std::int64_t left = 0;
        for (const auto* row : _data(*grid)) {
            const std::string nameText = _at(*row, name);
            if (nameText.empty()) {
                ++left;
                continue;
            }
            const std::string capacityText = _at(*row, capacity);
            const auto seats = _int(capacityText);
            // A capacity that is filled but not a number is counted, and the room is kept without
            // one. An empty cell is not counted.
            if (!capacityText.empty() && !seats) ++data.capacitiesNotNumbers;
            data.rooms.push_back(TplRoom{nameText, seats});
        }
        noteRowsLeft(left);
    }
    if (const XlsxGrid* grid = sheetOf(courseSheet)) {
        const auto header = _header(*grid);
        int name = _col(header, {"name", "course", "class", "cohort", "year", "grade"});
        // Without a known title the first column is taken as the names, while the first filled row
        // is still treated as the header.
        if (name < 0) name = 0;
        noteColumns(*grid, {name});
        std::int64_t left = 0;
        for (const auto* row : _data(*grid)) {
            std::string nameText = _at(*row, name);
            if (nameText.empty()) {
                ++left;
            } else {
                data.courses.push_back(std::move(nameText));
            }
        }
        noteRowsLeft(left);
    }
    if (const XlsxGrid* grid = sheetOf(lectureSheet)) {
        const auto header = _header(*grid);
        const int course = _col(header, {"course", "cohort", "year", "grade"}, {"group"});
        const int group = _col(header, {"group", "section", "set", "form", "class"});
        const int subject = _col(header, {"subject", "lecture", "lesson", "asignatura", "mat\xC3\xA8ria", "materia"});
        const int teacher = _col(header, {"teacher", "profesor", "docent", "staff"});
        const int room = _col(header, {"room", "aula", "sala"});
        const int hours = _col(header, {"hour", "period", "session", "week", "lesson", "qty", "count"});
        noteColumns(*grid, {course, group, subject, teacher, room, hours});
        std::int64_t left = 0;
        for (const auto* row : _data(*grid)) {
            TplLecture lecture;
            lecture.course = _at(*row, course);
            lecture.subject = _at(*row, subject);
            // Either a course or a subject is enough to keep the row. The missing one stays empty
            // here and is counted below; the importer fills in the default.
            if (lecture.course.empty() && lecture.subject.empty()) {
                ++left;
                continue;
            }
            lecture.group = _at(*row, group);
            lecture.teacher = _at(*row, teacher);
            lecture.room = _at(*row, room);
            const auto hoursGiven = _int(_at(*row, hours));
            lecture.hoursPerWeek = hoursGiven.value_or(1);
            if (lecture.course.empty()) ++data.lecturesWithoutCourse;
            if (lecture.subject.empty()) ++data.lecturesWithoutSubject;
            // Covers unreadable, empty and too small values alike. An unreadable one is stored as
            // 1, while a given 0 is stored as 0 and raised to 1 by the importer.
            if (!hoursGiven || *hoursGiven < 1) {
                // The row is listed by its subject, or by its course if it has none; the check
                // above ensures that one of them is filled.
                data.lecturesWithoutHours.push_back(lecture.subject.empty() ? lecture.course : lecture.subject);
            }
            data.lectures.push_back(std::move(lecture));
        }
        noteRowsLeft(left);
    }
    for (const auto& [name, grid] : workbook.entries()) {
        if (std::find(sheetsRead.begin(), sheetsRead.end(), name) != sheetsRead.end()) continue;
        // The template's own instructions tab holds no data, so it is not reported as unread.
        if (text::toLower(text::trim(name)) == "instructions") continue;
        data.sheetsNotRead.push_back(name);
    }
    // Courses alone do not prevent this warning: a workbook with nothing but course names still
    // gets it.
    if (data.teachers.empty() && data.rooms.empty() && data.lectures.empty()) {
        data.warnings.emplace_back(nothingFoundWarning);
    }
    return data;
}

}  // namespace morvalen
