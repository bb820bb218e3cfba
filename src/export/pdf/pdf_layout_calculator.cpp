/*
 * Turns a page size, an orientation and the timetable data of one object or a whole school into
 * page geometry: margins, days, slot rows or columns, and cell sizes. Both layout entry points
 * check that the page has room, gather time collections through getTimeCollectionsForItem, merge
 * slots by start and duration, then divide the remaining space. The individual layout puts slots
 * in rows and prefers those the object uses, while the school layout puts the slots of each day in
 * columns and items in rows. Lookups that throw count as "nothing found", so StateError appears
 * only when no usable collection or day remains.
 */
#include "export/pdf/pdf_layout_calculator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "exceptions/errors.h"
#include "export/pdf/pdf_strings.h"
#include "export/session_time_span.h"
#include "objects/course.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "services/export/extractors/owner_reads.h"
#include "time/mv_time.h"
#include "time/time_collection.h"

namespace morvalen::pdf {
namespace {

// The layout's own page margins, whatever the format's.
constexpr double layoutMargin = 36;

// The identity of a slot across collections, such as "480|60" for an hour from 08:00. usedTimes
// writes these keys and uniqueTimeSlotsMulti looks them up, so both must keep using this one
// format.
std::string slotText(std::int64_t start, std::int64_t duration) {
    return std::to_string(start) + "|" + std::to_string(duration);
}

// Accepts a text only if from_chars consumes all of it: "12" gives 12, while "", "12a" and a
// number too large for 64 bits give nullopt.
std::optional<std::int64_t> parseInteger(const std::string& text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

// A null school and a getter that throws both come back as null, so callers have one case to test.
std::shared_ptr<TimeCollection> mainOf(const School* school) {
    if (!school) return nullptr;
    try {
        return school->getTimeCollection();
    } catch (...) {
        return nullptr;
    }
}

// Only a StudentGroup can reach a school this way; other objects and groups without a course give
// null. Exceptions are left to the caller, which wraps the call in its own try.
std::shared_ptr<School> courseSchool(const MVObject& item) {
    if (const auto* group = dynamic_cast<const StudentGroup*>(&item)) {
        if (const auto course = group->getCourse()) return course->getSchool();
    }
    return nullptr;
}

}  // namespace

// to_chars writes 612 as "612", so ".0" is added to give "612.0". A text that already has a point
// or an exponent stays as it is, and the "n" in the search set keeps "inf" and "nan" from getting
// a suffix.
std::string realText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

std::string clockText(std::int64_t minutes) {
    return MVTime::fromMinutes(minutes).toString();
}

bool TimeSlotInfo::matchesSlot(std::int64_t day, std::int64_t slot, const TimeCollection* timeCollection) const {
    // The day is compared with getDays while still 64 bits wide, so the narrowing to int below
    // cannot turn a huge day into a valid one.
    if (!timeCollection || day < 0 || slot < 0 || day >= timeCollection->getDays()) return false;
    const auto& slots = timeCollection->getTimeSlotsForDay(static_cast<int>(day));
    if (slot >= static_cast<std::int64_t>(slots.size())) return false;
    const auto& interval = slots[static_cast<std::size_t>(slot)];
    return interval && interval->getStartMinutes() == startMinutes && interval->getDurationMinutes() == durationMinutes;
}

PageFormat PDFLayoutCalculator::getPageFormat(PageSize pageSize, PageOrientation orientation) {
    PageFormat format;
    switch (pageSize) {
        case PageSize::a0:
            format = {2383.937007874016, 3370.393700787402, 0, 0, 0, 0};
            break;
        case PageSize::a4: {
            const double margin = 56.69291338582677;
            format = {595.275590551181, 841.8897637795275, margin, margin, margin, margin};
            break;
        }
        case PageSize::letter:
            format = {612, 792, 72, 72, 72, 72};
            break;
    }
    const bool wide = format.width >= format.height;
    // Swaps only when the wanted orientation differs from the present shape: A4 at 595 x 842 is
    // not wide, so landscape swaps it and portrait leaves it. The margins are not swapped, which
    // works because each format has the same margin on all four sides.
    if ((orientation == PageOrientation::landscape) != wide) std::swap(format.width, format.height);
    return format;
}

double PDFLayoutCalculator::calculateAvailableWidth(const PageFormat& format) {
    const double width = format.width - layoutMargin - layoutMargin;
    // Written as a negation so that a NaN width is rejected too; "width <= 0" would let it
    // through.
    if (!(width > 0)) {
        throw ArgumentError("Page width too small for margins: width=" + realText(format.width) +
                            ", margins=" + realText(2 * layoutMargin));
    }
    return width;
}

// With the default header and footer an A4 portrait page keeps 841.89 - 72 - 60 = 709.89 points. A
// height of zero, below zero or NaN throws ArgumentError, so a returned value can be divided into
// rows.
double PDFLayoutCalculator::calculateAvailableHeight(const PageFormat& format, double headerHeight,
                                                     double footerHeight) {
    const double height = format.height - layoutMargin - layoutMargin - headerHeight - footerHeight;
    if (!(height > 0)) {
        throw ArgumentError("Page height too small for margins and header/footer: height=" + realText(format.height) +
                            ", margins=" + realText(2 * layoutMargin) +
                            ", header/footer=" + realText(headerHeight + footerHeight));
    }
    return height;
}

// Zero or negative row counts give 0 instead of a division by zero.
double PDFLayoutCalculator::calculateRowHeight(int rows, double availableHeight) {
    return rows > 0 ? availableHeight / rows : 0;
}

double PDFLayoutCalculator::fittingRowHeight(int rows, double availableHeight) {
    if (rows < 1 || !std::isfinite(availableHeight) || availableHeight <= 0) return 0;
    // Three rows in 100 points get 33 each and leave one point over. When the space is one point
    // or less, keeping a point back would leave nothing, so the whole height is shared: 0.5 over
    // two rows gives 0.25.
    const double kept = (availableHeight - 1) / rows;
    return kept > 0 ? kept : availableHeight / rows;
}

// Tries four sources in order and returns the first collection found: the item itself, the school
// that export_reads::schoolOf gives, the school of a group's course, then fallbackSchool. Each
// step has its own try block, so one that throws only moves the search on. Null comes back for a
// null item or when all four fail.
std::shared_ptr<TimeCollection> PDFLayoutCalculator::getTimeCollectionForItem(MVObject* item,
                                                                              const School* fallbackSchool) {
    if (!item) return nullptr;
    try {
        if (auto own = item->getTimeCollection()) return own;
    } catch (...) {
    }
    try {
        if (auto school = export_reads::schoolOf(*item)) {
            if (auto main = mainOf(school.get())) return main;
        }
    } catch (...) {
    }
    try {
        if (auto school = courseSchool(*item)) {
            if (auto main = mainOf(school.get())) return main;
        }
    } catch (...) {
    }
    return mainOf(fallbackSchool);
}

// The result holds no null pointers, and callers dereference its entries without a check. If two
// sessions have collections with the same id, emplace keeps the first one met.
std::vector<std::shared_ptr<TimeCollection>> PDFLayoutCalculator::getTimeCollectionsForItem(
    MVObject& item, const School* fallbackSchool) {
    std::map<std::string, std::shared_ptr<TimeCollection>> recorded;
    try {
        if (const auto sessions = export_reads::sessionsOf(item)) {
            for (const auto& session : *sessions) {
                // The inner try confines a failure to one session; with the outer one alone, a
                // single bad session would end the loop and lose the collections of those after
                // it.
                try {
                    if (!session) continue;
                    if (auto collection = session->getTimeCollection()) {
                        recorded.emplace(std::to_string(collection->id), collection);
                    }
                } catch (...) {
                }
            }
        }
    } catch (...) {
    }
    // The item's own collection counts only when no session supplied one, so a grid that no
    // session uses is not mixed in.
    if (recorded.empty()) {
        if (auto collection = getTimeCollectionForItem(&item, fallbackSchool)) {
            recorded.emplace(std::to_string(collection->id), collection);
        }
    }
    // The map orders its keys as texts: id 10 comes before id 2.
    std::vector<std::shared_ptr<TimeCollection>> collections;
    for (auto& [key, collection] : recorded) collections.push_back(collection);
    return collections;
}

// Collects what uniqueTimeSlotsMulti needs to decide which rows to keep. A failure keeps whatever
// was gathered before it, so the result can be partial or empty but the call still returns.
UsedTimes PDFLayoutCalculator::usedTimes(MVObject& item) {
    UsedTimes used;
    // A student group marks every slot of its own grid as used, with or without sessions, so its
    // free hours still get rows.
    if (const auto* group = dynamic_cast<const StudentGroup*>(&item)) {
        try {
            if (const auto grid = group->getTimeCollection()) {
                for (int day = 0; day < grid->getDays(); ++day) {
                    for (const auto& interval : grid->getTimeSlotsForDay(day)) {
                        if (interval)
                            used.slots.insert(slotText(interval->getStartMinutes(), interval->getDurationMinutes()));
                    }
                }
            }
        } catch (...) {
        }
    }
    try {
        const auto sessions = export_reads::sessionsOf(item);
        if (!sessions) return used;
        for (const auto& session : *sessions) {
            try {
                if (!session) continue;
                const auto collection = session->getTimeCollection();
                const auto day = session->getDay();
                const auto hour = session->getHour();
                if (!collection || day < 0 || hour < 0) continue;
                const auto range = sessionTimeRange(*session);
                if (day < collection->getDays()) {
                    const auto& slots = collection->getTimeSlotsForDay(static_cast<int>(day));
                    for (std::size_t i = 0; i < slots.size(); ++i) {
                        const auto& interval = slots[i];
                        if (!interval) continue;
                        const auto start = interval->getStartMinutes();
                        // The session's own slot is matched by index, so it counts even when no
                        // time range is known. Further slots count if they start inside the
                        // half-open range: a session from 480 to 600 takes those starting at 480
                        // and 540 but not the one at 600.
                        if (static_cast<std::int64_t>(i) == hour ||
                            (range && start >= range->start && start < range->end)) {
                            used.slots.insert(slotText(start, interval->getDurationMinutes()));
                        }
                    }
                }
                // Recorded even when the day lies outside the collection. A slot starting at this
                // minute keeps its row later, whatever its duration, so the row after a session's
                // end stays in the grid.
                if (range) used.spanEnds.insert(range->end);
            } catch (...) {
            }
        }
    } catch (...) {
    }
    return used;
}

// Merges the slots of the given days into one list with one entry for each start and duration,
// whichever day or collection they come from. Without a used value all slots pass; with one, a
// slot needs a matching key or a start equal to a span end. If slots is {480\|60} and spanEnds is
// {540}, the slots 480\|60 and 540\|45 pass and 600\|60 is dropped.
std::vector<TimeSlotInfo> PDFLayoutCalculator::uniqueTimeSlotsMulti(
    const std::vector<std::shared_ptr<TimeCollection>>& collections, const std::vector<int>& days,
    const std::optional<UsedTimes>& used) {
    std::map<std::string, TimeSlotInfo> rows;
    for (const auto& collection : collections) {
        if (!collection) continue;
        for (const int day : days) {
            if (day < 0 || day >= collection->getDays()) continue;
            for (const auto& interval : collection->getTimeSlotsForDay(day)) {
                if (!interval) continue;
                const auto start = interval->getStartMinutes();
                const auto duration = interval->getDurationMinutes();
                if (used && !used->slots.contains(slotText(start, duration)) && !used->spanEnds.contains(start)) {
                    continue;
                }
                const std::string key = std::to_string(start) + "-" + std::to_string(duration);
                if (rows.contains(key)) continue;
                rows.emplace(key, TimeSlotInfo{start, duration, clockText(start) + "-" + clockText(start + duration)});
            }
        }
    }
    std::vector<TimeSlotInfo> sorted;
    for (auto& [key, info] : rows) sorted.push_back(std::move(info));
    // The map holds its keys as text, where "1020-60" precedes "480-60", so the rows must be
    // sorted again by number. At equal starts the longer slot comes first.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TimeSlotInfo& a, const TimeSlotInfo& b) {
        if (a.startMinutes != b.startMinutes) return a.startMinutes < b.startMinutes;
        return a.durationMinutes > b.durationMinutes;
    });
    return sorted;
}

