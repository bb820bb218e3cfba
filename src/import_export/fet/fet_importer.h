#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "import_export/converted_document.h"
#include "import_export/fet/fet_data.h"
#include "utils/owned_json.h"

namespace morvalen {

// What one FET conversion produced: the school object written and its counts.
struct FetImportResult {
    OwnedJson school;
    std::int64_t teacherCount = 0;
    std::int64_t roomCount = 0;
    std::int64_t yearCount = 0;
    std::int64_t classCount = 0;
    std::int64_t lectureCount = 0;
    std::int64_t optionalCount = 0;
    // Lessons per student group, as FET places them (a lesson shared by two groups counts twice).
    std::int64_t placedCount = 0;
    std::int64_t unplacedCount = 0;
    std::vector<std::string> warnings;
};

struct FetConversionResult {
    std::string outputPath;
    FetImportResult result;
};

// Builds the school object of a converted FET file: FET years become courses, groups student
// groups, subjects course lectures with one group lecture per group, activities sessions. One
// importer serves one conversion.
//
// An activity that reaches several groups is one lesson in FET: the groups' sessions of it are
// joined in one multi-session, so the solvers place them together and the teacher is charged once.
class FetImporter {
public:
    FetImportResult build(const FetData& data, const std::string& schoolName);

private:
    struct Sess {
        std::int64_t day = -1;
        std::int64_t hour = -1;
        std::int64_t length = 1;
        // Index of the FET activity in the file; the sessions of one activity are one lesson.
        std::size_t activity = 0;
        // Whether this is the activity's first session in its group (only those are joined).
        bool joins = false;
    };
    struct SubjReq {
        FetOrderedSet teachers;
        std::vector<Sess> sessions;
    };
    struct GroupAgg {
        std::string name;
        FetOrderedMap<std::string, SubjReq> subjects;
        std::vector<std::vector<std::int64_t>> wishes;
    };
    struct YearAgg {
        std::string name;
        FetOrderedMap<std::string, GroupAgg> groups;
    };
    using GroupRef = std::pair<std::string, std::string>;  // (year, group)

    std::int64_t _id() { return _nextId++; }
    nlohmann::ordered_json _buildTimeCollection(const FetData& data, std::int64_t id, std::int64_t days,
                                                std::int64_t slots) const;
    static void _applyNotAvailable(std::vector<std::vector<std::int64_t>>& grid, const FetOrderedSet* keys);
    void _emitConstraintWarnings(const FetData& data, std::int64_t optionalCount);

    std::int64_t _nextId = 1;
    ImportWarnings _warnings;
    std::int64_t _placedCount = 0;
    std::int64_t _unplacedCount = 0;
};

}  // namespace morvalen
