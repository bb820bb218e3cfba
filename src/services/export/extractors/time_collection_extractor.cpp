/*
 * Gathers the time collections behind the exported items and flattens each into one sorted list of
 * distinct slots. timeCollectionsFromSource asks one owner for its collections, and
 * extractTimeCollections merges the answers through a CollectionList, so one shared by many owners
 * is exported once. extractTimeCollection then drops the split by day and keeps the different
 * start and length pairs.
 */
#include "services/export/extractors/time_collection_extractor.h"

#include <algorithm>
#include <set>
#include <string>

#include "services/export/extractors/owner_reads.h"
#include "time/mv_interval.h"
#include "time/mv_time.h"

namespace morvalen {

using namespace export_reads;

namespace {

// An insertion-ordered set of time collections keyed by id.
struct CollectionList {
    std::vector<std::shared_ptr<TimeCollection>> values;
    std::set<std::int64_t> ids;
    void add(const std::shared_ptr<TimeCollection>& collection) {
        // Null is ignored, and for a repeated id the first object stays.
        if (collection && ids.insert(collection->id).second) values.push_back(collection);
    }
};

}  // namespace

// The owner's own collection, its list and its sessions' collections are all added, and the
// school's only when these gave nothing. Each source has its own try block, so a failure in one
// keeps what was already found and lets the next one run.
std::vector<std::shared_ptr<TimeCollection>> TimeCollectionExtractor::timeCollectionsFromSource(MVObject& owner) {
    CollectionList list;
    try {
        list.add(owner.getTimeCollection());
    } catch (...) {
    }
    try {
        if (const auto collections = timeCollectionsOf(owner)) {
            for (const auto& collection : *collections) list.add(collection);
        }
    } catch (...) {
    }
    try {
        if (const auto sessions = sessionsOf(owner)) {
            for (const auto& session : *sessions) {
                if (session) list.add(session->getTimeCollection());
            }
        }
    } catch (...) {
    }
    if (list.values.empty()) {
        try {
            if (const auto school = schoolOf(owner)) list.add(school->getTimeCollection());
        } catch (...) {
        }
    }
    return list.values;
}

std::vector<TimeCollectionData> TimeCollectionExtractor::extractTimeCollections(
    const std::vector<ExportItem>& items) const {
    CollectionList list;
    for (const auto& item : items) {
        if (!item.source) continue;
        for (const auto& collection : timeCollectionsFromSource(*item.source)) list.add(collection);
    }
    std::vector<TimeCollectionData> data;
    data.reserve(list.values.size());
    for (const auto& collection : list.values) data.push_back(extractTimeCollection(*collection));
    return data;
}

TimeCollectionData TimeCollectionExtractor::extractTimeCollection(const TimeCollection& collection) {
    TimeCollectionData data;
    data.id = std::to_string(collection.id);
    std::set<std::pair<std::int64_t, std::int64_t>> keys;
    for (int day = 0; day < collection.getDays(); ++day) {
        const int slots = collection.getNumSlots(day);
        // Counts the days that have slots, not the highest day. Slots on days 0, 1 and 4 give 3.
        if (slots > 0) ++data.numberOfDays;
        for (int slot = 0; slot < slots; ++slot) {
            const auto interval = collection.getInterval(day, slot);
            if (!interval) continue;
            const std::int64_t start = interval->getStartMinutes();
            const std::int64_t duration = interval->getDurationMinutes();
            // A slot that recurs on other days with the same start and length is kept once; the
            // same start with another length is a separate slot.
            if (!keys.insert({start, duration}).second) continue;
            // The index stays 0 until the list has been sorted.
            data.timeSlots.push_back({0, MVTime::fromMinutes(start).toString(),
                                      MVTime::fromMinutes(start + duration).toString(), start, duration});
        }
    }
    std::stable_sort(data.timeSlots.begin(), data.timeSlots.end(), [](const TimeSlotData& a, const TimeSlotData& b) {
        return a.startMinutes != b.startMinutes ? a.startMinutes < b.startMinutes
                                                : a.durationMinutes < b.durationMinutes;
    });
    // Indexes follow the sorted order. Slots of 540/60, 480/60 and 480/45 (start/length) end up as
    // 480/45, 480/60, 540/60 with indexes 0, 1, 2.
    for (std::size_t i = 0; i < data.timeSlots.size(); ++i) data.timeSlots[i].index = static_cast<std::int64_t>(i);
    return data;
}

}  // namespace morvalen
