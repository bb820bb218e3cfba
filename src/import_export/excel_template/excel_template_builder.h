#pragma once

#include <string>
#include <vector>

namespace morvalen {

class XlsxSheet;

// Writes the blank import template: an instructions sheet and the Teachers, Rooms, Courses and
// Lectures sheets, each with a header row and one grey example row that the template reader skips.
class ExcelTemplateBuilder {
public:
    static constexpr const char* proposedFileName = "morvalen-import-template.xlsx";

    // The bytes of the template workbook.
    static std::string build();

    static void _instructions(XlsxSheet& sheet);
    static void _table(XlsxSheet& sheet, const std::vector<std::string>& headers,
                       const std::vector<std::string>& example, const std::vector<double>& widths);
};

}  // namespace morvalen
