#pragma once

#include <functional>
#include <string>
#include <vector>

namespace morvalen {

class S;

// The words of the timetable workbook, filled from the localized texts by whoever starts the
// export; the workbook code never looks texts up itself.
struct ExcelStrings {
    std::vector<std::string> dayNames;  // index 0 = Monday
    std::string timeColumnHeader;
    std::string multiLabel;
    std::string studentsPosterTitle;
    std::string teachersPosterTitle;
    std::string studentGroupsLabel;
    std::string professorsLabel;
    std::function<std::string(int)> dayNumber;  // the name of a day without a name
    std::string byline = "by Morvalen Timetable";  // below every sheet

    // dayNames[index], else dayNumber(index + 1).
    std::string dayName(int index) const;

    // The words of one language's table.
    static ExcelStrings fromTable(const S& s);
};

}  // namespace morvalen
