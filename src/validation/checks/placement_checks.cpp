#include "validation/checks/placement_checks.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "feedback/timetable_problem.h"
#include "objects/combined_wisher.h"
#include "objects/course_lecture.h"
#include "objects/dense_numbers.h"
#include "objects/group_lecture.h"
#include "objects/import_markers.h"
#include "objects/known_cast.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/booked_rooms.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session_status.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"
#include "services/localization/session_texts.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/open_table.h"
#include "utils/saturating_math.h"
#include "utils/text.h"
#include "validation/validation_context.h"

namespace morvalen {

namespace {

std::int64_t weekOf(const Session& session) {
    if (const auto* multi = knownCast<const MultiSession>(&session)) return multi->weekPattern;
    return 2;
}

std::shared_ptr<MVObject> lectureOf(const Session& session) {
    if (auto lecture = session.getLecture()) return lecture;
    return session.getParentLecture();
}

// The lecture of a session placed, not a multi-session nor one of its children; none for any
// other. Handed on to what reads the session's wishes, so that its owner is looked up once.
std::shared_ptr<MVObject> singleWishedLectureOf(const Session& session) {
    if (session.day < 0 || session.hour < 0) return nullptr;
    if (knownCast<const MultiSession>(&session) != nullptr || session.getMultiSession()) return nullptr;
    return lectureOf(session);
}

// A cell's position text, made once per run: many sessions stand in the same few cells.
const std::string& slotPositionTextOnce(ValidationContext& context, const S& texts, const TimeCollection* collection,
                                        int day, int slot) {
    using Key = std::tuple<const TimeCollection*, int, int>;
    using Made = std::map<Key, std::string>;
    auto& made = context.shared<Made>([] { return Made{}; });
    const Key key{collection, day, slot};
    if (const auto found = made.find(key); found != made.end()) return found->second;
    return made.emplace(key, slotPositionText(texts, collection, day, slot)).first->second;
}

// The session's position text as sessionPositionText words it, made once per run for each cell.
const std::string& sessionPositionTextOnce(ValidationContext& context, const S& texts, const Session& session) {
    const auto collection = sessionPositionCollection(session, context.school().get());
    return slotPositionTextOnce(context, texts, collection.get(), static_cast<int>(session.day),
                                static_cast<int>(session.hour));
}

// The titles of the placement problems, which take no arguments: each is worded once per run
// and shared by every problem that bears it.
struct PlacementTitles {
    TimetableProblem::SharedText collision;
    TimetableProblem::SharedText forbidden;
    TimetableProblem::SharedText discouraged;
    TimetableProblem::SharedText dropped;
};

template <typename Word>
const TimetableProblem::SharedText& titleOnce(ValidationContext& context,
                                              TimetableProblem::SharedText PlacementTitles::*which, Word&& word) {
    auto& titles = context.shared<PlacementTitles>([] { return PlacementTitles{}; });
    auto& title = titles.*which;
    if (!title) title = std::make_shared<const std::string>(std::forward<Word>(word)());
    return title;
}

}  // namespace

// ---- Collisions ----

namespace {

// What a placed session holds: a room (by its id text, numbered once per run), a teacher or a
// student group (by id).
enum class ResourceKind : std::uint8_t { room, teacher, group };

// Room id texts as numbers: a plain decimal is its own number, any other text (never equal to
// a plain decimal) gets a negative one of its own, so equal texts and only those share a number.
class RoomNumbers {
public:
    std::int64_t of(const std::string& text) {
        // Most ids are short plain decimals: read without parsing twice.
        if (!text.empty() && text.size() <= 18 && (text[0] != '0' || text.size() == 1)) {
            std::int64_t value = 0;
            bool digits = true;
            for (const char c : text) {
                if (c < '0' || c > '9') {
                    digits = false;
                    break;
                }
                value = value * 10 + (c - '0');
            }
            if (digits) return value;
        }
        if (const auto value = text::parseDecimal(text); value && *value >= 0) {
            // Only the number's own spelling counts as the number (no sign, spaces or leading zeros).
            char digits[24];
            const auto written = std::to_chars(digits, digits + sizeof digits, *value);
            if (std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)) == text) return *value;
        }
        return _others.try_emplace(text, -1 - static_cast<std::int64_t>(_others.size())).first->second;
    }

private:
    std::unordered_map<std::string, std::int64_t> _others;
};

// The run's numbers of the resources placed sessions hold, 0, 1, ... in the order first met, so
// that the index keeps each resource's holders in one flat list. One open table of plain
// entries: numbering a session's few resources allocates nothing.
class ResourceNumbers {
public:
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    // The resource's number, given at the first call.
    std::uint32_t numberOf(ResourceKind kind, std::int64_t key) {
        const auto [number, added] = _numbers.tryEmplace({key, kind});
        if (added) number = static_cast<std::uint32_t>(_numbers.size() - 1);
        return number;
    }
    // The resource's number, none when no call gave it one.
    std::uint32_t find(ResourceKind kind, std::int64_t key) const {
        const auto* number = _numbers.find({key, kind});
        return number ? *number : none;
    }
    std::uint32_t size() const noexcept { return static_cast<std::uint32_t>(_numbers.size()); }

private:
    struct Resource {
        std::int64_t key = 0;
        ResourceKind kind = ResourceKind::room;
        bool operator==(const Resource&) const = default;
    };
    struct Mix {
        std::uint64_t operator()(const Resource& resource) const {
            return static_cast<std::uint64_t>(resource.key) * 4 + static_cast<std::uint64_t>(resource.kind);
        }
    };
    OpenTable<Resource, std::uint32_t, Mix> _numbers;
};

}  // namespace

struct CollisionsCheck::RunIndex {
    struct Placed {
        const Session* session;
        // The multi-session it is a child of, read once per run.
        const Session* multiSession;
        std::int64_t day, hour, length, week, start, end;
    };
    std::vector<Placed> placed;
    // Every placed session's resources by number, one after another: those of `placed[i]` are
    // resources[resourcesFrom[i]] up to resources[resourcesFrom[i + 1]].
    std::vector<std::uint32_t> resources;
    std::vector<std::uint32_t> resourcesFrom;
    // Each placed session's position, the first where a session is listed twice; made when the
    // walk first asks for a session out of order.
    std::optional<std::unordered_map<const Session*, std::size_t>> positionOf;
    // The walk asks for the school's sessions in the order the index lists them: the position
    // after the last one asked is tried before the map.
    std::size_t nextPosition = 0;
    RoomNumbers roomNumbers;
    ResourceNumbers numbers;
    // The days placed sessions stand on; a day's place here numbers it.
    std::vector<std::int64_t> days;
    // The day's place in `days`, or days.size() for a day no placed session has.
    std::size_t dayNumber(std::int64_t day) const {
        return static_cast<std::size_t>(std::find(days.begin(), days.end(), day) - days.begin());
    }
    // Where a placed session holds one of its resources.
    struct Span {
        std::int64_t start;
        std::int64_t end;
        std::uint32_t position;
    };
    // The spans of resource r on day d, by start: spans[spansFrom[b]] up to spans[spansFrom[b + 1]]
    // with b = d * numbers.size() + r, d the day's place in `days`. One flat list for every
    // resource and day, so that a session's collisions cost the few spans of its resources.
    std::vector<std::uint32_t> spansFrom;
    // Made without zeroing: every span is written once the buckets are counted, and zeroing them
    // first went over the whole list once more.
    std::unique_ptr<Span[]> spans;
    // How many placed sessions each placed session collides with, counted once for all of them.
    std::vector<std::uint32_t> collisions;
    // The positions colliding with a session the school does not list.
    std::vector<std::uint32_t> colliding;
    // The resources of a session the school does not list.
    std::vector<std::uint32_t> unlisted;
};

