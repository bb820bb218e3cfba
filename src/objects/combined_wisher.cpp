/*
 * Rates a grid cell for one session by taking the highest value that its resources, lecture or
 * meeting and profile matrices give, with a held resource overriding them. The wishers are
 * gathered into _parts and the matrices built when a cell first needs them, and later cells reuse
 * both. These caches are mutable members filled from const methods, so two threads must not share
 * one object without a lock. A wisher that could not be obtained from a teacher, room, group or
 * meeting is thrown again to the caller, while a wish or matrix that fails adds nothing.
 */
#include "objects/combined_wisher.h"

#include <algorithm>
#include <exception>
#include <string>

#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/known_cast.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "objects/resource_usage.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/text.h"

namespace morvalen {
namespace {

std::int64_t lectureMatrixKey(std::int64_t lectureId) {
    // Lecture 7 gets key -100007. For lecture ids from 0 up the keys stay at -100000 or below,
    // apart from the teacher ids that share the map, as long as those are not that far below zero.
    return -lectureId - 100000;
}

// The wish of one resource for the interval; a resource that cannot answer adds nothing.
std::int64_t wishOf(const std::shared_ptr<Wisher>& wisher, const MVInterval& interval) {
    try {
        return wisher ? wisher->getWishForInterval(interval) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

std::shared_ptr<Wisher> wisherOfLecture(MVObject& lecture) {
    if (auto* group = knownCast<GroupLecture>(&lecture)) return group->getWisher();
    if (auto* course = knownCast<CourseLecture>(&lecture)) return course->getWisher();
    return nullptr;
}

}  // namespace

CombinedWisher::CombinedWisher(std::shared_ptr<Session> session, std::shared_ptr<TimeCollection> timeCollection,
                               const std::shared_ptr<School>& school)
    : _session(std::move(session)),
      _timeCollection(std::move(timeCollection)),
      _school(school),
      _hasSchool(school != nullptr) {}

// The answer is worked out once and cached in _roomsFlag. A wisher built with a school asks that
// school, and keeps true if the school is gone by then; one built without asks roomsInPlayFor
// about the session; with neither, rooms count.
bool CombinedWisher::_roomsInPlay() const {
    if (_roomsFlag) return *_roomsFlag;
    bool inPlay = true;
    if (_hasSchool) {
        if (const auto school = _school.lock()) inPlay = school->isUseRooms;
    } else if (_session) {
        inPlay = School::roomsInPlayFor(*_session);
    }
    _roomsFlag = inPlay;
    return inPlay;
}

bool CombinedWisher::_hasConflict(MVObject* resource, const MVInterval& interval) const {
    if (!resource) return false;
    try {
        if (_usage) return _usage->isHeldByAnother(*resource, interval, _session ? _session->id : 0);
        std::vector<std::shared_ptr<Session>> users;
        if (auto* teacher = knownCast<Professor>(resource)) {
            users = teacher->getUsageForInterval(interval, 0);
        } else if (auto* room = knownCast<Room>(resource)) {
            users = room->getUsageForInterval(interval, 0);
        } else if (auto* group = knownCast<StudentGroup>(resource)) {
            users = group->getUsage(interval);
        } else {
            return false;
        }
        const std::int64_t own = _session ? _session->id : 0;
        // The usage may contain this session itself once it is placed, so it is left out by id;
        // otherwise it would block its own cell. Sessions whose status does not take a slot are
        // ignored as well.
        return std::any_of(users.begin(), users.end(), [&](const std::shared_ptr<Session>& other) {
            return other && other->id != own && takesItsSlot(other->getStatus());
        });
    } catch (const std::exception&) {
        return false;
    }
}

std::int64_t CombinedWisher::getWish(int day, int slot) const {
    if (!_timeCollection || !_session) return 0;
    if (day < 0 || day >= _timeCollection->getDays() || slot < 0 || slot >= _timeCollection->getNumSlots(day)) {
        return 0;
    }
    const auto cell = _timeCollection->getInterval(day, slot);
    if (!cell) return 0;
    const MVInterval& interval = *cell;
    const Parts* parts = _gathered();
    if (!parts) return 0;

    // Values are merged by maximum: wishes of 0, 2 and 1 give 2. Parts are taken in the order they
    // were gathered, so a failure met before a held resource is thrown and the conflict is not
    // reached.
    std::int64_t result = 0;
    for (const auto& part : parts->resourceParts) {
        if (part.failure) std::rethrow_exception(part.failure);
        // A held resource decides the cell whatever the wishes: those are not read then.
        if (_hasConflict(part.resource.get(), interval)) return taken;
        result = std::max(result, wishOf(part.wisher, interval));
    }
    for (const auto& wisher : parts->lectureWishers) {
        try {
            if (wisher) result = std::max(result, wisher->getWishForInterval(interval));
        } catch (const std::exception&) {
            // The lecture's wishes end with what was reached.
            break;
        }
    }
    if (parts->meeting) {
        if (parts->meeting->failure) std::rethrow_exception(parts->meeting->failure);
        result = std::max(result, wishOf(parts->meeting->wisher, interval));
    }

    const auto& resources = parts->resources;
    const auto& lecture = parts->lecture;
    // Left for last because a conflict or a rethrown failure returns before the matrices are
    // needed; a wisher asked about one taken cell builds none.
    if (!_profileMatricesComputed) _computeProfileMatrices(*resources, lecture);
    for (const auto& [key, matrix] : _profileMatrices) {
        if (day < static_cast<int>(matrix->size()) && slot < static_cast<int>((*matrix)[day].size())) {
            result = std::max(result, (*matrix)[day][slot]);
        }
    }
    return result;
}

// The result stays valid for the wisher's life, since _parts is filled once and not reset. Missing
// resources are not cached: the next cell asks the session again.
const CombinedWisher::Parts* CombinedWisher::_gathered() const {
    if (_parts) return &*_parts;
    const auto resources = _session->getResources();
    if (!resources) return nullptr;
    Parts parts;
    parts.resources = resources;
    std::shared_ptr<MVObject> lecture = resources->getLecture();
    if (!lecture) lecture = _session->getLecture();
    parts.lecture = lecture;
    const auto school = _school.lock();

    // A session whose resources name no teacher takes its lecture's teachers.
    if (school && lecture && resources->getProfessors().empty()) {
        static const std::vector<std::string> none;
        const auto* group = knownCast<const GroupLecture>(lecture.get());
        // Adding to the session's resources leaves the lecture's list as it is.
        for (const auto& text : group ? group->professorIdTexts() : none) {
            // A teacher id that is no decimal number is looked up as 0, and one the school does
            // not know is skipped. The teachers found stay in the session's resources after this
            // call, so this step must run before the lists below are read.
            if (auto teacher = school->findProfessorById(text::parseDecimal(text).value_or(0))) {
                resources->addProfessor(teacher);
            }
        }
    }

    const auto add = [&parts](std::shared_ptr<MVObject> resource, const auto& wisherOf) {
        Part part{.resource = std::move(resource)};
        try {
            part.wisher = wisherOf();
        } catch (...) {
            // Stored instead of thrown, so the remaining parts are still gathered and getWish
            // meets the failure in its proper turn.
            part.failure = std::current_exception();
        }
        parts.resourceParts.push_back(std::move(part));
    };
    // The lists are read in place: nothing below changes the session's resources.
    const bool roomsInPlay = _roomsInPlay();
    parts.resourceParts.reserve(resources->getProfessors().size() + (roomsInPlay ? resources->getRooms().size() : 0) +
                                resources->getGroups().size());
    for (const auto& teacher : resources->getProfessors()) {
        if (teacher) add(teacher, [&] { return teacher->getWisher(); });
    }
    if (roomsInPlay) {
        for (const auto& room : resources->getRooms()) {
            if (room) add(room, [&] { return room->getWisher(); });
        }
    }
    for (const auto& group : resources->getGroups()) {
        if (group) add(group, [&] { return group->getWisher(); });
    }
    if (lecture) {
        try {
            parts.lectureWishers.reserve(2);
            parts.lectureWishers.push_back(wisherOfLecture(*lecture));
            const auto* group = knownCast<const GroupLecture>(lecture.get());
            if (group && group->courseLectureID() && school) {
                if (const auto courseLecture = school->findCourseLectureById(*group->courseLectureID())) {
                    parts.lectureWishers.push_back(courseLecture->getWisher());
                }
            }
        } catch (const std::exception&) {
            // The lecture's wishes end with what was reached.
        }
    }
    if (const auto meeting = resources->getMeeting()) {
        Part part;
        try {
            part.wisher = meeting->getWisher();
        } catch (...) {
            part.failure = std::current_exception();
        }
        parts.meeting = std::move(part);
    }
    _parts = std::move(parts);
    return &*_parts;
}

std::int64_t CombinedWisher::getResourceWish(int day, int slot) const {
    // Sets the matrices aside and claims they are computed, so getWish finds an empty map and
    // builds nothing. Map and flag are put back on return and on a throw; a flag left at true
    // would keep matrices that were not built yet out of later getWish calls. The saved pointers
    // stay valid because _ownedMatrices is not touched.
    auto savedMatrices = std::move(_profileMatrices);
    const bool savedFlag = _profileMatricesComputed;
    _profileMatrices.clear();
    _profileMatricesComputed = true;
    const auto restore = [&] {
        _profileMatrices = std::move(savedMatrices);
        _profileMatricesComputed = savedFlag;
    };
    try {
        const std::int64_t wish = getWish(day, slot);
        restore();
        return wish;
    } catch (...) {
        restore();
        throw;
    }
}

CombinedWisher::Matrix CombinedWisher::_zeroMatrix() const {
    Matrix matrix;
    for (int day = 0; day < _timeCollection->getDays(); ++day) {
        // One row a day, as long as that day has slots; a negative slot count becomes an empty row
        // instead of turning into a huge size.
        matrix.emplace_back(static_cast<std::size_t>(std::max(_timeCollection->getNumSlots(day), 0)), 0);
    }
    return matrix;
}

void CombinedWisher::_computeProfileMatrices(SessionResources& resources,
                                             const std::shared_ptr<MVObject>& lecture) const {
    // Set before the work, so a matrix that fails to build is not tried again for the next cell.
    _profileMatricesComputed = true;
    for (const auto& teacher : resources.getProfessors()) {
        if (!teacher) continue;
        try {
            _addProfessorMatrix(*teacher);
        } catch (const std::exception&) {
            // A teacher whose matrix cannot be built adds none.
        }
    }
    if (auto* groupLecture = knownCast<GroupLecture>(lecture.get())) {
        try {
            _addLectureMatrix(*groupLecture);
        } catch (const std::exception&) {
            // The lecture adds no matrix then.
        }
    }
}

void CombinedWisher::_addProfessorMatrix(Professor& teacher) const {
    if (_profileMatrices.contains(teacher.id)) return;
    // The matrix depends on the teacher and the collection only, so a run's prepared lists may
    // keep it for every session of the teacher.
    const auto make = [&]() -> std::optional<Matrix> {
        const auto profile = teacher.getProfile();
        if (!profile || profile->items().empty()) return std::nullopt;
        const auto school = _school.lock();
        if (!profile->getSchool() && school) profile->setSchool(school);
        try {
            profile->ensureTimeBoundaries();
        } catch (const std::exception&) {
            // Items work without the boundaries.
        }
        // The arrays are updated before calculate takes them as arguments, and the matrix starts
        // at zero with the shape of this collection.
        profile->updateArrays(teacher);
        Matrix matrix = _zeroMatrix();
        profile->calculate(teacher, *_timeCollection, matrix, profile->firstStart(), profile->lastEnd(),
                           profile->load(), profile->getUsage());
        return matrix;
    };
    if (_usage) {
        if (const auto& matrix = _usage->professorMatrix(teacher, *_timeCollection, make)) {
            // Kept as a pointer into the prepared result, not copied, so that result has to stay
            // where it is while this wisher is in use.
            _profileMatrices[teacher.id] = &*matrix;
        }
        return;
    }
    if (auto matrix = make())
        _profileMatrices[teacher.id] = _ownedMatrices.emplace_back(std::make_unique<Matrix>(std::move(*matrix))).get();
}

void CombinedWisher::_addLectureMatrix(GroupLecture& lecture) const {
    const std::int64_t key = lectureMatrixKey(lecture.id);
    if (_profileMatrices.contains(key)) return;
    const auto profile = lecture.getLectureProfile();
    if (!profile) return;
    const auto school = _school.lock();
    if (!profile->getSchool() && school) profile->setSchool(school);
    try {
        // Unlike a teacher's profile, the lecture's is given the collection itself; the plain
        // boundaries are the fallback when that throws.
        profile->applyTimeCollection(_timeCollection);
    } catch (const std::exception&) {
        try {
            profile->ensureTimeBoundaries();
        } catch (const std::exception&) {
            // Items work without the boundaries.
        }
    }
    profile->updateArrays(lecture);
    Matrix matrix = _zeroMatrix();
    // Without items there is nothing to calculate, yet the zero matrix goes on: closing days below
    // does not depend on items.
    if (!profile->items().empty()) {
        profile->calculate(lecture, *_timeCollection, matrix, profile->firstStart(), profile->lastEnd(),
                           profile->load(), profile->getUsage());
    }
    // A lecture meets at most once a day: a day that already holds one of its placed sessions is
    // closed, except for the main lecture of a diversification, whose branches share the day.
    const auto courseLecture = lecture.courseLecture();
    if (!courseLecture || !courseLecture->isDiverMain()) {
        // A day without a first start is left open. On a closed day 0 and 1 become 2, while 3 or
        // more stays. The shorter of the two lengths bounds the loop, since grid and profile may
        // differ in days.
        const auto& firstStart = profile->firstStart();
        const std::size_t days = std::min(matrix.size(), firstStart.size());
        for (std::size_t day = 0; day < days; ++day) {
            if (!firstStart[day]) continue;
            for (auto& cell : matrix[day]) cell = std::max<std::int64_t>(cell, 2);
        }
    }
    _profileMatrices[key] = _ownedMatrices.emplace_back(std::make_unique<Matrix>(std::move(matrix))).get();
}

}  // namespace morvalen