IndividualTimetableLayout PDFLayoutCalculator::calculateIndividualTimetableLayout(MVObject& item, PageSize pageSize,
                                                                                  PageOrientation orientation,
                                                                                  const School* fallbackSchool) {
    const PageFormat format = getPageFormat(pageSize, orientation);
    const double width = calculateAvailableWidth(format);
    const double height = calculateAvailableHeight(format, 60, 30);
    const auto collections = getTimeCollectionsForItem(item, fallbackSchool);
    // The page size checks above run first, so a page that is too small raises ArgumentError even
    // for an item that has no collection.
    if (collections.empty()) throw StateError("Item has no time collection");
    std::set<int> daySet;
    for (const auto& collection : collections) {
        for (int day = 0; day < collection->getDays(); ++day) {
            // A day counts if at least one collection has slots on it. The set removes repeats and
            // leaves the days in ascending order.
            if (collection->getNumSlots(day) > 0) daySet.insert(day);
        }
    }
    if (daySet.empty()) throw StateError("Time collection has no working days");
    const std::vector<int> days(daySet.begin(), daySet.end());
    auto rows = uniqueTimeSlotsMulti(collections, days, usedTimes(item));
    // If the filter removes everything, as for an object without sessions, the full grid is laid
    // out instead of an empty one.
    if (rows.empty()) rows = uniqueTimeSlotsMulti(collections, days);
    IndividualTimetableLayout layout;
    layout.pageFormat = format;
    layout.workingDays = days;
    // The + 1 here and in rowHeight sets aside one column and one row beyond the days and slots.
    // On A4 portrait, five days give 523.28 / 6 = 87.21 points and ten slots give 679.89 / 11 =
    // 61.81.
    layout.dayColumnWidth = width / static_cast<double>(days.size() + 1);
    layout.rowHeight = height / static_cast<double>(rows.size() + 1);
    layout.timeSlots = std::move(rows);
    return layout;
}

