/*
 * Works out what to tell the user after a solver run: which sessions were open to it, why some
 * stayed unplaced, what moved, and how many collisions the board has. composeSolveSummary ties
 * this together, taking the status text from the counts and firstTrulyStuckSession, the moved list
 * from comparing the snapshot with the sessions as they stand now, and the collisions from
 * countBoardCollisionPairs. It reads live session positions, so the schedule has to be written
 * onto the sessions before it is called. Most model reads are guarded, so that one unreadable
 * session costs a detail and not the whole summary.
 */
#include "environment/solve_result_summary.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "objects/combined_wisher.h"
#include "objects/group_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "services/localization/app_strings.h"
#include "time/time_collection.h"

namespace morvalen {

// The index maps each id to its position in the entries. Entries are only appended, never removed
// or reordered, so a stored position stays valid: after adding "a" and "b", "b" is at 1, and
// adding "a" again changes nothing.
bool SolvableSessions::add(const std::string& id, std::shared_ptr<Session> session) {
    if (contains(id)) {
        return false;
    }
    _index.emplace(id, _entries.size());
    _entries.emplace_back(id, std::move(session));
    return true;
}

std::shared_ptr<Session> SolvableSessions::find(const std::string& id) const {
    const auto it = _index.find(id);
    return it == _index.end() ? nullptr : _entries[it->second].second;
}

bool isSolverImmovable(const Session& session) {
    const SessionStatus status = session.getStatus();
    return status == SessionStatus::fixed || status == SessionStatus::locked;
}

bool isLectiveGroupLecture(GroupLecture& lecture) {
    return lecture.isLective();
}

// A failure halfway drops the sessions already collected too, so callers get the complete list of
// movable sessions or none, never a part of it.
std::vector<std::shared_ptr<Session>> solvableSessionsOf(GroupLecture& lecture) {
    std::vector<std::shared_ptr<Session>> movable;
    try {
        for (const auto& session : lecture.getSessions()) {
            if (session && !isSolverImmovable(*session)) {
                movable.push_back(session);
            }
        }
    } catch (const std::exception&) {
        return {};
    }
    return movable;
}

bool roomIsChosenNotListed(const Session& session) {
    try {
        const auto lecture = session.getLecture();
        if (!lecture) {
            return false;
        }
        // Of the lecture kinds only a sub-lecture can have dynamic rooms; a lecture's room list
        // holds rooms, never a category, in this model.
        if (const auto* sub = dynamic_cast<const GroupSubLecture*>(lecture.get())) {
            return sub->isRoomDynamic();
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// "OPTIMAL" selects the text that speaks of a proof; any other status gets the weaker one. With 2
// unplaced and relaxed false there is no note at all, whatever the status.
std::optional<std::string> infeasibilityNote(int unplaced, bool relaxed, const std::string& status) {
    if (!relaxed || unplaced < 1) {
        return std::nullopt;
    }
    const S texts = appStrings();
    return status == "OPTIMAL" ? texts.solverStatusProvenInfeasible() : texts.solverStatusCompleteImpossible();
}

namespace {

// A lecture's own time grid goes before the school's. The result can still be null, which the
// caller checks.
std::shared_ptr<TimeCollection> collectionFor(const Session& session, const School& school) {
    try {
        if (const auto lecture = session.getLecture()) {
            if (auto own = lecture->getTimeCollection()) {
                return own;
            }
        }
    } catch (const std::exception&) {
        // Falls back to the main collection.
    }
    return school.getTimeCollection();
}

// Whether some run of `length` teaching slots on some day is neither impossible nor taken.
bool hasFittingPosition(const std::shared_ptr<Session>& session, const std::shared_ptr<TimeCollection>& collection,
                        const std::shared_ptr<School>& school, std::int64_t length) {
    const CombinedWisher wisher(session, collection, school);
    for (int day = 0; day < collection->getDays(); ++day) {
        const int slots = collection->getNumSlots(day);
        // With 6 slots and a length of 2 the starts run from 0 to 4. A length greater than the
        // day's slots leaves no start to try, so that day is passed over.
        for (int start = 0; start + length <= slots; ++start) {
            bool fits = true;
            for (int slot = start; slot < start + length && fits; ++slot) {
                const auto wish = wisher.getWish(day, slot);
                fits =
                    collection->getSlotType(day, slot) == slotTypeLective && wish != 2 && wish != CombinedWisher::taken;
            }
            if (fits) {
                return true;
            }
        }
    }
    return false;
}

std::string describeSession(const Session& session) {
    try {
        if (const auto lecture = session.getLecture()) {
            std::string description = lecture->getDescription();
            if (!description.empty()) {
                return description;
            }
        }
    } catch (const std::exception&) {
        // Named by id below.
    }
    return "Session " + std::to_string(session.id);
}

}  // namespace

// Sessions are tested in the order they were added, so the same input names the same session. One
// counts as unplaced when its day or its hour is negative.
std::optional<std::string> firstTrulyStuckSession(const std::shared_ptr<School>& school,
                                                  const SolvableSessions& sessions) {
    if (!school) {
        return std::nullopt;
    }
    for (const auto& [id, session] : sessions.entries()) {
        try {
            if (!session || (session->day >= 0 && session->hour >= 0)) {
                continue;
            }
            const auto collection = collectionFor(*session, *school);
            if (!collection) {
                continue;
            }
            // The minimum of 1 matters: a run of length 0 would have no slot to check and would
            // fit anywhere, so the session could never be reported as stuck.
            const std::int64_t length = std::max<std::int64_t>(1, session->length());
            if (hasFittingPosition(session, collection, school, length)) {
                continue;
            }
            if (const auto lecture = session->getLecture()) {
                std::string description = lecture->getDescription();
                if (!description.empty()) {
                    return description;
                }
            }
            // The name stands in for an empty description. When both are empty there is nothing to
            // show, and the search goes on to the next session.
            if (!session->getName().empty()) {
                return session->getName();
            }
        } catch (const std::exception&) {
            // This session cannot be tested; the next one may.
        }
    }
    return std::nullopt;
}

namespace {

// What the overlap test reads of one session, read once: the start minute and duration where the
// grid tells them, else the slot index and length.
struct SessionTiming {
    std::int64_t day = -1;
    std::int64_t hour = -1;
    bool startKnown = false;
    std::int64_t start = 0;
    bool durationKnown = false;
    std::int64_t duration = 0;
    std::int64_t length = 1;
};

// The known flags are set one by one, so a failing duration read leaves the start known and the
// duration not; the overlap test then falls back to slots. The length is read outside the guard,
// so an exception from it goes to the caller.
SessionTiming timingOf(const Session& session) {
    SessionTiming timing;
    timing.day = session.day;
    timing.hour = session.hour;
    try {
        timing.start = session.getStartMinutes(session.day, session.hour);
        timing.startKnown = true;
        timing.duration = session.getDuration(session.day, session.hour);
        timing.durationKnown = true;
    } catch (const std::exception&) {
        // Compared by slot indices.
    }
    timing.length = session.length();
    return timing;
}

// Intervals are half open, so sessions that only touch do not overlap: one from 480 for 45 minutes
// ends at 525 and leaves a start at 525 free. Minutes are used only when both sides have them and
// at least one start is above 0; otherwise both are compared by slots, never minutes against
// slots. There, hour 2 with length 2 covers 2 and 3 and does not meet hour 4.
bool timingsOverlap(const SessionTiming& first, const SessionTiming& second) {
    if (first.day != second.day) {
        return false;
    }
    if (first.startKnown && second.startKnown && (first.start > 0 || second.start > 0) && first.durationKnown &&
        second.durationKnown) {
        return first.start < second.start + second.duration && second.start < first.start + first.duration;
    }
    return first.hour < second.hour + second.length && second.hour < first.hour + first.length;
}

}  // namespace

// Works in three steps: collect each placed session with its timing, teachers and rooms, file the
// sessions under teacher and day and under room and day, then compare each with the later ones in
// its lists. A lecture whose sessions cannot be read is skipped, but a failure after that point
// gives up the whole count.
int countBoardCollisionPairs(const School& school) {
    struct Kept {
        SessionTiming timing;
        std::vector<std::int64_t> professors;
        std::vector<std::int64_t> rooms;
    };
    try {
        // Nothing changes the school while it is counted: its look-ups answer from maps.
        const SchoolLookupScope lookups(school);
        std::vector<Kept> kept;
        std::unordered_set<std::int64_t> seen;
        for (const auto& lecture : school.getGroupLectures()) {
            std::vector<std::shared_ptr<Session>> sessions;
            try {
                sessions = lecture->getSessions();
            } catch (const std::exception&) {
                continue;
            }
            for (const auto& session : sessions) {
                if (!session || session->day < 0 || session->hour < 0) {
                    continue;
                }
                // The same session can be listed by more than one lecture. Without this check it
                // would be kept twice and collide with itself.
                if (!seen.insert(session->id).second) {
                    continue;
                }
                Kept entry{timingOf(*session), {}, {}};
                // Read in place: thousands of sessions, each list copied would cost more than the count.
                const auto resources = session->getResources();
                for (const auto& professor : resources->getProfessors()) {
                    if (professor) entry.professors.push_back(professor->id);
                }
                for (const auto& room : resources->getRooms()) {
                    // Rooms with a negative id are left out, so two sessions that share only such
                    // a room do not count as a collision.
                    if (room && room->id >= 0) entry.rooms.push_back(room->id);
                }
                if (!entry.professors.empty() || !entry.rooms.empty()) {
                    kept.push_back(std::move(entry));
                }
            }
        }
        // Only sessions of one day that share a teacher or a room can collide: each session meets
        // just the others in its teachers' and rooms' lists of its day, not every other session.
        struct DayKeyHash {
            std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& key) const noexcept {
                // Different keys may share a hash, such as id 1 on day 31 and id 2 on day 0, both
                // 62. The map still keeps them apart by comparing the pairs themselves.
                return std::hash<std::int64_t>()(key.first * 31 + key.second);
            }
        };
        using Bucket = std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>, DayKeyHash>;
        Bucket byProfessor;
        Bucket byRoom;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const std::int64_t day = kept[i].timing.day;
            for (const auto id : kept[i].professors) byProfessor[{id, day}].push_back(i);
            for (const auto id : kept[i].rooms) byRoom[{id, day}].push_back(i);
        }
        int count = 0;
        // stamp[j] holds the last session that was compared with j. It starts at kept.size(),
        // which is no valid index; starting at 0 would make session 0 skip all its partners.
        std::vector<std::size_t> stamp(kept.size(), kept.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const std::int64_t day = kept[i].timing.day;
            const auto meet = [&](const Bucket& buckets, std::int64_t id) {
                // The lookup finds its key because session i was filed under these same ids and
                // this day above.
                for (const auto j : buckets.at({id, day})) {
                    // Suppose sessions 0 and 3 share a teacher and a room. At i = 0 the teacher's
                    // list brings up 3, stamps it and tests the pair; the room's list brings up 3
                    // again and the stamp skips it. At i = 3 the first condition skips 0, so the
                    // pair is tested once.
                    if (j <= i || stamp[j] == i) continue;
                    stamp[j] = i;
                    if (timingsOverlap(kept[i].timing, kept[j].timing)) ++count;
                }
            };
            for (const auto id : kept[i].professors) meet(byProfessor, id);
            for (const auto id : kept[i].rooms) meet(byRoom, id);
        }
        return count;
    } catch (const std::exception&) {
        return 0;
    }
}

SolveSummary composeSolveSummary(int placed, int total, const std::shared_ptr<School>& school,
                                 const SolvableSessions& sessions, const SoftSnapshot& snapshot,
                                 const SessionFinder& find, const std::optional<CpSatSummaryInfo>& cpSat) {
    const S texts = appStrings();
    const int unplaced = total - placed;
    SolveSummary summary;
    // The order of the branches matters: nothing placed is reported first, whatever the total, and
    // the costly search for a stuck session runs only for a partial result. With 18 of 20 placed,
    // unplaced is 2 and that search decides between the last two texts.
    if (placed < 1) {
        summary.text = "Solver could not find a valid placement for any session.";
    } else if (unplaced < 1) {
        summary.text = std::to_string(placed) + " session(s) scheduled.";
    } else if (const auto stuck = firstTrulyStuckSession(school, sessions)) {
        summary.text = texts.solverStatusBestApplied(placed, unplaced, *stuck);
    } else {
        summary.text = texts.solverStatusBestAppliedNoBlocker(placed, unplaced);
    }
    if (cpSat) {
        if (const auto note = infeasibilityNote(unplaced, cpSat->relaxed, cpSat->status)) {
            summary.text.append(" ").append(*note);
        }
    }

    // Positions are compared with where the sessions stand now. An entry at day 1, hour 3 whose
    // session is still there is skipped; one now at -1/-1 is listed as taken off the board. Ids
    // that no longer resolve are skipped, and an empty finder leaves the list empty.
    for (const auto& entry : snapshot) {
        try {
            const auto session = find ? find(entry.id) : nullptr;
            if (!session || (session->day == entry.day && session->hour == entry.hour)) {
                continue;
            }
            summary.moved.push_back(MovedPlacement{describeSession(*session), static_cast<int>(entry.day),
                                                   static_cast<int>(entry.hour), static_cast<int>(session->day),
                                                   static_cast<int>(session->hour)});
        } catch (const std::exception&) {
            // An entry whose session cannot be read is left out.
        }
    }

    summary.stats = SolveStats{school ? countBoardCollisionPairs(*school) : 0, placed, total};
    // Appended last because the count is known only after the snapshot walk, so this sentence
    // follows any infeasibility note.
    if (!summary.moved.empty()) {
        summary.text.append(" ").append(texts.solverStatusWishedMoved(static_cast<long long>(summary.moved.size())));
    }
    return summary;
}

}  // namespace morvalen
