#include "validation/checks/placement_checks.h"

#include <algorithm>
#include <charconv>
#include <exception>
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

// A resource a placed session holds: a room (by its id text, numbered once per run), a teacher or
// a student group (by id).
struct CollisionResource {
    enum class Kind : std::uint8_t { room, teacher, group } kind;
    std::int64_t id;
    bool operator==(const CollisionResource&) const = default;
};

struct CollisionResourceHash {
    std::size_t operator()(const CollisionResource& key) const noexcept {
        return std::hash<std::int64_t>{}(key.id * 4 + static_cast<std::int64_t>(key.kind));
    }
};

// Room id texts as numbers: a plain decimal is its own number, any other text (never equal to
// a plain decimal) gets a negative one of its own, so equal texts and only those share a number.
class RoomNumbers {
public:
    std::int64_t of(const std::string& text) {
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

}  // namespace

struct CollisionsCheck::RunIndex {
    struct Placed {
        const Session* session;
        // The multi-session it is a child of, read once per run.
        const Session* multiSession;
        std::int64_t day, hour, length, week, start, end;
    };
    std::vector<Placed> placed;
    // Every placed session's resources, one after another: those of `placed[i]` are
    // keys[keysFrom[i]] up to keys[keysFrom[i + 1]].
    std::vector<CollisionResource> keys;
    // The number of keys[k] in resourceNumbers, read once while the index is built.
    std::vector<std::size_t> keyNumbers;
    std::vector<std::size_t> keysFrom;
    // Each placed session's position, the first where a session is listed twice; made when the
    // walk first asks for a session out of order.
    std::optional<std::unordered_map<const Session*, std::size_t>> positionOf;
    // The walk asks for the school's sessions in the order the index lists them: the position
    // after the last one asked is tried before the map.
    std::size_t nextPosition = 0;
    // Every resource held by a placed session, numbered 0, 1, ...
    std::unordered_map<CollisionResource, std::size_t, CollisionResourceHash> resourceNumbers;
    // The positions holding resource r on day d, in order: holders[bucketFrom[b]] up to
    // holders[bucketFrom[b + 1]] with b = d * resourceNumbers.size() + r, d the day's place in
    // `days`. One flat list filled in two passes instead of a list per day and resource.
    std::vector<std::int64_t> days;
    // The day's place in `days`, or days.size() for a day no placed session has.
    std::size_t dayNumber(std::int64_t day) const {
        return static_cast<std::size_t>(std::find(days.begin(), days.end(), day) - days.begin());
    }
    std::vector<std::size_t> bucketFrom;
    std::vector<std::size_t> holders;
    // The numbers given to the rooms' id texts; a session the school does not list adds its own.
    RoomNumbers roomNumbers;
    // The positions colliding with the session being checked.
    std::vector<std::size_t> colliding;
};

namespace {

// The booked rooms of the sessions: each session's own room, and those of its group lecture and
// course lecture, as (session id, room number) pairs, sorted and each pair once once `finish`ed.
// The order of a session's rooms tells nothing: its collisions are counted, not listed.
class BookedRooms {
public:
    void add(std::int64_t sessionId, std::int64_t room) { _pairs.emplace_back(sessionId, room); }
    void finish() {
        std::sort(_pairs.begin(), _pairs.end());
        _pairs.erase(std::unique(_pairs.begin(), _pairs.end()), _pairs.end());
    }
    // The rooms of one session, none when it books none.
    template <typename Visit>
    void forEachRoomOf(std::int64_t sessionId, Visit visit) const {
        auto at =
            std::lower_bound(_pairs.begin(), _pairs.end(), std::pair<std::int64_t, std::int64_t>{sessionId, INT64_MIN});
        for (; at != _pairs.end() && at->first == sessionId; ++at) visit(at->second);
    }

private:
    std::vector<std::pair<std::int64_t, std::int64_t>> _pairs;
};

// How many sessions or lectures the index reads between two offers of a pause to the walk.
constexpr std::size_t readsBetweenPauses = 64;

// Booked room numbers per session id; with `pausing`, the walk is offered a pause between lectures.
BookedRooms bookedRoomsBySession(School& school, RoomNumbers& numbers, ValidationContext& context, bool pausing) {
    BookedRooms booked;
    const auto* own = &school == context.school().get() ? context.ownBookedRooms() : nullptr;
    if (own) {
        // Read in the run's one pass over its sessions.
        for (const auto& [sessionId, room] : *own) booked.add(sessionId, numbers.of(room));
    } else {
        try {
            std::vector<std::shared_ptr<Session>> copy;
            for (const auto& session : context.sessionsOf(school, copy)) {
                if (session->roomID && booked_rooms::isBooked(*session->roomID))
                    booked.add(session->id, numbers.of(*session->roomID));
            }
        } catch (const std::exception&) {
        }
    }
    std::vector<std::string> listed;
    std::vector<std::int64_t> gathered;
    std::vector<std::shared_ptr<Session>> copy;
    std::size_t read = 0;
    for (const auto& lecture : school.getGroupLectures()) {
        if (pausing && ++read % readsBetweenPauses == 0) context.pause();
        if (!lecture) continue;
        listed.clear();
        booked_rooms::appendListed(*lecture, listed);
        gathered.clear();
        for (const auto& id : listed) gathered.push_back(numbers.of(id));
        try {
            for (const auto& session : context.sessionsOf(*lecture, copy)) {
                const bool ownRoom = session->roomID && booked_rooms::isBooked(*session->roomID);
                if (ownRoom) booked.add(session->id, numbers.of(*session->roomID));
                for (const auto room : gathered) booked.add(session->id, room);
            }
        } catch (const std::exception&) {
        }
    }
    booked.finish();
    return booked;
}

// The teachers of the lecture last asked for: a lecture's sessions follow each other in the
// school's list, and a plain lecture session's teachers are its lecture's, whichever session asks.
// Forgotten whenever the walk may give way, as the window may change the lecture meanwhile.
struct LectureTeachers {
    const GroupLecture* lecture = nullptr;
    std::vector<std::int64_t> ids;
    // The lecture's teachers could not be read.
    bool unreadable = false;
};

// Appends the session's resources to `keys`.
void appendResourceKeys(Session& session, const BookedRooms& booked, std::vector<CollisionResource>& keys,
                        LectureTeachers* lectureTeachers = nullptr) {
    using Kind = CollisionResource::Kind;
    booked.forEachRoomOf(session.id, [&keys](std::int64_t room) { keys.push_back({Kind::room, room}); });
    const auto teachersFrom = keys.size();
    const auto addTeacherId = [&](std::int64_t id) {
        const CollisionResource key{Kind::teacher, id};
        if (std::find(keys.begin() + static_cast<std::ptrdiff_t>(teachersFrom), keys.end(), key) == keys.end())
            keys.push_back(key);
    };
    const auto addTeacher = [&](const std::shared_ptr<Professor>& teacher) {
        if (teacher) addTeacherId(teacher->id);
    };
    const auto lecture = lectureTeachers && knownCast<SimpleLectureSession>(&session)
                             ? knownCast<GroupLecture>(session.getLecture())
                             : nullptr;
    if (lecture && lecture.get() == lectureTeachers->lecture) {
        if (!lectureTeachers->unreadable)
            for (const auto id : lectureTeachers->ids) addTeacherId(id);
    } else if (lecture) {
        *lectureTeachers = {lecture.get(), {}, false};
        try {
            for (const auto& teacher : lecture->professors()) {
                if (teacher) lectureTeachers->ids.push_back(teacher->id);
            }
        } catch (const std::exception&) {
            lectureTeachers->ids.clear();
            lectureTeachers->unreadable = true;
        }
        // Unreadable teachers share nothing.
        if (!lectureTeachers->unreadable)
            for (const auto id : lectureTeachers->ids) addTeacherId(id);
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
            const auto groupsFrom = keys.size();
            for (const auto& group : resources->getGroups()) {
                if (!group) continue;
                const CollisionResource key{Kind::group, group->id};
                if (std::find(keys.begin() + static_cast<std::ptrdiff_t>(groupsFrom), keys.end(), key) == keys.end())
                    keys.push_back(key);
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

CollisionsCheck::RunIndex::Placed placedOf(Session& session) {
    const auto start = session.getStartMinutes(session.day, session.hour);
    return {&session,
            session.getMultiSession().get(),
            session.day,
            session.hour,
            session.length(),
            weekOf(session),
            start,
            start + session.getDuration(session.day, session.hour)};
}

}  // namespace

void CollisionsCheck::beginRun() {
    _index.reset();
    _indexedSchool.reset();
}

const CollisionsCheck::RunIndex& CollisionsCheck::_indexFor(const std::shared_ptr<School>& school,
                                                            ValidationContext& context) {
    if (_index && _indexedSchool.lock() == school) return *_index;
    auto index = std::make_shared<RunIndex>();
    // The index of a large school takes longer than a frame: the walk may give way while it grows.
    const auto booked = School::roomsOff(school.get())
                            ? BookedRooms{}
                            : bookedRoomsBySession(*school, index->roomNumbers, context, true);
    // Taken after the rooms, which may have given way.
    std::vector<std::shared_ptr<Session>> copy;
    const bool runsSchool = school == context.school();
    const auto* sessions = &context.sessionsOf(*school, copy);
    const std::size_t listed = sessions->size();
    index->placed.reserve(listed);
    index->keysFrom.reserve(listed + 1);
    LectureTeachers lectureTeachers;
    for (std::size_t read = 0; read < listed; ++read) {
        if ((read + 1) % readsBetweenPauses == 0) {
            context.pause();
            lectureTeachers = {};
            // The run's list is asked for again: it may be the run's copy by now, the same
            // sessions in the same places.
            if (runsSchool) sessions = &context.sessions();
        }
        const auto& session = (*sessions)[read];
        if (!session || session->day < 0 || session->hour < 0 || session->status == SessionStatus::free) continue;
        const std::size_t from = index->keys.size();
        appendResourceKeys(*session, booked, index->keys, &lectureTeachers);
        index->placed.push_back(placedOf(*session));
        index->keysFrom.push_back(from);
        if (std::find(index->days.begin(), index->days.end(), session->day) == index->days.end())
            index->days.push_back(session->day);
        for (std::size_t k = from; k < index->keys.size(); ++k)
            index->keyNumbers.push_back(
                index->resourceNumbers.try_emplace(index->keys[k], index->resourceNumbers.size()).first->second);
    }
    index->keysFrom.push_back(index->keys.size());
    // Counted per bucket, then each position put in its bucket, in position order.
    const std::size_t resources = index->resourceNumbers.size();
    std::vector<std::size_t> bucketOfKey(index->keys.size());
    index->bucketFrom.assign(index->days.size() * resources + 1, 0);
    for (std::size_t position = 0; position < index->placed.size(); ++position) {
        const auto day = index->dayNumber(index->placed[position].day);
        for (std::size_t k = index->keysFrom[position]; k < index->keysFrom[position + 1]; ++k) {
            bucketOfKey[k] = day * resources + index->keyNumbers[k];
            ++index->bucketFrom[bucketOfKey[k] + 1];
        }
    }
    for (std::size_t b = 1; b < index->bucketFrom.size(); ++b) index->bucketFrom[b] += index->bucketFrom[b - 1];
    index->holders.resize(index->keys.size());
    std::vector<std::size_t> filled(index->bucketFrom.begin(), index->bucketFrom.end() - 1);
    for (std::size_t position = 0; position < index->placed.size(); ++position) {
        for (std::size_t k = index->keysFrom[position]; k < index->keysFrom[position + 1]; ++k)
            index->holders[filled[bucketOfKey[k]]++] = position;
    }
    _index = std::move(index);
    _indexedSchool = school;
    return *_index;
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
    std::vector<CollisionResource> unlistedKeys;
    std::vector<std::size_t> unlistedNumbers;
    const CollisionResource* ownFrom = nullptr;
    const CollisionResource* ownTo = nullptr;
    // The resource numbers of the keys, beside them; none for a key no placed session holds.
    const std::size_t* ownNumbers = nullptr;
    std::optional<RunIndex::Placed> self;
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
    if (position) {
        _index->nextPosition = *position + 1;
        ownFrom = index.keys.data() + index.keysFrom[*position];
        ownTo = index.keys.data() + index.keysFrom[*position + 1];
        ownNumbers = index.keyNumbers.data() + index.keysFrom[*position];
        self = index.placed[*position];
    } else {
        const auto booked = School::roomsOff(school.get())
                                ? BookedRooms{}
                                : bookedRoomsBySession(*school, _index->roomNumbers, context, false);
        appendResourceKeys(*session, booked, unlistedKeys);
        for (const auto& key : unlistedKeys) {
            const auto number = index.resourceNumbers.find(key);
            unlistedNumbers.push_back(number == index.resourceNumbers.end() ? index.resourceNumbers.size()
                                                                            : number->second);
        }
        ownFrom = unlistedKeys.data();
        ownTo = unlistedKeys.data() + unlistedKeys.size();
        ownNumbers = unlistedNumbers.data();
        self = placedOf(*session);
    }

    const auto day = index.dayNumber(session->day);
    if (day == index.days.size()) return;

    // The few sessions colliding with this one, each once; the list is kept from one session to
    // the next.
    auto& colliding = _index->colliding;
    colliding.clear();
    const auto known = [&colliding](std::size_t at) {
        return std::find(colliding.begin(), colliding.end(), at) != colliding.end();
    };
    const std::size_t resources = index.resourceNumbers.size();
    for (std::size_t k = 0; k < static_cast<std::size_t>(ownTo - ownFrom); ++k) {
        const std::size_t number = ownNumbers[k];
        if (number >= resources) continue;
        const std::size_t bucket = day * resources + number;
        for (std::size_t h = index.bucketFrom[bucket]; h < index.bucketFrom[bucket + 1]; ++h) {
            const auto at = index.holders[h];
            const auto& other = index.placed[at];
            if (other.session == session.get() || known(at)) continue;
            if (sameLesson(*self, other)) continue;
            if (overlap(*self, other)) colliding.push_back(at);
        }
    }
    if (colliding.empty()) return;
    // One problem per colliding session, all alike: the texts are made once and shared.
    const S texts = appStrings();
    const auto& title =
        titleOnce(context, &PlacementTitles::collision, [&texts] { return texts.problemCollisionConflictTitle(); });
    const auto description = std::make_shared<const std::string>(
        texts.problemCollisionConflictDesc(sessionPositionTextOnce(context, texts, *session)));
    const ProblemDetails details{.entityId = std::to_string(session->id),
                                 .entityType = "Session",
                                 .problemType = ProblemType::sessionsColliding};
    for (std::size_t i = 0; i < colliding.size(); ++i) problems.emplace_back(title, description, session, details);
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
        _parts.clear();
        for (const auto& teacher : resources->getProfessors()) {
            if (teacher) _parts.push_back({teacher.get(), &_wisherOf(*teacher, [&] { return teacher->getWisher(); })});
        }
        if (roomsInPlay) {
            for (const auto& room : resources->getRooms()) {
                if (room) _parts.push_back({room.get(), &_wisherOf(*room, [&] { return room->getWisher(); })});
            }
        }
        for (const auto& group : resources->getGroups()) {
            if (group) _parts.push_back({group.get(), &_wisherOf(*group, [&] { return group->getWisher(); })});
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