namespace {

// The booked rooms of the sessions: each session's own room, and those of its group lecture and
// course lecture, as (session id, resource number) pairs, sorted and each pair once once
// `finish`ed. The order of a session's rooms tells nothing: its collisions are counted, not listed.
class BookedRooms {
public:
    void add(std::int64_t sessionId, std::uint32_t room) {
        if (room != ResourceNumbers::none) _pairs.emplace_back(sessionId, room);
    }
    void finish() {
        // The sessions' own rooms come first, in the order of the school's list, mostly that of
        // their ids: only the pairs from the first one out of order on are sorted, then merged.
        const auto sorted = std::is_sorted_until(_pairs.begin(), _pairs.end());
        if (sorted != _pairs.end()) {
            std::sort(sorted, _pairs.end());
            std::inplace_merge(_pairs.begin(), sorted, _pairs.end());
        }
        _pairs.erase(std::unique(_pairs.begin(), _pairs.end()), _pairs.end());
    }
    // The rooms of one session, none when it books none.
    template <typename Visit>
    void forEachRoomOf(std::int64_t sessionId, Visit visit) const {
        // Sessions are mostly asked for in the order of their ids: where the last one's rooms
        // ended is tried before a search.
        std::size_t at = _next;
        if (at > _pairs.size() || (at < _pairs.size() && _pairs[at].first < sessionId) ||
            (at > 0 && _pairs[at - 1].first >= sessionId)) {
            at = static_cast<std::size_t>(
                std::lower_bound(_pairs.begin(), _pairs.end(), sessionId,
                                 [](const auto& pair, std::int64_t id) { return pair.first < id; }) -
                _pairs.begin());
        }
        for (; at < _pairs.size() && _pairs[at].first == sessionId; ++at) visit(_pairs[at].second);
        _next = at;
    }

private:
    std::vector<std::pair<std::int64_t, std::uint32_t>> _pairs;
    mutable std::size_t _next = 0;
};

// How many sessions or lectures the index reads between two offers of a pause to the walk.
constexpr std::size_t readsBetweenPauses = 64;
// How many pairs of spans the index compares between two offers of a pause.
constexpr std::size_t comparedBetweenPauses = 4096;

// Numbers a room id text: gives it a number while the index is built, only finds it afterwards
// (a room no placed session holds collides with none).
std::uint32_t roomNumberOf(const std::string& text, RoomNumbers& rooms, ResourceNumbers& numbers, bool numbering) {
    const auto key = rooms.of(text);
    return numbering ? numbers.numberOf(ResourceKind::room, key) : numbers.find(ResourceKind::room, key);
}

// The run's sessions by their place in its list, found by address. The lectures' lists hold the
// same sessions: what the index reads of them in its own pass (ids, own rooms) is taken from
// there, so that reading a lecture's rooms touches none of its sessions again.
class ListedSessions {
public:
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    explicit ListedSessions(const std::vector<std::shared_ptr<Session>>& sessions) {
        _places.reserve(sessions.size());
        for (std::size_t place = 0; place < sessions.size(); ++place) {
            if (!sessions[place]) continue;
            // A session listed twice stands at its first place.
            const auto [kept, added] = _places.tryEmplace(sessions[place].get());
            if (added) kept = static_cast<std::uint32_t>(place);
        }
    }
    // The session's place in the list, none when it is not listed.
    std::uint32_t find(const Session* session) const {
        const auto* place = _places.find(session);
        return place ? *place : none;
    }

private:
    struct Mix {
        std::uint64_t operator()(const Session* session) const {
            return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(session) >> 4);
        }
    };
    OpenTable<const Session*, std::uint32_t, Mix> _places;
};

// What reading the booked rooms gave: the pairs by session id, and for a session of the run's
// list the rooms of its lectures by its place there, its id read in the index's own pass.
struct BookedReading {
    BookedRooms booked;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byPlace;
    // The own rooms of the run's sessions were not in the run's one pass (the document may
    // have changed since): the index's own pass reads them.
    bool ownRoomsLeft = false;
};

// The booked rooms of the school's sessions; with `listed`, the rooms of its sessions are kept
// by their place in the run's list; with `pausing`, the walk is offered a pause between lectures.
BookedReading readBookedRooms(School& school, RoomNumbers& rooms, ResourceNumbers& numbers, bool numbering,
                              ValidationContext& context, bool pausing, const ListedSessions* listed = nullptr) {
    BookedReading reading;
    auto& booked = reading.booked;
    const auto numberOf = [&](const std::string& text) { return roomNumberOf(text, rooms, numbers, numbering); };
    const auto* own = &school == context.school().get() ? context.ownBookedRooms() : nullptr;
    if (own) {
        // Read in the run's one pass over its sessions.
        for (const auto& [sessionId, room] : *own) booked.add(sessionId, numberOf(room));
    } else if (listed) {
        reading.ownRoomsLeft = true;
    } else {
        try {
            std::vector<std::shared_ptr<Session>> copy;
            for (const auto& session : context.sessionsOf(school, copy)) {
                if (session->roomID && booked_rooms::isBooked(*session->roomID))
                    booked.add(session->id, numberOf(*session->roomID));
            }
        } catch (const std::exception&) {
        }
    }
    std::vector<std::string> texts;
    std::vector<std::uint32_t> gathered;
    std::vector<std::shared_ptr<Session>> copy;
    std::size_t read = 0;
    for (const auto& lecture : school.getGroupLectures()) {
        if (pausing && ++read % readsBetweenPauses == 0) context.pause();
        if (!lecture) continue;
        texts.clear();
        booked_rooms::appendListed(*lecture, texts);
        gathered.clear();
        for (const auto& id : texts) {
            const auto room = numberOf(id);
            if (room != ResourceNumbers::none) gathered.push_back(room);
        }
        try {
            for (const auto& session : context.sessionsOf(*lecture, copy)) {
                // A listed session's own room is the run's already.
                if (const auto place = listed ? listed->find(session.get()) : ListedSessions::none;
                    place != ListedSessions::none) {
                    for (const auto room : gathered) reading.byPlace.emplace_back(place, room);
                    continue;
                }
                const bool ownRoom = session->roomID && booked_rooms::isBooked(*session->roomID);
                if (ownRoom) booked.add(session->id, numberOf(*session->roomID));
                for (const auto room : gathered) booked.add(session->id, room);
            }
        } catch (const std::exception&) {
        }
    }
    if (!listed) booked.finish();
    return reading;
}

