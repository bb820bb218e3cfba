/*
 * Turns the text of a TimeTabler export into teachers, subjects, rooms and lessons, and can tell
 * beforehand whether a text looks like such an export. Detection and parsing both walk the text
 * with forEachLine, cut each line with cellsOf and use the same test for lesson rows. Detection
 * stops at the first hit, while parsing reads on to the end and counts the lines it has no use
 * for. Odd periods and lengths do not fail here; they pass on as plain numbers for the importer to
 * handle.
 */
#include "import_export/timetabler/timetabler_csv_parser.h"

#include <algorithm>
#include <array>

#include "exceptions/errors.h"
#include "utils/text.h"
#include "utils/unicode_category.h"

namespace morvalen {

namespace {

constexpr std::array<std::string_view, 7> dayCodes{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// The words of a text, split at runs of white space.
std::vector<std::string> wordsOf(std::string_view value) {
    // The text is decoded first, so white space is judged by whole code points and not by single
    // bytes.
    std::vector<std::string> words;
    std::vector<char32_t> word;
    for (const char32_t cp : text::decodeUtf8(value)) {
        if (text::isWhiteSpace(cp)) {
            if (!word.empty()) words.push_back(text::encodeUtf8(word));
            word.clear();
        } else {
            word.push_back(cp);
        }
    }
    if (!word.empty()) words.push_back(text::encodeUtf8(word));
    return words;
}

// The whole word has to match, in either case: "Wed" gives 2, but "Wednesday" gives -1.
std::int64_t dayIndexOf(std::string_view code) {
    const std::string lower = text::toLower(code);
    for (std::size_t i = 0; i < dayCodes.size(); ++i) {
        if (lower == dayCodes[i]) return static_cast<std::int64_t>(i);
    }
    return -1;
}

// Split at commas when the line holds one or holds no tab, otherwise at tabs; no quoting.
std::vector<std::string> cellsOf(std::string_view line) {
    const bool commas = line.find(',') != std::string_view::npos || line.find('\t') == std::string_view::npos;
    return text::split(line, commas ? ',' : '\t');
}

// Each non-empty trimmed line of the text, in order.
template <typename Visit>
void forEachLine(std::string_view textValue, bool dropCarriageReturns, Visit visit) {
    std::size_t start = 0;
    while (start <= textValue.size()) {
        // Without a further newline, find gives npos and the end is capped at the text's size;
        // start then moves to size + 1, which ends the loop.
        const std::size_t end = std::min(textValue.find('\n', start), textValue.size());
        std::string line(textValue.substr(start, end - start));
        if (dropCarriageReturns) line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        line = text::trim(line);
        if (!line.empty() && !visit(line)) return;
        start = end + 1;
    }
}

// The empty string is static because a reference to it is returned; a local one would be gone by
// then.
const std::string& cellAt(const std::vector<std::string>& cells, std::size_t index) {
    static const std::string empty;
    return index < cells.size() ? cells[index] : empty;
}

}  // namespace

std::int64_t TimetablerLesson::dayIndex() const {
    return dayIndexOf(day);
}

// Teacher, room, day and week are left out, so rows that differ only in these share one unit and
// add to its teachers, rooms and placements.
std::string TimetablerLesson::unitKey() const {
    return yearName + "|" + classCode + "|" + groupPrefix + "|" + groupSuffix + "|" + subject;
}

bool TimetablerCsvParser::_isLessonRow(const std::vector<std::string>& cells) {
    // Twelve cells reach as far as the year name at index 11. The group prefix at index 12 may be
    // absent and then reads as empty.
    if (cells.size() < 12) return false;
    const auto words = wordsOf(cells[0]);
    if (words.empty() || dayIndexOf(words.front()) < 0) return false;
    return text::toUpper(text::trim(cells[3])) == "C";
}

bool TimetablerCsvParser::looksLikeTimetabler(std::string_view textValue) {
    static const std::vector<std::string> codes{"tc", "te", "sb", "su", "rm", "ro"};
    bool found = false;
    forEachLine(textValue, false, [&](const std::string& line) {
        const auto cells = cellsOf(line);
        const std::string code = text::toLower(text::trim(cells.front()));
        // A code alone is enough here, while parse also wants a name in the second cell.
        found = std::find(codes.begin(), codes.end(), code) != codes.end() || _isLessonRow(cells);
        return !found;
    });
    return found;
}

TimetablerData TimetablerCsvParser::parse(std::string_view textValue) {
    TimetablerData data;
    std::size_t kept = 0;
    forEachLine(textValue, true, [&](const std::string& line) {
        auto cells = cellsOf(line);
        for (auto& cell : cells) cell = text::trim(cell);
        const std::string code = text::toLower(cells.front());
        const bool named = cells.size() >= 2 && !cells[1].empty();
        const bool basic =
            named && (code == "tc" || code == "te" || code == "sb" || code == "su" || code == "rm" || code == "ro");
        // The counter moves only for rows that are kept, so headings do not use up the limit. Row
        // 300,001 throws before it is stored.
        if ((basic || _isLessonRow(cells)) && ++kept > maxRows) {
            throw FormatError("This TimeTabler file has more than " + std::to_string(maxRows) +
                              " rows of lessons and basic data; at most " + std::to_string(maxRows) + " are imported.");
        }
        if ((code == "tc" || code == "te") && named) {
            data.teachers.set(cells[1], cells.size() >= 3 && !cells[2].empty() ? cells[2] : cells[1]);
        } else if ((code == "sb" || code == "su") && named) {
            data.subjects.insert(cells[1]);
        } else if ((code == "rm" || code == "ro") && named) {
            data.rooms.insert(cells[1]);
        } else if (_isLessonRow(cells)) {
            const auto words = wordsOf(cells[0]);
            TimetablerLesson lesson;
            lesson.day = words.front();
            // "Mon A" gives the day "Mon" and the week "A". One such row marks the whole file as
            // two-week.
            if (words.size() >= 2) {
                data.twoWeek = true;
                lesson.week = words[1];
            }
            // A period that is no number becomes 0, which the importer takes as having no place in
            // the grid.
            lesson.period = text::parseDecimal(cells[1]).value_or(0);
            lesson.length = text::parseDecimal(cells[2]).value_or(1);
            lesson.classCode = cellAt(cells, 4);
            lesson.altClassCode = cellAt(cells, 5);
            lesson.teacherCode = cellAt(cells, 6);
            lesson.subject = cellAt(cells, 7);
            lesson.groupSuffix = cellAt(cells, 8);
            lesson.room = cellAt(cells, 9);
            lesson.yearName = cellAt(cells, 11);
            lesson.groupPrefix = cellAt(cells, 12);
            // A teacher known only from lessons gets the code as name; the check keeps a name
            // already read from basic data.
            if (!lesson.teacherCode.empty() && !data.teachers.contains(lesson.teacherCode)) {
                data.teachers.set(lesson.teacherCode, lesson.teacherCode);
            }
            if (!lesson.subject.empty()) data.subjects.insert(lesson.subject);
            if (!lesson.room.empty()) data.rooms.insert(lesson.room);
            data.lessons.push_back(std::move(lesson));
        } else {
            data.linesNotRead.add(cells.front().empty() ? "(empty first cell)" : cells.front());
        }
        return true;
    });
    return data;
}

}  // namespace morvalen
