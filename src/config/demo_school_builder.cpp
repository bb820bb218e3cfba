/*
 * Fills a school with sample data in one run of build: new courses, a group and a room for each,
 * teachers, a meeting, then a timetable. The slot types must be set before the placement, because
 * _findFreeSpot accepts only lective slots. Placement is greedy: _placeSessions takes the first
 * free run found and records it at once in the busy sets of the group and its teacher, which the
 * next search reads. A placed session is not moved again.
 */
#include "config/demo_school_builder.h"

#include <algorithm>
#include <exception>
#include <map>
#include <random>
#include <string>

#include "config/course_wizard_logic.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/logging_system.h"

namespace morvalen {

namespace {

constexpr std::size_t maxAssignedLectures = 18;
constexpr int maxPasses = 4;
constexpr std::int64_t maxSessionsPerGroup = 10;
constexpr int breakSlot = 2;
constexpr int lunchSlot = 6;
constexpr std::int64_t breakMinutes = 30;

// Packs a day and a slot into one number: day 2, slot 5 gives 2005. Keys stay distinct only while
// slots are below 1000.
std::int64_t keyOf(std::int64_t day, std::int64_t slot) {
    return day * 1000 + slot;
}

}  // namespace

// A group lecture without a course lecture counts as regular. One whose course lecture has a
// negative id does not, which keeps it out of both teacher assignment and placement.
bool DemoSchoolBuilder::_isRegularLecture(const GroupLecture& groupLecture) {
    auto courseLecture = groupLecture.courseLecture();
    return !courseLecture || courseLecture->id >= 0;
}

DemoSchoolResult DemoSchoolBuilder::build(const std::shared_ptr<School>& school, const std::vector<SchoolYear>& years) {
    std::mt19937 random{std::random_device{}()};
    const S texts = appStrings();

    // The ids must be collected before the generation, since a new course is recognised below by
    // its id missing from this set. Otherwise courses already in the school would get a group "A"
    // as well.
    std::set<std::int64_t> existingCourses;
    for (const auto& course : school->courses()) existingCourses.insert(course->id);
    CourseWizardLogic::generateCoursesForSchool(school, years);

    std::vector<std::pair<std::shared_ptr<Course>, std::shared_ptr<StudentGroup>>> pairs;
    std::int64_t coursesCreated = 0;
    for (const auto& course : school->courses()) {
        if (existingCourses.count(course->id) != 0) continue;
        ++coursesCreated;
        auto group = std::make_shared<StudentGroup>("A");
        course->addGroup(group);
        pairs.emplace_back(course, group);
    }

    const std::vector<std::shared_ptr<Professor>> professors{
        school->addProfessor(std::make_shared<Professor>(texts.quickSetupProfOne())),
        school->addProfessor(std::make_shared<Professor>(texts.quickSetupProfTwo())),
        school->addProfessor(std::make_shared<Professor>(texts.quickSetupProfThree())),
    };

    std::vector<std::shared_ptr<GroupLecture>> regular;
    for (const auto& [course, group] : pairs) {
        for (const auto& lecture : group->getLectures()) {
            if (lecture && _isRegularLecture(*lecture)) regular.push_back(lecture);
        }
    }
    std::shuffle(regular.begin(), regular.end(), random);

    std::vector<Assignment> assignments;
    for (std::size_t j = 0; j < regular.size() && j < maxAssignedLectures; ++j) {
        // The remainder deals the teachers out in turn, six lectures each at most. With 20 regular
        // lectures, positions 0, 3, 6, 9, 12 and 15 go to the first teacher; 18 and 19 get none
        // but can still be placed.
        const auto& professor = professors[j % professors.size()];
        regular[j]->addProfessor(professor);
        assignments.emplace_back(regular[j], professor);
    }

    std::vector<std::shared_ptr<StudentGroup>> groups;
    for (const auto& [course, group] : pairs) {
        auto room = school->addRoom(
            std::make_shared<RoomInstance>(texts.quickSetupRoomName(course->getName(), group->getName())));
        group->setRoom(room);
        groups.push_back(group);
    }

    auto meeting = school->addMeeting(std::make_shared<Meeting>(texts.quickSetupMeetingName()));
    school->ensureSessionForMeeting(meeting);
    for (const auto& professor : professors) meeting->addProfessor(professor);

    _applyBreakAndLunch(school->getTimeCollection());
    const std::int64_t placed = _placeSessions(*school, groups, assignments);

    DemoSchoolResult result;
    result.coursesCreated = coursesCreated;
    result.professorsCreated = static_cast<std::int64_t>(professors.size());
    result.roomsCreated = static_cast<std::int64_t>(pairs.size());
    result.lecturesAssigned = static_cast<std::int64_t>(assignments.size());
    result.sessionsPlaced = placed;
    return result;
}

void DemoSchoolBuilder::_applyBreakAndLunch(const std::shared_ptr<TimeCollection>& collection) {
    if (!collection) return;
    for (int day = 0; day < collection->getDays(); ++day) {
        // Lunch has index 6, so a day needs at least seven slots; a shorter one gets neither break
        // nor lunch.
        if (collection->getNumSlots(day) <= 6) continue;
        try {
            collection->setSlotType(day, breakSlot, slotTypeBreak);
            collection->setSlotType(day, lunchSlot, slotTypeLunch);
            // Shorten the break and pull the later slots forward, so the day keeps no gap.
            const std::int64_t delta = breakMinutes - collection->getInterval(day, breakSlot)->getDurationMinutes();
            // A 60-minute slot gives 30 - 60 = -30, and one that already lasts 30 minutes needs no
            // move.
            if (delta != 0) collection->moveSlotDivider(day, breakSlot, delta);
        } catch (const std::exception& error) {
            // A failure ends the work on this day only: slot types set before the throw are not
            // undone here, and the loop goes on with the next day.
            LoggingSystem::logWarning("DemoSchoolBuilder: could not set break/lunch on day " + std::to_string(day) +
                                      ": " + error.what());
        }
    }
}

// Tries one session per lecture in each pass, so a group's ten sessions are spread over its
// lectures. With six lectures of three sessions each and enough free slots, the first pass places
// six, the second four, and the limit stops the rest.
std::int64_t DemoSchoolBuilder::_placeSessions(School& school, const std::vector<std::shared_ptr<StudentGroup>>& groups,
                                               const std::vector<Assignment>& assignments) {
    auto collection = school.getTimeCollection();
    if (!collection) return 0;
    // Kept across all groups, unlike groupBusy, because one teacher may have lectures in several
    // groups and must not be booked twice in a slot.
    std::map<std::int64_t, BusySet> professorBusy;
    std::map<const GroupLecture*, std::shared_ptr<Professor>> professorOf;
    for (const auto& [lecture, professor] : assignments) professorOf[lecture.get()] = professor;

    std::int64_t total = 0;
    for (const auto& group : groups) {
        BusySet groupBusy;
        std::int64_t count = 0;
        std::vector<std::shared_ptr<GroupLecture>> lectures;
        for (const auto& lecture : group->getLectures()) {
            if (lecture && _isRegularLecture(*lecture)) lectures.push_back(lecture);
        }
        for (int pass = 0; pass < maxPasses && count < maxSessionsPerGroup; ++pass) {
            for (const auto& lecture : lectures) {
                if (count >= maxSessionsPerGroup) break;
                std::shared_ptr<Session> session;
                for (const auto& candidate : lecture->getSessions()) {
                    // A negative day or hour marks a session as unplaced. One that found no spot
                    // is picked again in the next pass.
                    if (candidate && (candidate->getDay() < 0 || candidate->getHour() < 0)) {
                        session = candidate;
                        break;
                    }
                }
                if (!session) continue;
                const auto found = professorOf.find(lecture.get());
                const std::shared_ptr<Professor> professor = found == professorOf.end() ? nullptr : found->second;
                static const BusySet none;
                const BusySet& busy = professor ? professorBusy[professor->id] : none;
                const auto spot = _findFreeSpot(*collection, *session, groupBusy, busy);
                if (!spot) continue;
                session->setLocation(spot->first, spot->second);
                session->setStatus(SessionStatus::fixed);
                // Must count slots as _findFreeSpot does, with a minimum of one, or the marked
                // slots would differ from the checked ones. Length 2 at day 1, slot 3 marks 1003
                // and 1004.
                const std::int64_t length = std::max<std::int64_t>(1, session->length());
                for (std::int64_t m = 0; m < length; ++m) {
                    groupBusy.insert(keyOf(spot->first, spot->second + m));
                    if (professor) professorBusy[professor->id].insert(keyOf(spot->first, spot->second + m));
                }
                ++count;
                ++total;
            }
        }
    }
    return total;
}

// Searches days in order, then start slots, for a run of consecutive free slots. In an empty
// seven-slot day with break at 2 and lunch at 6, a run of two can start at 0, 3 or 4. A run longer
// than the day has no start at all.
std::optional<std::pair<int, int>> DemoSchoolBuilder::_findFreeSpot(const TimeCollection& collection,
                                                                    const Session& session, const BusySet& groupBusy,
                                                                    const BusySet& professorBusy) {
    const std::int64_t run = std::max<std::int64_t>(1, session.length());
    for (int day = 0; day < collection.getDays(); ++day) {
        const int slots = collection.getNumSlots(day);
        for (int start = 0; start + run <= slots; ++start) {
            bool fits = true;
            for (std::int64_t m = 0; m < run && fits; ++m) {
                const int slot = start + static_cast<int>(m);
                const std::int64_t key = keyOf(day, slot);
                // The size test comes first so that getSlotType is not asked about a slot without
                // a recorded type; such a slot counts as taken.
                fits = collection.slotTypes()[day].size() > static_cast<std::size_t>(slot) &&
                       collection.getSlotType(day, slot) == slotTypeLective && groupBusy.count(key) == 0 &&
                       professorBusy.count(key) == 0;
            }
            if (fits) return std::make_pair(day, start);
        }
    }
    return std::nullopt;
}

}  // namespace morvalen