// The teachers of the lecture last asked for: a lecture's sessions follow each other in the
// school's list, and a plain lecture session's teachers are its lecture's, whichever session asks.
// Forgotten once the walk has given way, as the window may change the lecture meanwhile.
struct LectureTeachers {
    const GroupLecture* lecture = nullptr;
    std::vector<std::uint32_t> numbers;
    // The lecture's teachers could not be read.
    bool unreadable = false;
};

// Appends the numbers of the session's teachers and student groups to `out`, each once. While
// the index is built (`numbering`) each gets a number; afterwards one no placed session holds is
// left out.
template <bool numbering>
void appendHeld(Session& session, ResourceNumbers& numbers, std::vector<std::uint32_t>& out,
                LectureTeachers* lectureTeachers = nullptr) {
    const auto from = out.size();
    // Numbers are distinct across kinds: a number already listed is the same resource.
    const auto add = [&](std::uint32_t number) {
        if (number != ResourceNumbers::none &&
            std::find(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), number) == out.end())
            out.push_back(number);
    };
    const auto numberOf = [&numbers](ResourceKind kind, std::int64_t id) {
        if constexpr (numbering) {
            return numbers.numberOf(kind, id);
        } else {
            return numbers.find(kind, id);
        }
    };
    const auto addTeacher = [&](const std::shared_ptr<Professor>& teacher) {
        if (teacher) add(numberOf(ResourceKind::teacher, teacher->id));
    };
    const auto lecture = lectureTeachers && knownCast<SimpleLectureSession>(&session)
                             ? knownCast<GroupLecture>(session.getLecture())
                             : nullptr;
    if (lecture && lecture.get() == lectureTeachers->lecture) {
        for (const auto number : lectureTeachers->numbers) add(number);
    } else if (lecture) {
        lectureTeachers->lecture = lecture.get();
        lectureTeachers->numbers.clear();
        lectureTeachers->unreadable = false;
        try {
            for (const auto& teacher : lecture->professors()) {
                if (teacher) lectureTeachers->numbers.push_back(numberOf(ResourceKind::teacher, teacher->id));
            }
        } catch (const std::exception&) {
            // Unreadable teachers share nothing.
            lectureTeachers->numbers.clear();
            lectureTeachers->unreadable = true;
        }
        for (const auto number : lectureTeachers->numbers) add(number);
    } else {
        try {
            for (const auto& teacher : session.getProfessors()) addTeacher(teacher);
        } catch (const std::exception&) {
            // Unreadable teachers share nothing.
        }
    }
    // The merged resources also reach the teachers and student groups of a multi-session's
    // children: the same students or teacher in two lessons at once is a collision too.
    try {
        if (const auto resources = session.getResources()) {
            for (const auto& teacher : resources->getProfessors()) addTeacher(teacher);
            for (const auto& group : resources->getGroups()) {
                if (group) add(numberOf(ResourceKind::group, group->id));
            }
        }
    } catch (const std::exception&) {
    }
}

// A multi-session and its own children, or two children of one multi-session, stand for one
// lesson and never collide with each other.
bool sameLesson(const CollisionsCheck::RunIndex::Placed& a, const CollisionsCheck::RunIndex::Placed& b) {
    if (a.multiSession && a.multiSession == b.session) return true;
    if (b.multiSession && b.multiSession == a.session) return true;
    return a.multiSession && a.multiSession == b.multiSession;
}

bool overlap(const CollisionsCheck::RunIndex::Placed& a, const CollisionsCheck::RunIndex::Placed& b) {
    if (a.day != b.day) return false;
    if (a.week != b.week && a.week != 2 && b.week != 2) return false;
    if (a.start <= 0 && b.start <= 0) return a.hour < b.hour + b.length && b.hour < a.hour + a.length;
    return a.start < b.end && b.start < a.end;
}

// The minutes of the sessions' cells, kept while the index is built: Session::getStartMinutes
// and getDuration read only the session's time collection, its cell and its base length, and a
// school's sessions share a few collections and cells. Forgotten once the walk has given way, as
// the window may change a collection meanwhile.
class CellMinutes {
public:
    // The session's start minute and the minutes it lasts where it stands.
    std::pair<std::int64_t, std::int64_t> of(Session& session, ValidationContext& context) {
        if (context.timesGivenWay() != _givenWay) {
            _givenWay = context.timesGivenWay();
            _cells.clear();
        }
        const auto collection = session.getTimeCollection();
        const auto [minutes, added] =
            _cells.tryEmplace({collection.get(), session.day, session.hour, session.getLength()});
        if (added)
            minutes = {session.getStartMinutes(session.day, session.hour),
                       session.getDuration(session.day, session.hour)};
        return minutes;
    }

private:
    struct Key {
        const TimeCollection* collection = nullptr;
        std::int64_t day = 0, hour = 0, length = 0;
        bool operator==(const Key&) const = default;
    };
    struct Mix {
        std::uint64_t operator()(const Key& key) const {
            auto mixed = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key.collection) >> 4);
            for (const auto part : {key.day, key.hour, key.length})
                mixed = (mixed ^ static_cast<std::uint64_t>(part)) * 0x9E3779B97F4A7C15ULL;
            return mixed;
        }
    };
    OpenTable<Key, std::pair<std::int64_t, std::int64_t>, Mix> _cells;
    std::uint64_t _givenWay = 0;
};

CollisionsCheck::RunIndex::Placed placedOf(Session& session, std::pair<std::int64_t, std::int64_t> minutes) {
    return {
        &session,      session.getMultiSession().get(), session.day, session.hour, session.length(), weekOf(session),
        minutes.first, minutes.first + minutes.second};
}

CollisionsCheck::RunIndex::Placed placedOf(Session& session) {
    return placedOf(
        session, {session.getStartMinutes(session.day, session.hour), session.getDuration(session.day, session.hour)});
}

