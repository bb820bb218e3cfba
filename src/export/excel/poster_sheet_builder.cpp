/*
 * Turns owners and their placed sessions into one spreadsheet page. The sessions are gathered
 * first, then the time collections they refer to, then the slots in use; from these comes one week
 * axis shared by the rows. The head is written from that axis, and each owner row is filled in two
 * passes: sessions are collected per start column, then written and merged. Axis columns count
 * from 0, while sheet columns are one higher because column 0 holds the owner labels. Exceptions
 * thrown while a session or label is read are caught on the spot, so the rest of the sheet is
 * still built.
 */
#include "export/excel/poster_sheet_builder.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "export/excel/excel_format_utils.h"
#include "export/excel/xlsx_writer.h"
#include "export/session_lessons.h"
#include "export/session_time_span.h"
#include "objects/lecture.h"
#include "objects/meeting.h"
#include "objects/mv_object.h"
#include "objects/session_owner.h"
#include "objects/sessions/session.h"
#include "time/mv_time.h"
#include "time/time_collection.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// Used when a lecture gives no usable colour or reading it throws.
constexpr const char* defaultFill = "E3F2FD";

// One column of the week axis.
struct PosterColumn {
    int day = 0;
    std::string label;
    std::int64_t start = 0;
    std::int64_t dur = 0;
    // The first minute after the slot: a start of 480 and a duration of 90 end at 570.
    std::int64_t end() const { return start + dur; }
};

struct DayGroup {
    // Both bounds are inclusive indexes into Axis::columns, so the sheet columns are firstCol + 1
    // to lastCol + 1.
    int firstCol = 0;
    int lastCol = 0;
    int day = 0;
};

// A session cell of one owner row, waiting for its neighbours before it is written.
struct PendingCell {
    std::string text;
    std::string fill;
    std::string font;
    // Counted in axis columns; cut down later if the next pending cell starts inside it.
    int span = 1;
};

using SlotKey = std::pair<std::int64_t, std::int64_t>;                 // start, duration
using SlotOfCollection = std::tuple<std::int64_t, int, std::int64_t>;  // collection id, day, slot

struct OwnerRow {
    std::shared_ptr<MVObject> owner;
    std::vector<std::shared_ptr<Session>> placed;
};

// An object that is not a SessionOwner gives an empty list, so it still gets a row, with an empty
// grid. A negative day or hour marks a session as not placed.
std::vector<std::shared_ptr<Session>> placedSessions(MVObject& owner) {
    std::vector<std::shared_ptr<Session>> placed;
    auto* sessionOwner = dynamic_cast<SessionOwner*>(&owner);
    if (!sessionOwner) return placed;
    try {
        std::unordered_set<std::int64_t> seen;
        for (const auto& session : sessionOwner->getSessions()) {
            if (!session || session->getDay() < 0 || session->getHour() < 0) continue;
            // The first session with an id wins, so a session listed twice is handled once per
            // owner.
            if (!seen.insert(session->id).second) continue;
            placed.push_back(session);
        }
    } catch (...) {
        // What was gathered before the failure stays.
    }
    return placed;
}

// Slots of different collections may point to the same column, because columns are told apart by
// day, start and duration and not by collection.
struct Axis {
    std::vector<PosterColumn> columns;
    std::vector<DayGroup> groups;
    std::map<SlotOfCollection, int> slotColumns;

    // Gives nullopt for a slot that was filtered off the axis or does not exist; the callers then
    // leave out the session or end its span.
    std::optional<int> columnOf(std::int64_t collection, int day, std::int64_t slot) const {
        const auto found = slotColumns.find({collection, day, slot});
        if (found == slotColumns.end()) return std::nullopt;
        return found->second;
    }
};

