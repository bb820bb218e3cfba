#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "import_export/importer.h"
#include "import_export/timetabler/timetabler_csv_parser.h"

namespace morvalen {

struct TimetablerImportResult;

// Builds the school object of a converted TimeTabler export. Lessons group into teaching units
// (year, class, group and subject); each year becomes a course, each group label a student
// group, each subject a course lecture, and each distinct day and period of a unit a fixed
// session. A two-week timetable is folded onto one week.
//
// A joint lesson (one teacher with several groups at one day and period of one week) is taught
// once: the groups' sessions there are the children of one multi-session that carries the
// place, so the teacher is charged once.
class TimetablerImporter : Importer {
public:
    TimetablerImportResult build(const TimetablerData& data, const std::string& schoolName);

    static std::string _yearOf(const TimetablerLesson& lesson);
    static std::string _groupLabel(const TimetablerLesson& lesson);

private:
    static nlohmann::ordered_json _buildTimeCollection(std::int64_t id, std::int64_t days, std::int64_t slots);
};

// A TimeTabler conversion counts years and groups; every session it writes is placed, a joint
// lesson once per group.
struct TimetablerImportResult : ImportResult {
    std::int64_t yearCount = 0;
    std::int64_t groupCount = 0;
};

}  // namespace morvalen