// The collision description of each cell, worded once per run: most placed sessions collide, in
// a few cells.
const TimetableProblem::SharedText& collisionDescriptionOnce(ValidationContext& context, const Session& session) {
    using Key = std::tuple<const TimeCollection*, std::int64_t, std::int64_t>;
    using Worded = std::map<Key, TimetableProblem::SharedText>;
    auto& worded = context.shared<Worded>([] { return Worded{}; });
    const auto collection = sessionPositionCollection(session, context.school().get());
    const Key key{collection.get(), session.day, session.hour};
    if (const auto found = worded.find(key); found != worded.end()) return found->second;
    const S texts = appStrings();
    return worded
        .emplace(key, std::make_shared<const std::string>(
                          texts.problemCollisionConflictDesc(sessionPositionTextOnce(context, texts, session))))
        .first->second;
}

}  // namespace

void CollisionsCheck::beginRun() {
    _index.reset();
    _indexedSchool.reset();
    _indexedAt = nullptr;
}

const CollisionsCheck::RunIndex& CollisionsCheck::_indexFor(const std::shared_ptr<School>& school,
                                                            ValidationContext& context) {
    // Asked for every session: told by address, the school still there, without taking it.
    if (_index && _indexedAt == school.get() && !_indexedSchool.expired()) return *_index;
    auto index = std::make_shared<RunIndex>();
    std::vector<std::shared_ptr<Session>> copy;
    const bool runsSchool = school == context.school();
    const auto* sessions = &context.sessionsOf(*school, copy);
    const ListedSessions listedPlaces(*sessions);
    // The index of a large school takes longer than a frame: the walk may give way while it grows.
    auto reading = School::roomsOff(school.get()) ? BookedReading{}
                                                  : readBookedRooms(*school, index->roomNumbers, index->numbers, true,
                                                                    context, true, &listedPlaces);
    // Asked for again after the rooms, which may have given way: the same sessions in the same places.
    if (runsSchool) sessions = &context.sessions();
    const std::size_t listed = sessions->size();
    std::vector<std::int64_t> listedIds(listed, 0);
    std::vector<std::int64_t> placedIds;
    placedIds.reserve(listed);
    // Each placed session's teachers and groups; its rooms join them once every room is read.
    std::vector<std::uint32_t> held;
    std::vector<std::uint32_t> heldFrom;
    held.reserve(listed * 3);
    heldFrom.reserve(listed + 1);
    index->placed.reserve(listed);
    LectureTeachers lectureTeachers;
    CellMinutes cellMinutes;
    auto givenWay = context.timesGivenWay();
    for (std::size_t read = 0; read < listed; ++read) {
        if ((read + 1) % readsBetweenPauses == 0) {
            context.pause();
            if (context.timesGivenWay() != givenWay) {
                givenWay = context.timesGivenWay();
                lectureTeachers = {};
            }
            // The run's list is asked for again: it may be the run's copy by now, the same
            // sessions in the same places.
            if (runsSchool) sessions = &context.sessions();
        }
        Session::prefetchAhead(*sessions, read);
        const auto& session = (*sessions)[read];
        if (!session) continue;
        listedIds[read] = session->id;
        if (reading.ownRoomsLeft && session->roomID && booked_rooms::isBooked(*session->roomID))
            reading.booked.add(session->id, roomNumberOf(*session->roomID, index->roomNumbers, index->numbers, true));
        if (session->day < 0 || session->hour < 0 || session->status == SessionStatus::free) continue;
        heldFrom.push_back(static_cast<std::uint32_t>(held.size()));
        appendHeld<true>(*session, index->numbers, held, &lectureTeachers);
        index->placed.push_back(placedOf(*session, cellMinutes.of(*session, context)));
        placedIds.push_back(session->id);
        if (std::find(index->days.begin(), index->days.end(), session->day) == index->days.end())
            index->days.push_back(session->day);
    }
    heldFrom.push_back(static_cast<std::uint32_t>(held.size()));
    auto& booked = reading.booked;
    for (const auto& [place, room] : reading.byPlace) booked.add(listedIds[place], room);
    booked.finish();
    index->resources.reserve(held.size() + index->placed.size() * 2);
    index->resourcesFrom.reserve(index->placed.size() + 1);
    for (std::size_t position = 0; position < index->placed.size(); ++position) {
        index->resourcesFrom.push_back(static_cast<std::uint32_t>(index->resources.size()));
        booked.forEachRoomOf(placedIds[position], [&](std::uint32_t room) { index->resources.push_back(room); });
        index->resources.insert(index->resources.end(), held.begin() + heldFrom[position],
                                held.begin() + heldFrom[position + 1]);
    }
    index->resourcesFrom.push_back(static_cast<std::uint32_t>(index->resources.size()));

    // Counted per day and resource, each placed session put in its places, then each place's
    // spans sorted by start.
    const std::size_t resources = index->numbers.size();
    std::vector<std::uint32_t> bucketOf(index->resources.size());
    index->spansFrom.assign(index->days.size() * resources + 1, 0);
    for (std::size_t position = 0; position < index->placed.size(); ++position) {
        const auto day = index->dayNumber(index->placed[position].day);
        for (auto k = index->resourcesFrom[position]; k < index->resourcesFrom[position + 1]; ++k) {
            bucketOf[k] = static_cast<std::uint32_t>(day * resources + index->resources[k]);
            ++index->spansFrom[bucketOf[k] + 1];
        }
    }
    for (std::size_t b = 1; b < index->spansFrom.size(); ++b) index->spansFrom[b] += index->spansFrom[b - 1];
    index->spans.reset(new RunIndex::Span[index->resources.size()]);
    std::vector<std::uint32_t> filled(index->spansFrom.begin(), index->spansFrom.end() - 1);
    for (std::size_t position = 0; position < index->placed.size(); ++position) {
        const auto& placed = index->placed[position];
        for (auto k = index->resourcesFrom[position]; k < index->resourcesFrom[position + 1]; ++k)
            index->spans[filled[bucketOf[k]]++] = {placed.start, placed.end, static_cast<std::uint32_t>(position)};
    }
    const auto earlier = [](const RunIndex::Span& a, const RunIndex::Span& b) {
        return a.start != b.start ? a.start < b.start : a.position < b.position;
    };
    for (std::size_t b = 0; b + 1 < index->spansFrom.size(); ++b) {
        const auto first = index->spans.get() + index->spansFrom[b];
        const auto last = index->spans.get() + index->spansFrom[b + 1];
        if (last - first > 16) {
            std::sort(first, last, earlier);
            continue;
        }
        // A resource holds a few spans a day, mostly in order already.
        for (auto at = first + 1; at < last; ++at) {
            const auto span = *at;
            auto to = at;
            for (; to != first && earlier(span, *(to - 1)); --to) *to = *(to - 1);
            *to = span;
        }
    }
    // Every colliding pair counted once, walking each resource's day in order of start: asked
    // session by session, the spans of the session's resources were scattered reads each time.
    // The walk reads only the index, not the school: it may give way while it counts.
    index->collisions.assign(index->placed.size(), 0);
    const auto resourcesOf = [&index](std::uint32_t position) {
        return std::pair{index->resources.data() + index->resourcesFrom[position],
                         index->resources.data() + index->resourcesFrom[position + 1]};
    };
    // Two sessions sharing several resources collide once: in the list of the first they share.
    const auto firstShared = [&resourcesOf](std::uint32_t a, std::uint32_t b) {
        const auto [aFrom, aTo] = resourcesOf(a);
        const auto [bFrom, bTo] = resourcesOf(b);
        auto first = ResourceNumbers::none;
        for (const auto* x = aFrom; x != aTo; ++x)
            if (*x < first && std::find(bFrom, bTo, *x) != bTo) first = *x;
        return first;
    };
    std::size_t compared = 0;
    for (std::size_t b = 0; b + 1 < index->spansFrom.size(); ++b) {
        const auto resource = static_cast<std::uint32_t>(b % std::max<std::size_t>(resources, 1));
        const auto* first = index->spans.get() + index->spansFrom[b];
        const auto* last = index->spans.get() + index->spansFrom[b + 1];
        for (const auto* span = first; span != last; ++span) {
            const auto& placed = index->placed[span->position];
            // One placed by its minutes meets those starting before its end (the later ones
            // start no earlier than it); one without minutes is compared with every later one.
            const bool byMinutes = span->start > 0;
            for (const auto* later = span + 1; later != last; ++later) {
                if (++compared % comparedBetweenPauses == 0) context.pause();
                if (byMinutes) {
                    if (later->start >= span->end) break;
                    if (later->end <= span->start) continue;
                }
                const auto& other = index->placed[later->position];
                if (other.session == placed.session || sameLesson(placed, other) || !overlap(placed, other)) continue;
                if (firstShared(span->position, later->position) != resource) continue;
                ++index->collisions[span->position];
                ++index->collisions[later->position];
            }
        }
    }
    _index = std::move(index);
    _indexedSchool = school;
    _indexedAt = school.get();
    return *_index;
}