// Builds each day in two passes: the distinct slots are collected, sorted and made columns, then
// the slots of each collection are mapped to those columns. usedKeys and usedMinutes are indexed
// by day, so with onlyUsedTimes they need at least `days` entries.
Axis buildAxis(const std::vector<std::shared_ptr<TimeCollection>>& collections, int days,
               const std::vector<std::set<SlotKey>>& usedKeys, const std::vector<std::set<std::int64_t>>& usedMinutes,
               bool onlyUsedTimes) {
    Axis axis;
    for (int day = 0; day < days; ++day) {
        struct Candidate {
            std::int64_t dur;
            std::string label;
            std::int64_t start;
        };
        std::vector<Candidate> candidates;
        std::set<SlotKey> keys;
        for (const auto& collection : collections) {
            if (day >= collection->getDays()) continue;
            for (const auto& interval : collection->getTimeSlotsForDay(day)) {
                if (!interval) continue;
                const SlotKey key{interval->getStartMinutes(), interval->getDurationMinutes()};
                // A slot stays if a session uses it or if it starts at the minute a session ends.
                // A session ending at 600 thus keeps the slots that start at 600, even when
                // nothing is placed in them.
                if (onlyUsedTimes && !usedKeys[static_cast<std::size_t>(day)].count(key) &&
                    !usedMinutes[static_cast<std::size_t>(day)].count(key.first))
                    continue;
                // Two collections with the same start and duration share one column.
                if (!keys.insert(key).second) continue;
                candidates.push_back({key.second,
                                      timeRangeLabel(MVTime::fromMinutes(key.first).toString(),
                                                     MVTime::fromMinutes(key.first + key.second).toString()),
                                      key.first});
            }
        }
        // A day without slots gets neither columns nor a group, so it is missing from the head and
        // from the returned day starts.
        if (candidates.empty()) continue;
        // At the same start the longer slot comes first: 480 for 90 minutes stands before 480 for
        // 45.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.start != b.start) return a.start < b.start;
            return a.dur > b.dur;
        });
        const int first = static_cast<int>(axis.columns.size());
        std::map<SlotKey, int> columnOfKey;
        for (const auto& candidate : candidates) {
            columnOfKey[{candidate.start, candidate.dur}] = static_cast<int>(axis.columns.size());
            axis.columns.push_back({day, candidate.label, candidate.start, candidate.dur});
        }
        axis.groups.push_back({first, static_cast<int>(axis.columns.size()) - 1, day});
        // This pass runs over the collections again so that slots dropped above as duplicates also
        // find their shared column. The key uses the raw index k, null entries counted, because a
        // session's hour is compared with that same index.
        for (const auto& collection : collections) {
            if (day >= collection->getDays()) continue;
            const auto& intervals = collection->getTimeSlotsForDay(day);
            for (std::size_t k = 0; k < intervals.size(); ++k) {
                if (!intervals[k]) continue;
                const auto found =
                    columnOfKey.find({intervals[k]->getStartMinutes(), intervals[k]->getDurationMinutes()});
                if (found != columnOfKey.end())
                    axis.slotColumns[{collection->id, day, static_cast<std::int64_t>(k)}] = found->second;
            }
        }
    }
    return axis;
}

// Objects other than a Lecture or a Meeting have no colour to offer and give an empty string.
std::string colourOf(const MVObject& lecture) {
    if (const auto* lective = dynamic_cast<const Lecture*>(&lecture)) return lective->getColor();
    if (const auto* meeting = dynamic_cast<const Meeting*>(&lecture)) return meeting->getColor();
    return "";
}

// The font colour is derived from the final fill, so it also suits the default fill.
std::pair<std::string, std::string> cellColors(const Session& session) {
    std::string fill = defaultFill;
    try {
        if (const auto lecture = lectureOf(session)) {
            if (const auto hex = normalizeHex(colourOf(*lecture))) fill = *hex;
        }
    } catch (...) {
        fill = defaultFill;
    }
    return {fill, contrastFontColor(fill)};
}

// Lessons go on separate lines. In professor mode the group follows its lecture unless both read
// the same.
std::string cellText(Session& session, const MVObject& owner, bool professorMode, const ExcelStrings& strings) {
    const auto lessons = ownerLessons(session, &owner);
    std::string text;
    for (const auto& lesson : lessons) {
        if (!text.empty()) text += "\n";
        text += lesson.lecture;
        if (professorMode && !lesson.group.empty() && lesson.group != lesson.lecture) text += "\n" + lesson.group;
    }
    // Outside professor mode two lessons give three lines: both lecture names, then the label.
    if (!professorMode && lessons.size() > 1) text += "\n" + strings.multiLabel;
    return text;
}

}  // namespace

