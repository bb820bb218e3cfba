#include "validation/validation_context.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>

#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/known_cast.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/sessions/booked_rooms.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "time/mv_interval.h"
#include "utils/saturating_math.h"

namespace morvalen {

namespace {

bool holdsItsResources(SessionStatus status) {
    return status == SessionStatus::fixed || status == SessionStatus::locked || status == SessionStatus::autolocated;
}

}  // namespace

ValidationContext::ValidationContext(std::shared_ptr<School> school) : _school(std::move(school)) {}

std::size_t ValidationContext::_newSharedPlace() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

ValidationContext::~ValidationContext() = default;

const std::vector<std::shared_ptr<Session>>& ValidationContext::sessions() {
    _sessionsRead = true;
    if (_sessions) return *_sessions;
    if (_school) return _school->sessionsInPlace();
    return _sessions.emplace();
}

void ValidationContext::keepSessionsApart() {
    if (_sessionsRead && !_sessions)
        _sessions.emplace(_school ? _school->sessions() : std::vector<std::shared_ptr<Session>>{});
}

const std::vector<std::shared_ptr<Session>>& ValidationContext::sessionsOf(
    const School& school, std::vector<std::shared_ptr<Session>>& copy) {
    if (&school == _school.get()) return sessions();
    copy = school.sessions();
    return copy;
}

const std::vector<Session*>& ValidationContext::sessionsOf(Professor& teacher) {
    auto* kept = _teacherSessions.find(teacher);
    if (kept && kept->changes == _changes) return kept->sessions;
    if (!kept) kept = &_teacherSessions.put(teacher, {});
    // Read without copying the teacher's list: a copy of each session's pointer, and letting go
    // of it at the run's end, reached for every session's shared count again.
    kept->changes = _changes;
    teacher.sessionsInto(kept->sessions);
    return kept->sessions;
}

const std::vector<std::shared_ptr<Session>>& ValidationContext::sessionsOf(
    GroupLecture& lecture, std::vector<std::shared_ptr<Session>>& copy) const {
    if (_school) {
        if (auto* lookups = SchoolLookups::of(*_school)) return lookups->sessionsOf(lecture);
    }
    copy = lecture.getSessions();
    return copy;
}

void ValidationContext::countChange() noexcept {
    ++_changes;
    // A session may have moved while the walk gave way: every place is read again.
    for (auto& span : _sessionSpans) span.read = false;
}

const ValidationContext::SessionSpan& ValidationContext::_spanOf(Session& session) {
    const auto number = _numbers.numberOf(session);
    if (number < _sessionSpans.size() && _sessionSpans[number].read) return _sessionSpans[number];
    SessionSpan span;
    span.read = true;
    if (holdsItsResources(session.getStatus())) {
        // Read as the session's interval gives it, without the interval made.
        const auto own = [&]() -> std::optional<Session::Place> {
            try {
                return session.getPlace();
            } catch (const std::exception&) {
                span.unreadable = true;
                return std::nullopt;
            }
        }();
        if (own && own->day >= 0) {
            span.holds = true;
            span.day = own->day;
            span.start = own->startMinutes;
            span.end = saturatingAdd(own->startMinutes, own->durationMinutes);
            // A room's even/odd sessions of one week hold it only in that week; asked for week 0.
            const auto* multi = knownCast<const MultiSession>(&session);
            span.otherWeekOnly =
                multi && multi->isEvenOdd() && multi->getWeekPattern() != 0 && multi->getWeekPattern() != 2;
        }
    }
    if (_sessionSpans.size() <= number) _sessionSpans.resize(std::max(number + 1, _sessionSpans.size() * 2));
    return _sessionSpans[number] = span;
}

template <typename Sessions>
bool ValidationContext::_gatherSpans(const Sessions& sessions, bool room) {
    // Each session's place is read once per run, however many resources list it.
    for (const auto& session : sessions) {
        if (!session) continue;
        const auto& span = _spanOf(*session);
        // A session whose place cannot be read holds nothing, as in the resource's own look-up.
        if (span.unreadable) return false;
        if (!span.holds || (room && span.otherWeekOnly)) continue;
        const auto day = static_cast<std::size_t>(span.day);
        _gatheringDays = std::max(_gatheringDays, day + 1);
        _gathering.push_back({day, {session->id, span.start, span.end}});
    }
    return true;
}

const ValidationContext::DaySpans& ValidationContext::_fileSpans(MVObject& resource) {
    // Counted per day, then each span put in its day's place, in the order they came.
    const std::size_t days = _gatheringDays;
    const DaySpans spans{_dayStarts.size(), days, _changes};
    _dayStarts.resize(_dayStarts.size() + days + 1, 0);
    for (const auto& [day, held] : _gathering) ++_dayStarts[spans.dayFrom + day + 1];
    _dayStarts[spans.dayFrom] = _spanPool.size();
    for (std::size_t day = 0; day < days; ++day) _dayStarts[spans.dayFrom + day + 1] += _dayStarts[spans.dayFrom + day];
    // Room for every resource's spans at once: most sessions hold a teacher, a group and a room,
    // and growing the pool step by step copied it over and over.
    if (_spanPool.capacity() < _spanPool.size() + _gathering.size())
        _spanPool.reserve(std::max(_spanPool.size() + _gathering.size(), 4 * _sessionSpans.size()));
    _spanPool.resize(_spanPool.size() + _gathering.size());
    _filling.assign(_dayStarts.begin() + static_cast<std::ptrdiff_t>(spans.dayFrom),
                    _dayStarts.begin() + static_cast<std::ptrdiff_t>(spans.dayFrom + days));
    for (const auto& [day, held] : _gathering) _spanPool[_filling[day]++] = held;
    // In the resource's entry, gathered before or not: a caller keeping it reads the new spans.
    auto& filed = _spans.put(resource, spans);
    filed = spans;
    return filed;
}

template <typename Sessions>
const ValidationContext::DaySpans& ValidationContext::_spansOf(MVObject& resource, bool room,
                                                               const Sessions& sessions) {
    _gathering.clear();
    _gatheringDays = 0;
    _gatherSpans(sessions, room);
    return _fileSpans(resource);
}

// The sessions StudentGroup::getUsage looks at, those of the group's lectures that take place,
// read in place rather than copied into one list.
const ValidationContext::DaySpans& ValidationContext::_groupSpansOf(StudentGroup& group) {
    _gathering.clear();
    _gatheringDays = 0;
    std::vector<std::shared_ptr<GroupLecture>> lectures;
    try {
        lectures = group.getLectures();
    } catch (const std::exception&) {
        // None read, as in the group's own look-up.
    }
    std::vector<std::shared_ptr<Session>> copy;
    for (const auto& lecture : lectures) {
        const std::vector<std::shared_ptr<Session>>* own = nullptr;
        try {
            if (!lecture->isDoOptional()) continue;
            own = &sessionsOf(*lecture, copy);
        } catch (const std::exception&) {
            // What was read until then, as in the group's own look-up.
            break;
        }
        if (!_gatherSpans(*own, false)) break;
    }
    return _fileSpans(group);
}

const ValidationContext::HeldByDay* ValidationContext::_currentPass() {
    const auto& pass = _heldByDay(pauses());
    return pass.changes == _changes ? &pass : nullptr;
}

const ValidationContext::SessionCounts* ValidationContext::sessionCounts() {
    const auto* pass = _currentPass();
    return pass ? &pass->counts : nullptr;
}

const std::vector<std::pair<std::int64_t, std::string>>* ValidationContext::ownBookedRooms() {
    const auto* pass = _currentPass();
    return pass ? &pass->ownBookedRooms : nullptr;
}

namespace {

bool isLectiveLecture(const MVObject* lecture) {
    if (const auto* group = knownCast<const GroupLecture>(lecture)) return group->isLective();
    if (const auto* course = knownCast<const CourseLecture>(lecture)) return course->isLective();
    return false;
}

}  // namespace

bool ValidationContext::countsAsLective(const Session& session) {
    return isLectiveLecture(session.getLecture().get());
}

std::optional<long long> ValidationContext::roomSlotsAsked(const Session& session) {
    if (!session.roomID || session.roomID->empty() || *session.roomID == "-1") return std::nullopt;
    const auto length = session.getLength();
    return length >= 1 ? length : 1;
}

void ValidationContext::prepareHeldSpans() {
    if (!_pause) return;
    // Read by a school-wide check before the document changed: where the sessions stand is
    // read again, as no resource's held spans have been gathered from it yet.
    if (_held && _held->changes != _changes) {
        _held.reset();
        _sessionSpans.clear();
    }
    _heldByDay(true);
}

const ValidationContext::HeldByDay& ValidationContext::_heldByDay(bool pausing) {
    if (_held) return *_held;
    HeldByDay held;
    held.changes = _changes;
    // The place of every session is read here; the list is asked for again after a pause.
    constexpr std::size_t readsBetweenPauses = 256;
    // The lecture read last, held, and whether it is lective (countsAsLective): the sessions of
    // one lecture mostly follow each other.
    std::shared_ptr<MVObject> lastLecture;
    bool lastLective = false;
    for (std::size_t read = 0; read < sessions().size(); ++read) {
        if (pausing && (read + 1) % readsBetweenPauses == 0) {
            pause();
            // The window may have changed the lecture meanwhile.
            lastLecture.reset();
        }
        Session::prefetchAhead(sessions(), read);
        const auto& session = sessions()[read];
        if (!session) continue;
        // Counted here, as every session is read here anyway.
        if (!held.counts.lectiveFailure) {
            try {
                auto lecture = session->getLecture();
                if (!lecture || lecture != lastLecture) {
                    lastLective = isLectiveLecture(lecture.get());
                    lastLecture = std::move(lecture);
                }
                if (lastLective) ++held.counts.lective;
            } catch (...) {
                held.counts.lectiveFailure = std::current_exception();
            }
        }
        if (const auto slots = roomSlotsAsked(*session))
            held.counts.roomDemand = saturatingAdd(held.counts.roomDemand, *slots);
        if (session->roomID && booked_rooms::isBooked(*session->roomID))
            held.ownBookedRooms.emplace_back(session->id, *session->roomID);
        const auto span = _spanOf(*session);
        if (!span.holds) continue;
        const auto day = static_cast<std::size_t>(span.day);
        if (held.spans.size() <= day) held.spans.resize(day + 1);
        held.spans[day].push_back({session->id, span.start, span.end});
    }
    held.latestEnd.resize(held.spans.size());
    for (std::size_t day = 0; day < held.spans.size(); ++day) {
        auto& spans = held.spans[day];
        std::sort(spans.begin(), spans.end(), [](const HeldSpan& a, const HeldSpan& b) { return a.start < b.start; });
        auto& latest = held.latestEnd[day];
        latest.reserve(spans.size());
        for (const auto& span : spans) latest.push_back(latest.empty() ? span.end : std::max(latest.back(), span.end));
    }
    _held = std::move(held);
    return *_held;
}

// Whether any session of the school holding its resources overlaps the time on that day: every
// session a resource lists is one of the school's, so without one no resource is held there.
bool ValidationContext::_anyHeldOverlaps(std::size_t day, std::int64_t start, std::int64_t end,
                                         std::int64_t ownSessionId) {
    const auto& held = _heldByDay();
    // Read before the document may have changed: the resource's own spans must answer.
    if (held.changes != _changes) return true;
    if (day >= held.spans.size()) return false;
    const auto& spans = held.spans[day];
    const auto& latest = held.latestEnd[day];
    // Those starting before the end, from the latest start back, until none before reaches the start.
    auto i = static_cast<std::size_t>(
        std::lower_bound(spans.begin(), spans.end(), end,
                         [](const HeldSpan& span, std::int64_t value) { return span.start < value; }) -
        spans.begin());
    while (i > 0) {
        --i;
        if (latest[i] <= start) return false;
        if (spans[i].end > start && spans[i].sessionId != ownSessionId) return true;
    }
    return false;
}

bool ValidationContext::isHeldByAnother(MVObject& resource, const MVInterval& interval, std::int64_t ownSessionId) {
    const DaySpans* kept = nullptr;
    return isHeldByAnother(resource, interval, ownSessionId, kept);
}

bool ValidationContext::isHeldByAnother(MVObject& resource, const MVInterval& interval, std::int64_t ownSessionId,
                                        const DaySpans*& kept) {
    if (interval.getDay() < 0) return false;
    if (!kept) kept = _spans.find(resource);
    // Gathered before the document may have changed: gathered again, in the same place.
    if (kept && kept->changes != _changes) kept = nullptr;
    if (!kept) {
        if (!_anyHeldOverlaps(static_cast<std::size_t>(interval.getDay()), interval.getStartMinutes(),
                              interval.getEndMinutes(), ownSessionId)) {
            // Most questions on a school with few sessions in place end here, before the resource's
            // own sessions are gathered.
            return false;
        } else if (auto* teacher = knownCast<Professor>(&resource)) {
            kept = &_spansOf(resource, false, sessionsOf(*teacher));
        } else if (auto* room = knownCast<Room>(&resource)) {
            // Read in place: nothing else of the run asks for a room's sessions.
            kept = &_spansOf(resource, true, room->sessionsInPlace());
        } else if (auto* group = knownCast<StudentGroup>(&resource)) {
            kept = &_groupSpansOf(*group);
        } else {
            return false;
        }
    }
    const auto& spans = *kept;
    const auto day = static_cast<std::size_t>(interval.getDay());
    if (day >= spans.days) return false;
    const auto start = interval.getStartMinutes();
    const auto end = interval.getEndMinutes();
    const auto to = _dayStarts[spans.dayFrom + day + 1];
    for (auto at = _dayStarts[spans.dayFrom + day]; at < to; ++at) {
        const auto& span = _spanPool[at];
        if (span.sessionId != ownSessionId && span.start < end && start < span.end) return true;
    }
    return false;
}

const std::optional<ResourceUsage::WishMatrix>& ValidationContext::professorMatrix(
    const Professor& teacher, const TimeCollection& collection,
    const std::function<std::optional<WishMatrix>()>& make) {
    const auto key = std::pair{&teacher, &collection};
    if (const auto found = _teacherMatrices.find(key); found != _teacherMatrices.end()) return found->second;
    auto matrix = make();
    return _teacherMatrices.emplace(key, std::move(matrix)).first->second;
}

}  // namespace morvalen