std::size_t CollisionsCheck::_collisionsOfUnlisted(Session& session, ValidationContext& context) {
    const auto& school = context.school();
    auto& index = *_index;
    const auto reading = School::roomsOff(school.get())
                             ? BookedReading{}
                             : readBookedRooms(*school, index.roomNumbers, index.numbers, false, context, false);
    auto& unlisted = index.unlisted;
    unlisted.clear();
    reading.booked.forEachRoomOf(session.id, [&unlisted](std::uint32_t room) { unlisted.push_back(room); });
    appendHeld<false>(session, index.numbers, unlisted);
    const auto self = placedOf(session);
    const auto day = index.dayNumber(session.day);
    if (day == index.days.size()) return 0;

    // The few placed sessions colliding with it, each once; the list is kept from one session to
    // the next.
    auto& colliding = index.colliding;
    colliding.clear();
    const std::size_t resources = index.numbers.size();
    for (const auto number : unlisted) {
        const std::size_t bucket = day * resources + number;
        const auto* span = index.spans.get() + index.spansFrom[bucket];
        const auto* last = index.spans.get() + index.spansFrom[bucket + 1];
        for (; span != last; ++span) {
            const auto& other = index.placed[span->position];
            if (other.session == &session || sameLesson(self, other) || !overlap(self, other)) continue;
            if (std::find(colliding.begin(), colliding.end(), span->position) == colliding.end())
                colliding.push_back(span->position);
        }
    }
    return colliding.size();
}

std::vector<TimetableProblem> CollisionsCheck::checkEntity(const std::shared_ptr<Session>& session,
                                                           ValidationContext& context) {
    std::vector<TimetableProblem> problems;
    checkEntityInto(session, context, problems);
    return problems;
}

void CollisionsCheck::checkEntityInto(const std::shared_ptr<Session>& session, ValidationContext& context,
                                      std::vector<TimetableProblem>& problems) {
    if (session->day < 0 || session->hour < 0 || session->status == SessionStatus::free) return;
    const auto& school = context.school();
    if (!school) return;
    const auto& index = _indexFor(school, context);

    // The checked session as the index saw it, or read now when the school does not list it.
    std::optional<std::size_t> position;
    if (index.nextPosition < index.placed.size() && index.placed[index.nextPosition].session == session.get()) {
        position = index.nextPosition;
    } else {
        if (!_index->positionOf) {
            auto& positions = _index->positionOf.emplace();
            positions.reserve(index.placed.size());
            // The first listing of a session stands, as a map's first insertion did.
            for (std::size_t at = 0; at < index.placed.size(); ++at)
                positions.try_emplace(index.placed[at].session, at);
        }
        if (const auto found = index.positionOf->find(session.get()); found != index.positionOf->end())
            position = found->second;
    }
    std::size_t count = 0;
    if (position) {
        _index->nextPosition = *position + 1;
        count = index.collisions[*position];
    } else {
        count = _collisionsOfUnlisted(*session, context);
    }
    if (count == 0) return;
    // One problem per colliding session, all alike: the texts are made once and shared.
    const auto& title =
        titleOnce(context, &PlacementTitles::collision, [] { return appStrings().problemCollisionConflictTitle(); });
    const auto& description = collisionDescriptionOnce(context, *session);
    const ProblemDetails details{.entityId = std::to_string(session->id),
                                 .entityType = "Session",
                                 .problemType = ProblemType::sessionsColliding};
    const std::size_t first = problems.size();
    problems.emplace_back(title, description, session, details);
    // The others are the same problem: copied, not made and finished again (a vector copies an
    // element of its own safely while it grows).
    for (std::size_t i = 1; i < count; ++i) problems.push_back(problems[first]);
}

// ---- Meetings ----

std::vector<TimetableProblem> MeetingValidationCheck::checkEntity(const std::shared_ptr<Session>& session,
                                                                  ValidationContext& context) {
    if (!knownCast<MeetingSession>(session.get())) return {};
    auto meeting = knownCast<Meeting>(session->getParentLecture());
    if (!meeting) return {};
    const S texts = appStrings();
    const auto& school = context.school();
    std::vector<TimetableProblem> problems;
    const auto details = [](ProblemType type) {
        return ProblemDetails{.entityType = "MeetingSession", .problemType = type};
    };
    if (meeting->getProfessors().empty()) {
        // An imported place holder without teachers is shown, but keeps nothing from solving.
        auto missing = details(ProblemType::resourceMissing);
        if (isImportedWithoutProfessors(*meeting)) missing.severity = ProblemSeverity::warning;
        problems.emplace_back(texts.problemMeetingNoProfessorTitle(), texts.problemMeetingNoProfessorDesc(), session,
                              std::move(missing));
    }
    if (school && school->isUseRooms && (!session->roomID || session->roomID->empty()) &&
        meeting->getEnhancedRoomAssignments().empty())
        problems.emplace_back(texts.problemMeetingNoRoomTitle(), texts.problemMeetingNoRoomDesc(), session,
                              details(ProblemType::noRoomAssigned));
    long long limit = 8;
    try {
        if (const auto collection = school ? school->getTimeCollection() : nullptr)
            limit = collection->maxSlotsPerDay();
    } catch (const std::exception&) {
        limit = 8;
    }
    if (session->length() > limit)
        problems.emplace_back(texts.problemMeetingTooLongTitle(),
                              texts.problemMeetingTooLongDesc(session->length(), limit), session,
                              details(ProblemType::timeConstraint));
    return problems;
}

