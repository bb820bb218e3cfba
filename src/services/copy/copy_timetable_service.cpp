/*
 * Transfers fixed day and hour placements from one student group to another. Each target lecture
 * is paired with at most one source lecture, and the sessions of a pair are then matched by
 * position. A placement is written straight into the target session, which is marked fixed and
 * notifies its listeners. The result gathers the counts across all pairs; target lectures without
 * a clear partner add nothing to them.
 */
#include "services/copy/copy_timetable_service.h"

#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"

namespace morvalen {

namespace {

bool isMulti(const std::shared_ptr<Session>& session) {
    return std::dynamic_pointer_cast<MultiSession>(session) != nullptr;
}

bool isFixedOrLocked(const Session& session) {
    return session.getStatus() == SessionStatus::fixed || session.getStatus() == SessionStatus::locked;
}

std::int64_t positionsOf(const GroupLecture& lecture) {
    return static_cast<std::int64_t>(lecture.sessionIDs().size());
}

// Two or more candidates count as no match, just like none at all.
std::shared_ptr<GroupLecture> onlyOne(const std::vector<std::shared_ptr<GroupLecture>>& candidates) {
    return candidates.size() == 1 ? candidates.front() : nullptr;
}

}  // namespace

CopyTimetableResult CopyTimetableService::copy(const std::shared_ptr<MVObject>& source,
                                               const std::shared_ptr<StudentGroup>& target) {
    CopyTimetableResult result;
    auto sourceGroup = std::dynamic_pointer_cast<StudentGroup>(source);
    // Both groups must exist and differ; otherwise the zeroed result goes back and no session is
    // touched.
    if (!sourceGroup || !target || sourceGroup == target) return result;
    const auto sourceLectures = sourceGroup->getLectures();
    for (const auto& targetLecture : target->getLectures()) {
        if (!targetLecture) continue;
        if (auto match = _matchLecture(*targetLecture, sourceLectures))
            _copyPair(*target, *targetLecture, *match, result);
    }
    return result;
}

std::shared_ptr<GroupLecture> CopyTimetableService::_matchLecture(
    const GroupLecture& target, const std::vector<std::shared_ptr<GroupLecture>>& sources) {
    auto targetGroup = target.studentGroup();
    auto targetCourse = targetGroup ? targetGroup->getCourse() : nullptr;
    // The course lecture is the stronger link and is tried first. It needs an ID on the target
    // lecture and a course on its group.
    if (target.courseLectureID() && targetCourse) {
        std::vector<std::shared_ptr<GroupLecture>> candidates;
        for (const auto& source : sources) {
            if (!source) continue;
            auto group = source->studentGroup();
            auto course = group ? group->getCourse() : nullptr;
            // The course is compared as well as the lecture ID; equal lecture IDs under different
            // courses do not match.
            if (course && course->id == targetCourse->id && source->courseLectureID() == target.courseLectureID()) {
                candidates.push_back(source);
            }
        }
        // Several lectures of the same course lecture are ambiguous; the name would not settle it.
        if (candidates.size() > 1) return nullptr;
        if (candidates.size() == 1) return candidates.front();
    }
    // Reached when the target has no usable course link or no source shares it. The name must then
    // be equal and unique among the sources.
    std::vector<std::shared_ptr<GroupLecture>> named;
    const std::string name = target.getName();
    for (const auto& source : sources) {
        if (source && source->getName() == name) named.push_back(source);
    }
    return onlyOne(named);
}

void CopyTimetableService::_copyPair(StudentGroup& targetGroup, const GroupLecture& targetLecture,
                                     const GroupLecture& sourceLecture, CopyTimetableResult& result) {
    // If isDoOptional is false on either side, the whole pair is left alone and the source's fixed
    // placements count as skipped.
    if (!targetLecture.isDoOptional() || !sourceLecture.isDoOptional()) {
        result.skipped += _fixedPlacedCount(sourceLecture);
        return;
    }
    const std::int64_t targetPositions = positionsOf(targetLecture);
    for (std::int64_t i = 0; i < positionsOf(sourceLecture); ++i) {
        auto from = sourceLecture.getSessionInOrder(i);
        // Source sessions that are multi, not fixed, or without a day and hour have nothing to
        // copy, so they do not count as skipped.
        if (!from || isMulti(from) || from->getStatus() != SessionStatus::fixed || from->getDay() < 0 ||
            from->getHour() < 0) {
            continue;
        }
        // With four source positions and three in the target, a fixed placement at index 3 has no
        // counterpart and is skipped.
        if (i >= targetPositions) {
            ++result.skipped;
            continue;
        }
        auto to = targetLecture.getSessionInOrder(i);
        // A target session that is already fixed or locked keeps its place. The collision test
        // uses the target session's own length, which may differ from the source's.
        if (!to || isMulti(to) || isFixedOrLocked(*to) ||
            _targetHasFixedAt(targetGroup, *to, from->getDay(), from->getHour(), to->getLength())) {
            ++result.skipped;
            continue;
        }
        to->day = from->getDay();
        to->hour = from->getHour();
        // Setting the status now lets later collision tests in this same run see the new
        // placement.
        to->status = SessionStatus::fixed;
        to->notifyListeners();
        ++result.placed;
        result.placedSessions.push_back(to);
    }
}

std::int64_t CopyTimetableService::_fixedPlacedCount(const GroupLecture& lecture) {
    std::int64_t count = 0;
    for (std::int64_t i = 0; i < positionsOf(lecture); ++i) {
        auto session = lecture.getSessionInOrder(i);
        if (session && session->getStatus() == SessionStatus::fixed && session->getDay() >= 0 &&
            session->getHour() >= 0) {
            ++count;
        }
    }
    return count;
}

bool CopyTimetableService::_targetHasFixedAt(StudentGroup& targetGroup, const Session& session, std::int64_t day,
                                             std::int64_t slot, std::int64_t length) {
    for (const auto& other : targetGroup.getSessions()) {
        // The session being placed must not collide with itself, so it is excluded both by address
        // and by ID.
        if (!other || other.get() == &session || other->id == session.id) continue;
        if (!isFixedOrLocked(*other) || other->getDay() != day) continue;
        // The ranges are half-open. Slot 2 with length 2 covers 2 and 3: a session starting at 4
        // is free of it (4 < 4 is false), one starting at 3 collides.
        if (other->getHour() < slot + length && slot < other->getHour() + other->getLength()) return true;
    }
    return false;
}

}  // namespace morvalen
