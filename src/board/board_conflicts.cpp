// The board's conflict tests: overlap in wall-clock time, teachers and rooms shared anywhere in
// the school, and the wishes and bookings a slot violates; with the tooltip that explains them.
#include "board/board_conflicts.h"

#include <algorithm>
#include <exception>
#include <set>

#include "board/board_model.h"
#include "environment/data_environment.h"
#include "objects/combined_wisher.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/resource_usage.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/lecture_session.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/sessions/stand_by_session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "services/localization/app_strings.h"
#include "services/resource_aggregator.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {

namespace {

// The walk of a session's slots stops at this slot index.
constexpr int slotWalkLimit = 20;

// Taking a session off the board sets both coordinates to -1, so a negative value in either means
// it has no place.
bool placed(const Session& session) {
    return session.day >= 0 && session.hour >= 0;
}

// The two wish values that rule a slot out. A wish of 1 is not among them; slotWish() treats it as
// a mere discouragement.
bool forbids(std::int64_t wish) {
    return wish == CombinedWisher::taken || wish == 2;
}

// Keeps order and duplicates and skips null entries.
template <typename T>
std::vector<std::int64_t> idsOf(const std::vector<std::shared_ptr<T>>& objects) {
    std::vector<std::int64_t> ids;
    for (const auto& object : objects) {
        if (object) ids.push_back(object->id);
    }
    return ids;
}

}  // namespace

// ---- Free functions ----

