#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import_export/converted_document.h"
#include "utils/ordered_map.h"

namespace morvalen {

// One lesson row of a TimeTabler export.
struct TimetablerLesson {
    std::string day;  // the day code as written ("Mon")
    // The week letter after the day code in a two-week timetable ("A"), else "".
    std::string week;
    std::int64_t period = 0;  // 1-based
    std::int64_t length = 1;
    std::string classCode;
    std::string altClassCode;
    std::string teacherCode;
    std::string subject;
    std::string groupSuffix;
    std::string room;
    std::string yearName;
    std::string groupPrefix;

    // 0 (Monday) to 6, or -1 for an unknown day code.
    std::int64_t dayIndex() const;
    std::string unitKey() const;
};

struct TimetablerData {
    OrderedMap<std::string, std::string> teachers;  // code → name
    OrderedSet subjects;
    OrderedSet rooms;
    std::vector<TimetablerLesson> lessons;
    bool twoWeek = false;
    // Lines that are neither basic data nor lesson rows (headings, other codes, short rows), by
    // their first cell.
    CountedNames linesNotRead;

    bool hasGrid() const { return !lessons.empty(); }
};

// Reads a TimeTabler CSV export: basic-data rows (teachers, subjects, rooms) and lesson rows.
class TimetablerCsvParser {
public:
    // More lesson and basic-data rows than this are refused: every row is held in memory, and a
    // document holds at most 100,000 sessions, teachers or rooms.
    static constexpr std::size_t maxRows = 300'000;

    static bool looksLikeTimetabler(std::string_view text);
    // Never fails on content; throws a FormatError beyond maxRows.
    static TimetablerData parse(std::string_view text);
    static bool _isLessonRow(const std::vector<std::string>& cells);
};

}  // namespace morvalen