// ---- Sessions on forbidden or discouraged slots ----

namespace {

bool forbiddenWish(std::int64_t wish) {
    return wish == 2 || wish == CombinedWisher::taken;
}

// The lecture last asked about and what the two checks read of it, each when first needed: a
// lecture's sessions follow each other. Held, so that no other lecture takes its place in memory
// while it is remembered; read again once the walk has given way.
struct LastLecture {
    std::shared_ptr<MVObject> lecture;
    std::uint64_t givenWay = 0;
    bool placedIn = false;
    std::shared_ptr<TimeCollection> collection;
    bool described = false;
    std::string description;
    bool typed = false;
    std::optional<std::string> entityType;
};

LastLecture& lastLecture(const std::shared_ptr<MVObject>& lecture, ValidationContext& context) {
    auto& last = context.shared<LastLecture>([] { return LastLecture{}; });
    if (last.lecture != lecture || last.givenWay != context.timesGivenWay()) {
        last = LastLecture{};
        last.lecture = lecture;
        last.givenWay = context.timesGivenWay();
    }
    return last;
}

// The time collection the session is placed in: its lecture's, else the school's.
const std::shared_ptr<TimeCollection>& placedCollection(const std::shared_ptr<MVObject>& lecture,
                                                        ValidationContext& context) {
    auto& last = lastLecture(lecture, context);
    if (!last.placedIn) {
        try {
            last.collection = lecture->getTimeCollection();
        } catch (const std::exception&) {
            last.collection = nullptr;
        }
        const auto& school = context.school();
        if (!last.collection && school) last.collection = school->getTimeCollection();
        last.placedIn = true;
    }
    return last.collection;
}

// The lecture's description, empty when it cannot be read.
const std::string& lectureDescription(const std::shared_ptr<MVObject>& lecture, ValidationContext& context) {
    auto& last = lastLecture(lecture, context);
    if (!last.described) {
        try {
            last.description = lecture->getDescription();
        } catch (const std::exception&) {
            last.description.clear();
        }
        last.described = true;
    }
    return last.description;
}

// The lecture's entity type as lectureEntityType words it; null when it cannot be worded.
const std::string* lectureEntityTypeOf(const std::shared_ptr<MVObject>& lecture, ValidationContext& context) {
    auto& last = lastLecture(lecture, context);
    if (!last.typed) {
        try {
            last.entityType = lectureEntityType(lecture->className());
        } catch (const std::exception&) {
            last.entityType.reset();
        }
        last.typed = true;
    }
    return last.entityType ? &*last.entityType : nullptr;
}

// What the forbidden-slot and dropped-session checks read of a placed session: its lecture, as
// singleWishedLectureOf finds it; the collection it is placed in; the worst combined wish of its
// resources over the slots it takes (break slots passed over, as the board walks them) in that
// collection, none when it cannot be read.
struct PlacedWish {
    std::shared_ptr<MVObject> lecture;
    std::shared_ptr<TimeCollection> collection;
    std::optional<std::int64_t> wish;
};

// What reading the placed sessions' wishes keeps for the run: each resource's wisher, each
// lecture's wishers and each cell's interval, read once however many sessions share them. A cell
// answers as a CombinedWisher without profile matrices answers it: the resources in order (a held
// one decides the cell), then the lecture's wishers, then the meeting's. Building a wisher per
// session, which gathered all of that again, cost most of the wish checks.
class PlacedWishes {
public:
    explicit PlacedWishes(DenseNumbers& numbers) : _resourceWishers(numbers) {}

    // The worst wish over the session's slots (break slots passed over, the first forbidden or
    // taken slot deciding); throws what reading the session's resources threw.
    std::int64_t worstOf(const std::shared_ptr<Session>& session, const std::shared_ptr<TimeCollection>& collection,
                         ValidationContext& context) {
        _gathered = false;
        _hasResources = false;
        if (context.timesGivenWay() != _givenWay) {
            // The window may have changed the school meanwhile: what was kept is read again.
            _givenWay = context.timesGivenWay();
            _parts.clear();
            _lastParts.clear();
            _grids.clear();
            _lecture.reset();
            _lectureWishers.clear();
            _lectureRead = false;
        }
        _grid = &_gridOf(collection);
        const int day = static_cast<int>(session->day);
        const int slots = collection->getNumSlots(day);
        std::int64_t worst = _cellWish(*session, *collection, day, static_cast<int>(session->hour), context);
        std::int64_t counted = 1;
        for (int slot = static_cast<int>(session->hour) + 1; slot < slots && counted < session->length(); ++slot) {
            if (collection->isBreakSlotAt(day, slot)) continue;
            ++counted;
            if (forbiddenWish(worst)) break;
            worst = std::max(worst, _cellWish(*session, *collection, day, slot, context));
        }
        return worst;
    }

private:
    // A collection's cell intervals, numbered day * width + slot, each read when first asked for.
    struct Grid {
        std::shared_ptr<TimeCollection> collection;
        int days = 0;
        int width = 0;
        std::vector<std::shared_ptr<MVInterval>> intervals;
        // The first and last slots of its day each cell's interval covers, as a wisher of the
        // collection finds them: every wisher asked about the cell is spared finding them again.
        std::vector<std::pair<int, int>> covered;
        std::vector<bool> read;
    };
    struct ResourceWisher {
        std::shared_ptr<Wisher> wisher;
        std::exception_ptr failure;
        // ValidationContext::timesGivenWay when it was read.
        std::uint64_t read = 0;
        // Where the run keeps the sessions holding it, once gathered.
        const ValidationContext::DaySpans* held = nullptr;
    };
    struct Part {
        MVObject* resource;
        ResourceWisher* wisher;
    };
    struct MeetingPart {
        std::shared_ptr<Wisher> wisher;
        std::exception_ptr failure;
    };

    Grid& _gridOf(const std::shared_ptr<TimeCollection>& collection) {
        for (auto& grid : _grids) {
            if (grid->collection == collection) return *grid;
        }
        auto grid = std::make_unique<Grid>();
        grid->collection = collection;
        grid->days = std::max(collection->getDays(), 0);
        for (int day = 0; day < grid->days; ++day) grid->width = std::max(grid->width, collection->getNumSlots(day));
        const auto cells = static_cast<std::size_t>(grid->days) * static_cast<std::size_t>(grid->width);
        grid->intervals.resize(cells);
        grid->covered.resize(cells, {-1, -1});
        grid->read.resize(cells, false);
        return *_grids.emplace_back(std::move(grid));
    }