// Builds the shared time axis one day at a time, then maps each collection's slots onto it. If
// collection 1 has 480|60 on day 0 and collection 2 has 480|60 and 540|60, there are two columns,
// and "1|0|0" and "2|0|0" both point to column 0 while "2|0|1" points to column 1. Null
// collections and null intervals are skipped.
std::pair<std::vector<TimeColumn>, std::map<std::string, int>> PDFLayoutCalculator::calculateUnionTimeColumns(
    const std::vector<std::shared_ptr<TimeCollection>>& timeCollections) {
    std::vector<TimeColumn> columns;
    std::map<std::string, int> slotColumns;
    int dayCount = 0;
    for (const auto& collection : timeCollections) {
        if (collection) dayCount = std::max(dayCount, collection->getDays());
    }
    // The English short names, whatever the user's language.
    const PdfStrings english = PdfStrings::current();
    const auto shortDay = [&english](int day) { return english.dayNameShort(day); };
    for (int day = 0; day < dayCount; ++day) {
        // Filled by position below, duration first. Both fields have the same type, so reordering
        // them would still compile but exchange the two values.
        struct Candidate {
            std::int64_t duration;
            std::int64_t start;
        };
        std::vector<Candidate> candidates;
        std::set<std::string> keys;
        for (const auto& collection : timeCollections) {
            if (!collection || day >= collection->getDays()) continue;
            for (const auto& interval : collection->getTimeSlotsForDay(day)) {
                if (!interval) continue;
                const auto key = slotText(interval->getStartMinutes(), interval->getDurationMinutes());
                if (keys.insert(key).second) {
                    candidates.push_back({interval->getDurationMinutes(), interval->getStartMinutes()});
                }
            }
        }
        // A day without slots gets no columns, so a column index cannot be computed from the day
        // number; use slotColumns.
        if (candidates.empty()) continue;
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.start != b.start) return a.start < b.start;
            return a.duration > b.duration;
        });
        std::map<std::string, int> columnOfKey;
        for (const auto& candidate : candidates) {
            // The index is read before the push, so it is the position the new column is about to
            // take. It keeps counting across days.
            columnOfKey[slotText(candidate.start, candidate.duration)] = static_cast<int>(columns.size());
            columns.push_back({day,
                               shortDay(day) + "\n" + clockText(candidate.start) + "-" +
                                   clockText(candidate.start + candidate.duration),
                               candidate.start, candidate.duration});
        }
        for (const auto& collection : timeCollections) {
            if (!collection || day >= collection->getDays()) continue;
            const auto& slots = collection->getTimeSlotsForDay(day);
            // k counts null intervals as well, so the key holds the slot's real position in its
            // collection.
            for (std::size_t k = 0; k < slots.size(); ++k) {
                if (!slots[k]) continue;
                const auto found =
                    columnOfKey.find(slotText(slots[k]->getStartMinutes(), slots[k]->getDurationMinutes()));
                if (found == columnOfKey.end()) continue;
                slotColumns[std::to_string(collection->id) + "|" + std::to_string(day) + "|" + std::to_string(k)] =
                    found->second;
            }
        }
    }
    return {columns, slotColumns};
}

