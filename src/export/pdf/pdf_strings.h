#pragma once

#include <array>
#include <functional>
#include <string>

namespace morvalen {
class S;
}

namespace morvalen::pdf {

// The words printed in PDFs, read once from a message table.
struct PdfStrings {
    std::array<std::string, 7> dayNamesShort;  // Monday first
    std::function<std::string(long long)> dayNumber;
    std::string timeColumnHeader;
    std::string multiSessionDetails;
    std::string multiLabel;
    std::string session;
    std::string lecture;
    std::string professor;
    std::string room;
    std::string group;
    std::string professorSchedule;
    std::string roomSchedule;
    std::string studentGroupSchedule;
    std::string meetingSchedule;
    std::string standBySchedule;
    std::string timetable;
    std::string tableOfContents;
    std::string timetables;
    std::function<std::string(long long, long long)> pageOf;
    // The middle of every page's footer.
    std::string byline = "by Morvalen Timetable";

    static PdfStrings from(const S& table);
    // From the English table, whatever the user's language.
    static PdfStrings current();

    // The short day name for 0 to 6, else the day-number text of index + 1.
    std::string dayNameShort(long long index) const;
};

}  // namespace morvalen::pdf