    template <typename Read>
    ResourceWisher& _wisherOf(MVObject& resource, const Read& read) {
        auto* kept = _resourceWishers.find(resource);
        if (kept && kept->read == _givenWay) return *kept;
        ResourceWisher entry;
        entry.read = _givenWay;
        try {
            entry.wisher = read();
        } catch (...) {
            entry.failure = std::current_exception();
        }
        if (kept) return *kept = std::move(entry);
        return _resourceWishers.put(resource, std::move(entry));
    }

    // The session's resources, lecture and meeting, read as a CombinedWisher gathers them.
    void _gather(Session& session, ValidationContext& context) {
        _gathered = true;
        const auto resources = session.getResources();
        if (!resources) return;
        _hasResources = true;
        std::shared_ptr<MVObject> lecture = resources->getLecture();
        if (!lecture) lecture = session.getLecture();
        const auto& school = context.school();
        // A session whose resources name no teacher takes its lecture's teachers.
        if (school && lecture && resources->getProfessors().empty()) {
            if (const auto* group = knownCast<const GroupLecture>(lecture.get())) {
                for (const auto& text : group->professorIdTexts()) {
                    if (auto teacher = school->findProfessorById(text::parseDecimal(text).value_or(0)))
                        resources->addProfessor(teacher);
                }
            }
        }
        const bool roomsInPlay = school ? school->isUseRooms : School::roomsInPlayFor(session);
        // A lecture's sessions follow each other and mostly hold the same resources: an entry
        // the session before used is taken from its parts rather than looked up again.
        _parts.swap(_lastParts);
        _parts.clear();
        const auto add = [&](MVObject& resource, const auto& read) {
            for (const auto& last : _lastParts) {
                if (last.resource == &resource) {
                    _parts.push_back(last);
                    return;
                }
            }
            _parts.push_back({&resource, &_wisherOf(resource, read)});
        };
        for (const auto& teacher : resources->getProfessors()) {
            if (teacher) add(*teacher, [&] { return teacher->getWisher(); });
        }
        if (roomsInPlay) {
            for (const auto& room : resources->getRooms()) {
                if (room) add(*room, [&] { return room->getWisher(); });
            }
        }
        for (const auto& group : resources->getGroups()) {
            if (group) add(*group, [&] { return group->getWisher(); });
        }
        // A lecture's sessions follow each other: its wishers are read once for them.
        if (!_lectureRead || lecture != _lecture) {
            _lectureRead = true;
            _lecture = lecture;
            _lectureWishers.clear();
            if (lecture) {
                try {
                    if (auto* group = knownCast<GroupLecture>(lecture.get())) {
                        _lectureWishers.push_back(group->getWisher());
                    } else if (auto* course = knownCast<CourseLecture>(lecture.get())) {
                        _lectureWishers.push_back(course->getWisher());
                    } else {
                        _lectureWishers.push_back(nullptr);
                    }
                    const auto* group = knownCast<const GroupLecture>(lecture.get());
                    if (group && group->courseLectureID() && school) {
                        if (const auto courseLecture = school->findCourseLectureById(*group->courseLectureID())) {
                            // Mostly the wisher the group lecture lends from it: the same wisher
                            // answers the same, so it is asked once.
                            auto wisher = courseLecture->getWisher();
                            if (wisher != _lectureWishers.back()) _lectureWishers.push_back(std::move(wisher));
                        }
                    }
                } catch (const std::exception&) {
                    // The lecture's wishes end with what was reached.
                }
            }
        }
        _meeting.reset();
        if (const auto meeting = resources->getMeeting()) {
            MeetingPart part;
            try {
                part.wisher = meeting->getWisher();
            } catch (...) {
                part.failure = std::current_exception();
            }
            _meeting = std::move(part);
        }
    }

    // A resource's wish for the interval; one that cannot answer adds nothing.
    static std::int64_t _wishOf(const std::shared_ptr<Wisher>& wisher, const MVInterval& interval,
                                const TimeCollection& collection, int first, int last) {
        try {
            return wisher ? wisher->getWishForSlots(interval, collection, first, last) : 0;
        } catch (const std::exception&) {
            return 0;
        }
    }

    std::int64_t _cellWish(Session& session, const TimeCollection& collection, int day, int slot,
                           ValidationContext& context) {
        if (day < 0 || day >= collection.getDays() || slot < 0 || slot >= collection.getNumSlots(day)) return 0;
        auto& grid = *_grid;
        if (day >= grid.days || slot >= grid.width) return 0;
        const std::size_t cell =
            static_cast<std::size_t>(day) * static_cast<std::size_t>(grid.width) + static_cast<std::size_t>(slot);
        if (!grid.read[cell]) {
            const auto& read = grid.intervals[cell] = collection.getInterval(day, slot);
            if (read) {
                const auto readDay = static_cast<int>(read->getDay());
                grid.covered[cell] = {
                    collection.getSlotContainingHour(readDay, read->getStartMinutes()),
                    collection.getSlotContainingHour(readDay, saturatingSub(read->getEndMinutes(), 1))};
            }
            grid.read[cell] = true;
        }
        const auto& interval = grid.intervals[cell];
        if (!interval) return 0;
        const auto [first, last] = grid.covered[cell];
        const auto wishOf = [&](const std::shared_ptr<Wisher>& wisher) {
            return _wishOf(wisher, *interval, collection, first, last);
        };
        if (!_gathered) _gather(session, context);
        if (!_hasResources) return 0;
        std::int64_t result = 0;
        for (const auto& part : _parts) {
            if (part.wisher->failure) std::rethrow_exception(part.wisher->failure);
            // A held resource decides the cell whatever the wishes: those are not read then.
            try {
                if (context.isHeldByAnother(*part.resource, *interval, session.id, part.wisher->held))
                    return CombinedWisher::taken;
            } catch (const std::exception&) {
                // Counts as not held.
            }
            result = std::max(result, wishOf(part.wisher->wisher));
        }
        for (const auto& wisher : _lectureWishers) {
            try {
                if (wisher) result = std::max(result, wisher->getWishForSlots(*interval, collection, first, last));
            } catch (const std::exception&) {
                // The lecture's wishes end with what was reached.
                break;
            }
        }
        if (_meeting) {
            if (_meeting->failure) std::rethrow_exception(_meeting->failure);
            result = std::max(result, wishOf(_meeting->wisher));
        }
        return result;
    }

