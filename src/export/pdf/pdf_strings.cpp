/*
 * Copies the words that the PDF export prints out of a message table into a plain struct. Fixed
 * words become strings at once, while texts that need a number become functions called later.
 */
#include "export/pdf/pdf_strings.h"

#include "generated/s.h"
#include "services/localization/lookup_s.h"

namespace morvalen::pdf {

PdfStrings PdfStrings::from(const S& table) {
    PdfStrings strings;
    strings.dayNamesShort = {table.mondayShort(), table.tuesdayShort(),  table.wednesdayShort(), table.thursdayShort(),
                             table.fridayShort(), table.saturdayShort(), table.sundayShort()};
    // The table is captured by copy, here and in pageOf, because these functions can outlive the
    // reference passed in.
    strings.dayNumber = [table](long long day) { return table.pdfDayNumber(day); };
    strings.timeColumnHeader = table.excelTimeColumnHeader();
    strings.multiSessionDetails = table.pdfMultiSessionDetails();
    strings.multiLabel = table.excelMultiLabel();
    strings.session = table.session();
    strings.lecture = table.lecture();
    strings.professor = table.professor();
    strings.room = table.room();
    strings.group = table.group();
    strings.professorSchedule = table.pdfProfessorSchedule();
    strings.roomSchedule = table.pdfRoomSchedule();
    strings.studentGroupSchedule = table.pdfStudentGroupSchedule();
    strings.meetingSchedule = table.pdfMeetingSchedule();
    strings.standBySchedule = table.pdfStandBySchedule();
    strings.timetable = table.timetable();
    strings.tableOfContents = table.pdfTableOfContents();
    strings.timetables = table.timetables();
    strings.pageOf = [table](long long page, long long total) { return table.pdfPageOf(page, total); };
    strings.byline = table.exportByline();
    return strings;
}

PdfStrings PdfStrings::current() {
    return from(lookupS("en"));
}

std::string PdfStrings::dayNameShort(long long index) const {
    if (index >= 0 && index <= 6) return dayNamesShort[static_cast<std::size_t>(index)];
    // Index 7 asks for day number 8. The "Day 8" form is for a PdfStrings that was not built by
    // from, where dayNumber is empty and calling it would throw.
    return dayNumber ? dayNumber(index + 1) : "Day " + std::to_string(index + 1);
}

}  // namespace morvalen::pdf
