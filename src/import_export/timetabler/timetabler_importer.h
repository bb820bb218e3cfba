#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "import_export/converted_document.h"
#include "import_export/import_budget.h"
#include "import_export/timetabler/timetabler_csv_parser.h"
#include "utils/owned_json.h"

namespace morvalen {

// What one TimeTabler conversion produced: the school object written and its counts.
struct TimetablerImportResult {
    OwnedJson school;
    std::int64_t teacherCount = 0;
    std::int64_t roomCount = 0;
    std::int64_t yearCount = 0;
    std::int64_t groupCount = 0;
    std::int64_t lectureCount = 0;
    std::int64_t optionalCount = 0;
    // The groups' placed sessions written (a joint lesson counts once per group).
    std::int64_t placedCount = 0;
    std::vector<std::string> warnings;
};

struct TimetablerConversionResult {
    std::string outputPath;
    TimetablerImportResult result;
};

// Builds the school object of a converted TimeTabler export. Lessons group into teaching units
// (year, class, group and subject); each year becomes a course, each group label a student
// group, each subject a course lecture, and each distinct day and period of a unit a fixed
// session. A two-week timetable is folded onto one week.
//
// A joint lesson (one teacher with several groups at one day and period of one week) is taught
// once: the groups' sessions there are the children of one multi-session that carries the
// place, so the teacher is charged once.
class TimetablerImporter {
public:
    TimetablerImportResult build(const TimetablerData& data, const std::string& schoolName);

    static std::string _yearOf(const TimetablerLesson& lesson);
    static std::string _groupLabel(const TimetablerLesson& lesson);

private:
    std::int64_t _id() { return _nextId++; }
    static nlohmann::ordered_json _buildTimeCollection(std::int64_t id, std::int64_t days, std::int64_t slots);

    std::int64_t _nextId = 1;
    ImportWarnings _warnings;
    ImportBudget _budget;
};

}  // namespace morvalen