    DenseTable<ResourceWisher> _resourceWishers;
    std::vector<std::unique_ptr<Grid>> _grids;
    // The lecture last read and its wishers (a null one for a lecture of neither kind).
    std::shared_ptr<MVObject> _lecture;
    bool _lectureRead = false;
    std::vector<std::shared_ptr<Wisher>> _lectureWishers;
    std::uint64_t _givenWay = 0;
    // The session being read.
    Grid* _grid = nullptr;
    bool _gathered = false;
    bool _hasResources = false;
    std::vector<Part> _parts;
    // The parts of the session read before, while the walk has not given way since.
    std::vector<Part> _lastParts;
    std::optional<MeetingPart> _meeting;
};

// The session last read: the dropped-session check and the forbidden-slot check ask for the same
// session one after the other, and the answer cannot change in between unless the walk gave way.
struct LastPlacedWish {
    const Session* session = nullptr;
    std::int64_t day = -1;
    std::int64_t hour = -1;
    std::uint64_t givenWay = 0;
    PlacedWish read;
};

const PlacedWish& placedWishOf(const std::shared_ptr<Session>& session, ValidationContext& context) {
    auto& last = context.shared<LastPlacedWish>([] { return LastPlacedWish{}; });
    if (last.session == session.get() && last.day == session->day && last.hour == session->hour &&
        last.givenWay == context.timesGivenWay())
        return last.read;
    last.session = nullptr;
    PlacedWish read;
    read.lecture = singleWishedLectureOf(*session);
    if (read.lecture) read.collection = placedCollection(read.lecture, context);
    if (read.collection) {
        auto& wishes = context.shared<PlacedWishes>([&context] { return PlacedWishes(context.numbers()); });
        try {
            read.wish = wishes.worstOf(session, read.collection, context);
        } catch (const std::exception&) {
            read.wish = std::nullopt;
        }
    }
    last = {session.get(), session->day, session->hour, context.timesGivenWay(), std::move(read)};
    return last.read;
}

}  // namespace

std::vector<TimetableProblem> ForbiddenSlotCheck::checkEntity(const std::shared_ptr<Session>& session,
                                                              ValidationContext& context) {
    std::vector<TimetableProblem> problems;
    checkEntityInto(session, context, problems);
    return problems;
}

void ForbiddenSlotCheck::checkEntityInto(const std::shared_ptr<Session>& session, ValidationContext& context,
                                         std::vector<TimetableProblem>& problems) {
    const auto& placed = placedWishOf(session, context);
    if (!placed.lecture || !placed.wish) return;
    const auto& lecture = placed.lecture;
    const auto& collection = placed.collection;
    const auto wish = *placed.wish;
    try {
        const bool forbidden = forbiddenWish(wish);
        if (!forbidden && wish != 1) return;
        const std::string& described = lectureDescription(lecture, context);
        const std::string unnamed = described.empty() ? "Session " + std::to_string(session->id) : std::string();
        const std::string& label = described.empty() ? unnamed : described;
        const S texts = appStrings();
        ProblemDetails details{
            .entityId = std::to_string(session->id),
            .entityType = "Session",
            .problemType = forbidden ? ProblemType::sessionOnForbiddenSlot : ProblemType::sessionOnDiscouragedSlot,
            .severity = forbidden ? ProblemSeverity::error : ProblemSeverity::warning};
        const std::string& position = slotPositionTextOnce(
            context, texts, collection.get(), static_cast<int>(session->day), static_cast<int>(session->hour));
        if (forbidden) {
            problems.emplace_back(
                titleOnce(context, &PlacementTitles::forbidden,
                          [&texts] { return texts.problemSessionForbiddenSlotTitle(); }),
                std::make_shared<const std::string>(texts.problemSessionForbiddenSlotDesc(label, position)), lecture,
                std::move(details));
        } else {
            problems.emplace_back(
                titleOnce(context, &PlacementTitles::discouraged,
                          [&texts] { return texts.problemSessionDiscouragedSlotTitle(); }),
                std::make_shared<const std::string>(texts.problemSessionDiscouragedSlotDesc(label, position)), lecture,
                std::move(details));
        }
    } catch (const std::exception&) {
        // A slot whose wish cannot be worded reports nothing.
    }
}

// ---- Sessions in wished positions ----

std::vector<TimetableProblem> UnfixedDroppedSessionCheck::checkEntity(const std::shared_ptr<Session>& session,
                                                                      ValidationContext& context) {
    std::vector<TimetableProblem> problems;
    checkEntityInto(session, context, problems);
    return problems;
}

void UnfixedDroppedSessionCheck::checkEntityInto(const std::shared_ptr<Session>& session, ValidationContext& context,
                                                 std::vector<TimetableProblem>& problems) {
    // A session standing in its slot is never dropped: its owner is not looked up then.
    if (takesItsSlot(session->status)) return;
    const auto& placed = placedWishOf(session, context);
    if (!placed.lecture) return;
    // A forbidden place is an error of its own, never also a wish the solver would keep.
    if (placed.wish && forbiddenWish(*placed.wish)) return;
    const auto& lecture = placed.lecture;
    const std::string fallback = "Session " + std::to_string(session->id);
    std::string label = fallback;
    std::shared_ptr<MVObject> source = lecture;
    std::string entityId = std::to_string(lecture->id);
    std::string entityType = "Session";
    if (const auto* type = lectureEntityTypeOf(lecture, context)) {
        entityType = *type;
        if (const auto& description = lectureDescription(lecture, context); !description.empty()) label = description;
    }
    const auto& school = context.school();
    if (label == fallback && school) {
        try {
            if (session->meetingID) {
                if (auto meeting = school->findMeetingById(text::parseDecimal(*session->meetingID).value_or(-1))) {
                    const auto name = text::trim(meeting->getName());
                    if (!name.empty()) label = name;
                    source = meeting;
                    entityId = std::to_string(meeting->id);
                    entityType = "meeting";
                }
            } else if (session->lectureID) {
                if (auto listed = school->findGroupLectureById(*session->lectureID)) {
                    const auto name = text::trim(listed->getDescription());
                    if (!name.empty()) label = name;
                    if (auto group = listed->studentGroup()) {
                        source = group;
                        entityId = std::to_string(group->id);
                        entityType = "group";
                    }
                }
            }
        } catch (const std::exception&) {
        }
    }
    const S texts = appStrings();
    problems.emplace_back(
        titleOnce(context, &PlacementTitles::dropped, [&texts] { return texts.problemSessionDroppedTitle(); }),
        std::make_shared<const std::string>(texts.problemSessionDroppedDesc(
            label, sessionPositionTextOnce(context, texts, *session), sessionStatusText(texts, session->status))),
        std::move(source),
        ProblemDetails{.entityId = std::move(entityId),
                       .entityType = std::move(entityType),
                       .problemType = ProblemType::sessionNotFixed,
                       .severity = ProblemSeverity::info});
}

}  // namespace morvalen
