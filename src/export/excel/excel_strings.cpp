/*
 * Copies one language's texts into plain strings and answers day names from them, falling back to
 * numbered days.
 */
#include "export/excel/excel_strings.h"

#include "generated/s.h"

namespace morvalen {

std::string ExcelStrings::dayName(int index) const {
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (index >= 0 && static_cast<std::size_t>(index) < dayNames.size())
        return dayNames[static_cast<std::size_t>(index)];
    // Calling an empty std::function throws, so without one the bare number is used.
    if (dayNumber) return dayNumber(index + 1);
    return std::to_string(index + 1);
}

ExcelStrings ExcelStrings::fromTable(const S& s) {
    ExcelStrings strings;
    strings.dayNames = {s.monday(), s.tuesday(), s.wednesday(), s.thursday(), s.friday(), s.saturday(), s.sunday()};
    strings.timeColumnHeader = s.excelTimeColumnHeader();
    strings.multiLabel = s.excelMultiLabel();
    strings.studentsPosterTitle = s.excelStudentsPosterTitle();
    strings.teachersPosterTitle = s.excelTeachersPosterTitle();
    strings.studentGroupsLabel = s.studentGroups();
    strings.professorsLabel = s.professors();
    strings.dayNumber = [s](int day) { return s.pdfDayNumber(day); };
    strings.byline = s.exportByline();
    return strings;
}

}  // namespace morvalen
