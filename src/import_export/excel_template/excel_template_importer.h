#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "import_export/excel_template/excel_template_parser.h"
#include "import_export/importer.h"
#include "utils/ordered_map.h"
#include "utils/owned_json.h"

namespace morvalen {

struct ExcelTemplateImportResult;

// Builds the school object of a filled template: each course becomes a course, each group that
// the lectures name a student group of it (a course without groups gets one of its own name),
// each subject a course lecture with one group lecture per group; every lesson arrives unplaced,
// with as many sessions as its hours per week.
class ExcelTemplateImporter : Importer {
public:
    static constexpr std::int64_t days = 5;
    static constexpr std::int64_t slots = 8;

    ExcelTemplateImportResult build(const ExcelTemplateData& data, const std::string& schoolName);

    struct Req {
        OrderedSet teachers;
        OrderedSet rooms;
        std::int64_t weekly = 0;
    };

private:
    static nlohmann::ordered_json _buildTimeCollection(std::int64_t id);
    std::optional<std::string> _professorIdFor(const std::string& textValue);
    std::optional<std::string> _roomIdFor(const std::string& textValue);
    // The week the template does not give, the defaults put in for lecture rows, and what of
    // the workbook was not carried; one text per kind, with its count.
    static std::vector<std::string> _whatWasAssumedOrLeft(
        const ExcelTemplateData& data,
        const OrderedMap<std::string, OrderedMap<std::string, OrderedMap<std::string, Req>>>& structure);

    OwnedJson _teachers;
    OwnedJson _rooms;
    OrderedMap<std::string, std::string> _teacherIds;
    OrderedMap<std::string, std::string> _roomIds;
};

// A template conversion counts courses, groups and every session (all unplaced).
struct ExcelTemplateImportResult : ImportResult {
    std::int64_t courseCount = 0;
    std::int64_t groupCount = 0;
    std::int64_t sessions = 0;
};

}  // namespace morvalen
