/*
 * Turns each export item into a timetable with its sessions, long texts and time collection ids.
 * The order inside extractTimetable matters: the sessions are chosen first, their starts and ends
 * form one sorted list of boundaries, and only then can each session's length be counted in steps
 * of that list. SessionExtractor fills in the rest of each record. Most owner reads are guarded,
 * so that a failing source gives way to the next one or to a default.
 */
#include "services/export/extractors/timetable_extractor.h"

#include <algorithm>
#include <set>

#include "services/export/extractors/owner_reads.h"
#include "time/mv_interval.h"
#include "utils/text.h"

namespace morvalen {

using namespace export_reads;

std::vector<TimetableData> TimetableExtractor::extractTimetables(const std::vector<ExportItem>& items) const {
    std::vector<TimetableData> timetables;
    timetables.reserve(items.size());
    for (const auto& item : items) timetables.push_back(extractTimetable(item));
    return timetables;
}

TimetableData TimetableExtractor::extractTimetable(const ExportItem& item) const {
    TimetableData timetable;
    timetable.id = item.id;
    timetable.name = item.name;
    timetable.type = typeText(item.type);
    // An item without a source still gives a timetable, with id, name and type but no sessions, so
    // the result matches the items one to one.
    if (!item.source) return timetable;
    MVObject& owner = *item.source;
    const auto sessions = sessionsFromSource(owner);
    const auto boundaries = buildTimeBoundaries(sessions);
    std::vector<MultiSessionDetail> details;
    for (const auto& session : sessions) {
        SessionData data = _sessions.extractSession(*session, &owner);
        // Replaces the 1 that extractSession sets, because the length depends on all sessions of
        // this owner.
        data.duration = calculateSessionDuration(*session, boundaries);
        timetable.sessions.push_back(std::move(data));
        const std::string text = _sessions.extractSessionText(*session, &owner);
        // The same limit and id as for multiSessionRef in SessionExtractor, so each reference
        // finds its detail.
        if (text::utf16Length(text) > 100) details.push_back({"ms_" + std::to_string(session->id), text});
    }
    timetable.timeCollectionIds = timeCollectionIds(owner);
    if (!details.empty()) timetable.multiSessionDetails = std::move(details);
    return timetable;
}

std::vector<std::shared_ptr<Session>> TimetableExtractor::sessionsFromSource(MVObject& owner) {
    std::vector<std::shared_ptr<Session>> placed;
    try {
        if (const auto own = sessionsOf(owner)) {
            for (const auto& session : *own) {
                if (session && isPlaced(*session)) placed.push_back(session);
            }
        }
    } catch (...) {
        // A partly read list is dropped, which also sends the search on to the school's sessions.
        placed.clear();
    }
    // Also reached when the owner has sessions but none of them is placed.
    if (placed.empty()) {
        try {
            if (const auto school = schoolOf(owner)) {
                for (const auto& session : school->sessions()) {
                    if (session && isPlaced(*session) && sessionBelongsTo(*session, &owner)) placed.push_back(session);
                }
            }
        } catch (...) {
            placed.clear();
        }
    }
    std::set<std::int64_t> seen;
    std::vector<std::shared_ptr<Session>> distinct;
    for (const auto& session : placed) {
        // Keeps the first session of each id and the order in which they were found.
        if (seen.insert(session->id).second) distinct.push_back(session);
    }
    return distinct;
}

// Without a time collection there is no start. The collection itself is read outside the try
// block, so callers must be ready for an exception from it.
std::optional<std::int64_t> TimetableExtractor::sessionStartMinutes(const Session& session) {
    const auto collection = session.getTimeCollection();
    if (!collection) return std::nullopt;
    const std::int64_t day = session.getDay();
    const std::int64_t slot = session.getHour();
    try {
        if (day >= 0 && slot >= 0 && slot < collection->getNumSlots(static_cast<int>(day))) {
            if (const auto interval = collection->getInterval(static_cast<int>(day), static_cast<int>(slot))) {
                return interval->getStartMinutes();
            }
        }
    } catch (...) {
    }
    // Used when the slot lies outside the day, has no interval or cannot be read: hourly slots
    // from 480 minutes, 08:00. Slot 2 gives 600, which is 10:00.
    return 480 + 60 * slot;
}

// Collects the start and end minute of each session, sorted and without repeats, whatever the day.
// One session at 480 for 60 minutes and another at 480 for 120 give 480, 540, 600.
std::vector<std::int64_t> TimetableExtractor::buildTimeBoundaries(
    const std::vector<std::shared_ptr<Session>>& sessions) {
    std::set<std::int64_t> boundaries;
    for (const auto& session : sessions) {
        try {
            // Both reads come before the inserts, so a session that fails adds neither boundary.
            const std::int64_t minutes = session->getDuration(session->getDay(), session->getHour());
            if (const auto start = sessionStartMinutes(*session)) {
                boundaries.insert(*start);
                boundaries.insert(*start + minutes);
            }
        } catch (...) {
        }
    }
    return {boundaries.begin(), boundaries.end()};
}

// Counts the boundary steps between start and end, not hours or slots. With boundaries 480, 540,
// 600, a session at 480 for 120 minutes gets 2 and one for 60 minutes gets 1. The boundaries must
// come from a session list that includes this one, or its ends may not be found and the result is
// 1.
std::int64_t TimetableExtractor::calculateSessionDuration(const Session& session,
                                                          const std::vector<std::int64_t>& boundaries) {
    if (boundaries.empty()) return 1;
    std::int64_t minutes = 0;
    std::optional<std::int64_t> start;
    try {
        minutes = session.getDuration(session.getDay(), session.getHour());
        start = sessionStartMinutes(session);
    } catch (...) {
        return 1;
    }
    if (!start) return 1;
    std::optional<std::size_t> startIndex;
    std::optional<std::size_t> endIndex;
    for (std::size_t i = 0; i < boundaries.size(); ++i) {
        if (boundaries[i] == *start) startIndex = i;
        if (boundaries[i] == *start + minutes) {
            endIndex = i;
            // The list ascends, so for a positive length the start has been passed by the time the
            // end is found.
            break;
        }
    }
    // A session of zero minutes has equal indexes and falls through to 1.
    if (startIndex && endIndex && *endIndex > *startIndex) return static_cast<std::int64_t>(*endIndex - *startIndex);
    return 1;
}

// The first source that yields an id wins, and the sources are not merged: the group's stored id,
// the owner's collections, the first session that has a collection, the owner's own collection,
// then the school's. ExportValidator looks these ids up among the extracted collections, so they
// must be written the same way as TimeCollectionData ids.
std::vector<std::string> TimetableExtractor::timeCollectionIds(MVObject& owner) {
    if (const auto* group = dynamic_cast<const StudentGroup*>(&owner)) {
        const auto& id = group->getTimeCollectionID();
        if (id && !id->empty()) return {*id};
    }
    try {
        if (const auto collections = timeCollectionsOf(owner); collections && !collections->empty()) {
            std::vector<std::string> ids;
            for (const auto& collection : *collections) {
                if (collection) ids.push_back(std::to_string(collection->id));
            }
            if (!ids.empty()) return ids;
        }
    } catch (...) {
    }
    try {
        if (const auto sessions = sessionsOf(owner)) {
            for (const auto& session : *sessions) {
                if (!session) continue;
                if (const auto collection = session->getTimeCollection()) return {std::to_string(collection->id)};
            }
        }
    } catch (...) {
    }
    try {
        if (const auto collection = owner.getTimeCollection()) return {std::to_string(collection->id)};
    } catch (...) {
    }
    try {
        if (const auto school = schoolOf(owner)) {
            if (const auto collection = school->getTimeCollection()) return {std::to_string(collection->id)};
        }
    } catch (...) {
    }
    return {};
}

}  // namespace morvalen
