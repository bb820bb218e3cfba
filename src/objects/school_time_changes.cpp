// What the school does when a time collection changes: placements made on the old grid are freed
// (and taken off the grid where they no longer fit), wish grids are reshaped, Lunch and Break laid again.
#include <exception>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "time/time_collection.h"
#include "utils/logging_system.h"

namespace morvalen {

namespace {

// Tells whether the whole session lies inside the collection's grid. Slots are counted for the
// session's own day, after the day is known to exist. On a day of 6 slots, hour 4 with length 2
// fits (4 + 2 = 6), hour 5 with length 2 does not (7). A negative day is not ruled out here, so
// callers skip unplaced sessions first.
bool fits(const Session& session, const TimeCollection& collection) {
    const auto day = session.day;
    const auto slot = session.hour;
    if (day >= collection.getDays()) return false;
    const auto slots = collection.getNumSlots(static_cast<int>(day));
    return slot >= 0 && slot < slots && slot + session.length() <= slots;
}

// Takes the session off the grid, -1 being the mark of an unplaced day and hour. Listeners are
// called twice: first with the place gone and the old status still set, then with the status free.
void unplaceAndFree(Session& session) {
    session.day = -1;
    session.hour = -1;
    session.notifyListeners();
    session.status = SessionStatus::free;
    session.notifyListeners();
}

void reshape(const std::shared_ptr<Wisher>& wisher) {
    if (wisher) wisher->timeChanged();
}

}  // namespace

// While the school is loading nothing is reset. Otherwise the structural reset comes first, since
// the later steps refresh courses, teachers and rooms from what it leaves behind.
void School::timeChanged() {
    if (_schoolLoading) return;
    structuralTimeChange();
    // The structural reset makes the same call, but only when nothing threw before it. This one
    // runs after a logged failure too.
    _applyLunchBreakConstraints();
    for (const auto& meeting : meetings()) {
        for (const auto& session : meeting->getSessions()) {
            // Only the status changes here: a meeting session that still fits keeps its day and
            // hour. Those that no longer fit were taken off the grid by the structural reset.
            const auto status = session->status;
            if (status == SessionStatus::fixed || status == SessionStatus::locked ||
                status == SessionStatus::autolocated) {
                session->status = SessionStatus::free;
                session->notifyListeners();
            }
        }
    }
    for (const auto& course : courses()) course->timeChanged();
    for (const auto& professor : professors()) professor->refreshSessions();
    auto self = _self();
    for (const auto& profile : professorProfiles()) profile->setSchool(self);
    for (const auto& room : rooms()) room->resetController();
    _applyLunchBreakConstraints();
}

// One try block spans the whole cascade. An exception that reaches it skips the steps still to
// come, including the Lunch and Break pass and the notification, and is logged instead of passed
// on.
void School::structuralTimeChange() {
    LoggingSystem::logInfo("School: Structural time change detected (TC: ALL). Starting cascading reset...");
    try {
        for (const auto& course : courses()) {
            for (const auto& group : course->studentGroups()) {
                // A course's own collection goes before the school's. With neither, no session is
                // freed, yet the wish grids are still reshaped.
                auto collection = course->getTimeCollection();
                if (!collection) collection = getTimeCollection();
                _freeSessionsForTimeChange(group, collection);
                reshape(group->getWisher());
                for (const auto& lecture : group->getLectures()) reshape(lecture->getWisher());
            }
        }
        for (const auto& course : courses()) {
            for (const auto& lecture : course->courseLectures()) reshape(lecture->getWisher());
        }
        for (const auto& professor : professors()) reshape(professor->getWisher());
        for (const auto& room : rooms()) reshape(room->getWisher());
        for (const auto& meeting : meetings()) {
            _freeInvalidMeetingPlacements(meeting);
            reshape(meeting->getWisher());
        }
        _applyLunchBreakConstraints();
        LoggingSystem::logInfo("School: Cascading reset completed.");
        notifyListeners();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("School: Error during structural time change reset: ") + error.what());
    }
}

// Frees the placed sessions of one group. A session that fits the new grid keeps day and hour and
// loses only its status; one that sticks out is unplaced as well.
void School::_freeSessionsForTimeChange(const std::shared_ptr<StudentGroup>& group,
                                        const std::shared_ptr<TimeCollection>& collection) {
    if (!collection) return;
    for (const auto& lecture : group->getLectures()) {
        if (auto courseLecture = lecture->getCourseLecture()) {
            // Lunch and Break keep their places; they are laid again after the reset.
            if (courseLecture->id == lunchLectureId || courseLecture->id == breakLectureId) continue;
        }
        for (const auto& session : lecture->sessions()) {
            // An unplaced session has nothing to check against the grid and keeps its status.
            if (session->day < 0) continue;
            if (fits(*session, *collection)) {
                session->status = SessionStatus::free;
                session->notifyListeners();
            } else {
                unplaceAndFree(*session);
            }
        }
    }
    // Dropped after the loop, once places and statuses have changed.
    group->invalidateSessionCache();
}

void School::_freeInvalidMeetingPlacements(const std::shared_ptr<Meeting>& meeting) {
    // Caught for each meeting, so one that fails does not stop the caller's loop over the others.
    try {
        auto collection = meeting->getTimeCollection();
        if (!collection) collection = getTimeCollection();
        if (!collection) return;
        for (const auto& session : meeting->getSessions()) {
            // A placement that still fits keeps both place and status at this point; timeChanged()
            // frees the status later.
            if (session->day < 0 || fits(*session, *collection)) continue;
            session->setLocation(-1, -1);
            session->setStatus(SessionStatus::free);
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("School: Error freeing invalid meeting placements: ") + error.what());
    }
}

// Stricter than a general time change: each session of the course's groups is unplaced, even where
// it would fit the new grid, Lunch and Break included. Both arguments must be set, as they are
// read at once for the log line.
void School::changeCourseTimeCollection(const std::shared_ptr<Course>& course,
                                        const std::shared_ptr<TimeCollection>& collection) {
    LoggingSystem::logInfo("School: Changing TimeCollection of course \"" + course->getName() + "\" to \"" +
                           collection->getName() +
                           "\" \xE2\x80\x94 freeing all its sessions and re-placing Break/Lunch.");
    course->setTimeCollection(collection);
    for (const auto& group : course->studentGroups()) {
        for (const auto& lecture : group->getLectures()) {
            for (const auto& session : lecture->sessions()) unplaceAndFree(*session);
        }
        // The cached sessions are dropped before Lunch and Break are laid again for the group.
        group->invalidateSessionCache();
        applyLunchBreakConstraintsForGroup(group);
    }
    notifyListeners();
}

}  // namespace morvalen
