#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "import_export/additio/additio_csv_parser.h"
#include "import_export/importer.h"
#include "utils/ordered_map.h"
#include "utils/owned_json.h"

namespace morvalen {

struct AdditioImportResult;

// Builds the school object of a converted Additio roster export. A roster knows no timetable:
// each group name splits into a grade (a course) and a section (a student group), each subject
// becomes a course lecture with one unplaced session a week per section that takes it, and the
// week is a default grid of 5 days of 8 one-hour slots. Only the sections' sizes are kept.
class AdditioImporter : Importer {
public:
    // Once per importer.
    AdditioImportResult buildAll(const std::vector<AdditioGroup>& groups, const std::string& schoolName);

    static std::string _stripSubject(const std::string& name, const std::string& subject);
    // The grade and the section ("" when the name does not split).
    static std::pair<std::string, std::string> _splitGradeSection(const std::string& name);

private:
    struct _Section {
        std::string name;
        std::int64_t studentCount = 0;
        std::optional<std::string> teacher;
        std::set<std::string> subjectKeys;
        OrderedMap<std::string, std::optional<std::string>> subjectTeachers;
    };
    struct _Grade {
        std::string name;
        OrderedMap<std::string, _Section> sections;
        OrderedMap<std::string, std::string> subjects;
    };

    nlohmann::ordered_json _defaultTimeCollection(std::int64_t id) const;
    std::string _professorFor(const std::string& name);
    std::vector<std::string> _makeSessions(std::int64_t groupLectureId);
    // What the export did not give (the week) and what of its sections was not carried.
    void _warnWhatWasLeft(const std::vector<AdditioGroup>& groups);

    std::optional<std::string> _tcId;
    std::optional<std::int64_t> _perWeek;
    OrderedMap<std::string, std::string> _teacherIds;
    OwnedJson _professors;
    OwnedJson _sessions;
};

// An Additio conversion counts grades and sections, every session (all unplaced) and the students
// of the sections.
struct AdditioImportResult : ImportResult {
    std::int64_t gradeCount = 0;
    std::int64_t sectionCount = 0;
    std::int64_t sessionCount = 0;
    std::int64_t studentTotal = 0;
};

}  // namespace morvalen
