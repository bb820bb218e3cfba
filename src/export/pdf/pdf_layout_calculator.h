#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "export/pdf/pdf_export_config.h"
#include "export/pdf/pdf_layout.h"

namespace morvalen {
class MVObject;
class School;
class Session;
class TimeCollection;
}  // namespace morvalen

namespace morvalen::pdf {

// One row of an individual timetable grid.
struct TimeSlotInfo {
    std::int64_t startMinutes = 0;
    std::int64_t durationMinutes = 0;
    std::string label;  // 08:00-09:00

    // Whether the slot of that day exists in the collection with exactly this start and duration.
    bool matchesSlot(std::int64_t day, std::int64_t slot, const TimeCollection* timeCollection) const;
};

struct IndividualTimetableLayout {
    PageFormat pageFormat;
    std::vector<int> workingDays;
    std::vector<TimeSlotInfo> timeSlots;
    double dayColumnWidth = 0;
    double rowHeight = 0;
    // Filled by the page builder: the sessions written out in the details box.
    std::vector<std::shared_ptr<Session>> extensiveMultiSessions;

    bool hasExtensiveMultiSessions() const { return !extensiveMultiSessions.empty(); }
};

// What an object's timetable occupies: "start|duration" of slots, and the end minutes of spans.
struct UsedTimes {
    std::set<std::string> slots;
    std::set<std::int64_t> spanEnds;
};

// One column of a school report's time axis.
struct TimeColumn {
    int day = 0;
    std::string label;
    std::int64_t startMinutes = 0;
    std::int64_t durationMinutes = 0;
};

struct SchoolReportLayout {
    PageFormat pageFormat;
    std::vector<TimeColumn> timeColumns;
    double rowHeight = 0;
    // "collection id|day|slot" to column index.
    std::map<std::string, int> slotColumns;
    std::optional<std::string> mainTimeCollectionId;
};

// The geometry of the PDF pages, fixed before anything is drawn. Stateless.
class PDFLayoutCalculator {
public:
    static PageFormat getPageFormat(PageSize pageSize, PageOrientation orientation);
    // Width less the layout's fixed 72 pt of margins; throws ArgumentError when nothing is left.
    static double calculateAvailableWidth(const PageFormat& format);
    static double calculateAvailableHeight(const PageFormat& format, double headerHeight = 40,
                                           double footerHeight = 20);
    static double calculateRowHeight(int rows, double availableHeight);
    // One point is kept back for the grid's closing line where the space allows.
    static double fittingRowHeight(int rows, double availableHeight);

    // The layout of one object's page; fallbackSchool stands in for an object that knows no school.
    static IndividualTimetableLayout calculateIndividualTimetableLayout(MVObject& item, PageSize pageSize,
                                                                        PageOrientation orientation,
                                                                        const School* fallbackSchool = nullptr);

    static SchoolReportLayout calculateSchoolReportLayout(const School& school, PageSize pageSize,
                                                          PageOrientation orientation, bool forProfessors);
    static std::pair<std::vector<TimeColumn>, std::map<std::string, int>> calculateUnionTimeColumns(
        const std::vector<std::shared_ptr<TimeCollection>>& timeCollections);

    // The time collections the object's sessions use (by id text, compared as texts), else its own.
    static std::vector<std::shared_ptr<TimeCollection>> getTimeCollectionsForItem(
        MVObject& item, const School* fallbackSchool = nullptr);
    static std::shared_ptr<TimeCollection> getTimeCollectionForItem(MVObject* item,
                                                                    const School* fallbackSchool = nullptr);
    static UsedTimes usedTimes(MVObject& item);
    static std::vector<TimeSlotInfo> uniqueTimeSlotsMulti(
        const std::vector<std::shared_ptr<TimeCollection>>& collections, const std::vector<int>& days,
        const std::optional<UsedTimes>& used = std::nullopt);
};

// The shortest decimal text with at least one decimal: 72.0, 841.8897637795275.
std::string realText(double value);
// HH:MM of a minute count wrapped into the day.
std::string clockText(std::int64_t minutes);

}  // namespace morvalen::pdf
