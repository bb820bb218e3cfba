/*
 * Lays one timetable out as a week grid. The distinct slots of the time collections become sorted
 * rows, and each session is then matched to a top row and a span of rows. These matches can
 * enlarge the grid, so they are made before any cell is written. The heads, time labels and empty
 * grid cells come next, and the sessions are written over them in timetable order, merging
 * downwards where they last more than one row.
 */
#include "export/excel/individual_sheet_builder.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "export/excel/excel_format_utils.h"
#include "export/excel/xlsx_writer.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// One grid row: the minutes place and match sessions, while the two texts serve only the row's
// label.
struct RowSlot {
    std::int64_t start = 0;
    std::int64_t duration = 0;
    std::string startTime;
    std::string endTime;
    std::int64_t end() const { return start + duration; }
};

std::vector<RowSlot> rowSlotsOf(const std::vector<TimeCollectionData>& collections) {
    std::vector<RowSlot> rows;
    std::set<std::pair<std::int64_t, std::int64_t>> seen;
    for (const auto& collection : collections) {
        for (const auto& slot : collection.timeSlots) {
            // Collections sharing a start and duration share one row, labelled with the texts of
            // the first one met.
            if (!seen.insert({slot.startMinutes, slot.durationMinutes}).second) continue;
            rows.push_back({slot.startMinutes, slot.durationMinutes, slot.startTime, slot.endTime});
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const RowSlot& a, const RowSlot& b) {
        if (a.start != b.start) return a.start < b.start;
        // At equal starts the longer slot comes first, so that a session in it can span the
        // shorter ones below: with rows 480-570, 480-525 and 525-570, a session at 480 lasting 90
        // covers all three.
        return a.duration > b.duration;
    });
    return rows;
}

// Prefers a row with the same start and slot duration, then the first with the same start, and
// last the session's own slot index, which may lie outside the rows.
std::int64_t rowOf(const SessionData& session, const std::vector<RowSlot>& rows) {
    if (session.startMinutes) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].start == *session.startMinutes && session.slotDurationMinutes &&
                rows[i].duration == *session.slotDurationMinutes)
                return static_cast<std::int64_t>(i);
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].start == *session.startMinutes) return static_cast<std::int64_t>(i);
        }
    }
    return session.timeSlot;
}

// Counts the top row plus the following rows that lie wholly within the session's time, stopping
// at the first that does not. With rows 480-525 and 535-580, a session at 480 lasting 100 ends at
// 580 and spans 2. Without times, or with a top outside the rows, the stored duration counts as
// rows, at least 1.
std::int64_t spanOf(const SessionData& session, std::int64_t top, const std::vector<RowSlot>& rows) {
    const auto count = static_cast<std::int64_t>(rows.size());
    if (session.startMinutes && session.durationMinutes && top >= 0 && top < count) {
        const std::int64_t start = *session.startMinutes;
        const std::int64_t end = start + *session.durationMinutes;
        std::int64_t span = 1;
        for (std::int64_t i = top + 1; i < count; ++i) {
            const RowSlot& row = rows[static_cast<std::size_t>(i)];
            if (row.start < start || row.end() > end) break;
            ++span;
        }
        return span;
    }
    return session.duration > 0 ? session.duration : 1;
}

std::string composeCell(const SessionData& session, ExportType type) {
    std::vector<std::string> parts;
    const auto add = [&parts](const std::optional<std::string>& value) {
        if (!value) return;
        std::string trimmed = text::trim(*value);
        // A text equal to one already listed is skipped, so a group named like its lecture shows
        // once.
        if (trimmed.empty() || std::find(parts.begin(), parts.end(), trimmed) != parts.end()) return;
        parts.push_back(std::move(trimmed));
    };
    add(session.lectureName);
    if (type != ExportType::studentGroups) add(session.studentGroupName);
    if (type != ExportType::professors) add(session.professorName);
    if (type != ExportType::rooms) add(session.roomName);
    return text::join(parts, "\n");
}

}  // namespace