SchoolReportLayout PDFLayoutCalculator::calculateSchoolReportLayout(const School& school, PageSize pageSize,
                                                                    PageOrientation orientation, bool forProfessors) {
    SchoolReportLayout layout;
    layout.pageFormat = getPageFormat(pageSize, orientation);
    // Called only for its exception: a page without usable width fails here, before any data is
    // read.
    calculateAvailableWidth(layout.pageFormat);
    const double height = calculateAvailableHeight(layout.pageFormat);
    std::vector<std::shared_ptr<MVObject>> items;
    if (forProfessors) {
        for (const auto& teacher : school.professors()) items.push_back(teacher);
    } else {
        for (const auto& group : school.studentGroups()) items.push_back(group);
    }
    std::map<std::string, std::shared_ptr<TimeCollection>> found;
    for (const auto& item : items) {
        if (!item) continue;
        // The school is passed as the fallback, so an item with neither sessions nor a collection
        // of its own still brings in the main collection.
        for (const auto& collection : getTimeCollectionsForItem(*item, &school)) {
            found.emplace(std::to_string(collection->id), collection);
        }
    }
    const auto main = mainOf(&school);
    // Reached with nothing found when there are no items, for example; the main collection then
    // supplies the columns, and only a school without one throws.
    if (found.empty()) {
        if (!main) throw StateError("School has no time collection");
        found.emplace(std::to_string(main->id), main);
    }
    std::vector<std::pair<std::string, std::shared_ptr<TimeCollection>>> sorted(found.begin(), found.end());
    // Compares ids as numbers where both parse, so 2 comes before 10; the map's text order has
    // them the other way round.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        const auto left = parseInteger(a.first);
        const auto right = parseInteger(b.first);
        if (left && right) return *left < *right;
        return a.first < b.first;
    });
    std::vector<std::shared_ptr<TimeCollection>> collections;
    for (auto& entry : sorted) collections.push_back(entry.second);
    auto [columns, slotColumns] = calculateUnionTimeColumns(collections);
    layout.timeColumns = std::move(columns);
    layout.slotColumns = std::move(slotColumns);
    // One row more than there are items: 24 items on A4 portrait give 709.89 / 25 = 28.40 points.
    layout.rowHeight = calculateRowHeight(static_cast<int>(items.size()) + 1, height);
    // Set even if no item uses the main collection, so this id may have no entries in slotColumns.
    // It stays empty when the school has no main collection.
    if (main) layout.mainTimeCollectionId = std::to_string(main->id);
    return layout;
}

}  // namespace morvalen::pdf