std::vector<int> buildPosterSheet(const std::string& title, const std::function<std::string(const MVObject&)>& labelOf,
                                  const std::vector<std::shared_ptr<MVObject>>& owners, XlsxSheet& sheet,
                                  const ExcelStrings& strings, bool professorMode) {
    std::vector<OwnerRow> rows;
    rows.reserve(owners.size());
    for (const auto& owner : owners) {
        // Null owners are dropped here, so sheet rows follow `rows` and not the positions in
        // `owners`.
        if (owner) rows.push_back({owner, placedSessions(*owner)});
    }

    // The time collections of the owners and of their placed sessions, ordered by id (ids are
    // integers, so the numeric order is the one the posters and reports share).
    std::map<std::int64_t, std::shared_ptr<TimeCollection>> byId;
    for (const auto& row : rows) {
        try {
            // emplace keeps the first collection seen for an id. The failure of one owner's
            // collection does not stop the others.
            if (auto own = row.owner->getTimeCollection()) byId.emplace(own->id, own);
        } catch (...) {
        }
        for (const auto& session : row.placed) {
            try {
                if (auto collection = session->getTimeCollection()) byId.emplace(collection->id, collection);
            } catch (...) {
            }
        }
    }
    std::vector<std::shared_ptr<TimeCollection>> collections;
    for (const auto& entry : byId) collections.push_back(entry.second);

    int days = 0;
    // The axis runs to the longest collection; shorter ones are skipped on the days they lack.
    for (const auto& collection : collections) days = std::max(days, collection->getDays());

    // Which slots and minutes the placed sessions use, per day.
    std::vector<std::set<SlotKey>> usedKeys(static_cast<std::size_t>(days));
    std::vector<std::set<std::int64_t>> usedMinutes(static_cast<std::size_t>(days));
    for (const auto& row : rows) {
        for (const auto& session : row.placed) {
            try {
                const auto collection = session->getTimeCollection();
                if (!collection) continue;
                const std::int64_t day = session->getDay();
                // Guards the per-day vectors indexed below; negative days were already removed by
                // placedSessions.
                if (day >= days) continue;
                const std::int64_t hour = session->getHour();
                const auto range = sessionTimeRange(*session);
                const auto& intervals = collection->getTimeSlotsForDay(static_cast<int>(day));
                for (std::size_t j = 0; j < intervals.size(); ++j) {
                    if (!intervals[j]) continue;
                    const std::int64_t start = intervals[j]->getStartMinutes();
                    // The slot counts as used if it is the session's own, or if it starts within
                    // the half-open time range. A session from 480 to 570 uses slots starting at
                    // 480 and 525, but not one at 570.
                    const bool used =
                        static_cast<std::int64_t>(j) == hour || (range && range->start <= start && start < range->end);
                    if (used)
                        usedKeys[static_cast<std::size_t>(day)].insert({start, intervals[j]->getDurationMinutes()});
                }
                if (range) usedMinutes[static_cast<std::size_t>(day)].insert(range->end);
            } catch (...) {
                // The session adds what it gave before the failure.
            }
        }
    }

    Axis axis = buildAxis(collections, days, usedKeys, usedMinutes, true);
    // With no used slot the axis is built again from the full set of slots, so an empty timetable
    // still shows its grid.
    if (axis.columns.empty()) axis = buildAxis(collections, days, usedKeys, usedMinutes, false);
    // Same order as axis.columns, so a column index is valid in both.
    std::vector<AxisCell> cells;
    cells.reserve(axis.columns.size());
    for (const auto& column : axis.columns) cells.push_back({column.day, column.start, column.end()});
    const int columnCount = static_cast<int>(axis.columns.size());

    // Head: the title over two rows, the day names, the slot times.
    sheet.setCell(0, 0, title, excel_styles::headerStyle);
    sheet.setCell(1, 0, "", excel_styles::headerStyle);
    sheet.merge(0, 0, 1, 0);
    sheet.setColWidth(0, 26);
    for (const auto& group : axis.groups) {
        sheet.setCell(0, group.firstCol + 1, strings.dayName(group.day), excel_styles::dayStyle);
        // For a day on axis columns 0 to 4 the name goes in sheet column 1, blanks go in 2 to 5,
        // and 1 to 5 are merged. The blanks carry the style across the merged area.
        for (int col = group.firstCol + 2; col <= group.lastCol + 1; ++col)
            sheet.setCell(0, col, "", excel_styles::dayStyle);
        // A merged range needs at least two cells, so a day with one column is left as it is.
        if (group.lastCol > group.firstCol) sheet.merge(0, group.firstCol + 1, 0, group.lastCol + 1);
    }
    std::vector<int> dayStarts;
    for (const auto& group : axis.groups) dayStarts.push_back(group.firstCol + 1);
    for (int c = 0; c < columnCount; ++c) {
        sheet.setCell(1, c + 1, axis.columns[static_cast<std::size_t>(c)].label, excel_styles::slotStyle);
        sheet.setColWidth(c + 1, 12);
    }

    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Sheet rows 0 and 1 belong to the head.
        const int g = static_cast<int>(r) + 2;
        const MVObject& owner = *rows[r].owner;
        std::string label;
        try {
            label = labelOf(owner);
        } catch (...) {
            // The row is still written, with a blank label.
            label.clear();
        }
        sheet.setCell(g, 0, label, excel_styles::ownerStyle);
        // The grid comes first because setCell replaces what is there: session cells written later
        // take over their positions.
        for (int c = 0; c < columnCount; ++c) sheet.setCell(g, c + 1, "", excel_styles::gridStyle);

        // Keyed by start column and kept in order, which the writing pass needs to find the next
        // cell.
        std::map<int, PendingCell> pending;
        for (const auto& session : rows[r].placed) {
            try {
                const auto collection = session->getTimeCollection();
                if (!collection) continue;
                const int day = static_cast<int>(session->getDay());
                const std::int64_t hour = session->getHour();
                const auto column = axis.columnOf(collection->id, day, hour);
                if (!column) continue;
                const auto range = sessionTimeRange(*session);
                int span = 1;
                // Without a time range the span follows the slot indexes while their columns are
                // adjacent. With length 3 from slot 2 in column 5, slot 3 in column 6 is counted,
                // but slot 4 in column 8 ends the loop at span 2.
                if (!range) {
                    const std::int64_t length = std::max<std::int64_t>(1, session->getLength());
                    for (std::int64_t v = 1; v < length; ++v) {
                        const auto next = axis.columnOf(collection->id, day, hour + v);
                        if (!next || *next != *column + v) break;
                        ++span;
                    }
                } else {
                    span = axisSpan(cells, *column, range);
                }
                std::string text = cellText(*session, owner, professorMode, strings);
                const auto [fill, font] = cellColors(*session);
                const auto found = pending.find(*column);
                if (found == pending.end()) {
                    pending.emplace(*column, PendingCell{std::move(text), fill, font, span});
                    continue;
                }
                // Sessions starting in the same column share a cell: the first one's colours stay,
                // new texts are added on their own lines, and the widest span holds.
                PendingCell& cell = found->second;
                if (!text.empty() && !text::contains(cell.text, text)) {
                    cell.text = cell.text.empty() ? text : cell.text + "\n" + text;
                }
                cell.span = std::max(cell.span, span);
            } catch (...) {
                // A session that cannot be read is left out.
            }
        }

        for (auto it = pending.begin(); it != pending.end(); ++it) {
            const int column = it->first;
            PendingCell& cell = it->second;
            const auto next = std::next(it);
            const int limit = next == pending.end() ? columnCount : next->first;
            // Keeps merges from overlapping: a cell at column 2 with span 4 is cut to 3 if the
            // next starts at 5. Keys rise strictly, so at least one column is left.
            if (column + cell.span > limit) cell.span = limit - column;
            const XlsxStyle style = excel_styles::posterSessionStyle(cell.fill, cell.font);
            sheet.setCell(g, column + 1, cell.text, style);
            if (cell.span > 1) {
                for (int c = column + 2; c <= column + cell.span; ++c) sheet.setCell(g, c, "", style);
                sheet.merge(g, column + 1, g, column + cell.span);
            }
        }
    }
    return dayStarts;
}

}  // namespace morvalen