void buildIndividualSheet(XlsxSheet& sheet, const TimetableData& timetable,
                          const std::vector<TimeCollectionData>& timeCollections, ExportType type,
                          const ExcelStrings& strings) {
    const std::vector<RowSlot> rows = rowSlotsOf(timeCollections);

    std::vector<std::int64_t> tops;
    tops.reserve(timetable.sessions.size());
    std::int64_t rowCount = static_cast<std::int64_t>(rows.size());
    for (const auto& session : timetable.sessions) {
        const std::int64_t top = rowOf(session, rows);
        tops.push_back(top);
        // A session past the known slots adds rows: with 5 slots, a top of 6 and a span of 2 make
        // 8 rows.
        rowCount = std::max(rowCount, top + spanOf(session, top, rows));
    }
    // Keeps rowCount - 1 from going negative, since it is the upper bound of the clamps below.
    rowCount = std::max<std::int64_t>(rowCount, 1);

    std::set<std::int64_t> daySet;
    std::int64_t dayCount = 0;
    for (const auto& collection : timeCollections) dayCount = std::max(dayCount, collection.numberOfDays);
    for (std::int64_t day = 0; day < dayCount; ++day) daySet.insert(day);
    for (const auto& session : timetable.sessions) {
        // A session can add a day its collections lack: with days 0 to 4 and a session on day 6,
        // day 6 takes column 6 and day 5 gets none.
        if (session.dayOfWeek >= 0) daySet.insert(session.dayOfWeek);
    }
    if (daySet.empty()) daySet.insert(0);
    const std::vector<std::int64_t> days(daySet.begin(), daySet.end());
    // The binary search relies on the set having sorted the days; column 0 holds the times, hence
    // the + 1.
    const auto columnOfDay = [&days](std::int64_t day) -> int {
        const auto found = std::lower_bound(days.begin(), days.end(), day);
        if (found == days.end() || *found != day) return -1;
        return static_cast<int>(found - days.begin()) + 1;
    };

    sheet.setCell(0, 0, strings.timeColumnHeader, excel_styles::headerStyle);
    sheet.setColWidth(0, 14);
    for (std::size_t p = 0; p < days.size(); ++p) {
        sheet.setCell(0, static_cast<int>(p) + 1, strings.dayName(static_cast<int>(days[p])),
                      excel_styles::headerStyle);
        sheet.setColWidth(static_cast<int>(p) + 1, 22);
    }
    for (std::int64_t r = 0; r < rowCount; ++r) {
        const int row = static_cast<int>(r) + 1;
        // Rows beyond the known slots have no times, so they show their one-based number.
        const std::string label =
            r < static_cast<std::int64_t>(rows.size())
                ? timeRangeLabel(rows[static_cast<std::size_t>(r)].startTime, rows[static_cast<std::size_t>(r)].endTime)
                : std::to_string(r + 1);
        sheet.setCell(row, 0, label, excel_styles::rowStyle);
        for (std::size_t p = 0; p < days.size(); ++p)
            sheet.setCell(row, static_cast<int>(p) + 1, "", excel_styles::gridStyle);
    }

    // Rows already inside a merge, per column: two colliding sessions must not give overlapping
    // merged ranges, which spreadsheet programs refuse as a damaged file.
    std::vector<std::vector<bool>> merged(days.size() + 1,
                                          std::vector<bool>(static_cast<std::size_t>(rowCount), false));
    for (std::size_t i = 0; i < timetable.sessions.size(); ++i) {
        const SessionData& session = timetable.sessions[i];
        const int column = columnOfDay(session.dayOfWeek);
        if (column < 0) continue;
        // Pulls a top outside the grid to its nearest row, as it indexes the covered flags below.
        const std::int64_t o = std::clamp<std::int64_t>(tops[i], 0, rowCount - 1);
        const XlsxStyle style =
            excel_styles::itemSessionStyle(normalizeHex(session.backgroundColor), normalizeHex(session.fontColor));
        sheet.setCell(static_cast<int>(o) + 1, column, composeCell(session, type), style);
        // The span is taken afresh from the clamped row and cut off at the grid's last row.
        std::int64_t end = std::clamp<std::int64_t>(o + spanOf(session, o, rows) - 1, o, rowCount - 1);
        auto& covered = merged[static_cast<std::size_t>(column)];
        // A session starting inside an earlier merge gets no merge of its own.
        if (covered[static_cast<std::size_t>(o)]) continue;
        for (std::int64_t r = o + 1; r <= end; ++r) {
            // Ends the merge just above a taken row: with o at 1, end at 4 and row 3 covered, end
            // becomes 2.
            if (covered[static_cast<std::size_t>(r)]) {
                end = r - 1;
                break;
            }
        }
        if (end <= o) continue;
        for (std::int64_t r = o + 1; r <= end; ++r) sheet.setCell(static_cast<int>(r) + 1, column, "", style);
        // The top row is flagged too, so a later session starting there is caught by the check
        // above.
        for (std::int64_t r = o; r <= end; ++r) covered[static_cast<std::size_t>(r)] = true;
        sheet.merge(static_cast<int>(o) + 1, column, static_cast<int>(end) + 1, column);
    }
}

}  // namespace morvalen
