#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import_export/excel_template/xlsx_reader.h"

namespace morvalen {

struct TplTeacher {
    std::string name;  // never empty
    std::string code;
    std::string email;
};

struct TplRoom {
    std::string name;  // never empty
    std::optional<std::int64_t> capacity;
};

struct TplLecture {
    std::string course;
    std::string group;
    std::string subject;
    std::string teacher;
    std::string room;
    std::int64_t hoursPerWeek = 1;
};

// The rows of a filled spreadsheet template, in row order.
struct ExcelTemplateData {
    std::vector<TplTeacher> teachers;
    std::vector<TplRoom> rooms;
    std::vector<std::string> courses;
    std::vector<TplLecture> lectures;
    std::vector<std::string> warnings;
    // What of the workbook was not carried: sheets of no known kind (the blank template's
    // Instructions aside), header columns of no known meaning ("Teachers: Notes"), and filled
    // rows without the name (or course and subject) a record needs, per sheet in sheet order.
    std::vector<std::string> sheetsNotRead;
    std::vector<std::string> columnsNotRead;
    std::vector<std::pair<std::string, std::int64_t>> rowsNotRead;
    // What was assumed for a lecture row: no course, no subject, no hours of at least 1.
    std::int64_t lecturesWithoutCourse = 0;
    std::int64_t lecturesWithoutSubject = 0;
    std::vector<std::string> lecturesWithoutHours;
    std::int64_t capacitiesNotNumbers = 0;
};

// Reads the sheets of a filled template. Lenient about layout: sheets and columns are found by
// keywords in their names (English, Spanish and Catalan words); blank rows, the header row and
// example rows are skipped; decimal commas are accepted.
class ExcelTemplateParser {
public:
    using Keywords = std::vector<std::string_view>;

    static constexpr const char* nothingFoundWarning =
        "No Teachers, Rooms or Lectures rows were found \xE2\x80\x94 check the tab names and that you filled the "
        "template (not just the example rows).";

    static bool looksLikeTemplate(const XlsxSheets& workbook);
    static ExcelTemplateData parse(const XlsxSheets& workbook);

    static std::optional<std::string> _find(const XlsxSheets& workbook, const Keywords& keywords);
    static const XlsxGrid* _rows(const XlsxSheets& workbook, const Keywords& keywords);
    static std::vector<std::string> _header(const XlsxGrid& grid);
    // The data rows: blank rows, the header and example rows ("e.g." or "(example" in column A) left out.
    static std::vector<const std::vector<std::string>*> _data(const XlsxGrid& grid);
    static int _col(const std::vector<std::string>& header, const Keywords& keywords, const Keywords& avoid = {});
    static std::string _at(const std::vector<std::string>& row, int column);
    // A number with "," or "." as the decimal mark, rounded half away from zero.
    static std::optional<std::int64_t> _int(std::string_view text);
};

}  // namespace morvalen
