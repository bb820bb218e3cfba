/*
 * Assembles the import template as an xlsx workbook in memory and hands back its encoded bytes.
 * One sheet is filled with fixed instruction lines; the other four go through a shared table
 * layout, with headings in row 0 and a sample in row 1. The sheet names, headings and samples are
 * also what ExcelTemplateParser matches on, so new wording here has to stay within the keywords
 * listed there.
 */
#include "import_export/excel_template/excel_template_builder.h"

#include <array>

#include "export/excel/xlsx_writer.h"

namespace morvalen {

namespace {

XlsxStyle titleStyle() {
    XlsxStyle style;
    style.bold = true;
    style.fontSize = 14;
    return style;
}

XlsxStyle headerStyle() {
    XlsxStyle style;
    style.fill = "2E5AAC";
    style.fontColor = "FFFFFF";
    style.bold = true;
    style.border = true;
    return style;
}

XlsxStyle exampleStyle() {
    XlsxStyle style;
    style.fontColor = "999999";
    style.border = true;
    return style;
}

// The instructions, one line a row; the first is the title.
const std::array<const char*, 12> instructionLines = {
    "Morvalen \xE2\x80\x94 import template",
    "",
    "Fill in the Teachers, Rooms, Courses and Lectures tabs, then import this file into Morvalen (Import "
    "\xE2\x86\x92 Spreadsheet template).",
    "",
    "Teachers:  one row per teacher. Name (required), Code (a short mnemonic used in the Lectures tab), Email "
    "(optional).",
    "Rooms:     one row per room. Name (required), Capacity (optional number).",
    "Courses:   one row per class / cohort / year group (e.g. \"Year 7\", \"5A\").",
    "Lectures:  one row per subject taught. Course (a Course name), Group (the class/section \xE2\x80\x94 optional, "
    "defaults to the Course), Subject, Teacher (a Name or Code), Room, Hours per week (a number).",
    "",
    "The grey example rows show the expected shape \xE2\x80\x94 delete or overwrite them.",
    "Teachers and rooms referenced in Lectures are created automatically if you forget to list them in their own "
    "tab (you will get a warning).",
    "Lessons are imported unscheduled; run the solver in Morvalen to place them on the timetable.",
};

}  // namespace

// Row i of the sheet holds instructionLines[i], so the empty strings in the array become the blank
// rows between paragraphs. Row 0 is written apart from the loop because it takes the title style.
void ExcelTemplateBuilder::_instructions(XlsxSheet& sheet) {
    sheet.setColWidth(0, 90);
    sheet.setCell(0, 0, instructionLines[0], titleStyle());
    for (std::size_t i = 1; i < instructionLines.size(); ++i)
        sheet.setCell(static_cast<int>(i), 0, instructionLines[i]);
}

void ExcelTemplateBuilder::_table(XlsxSheet& sheet, const std::vector<std::string>& headers,
                                  const std::vector<std::string>& example, const std::vector<double>& widths) {
    const XlsxStyle header = headerStyle();
    const XlsxStyle sample = exampleStyle();
    for (std::size_t i = 0; i < headers.size(); ++i) {
        sheet.setCell(0, static_cast<int>(i), headers[i], header);
        // A widths list shorter than headers is allowed: the columns past its end get no width
        // from here.
        if (i < widths.size()) sheet.setColWidth(static_cast<int>(i), widths[i]);
    }
    for (std::size_t i = 0; i < example.size(); ++i) sheet.setCell(1, static_cast<int>(i), example[i], sample);
}

std::string ExcelTemplateBuilder::build() {
    XlsxWorkbook workbook;
    _instructions(workbook.addSheet("Instructions"));
    // The first cell of a sample has to start with "e.g.": ExcelTemplateParser::_data drops rows
    // by that prefix, and without it the sample would be imported as a real teacher.
    _table(workbook.addSheet("Teachers"), {"Name", "Code", "Email"},
           {"e.g. Jane Smith", "JSM", "jane.smith@example.org"}, {16, 8, 28});
    _table(workbook.addSheet("Rooms"), {"Name", "Capacity"}, {"e.g. Room 101", "30"}, {16, 10});
    _table(workbook.addSheet("Courses"), {"Name"}, {"e.g. Year 7"}, {20});
    // JSM repeats the code of the Teachers sample, to show that a lecture may refer to a teacher
    // by code.
    _table(workbook.addSheet("Lectures"), {"Course", "Group", "Subject", "Teacher", "Room", "Hours per week"},
           {"e.g. Year 7", "7A", "Mathematics", "JSM", "Room 101", "4"}, {14, 10, 18, 10, 14, 14});
    return workbook.encode();
}

}  // namespace morvalen