std::shared_ptr<TimeCollection> timeCollectionOf(const Session& session) {
    // Looks in three places: the session itself, its parent lecture, then getLecture(). Null means
    // that none was found or that a look-up threw; callers then fall back to the board's own
    // collection.
    try {
        // The qualified name calls MVObject's version directly, without virtual dispatch.
        if (auto own = session.MVObject::getTimeCollection()) return own;
        auto lecture = session.getParentLecture();
        // Stand-by, multi and meeting sessions are not asked for getLecture(); for them only the
        // parent lecture counts.
        const bool plain = !dynamic_cast<const StandBySession*>(&session) &&
                           !dynamic_cast<const MultiSession*>(&session) &&
                           !dynamic_cast<const MeetingSession*>(&session);
        if (!lecture && plain) lecture = session.getLecture();
        return lecture ? lecture->getTimeCollection() : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Two sessions overlap if each starts before the other ends, so back-to-back ones do not: 480 plus
// 45 minutes ends at 525, and a session starting at 525 is free of it. Different days never
// overlap.
bool sessionsOverlapWallClock(const Session& a, const Session& b) {
    if (a.day != b.day) return false;
    const std::int64_t startA = a.getStartMinutes(a.day, a.hour);
    const std::int64_t startB = b.getStartMinutes(b.day, b.hour);
    // With no usable clock time on either side the slot numbers decide: hour 1 with length 2
    // covers slots 1 and 2 and does not meet a session at hour 3. If just one side has a time, the
    // minutes are still compared.
    if (startA <= 0 && startB <= 0) {
        return a.hour < b.hour + b.length() && b.hour < a.hour + a.length();
    }
    const std::int64_t durationA = a.getDuration(a.day, a.hour);
    const std::int64_t durationB = b.getDuration(b.day, b.hour);
    return startA < startB + durationB && startB < startA + durationA;
}

// A negative id marks an entry that is not counted as a real room. Null entries are dropped too.
std::vector<std::shared_ptr<RoomInstance>> realRoomsOnly(const std::vector<std::shared_ptr<RoomInstance>>& rooms) {
    std::vector<std::shared_ptr<RoomInstance>> real;
    for (const auto& room : rooms) {
        if (room && room->id >= 0) real.push_back(room);
    }
    return real;
}

// Builds one line from the lecture, the teachers and the room, leaving out what is missing. A
// lecture without a description, called "Algebra", for groups 10A and 10B with a nameless teacher
// in R12 gives "Algebra – 10A, 10B – ? – [R12]".
std::string describeSession(Session& session) {
    std::vector<std::string> parts;
    std::shared_ptr<SessionResources> resources;
    try {
        // Read once for both the groups and the teachers; if this throws, the pointer stays null
        // and both parts are left out.
        resources = session.getResources();
    } catch (const std::exception&) {
    }
    try {
        bool described = false;
        const auto parent = session.getParentLecture();
        if (parent) {
            // Has its own handler so that a failing description still lets the name and the groups
            // be tried.
            try {
                const std::string description = parent->getDescription();
                if (!description.empty()) {
                    parts.push_back(description);
                    described = true;
                }
            } catch (const std::exception&) {
            }
        }
        // A description stands alone; the lecture name and the groups are added only in its
        // absence.
        if (!described) {
            if (parent) {
                try {
                    const std::string name = parent->getName();
                    if (!name.empty()) parts.push_back(name);
                } catch (const std::exception&) {
                }
            }
            if (resources && !resources->groups().empty()) {
                std::vector<std::string> names;
                for (const auto& group : resources->groups()) {
                    const std::string name = group ? group->getName() : std::string();
                    names.push_back(name.empty() ? "?" : name);
                }
                parts.push_back(text::join(names, ", "));
            }
        }
    } catch (const std::exception&) {
    }
    if (resources && !resources->professors().empty()) {
        std::vector<std::string> names;
        for (const auto& professor : resources->professors()) {
            const std::string name = professor ? professor->getName() : std::string();
            names.push_back(name.empty() ? "?" : name);
        }
        parts.push_back(text::join(names, ", "));
    }
    try {
        if (const auto room = session.getAssignedRoom(); room && !room->getName().empty()) {
            parts.push_back("[" + room->getName() + "]");
        }
    } catch (const std::exception&) {
    }
    // With nothing to show, the id still tells the sessions apart.
    if (parts.empty()) return appStrings().fixSessionsPanelSessionLabel(session.id);
    return text::join(parts, " \u2013 ");
}

// ---- The scan ----

// What the resources' own usage look-ups answer (Professor and Room::getUsageForInterval with
// every week, StudentGroup::getUsage), each resource's sessions read the first time it is asked:
// the wish tests ask for every slot they walk, and nothing changes during one build.
class BoardConflictScan::Usage final : public ResourceUsage {
public:
    // Compares by session id, so the session under test never blocks itself. The list is kept
    // under the resource's address and not refreshed: a session moved or freed after the first
    // question would still be answered from the old list, so this object must not outlive one
    // build.
    bool isHeldByAnother(MVObject& resource, const MVInterval& interval, std::int64_t ownSessionId) override {
        auto found = _held.find(&resource);
        if (found == _held.end()) found = _held.emplace(&resource, _read(resource)).first;
        return std::any_of(found->second.begin(), found->second.end(), [&](const Held& held) {
            return held.sessionId != ownSessionId && held.interval.isCollidingWith(interval);
        });
    }

    // Builds the matrix on the first request for a teacher and collection pair. An empty result is
    // stored as well and not computed again, whereas an exception from `make` stores nothing. The
    // returned reference stays valid when more pairs are added, because map elements do not move.
    const std::optional<WishMatrix>& professorMatrix(const Professor& teacher, const TimeCollection& collection,
                                                     const std::function<std::optional<WishMatrix>()>& make) override {
        const auto key = std::pair{&teacher, &collection};
        if (const auto found = _matrices.find(key); found != _matrices.end()) return found->second;
        auto matrix = make();
        return _matrices.emplace(key, std::move(matrix)).first->second;
    }

private:
    struct Held {
        std::int64_t sessionId;
        MVInterval interval;
    };

    // Sessions whose status does not occupy the slot, or that have no interval, can hold nothing
    // against others.
    static void _take(std::vector<Held>& held, const Session& session) {
        if (!takesItsSlot(session.getStatus())) return;
        if (const auto interval = session.getInterval()) held.push_back({session.id, *interval});
    }

    // Like the look-ups, a failure keeps what was read before it.
    static std::vector<Held> _read(MVObject& resource) {
        // Teachers and rooms list their sessions directly, while a group is reached through its
        // lectures, leaving out those where isDoOptional() is false. Another kind of resource
        // gives an empty list and so counts as free. Since the caller stores the result, a list
        // cut short by a failure is not read again.
        std::vector<Held> held;
        try {
            if (auto* teacher = dynamic_cast<Professor*>(&resource)) {
                for (const auto& session : teacher->getSessions()) _take(held, *session);
            } else if (auto* room = dynamic_cast<Room*>(&resource)) {
                for (const auto& session : room->getSessions()) {
                    const auto* multi = dynamic_cast<const MultiSession*>(session.get());
                    // A session of one week pattern only is not in every week's usage.
                    if (multi && multi->isEvenOdd() && multi->getWeekPattern() != 0 && multi->getWeekPattern() != 2) {
                        continue;
                    }
                    _take(held, *session);
                }
            } else if (auto* group = dynamic_cast<StudentGroup*>(&resource)) {
                for (const auto& lecture : group->getLectures()) {
                    if (!lecture->isDoOptional()) continue;
                    for (const auto& session : lecture->getSessions()) {
                        if (session) _take(held, *session);
                    }
                }
            }
        } catch (const std::exception& error) {
            LoggingSystem::logError(std::string("Error getting usage for interval: ") + error.what());
        }
        return held;
    }

    std::unordered_map<const MVObject*, std::vector<Held>> _held;
    // An ordered map, because the standard library has no hash for a pair.
    std::map<std::pair<const Professor*, const TimeCollection*>, std::optional<WishMatrix>> _matrices;
};

// Reads nothing yet; the first question that needs the index or the usage cache triggers
// _prepare().
BoardConflictScan::BoardConflictScan(const BoardModel& board) : _board(board) {}

// Defined here, where Usage is a complete type, as destroying the owned object requires it.
BoardConflictScan::~BoardConflictScan() = default;

// Recognises a break by its course lecture id, which is text and so is compared with the number
// turned into text. If the lecture cannot be read, the session counts as an ordinary one and can
// still overlap others.
bool BoardConflictScan::_isBreakSession(const Session& session) {
    try {
        const auto lecture = std::dynamic_pointer_cast<GroupLecture>(session.getLecture());
        return lecture && lecture->courseLectureID() == std::to_string(School::breakLectureId);
    } catch (const std::exception&) {
        return false;
    }
}

// The teacher ids and the ids of real rooms, for comparison with other sessions. On a failure both
// lists come back empty, even if the teachers had been read, and the session then shares nothing
// with anyone.
BoardConflictScan::Resources BoardConflictScan::_resourcesOf(Session& session) const {
    Resources resources;
    try {
        const auto held = session.getResources();
        if (!held) return resources;
        resources.teacherIds = idsOf(held->professors());
        resources.realRoomIds = idsOf(realRoomsOnly(held->rooms()));
    } catch (const std::exception&) {
        return {};
    }
    return resources;
}

// Takes the values the overlap test needs in one go, so a session compared with many others is
// asked for them once.
BoardConflictScan::WallClock BoardConflictScan::_wallClockOf(const Session& session) {
    return {session.hour, session.length(), session.getStartMinutes(session.day, session.hour),
            session.getDuration(session.day, session.hour)};
}

// The same rule as sessionsOverlapWallClock() but without the day test, so both sides must come
// from the same day. The two have to be changed together, or the boxes on the board and the
// school-wide scan would disagree.
bool BoardConflictScan::_overlap(const WallClock& a, const WallClock& b) {
    if (a.start <= 0 && b.start <= 0) return a.hour < b.hour + b.length && b.hour < a.hour + a.length;
    return a.start < b.start + b.duration && b.start < a.start + a.duration;
}

bool BoardConflictScan::_overlapsOccupant(Occupant& occupant, const WallClock& own) {
    // Filled on the first comparison and kept in the occupant for later questions.
    if (!occupant.clock) occupant.clock = _wallClockOf(*occupant.session);
    return _overlap(own, *occupant.clock);
}

// Fills the index of placed sessions by day and the usage cache, each once. It has to run before
// _byDay, _usage or _scanFailed is read; calling it again costs almost nothing.
void BoardConflictScan::_prepare() const {
    if (!_scanned) {
        // Set before the work starts, so a scan that throws is not repeated for each box.
        _scanned = true;
        try {
            // A session listed by two lectures is tested twice, with the same answer.
            std::vector<std::shared_ptr<Session>> found;
            for (const auto& lecture : _board.environment().school()->getGroupLectures()) {
                std::vector<std::shared_ptr<Session>> sessions;
                // One unreadable lecture is left out and the scan goes on; only a failure outside
                // this block marks the whole scan as failed.
                try {
                    sessions = lecture->getSessions();
                } catch (const std::exception&) {
                    continue;
                }
                for (auto& session : sessions) {
                    if (session && placed(*session)) found.push_back(std::move(session));
                }
            }
            std::map<std::int64_t, std::size_t> perDay;
            // Counting first lets each day's list reserve its final size, so it is filled without
            // reallocation.
            for (const auto& session : found) ++perDay[session->day];
            for (const auto& [day, count] : perDay) _byDay[day].reserve(count);
            for (auto& session : found) _byDay[session->day].push_back(Occupant{std::move(session)});
        } catch (const std::exception&) {
            _scanFailed = true;
        }
    }
    // Tested apart from the scan, so the wish tests have their cache even when the scan has
    // failed.
    if (!_usage) {
        if (const auto& school = _board.environment().school()) _lookups.emplace(*school);
        _usage = std::make_unique<Usage>();
    }
}

// A day without sessions gets an empty list on first access. The reference stays good while the
// caller walks it, as lists are filled only during the scan.
std::vector<BoardConflictScan::Occupant>& BoardConflictScan::_occupantsOn(std::int64_t day) {
    _prepare();
    return _byDay[day];
}

// Reads the occupant's teachers and rooms on first use into one shared pool and remembers only
// where they lie. If the pool holds 10 ids and the occupant has two teachers and one real room,
// firstId is 10, the teachers sit at 10 and 11 and the room at 12.
bool BoardConflictScan::_shares(Occupant& occupant, const std::vector<std::int64_t>& teacherIds,
                                const std::vector<std::int64_t>& roomIds) {
    if (!occupant.read) {
        // Set before the attempt, so a session that cannot be read is tried once only.
        occupant.read = true;
        const std::size_t first = _idPool.size();
        // An offset and not an iterator, because the pool reallocates as it grows.
        occupant.firstId = static_cast<std::uint32_t>(first);
        try {
            if (const auto held = occupant.session->getResources()) {
                for (const auto& professor : held->getProfessors()) {
                    if (professor) _idPool.push_back(professor->id);
                }
                occupant.teacherCount = static_cast<std::uint32_t>(_idPool.size() - first);
                for (const auto& room : held->getRooms()) {
                    if (room && room->id >= 0) _idPool.push_back(room->id);
                }
                occupant.roomCount = static_cast<std::uint32_t>(_idPool.size() - first - occupant.teacherCount);
            }
        } catch (const std::exception&) {
            // Takes back the ids added before the failure and marks the occupant, which from then
            // on shares nothing.
            _idPool.resize(first);
            occupant.teacherCount = 0;
            occupant.roomCount = 0;
            occupant.readable = false;
        }
    }
    if (!occupant.readable) return false;
    const auto teachers = _idPool.begin() + occupant.firstId;
    const auto rooms = teachers + occupant.teacherCount;
    const auto known = [](auto begin, auto end, const std::vector<std::int64_t>& ids) {
        return std::any_of(begin, end,
                           [&](std::int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
    };
    // Teachers are matched only with teachers and rooms only with rooms, so equal numbers of
    // different kinds do not count as shared.
    return known(teachers, rooms, teacherIds) || known(rooms, rooms + occupant.roomCount, roomIds);
}

// Whether another placed session of the school, shown on this board or not, overlaps in time and
// shares a teacher or a real room. The tests run from cheap to costly: no resources, no scan; no
// overlap in time, no reading of the other's resources.
bool BoardConflictScan::hasGlobalResourceConflict(const std::shared_ptr<Session>& session) {
    if (!session || !placed(*session)) return false;
    const Resources own = _resourcesOf(*session);
    if (own.teacherIds.empty() && own.realRoomIds.empty()) return false;
    auto& occupants = _occupantsOn(session->day);
    // After a failed scan the day lists may be incomplete, so the answer is no conflict instead of
    // one that depends on how far the scan came.
    if (_scanFailed) return false;
    std::optional<WallClock> clock;
    for (auto& occupant : occupants) {
        // By id, which also covers the session being listed by more than one lecture.
        if (occupant.session->id == session->id) continue;
        if (!clock) clock = _wallClockOf(*session);
        if (!_overlapsOccupant(occupant, *clock)) continue;
        if (_shares(occupant, own.teacherIds, own.realRoomIds)) return true;
    }
    return false;
}

// Serves every kind of lecture, not just multi lectures. A discouraged slot is no conflict.
bool BoardConflictScan::hasMultiLectureConflict(const std::shared_ptr<Session>& session, int day, int slot) const {
    return slotWish(session, day, slot) == SlotWish::forbidden;
}

// Rates one slot for the session by wishes and bookings. A multi lecture asks each active teacher
// and room in turn; other lectures go through CombinedWisher and then check the rooms. The first
// forbidding answer ends the search, while a discouraging one is only remembered: a teacher's 1
// followed by a room's 2 gives forbidden, a teacher's 1 alone gives discouraged.
SlotWish BoardConflictScan::slotWish(const std::shared_ptr<Session>& session, int day, int slot) const {
    if (!session) return SlotWish::none;
    _prepare();
    // The session's own collection goes first, since day and slot are turned into an interval
    // through it; the board's stands in when there is none. Without either, the slot cannot be
    // rated.
    auto collection = timeCollectionOf(*session);
    if (!collection) collection = _board.timeCollection();
    if (!collection) return SlotWish::none;
    std::shared_ptr<MVObject> lecture = session->getParentLecture();
    // A session without a parent lecture is rated as part of the source selected on the board.
    if (!lecture) lecture = _board.selectedSource();
    const auto& school = _board.environment().school();
    // A wish of 1 anywhere discourages the slot, unless something else forbids it.
    bool discouraged = false;
    // Notes a discouraging wish on the side and returns true only for a forbidding one, so callers
    // can return at once.
    const auto weigh = [&discouraged](std::int64_t wish) {
        if (wish == 1) discouraged = true;
        return forbids(wish);
    };
    const auto answer = [&discouraged] { return discouraged ? SlotWish::discouraged : SlotWish::none; };

    const auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(lecture);
    if (!multi) {
        try {
            CombinedWisher wisher(session, collection, school);
            // Shares the cached look-ups, so walking many slots does not read the same resource's
            // sessions again.
            wisher.setResourceUsage(_usage.get());
            if (weigh(wisher.getResourceWish(day, slot))) return SlotWish::forbidden;
        } catch (const std::exception&) {
            // Go on with the rooms.
        }
        try {
            // The rooms come from the first source that fits: the room set on the session itself,
            // else those assigned to the group lecture or the meeting. With none of them, the
            // wishes alone decide.
            std::vector<std::shared_ptr<RoomInstance>> rooms;
            const auto* simple = dynamic_cast<const SimpleLectureSession*>(session.get());
            if (simple && simple->getRoom()) {
                rooms.push_back(simple->getRoom());
            } else if (auto* groupLecture = dynamic_cast<GroupLecture*>(lecture.get())) {
                rooms = groupLecture->getAssignedRooms();
            } else if (const auto* meeting = dynamic_cast<const Meeting*>(lecture.get())) {
                rooms = meeting->getAssignedRooms();
            }
            if (rooms.empty()) return answer();
            const auto interval = collection->getInterval(day, slot);
            for (const auto& room : rooms) {
                if (!room) continue;
                try {
                    // Passing the session's own id keeps its current booking from forbidding the
                    // slot it already occupies.
                    if (_usage->isHeldByAnother(*room, *interval, session->id)) return SlotWish::forbidden;
                } catch (const std::exception&) {
                    // A room whose usage cannot be read is passed over.
                }
            }
        } catch (const std::exception&) {
        }
        return answer();
    }

    try {
        const auto interval = collection->getInterval(day, slot);
        for (const auto& professor : ResourceAggregator::getActiveProfessors(*multi)) {
            if (!professor) continue;
            try {
                // The wish is weighed before the bookings, and a 1 found here still counts if the
                // teacher turns out to be free. A teacher whose data cannot be read is passed over
                // and the rest are still asked.
                if (const auto wisher = professor->getWisher();
                    wisher && weigh(wisher->getWishForInterval(*interval))) {
                    return SlotWish::forbidden;
                }
                if (_usage->isHeldByAnother(*professor, *interval, session->id)) return SlotWish::forbidden;
            } catch (const std::exception&) {
            }
        }
        // When the school works without rooms, neither room wishes nor room bookings can forbid a
        // slot.
        if (!School::roomsOff(school.get())) {
            for (const auto& room : ResourceAggregator::getActiveRooms(*multi)) {
                if (!room) continue;
                try {
                    if (const auto wisher = room->getWisher(); wisher && weigh(wisher->getWishForInterval(*interval))) {
                        return SlotWish::forbidden;
                    }
                    if (_usage->isHeldByAnother(*room, *interval, session->id)) return SlotWish::forbidden;
                } catch (const std::exception&) {
                }
            }
        }
    } catch (const std::exception&) {
    }
    return answer();
}

// Tests each teaching slot the session covers. Break slots are stepped over without using up
// length: a session at hour 3 with length 2 and a break at slot 4 is tested at 3 and 5. Without a
// collection no slot counts as a break. If something throws, the answer is no conflict.
bool BoardConflictScan::_slotWalkConflicts(const std::shared_ptr<Session>& session,
                                           const TimeCollection* collection) const {
    try {
        const int day = static_cast<int>(session->day);
        std::int64_t counted = 0;
        for (int slot = static_cast<int>(session->hour); slot < slotWalkLimit && counted < session->length(); ++slot) {
            if (collection && collection->isBreakSlotAt(day, slot)) continue;
            ++counted;
            if (hasMultiLectureConflict(session, day, slot)) return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

// Decides how a box is drawn. `overlap` says that it meets another session on this board;
// `conflict` says that it is marked, for an overlap, a forbidden slot or a resource shared
// elsewhere in the school.
BoxVerdict BoardConflictScan::verdictOf(const std::shared_ptr<Session>& session) {
    BoxVerdict verdict;
    if (!session) return verdict;
    _prepare();
    const auto& dragged = _board.draggedSession;

    bool slotFlag = false;
    // A session whose status does not take its slot is not measured against wishes and bookings,
    // though it can still overlap others.
    if (takesItsSlot(session->getStatus())) {
        auto collection = timeCollectionOf(*session);
        if (!collection) collection = _board.getTimeCollection();
        slotFlag = _slotWalkConflicts(session, collection.get());
    }

    bool candidate = false;
    for (const auto& other : _board.placedSessions()) {
        // The session being dragged does not count against the boxes it currently lies over, and
        // sessions without a place are ignored.
        if (!other || other->id == session->id || (dragged && other->id == dragged->id) || !placed(*other)) continue;
        if (_isBreakSession(*other)) continue;
        if (sessionsOverlapWallClock(*session, *other)) {
            verdict.overlap = true;
            candidate = true;
            break;
        }
    }
    // An overlap already settles the matter. Otherwise the slot result comes first, so the
    // school-wide comparison runs only when nothing else was found.
    if (!verdict.overlap) candidate = slotFlag || hasGlobalResourceConflict(session);

    // Fixed and locked sessions and the dragged one are never marked, but `overlap` keeps its
    // value for them.
    const bool exempt = session->getStatus() == SessionStatus::fixed || session->getStatus() == SessionStatus::locked ||
                        (dragged && *session == *dragged);
    verdict.conflict = candidate && !exempt;
    return verdict;
}

// A plain yes or no on the same three grounds as verdictOf(), but stricter: no status is exempt,
// the slots are walked whatever the status, and the dragged session counts like any other.
bool BoardConflictScan::hasVisualConflict(const std::shared_ptr<Session>& session) {
    if (!session || !placed(*session)) return false;
    _prepare();
    std::shared_ptr<TimeCollection> collection;
    // If no collection can be obtained because of a failure, only the slot walk is dropped;
    // overlaps and shared resources are still tested.
    bool walk = true;
    try {
        collection = timeCollectionOf(*session);
        if (!collection) collection = _board.getTimeCollection();
    } catch (const std::exception&) {
        walk = false;
    }
    if (walk && _slotWalkConflicts(session, collection.get())) return true;
    for (const auto& other : _board.placedSessions()) {
        if (!other || other->id == session->id || !placed(*other) || _isBreakSession(*other)) continue;
        if (sessionsOverlapWallClock(*session, *other)) return true;
    }
    return hasGlobalResourceConflict(session);
}

// Explains a box in two groups: displayed sessions that overlap it, then sessions anywhere in the
// school that overlap it and share a teacher or real room. `conflict` matters only when both
// groups are empty.
std::optional<std::string> BoardConflictScan::collisionTooltip(const std::shared_ptr<Session>& session,
                                                               const std::vector<std::shared_ptr<Session>>& displayed,
                                                               bool conflict) {
    if (!session || !placed(*session)) return std::nullopt;
    _prepare();
    // Starts with the session's own id, so it is not reported against itself, and collects each id
    // as it is listed. A session found as an overlap is therefore not repeated as a resource
    // conflict, nor is one that two lectures list.
    std::set<std::int64_t> listed{session->id};
    std::vector<std::shared_ptr<Session>> overlapping;
    for (const auto& other : displayed) {
        if (!other || other->id == session->id || other->day != session->day || !placed(*other)) continue;
        if (!sessionsOverlapWallClock(*session, *other)) continue;
        overlapping.push_back(other);
        listed.insert(other->id);
    }

    std::vector<std::shared_ptr<Session>> sharing;
    const Resources own = _resourcesOf(*session);
    // Without teachers and real rooms nothing can be shared, so the day's sessions need not be
    // walked.
    if (!own.teacherIds.empty() || !own.realRoomIds.empty()) {
        std::optional<WallClock> clock;
        for (auto& occupant : _occupantsOn(session->day)) {
            if (listed.count(occupant.session->id)) continue;
            if (!clock) clock = _wallClockOf(*session);
            if (!_overlapsOccupant(occupant, *clock)) continue;
            if (!_shares(occupant, own.teacherIds, own.realRoomIds)) continue;
            sharing.push_back(occupant.session);
            listed.insert(occupant.session->id);
        }
    }

    const S texts = appStrings();
    if (overlapping.empty() && sharing.empty()) {
        // A marked box with no other session to blame must owe its mark to the slot itself; an
        // unmarked one gets no tooltip.
        if (conflict) return texts.fixSessionsPanelForbiddenSlotTooltip();
        return std::nullopt;
    }
    // The session itself is the first bullet, so with one overlapping and one sharing session the
    // text has five lines: heading, own session, overlap, second heading, sharing session.
    std::vector<std::string> lines{texts.fixSessionsPanelOverlappingSessions(), "\u2022 " + describeSession(*session)};
    for (const auto& other : overlapping) lines.push_back("\u2022 " + describeSession(*other));
    if (!sharing.empty()) {
        lines.push_back(texts.fixSessionsPanelResourceConflicts());
        for (const auto& other : sharing) lines.push_back("\u2022 " + describeSession(*other));
    }
    return text::join(lines, "\n");
}

}  // namespace morvalen
