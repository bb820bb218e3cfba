/*
 * Checks how a school lays Lunch and Break sessions over the lunch and break slots of its week,
 * and how the two course lectures behind them, ids -10 and -11, are counted, renamed and loaded.
 * The fixture builds week, school, course and group in that order, after which the sessions are
 * already laid. Its tests then move, resize or delete something and call
 * applyLunchBreakConstraintsForGroup to see the layout restored. The loading tests edit the
 * school's JSON between toJson and fromJson instead. A session off the grid has day -1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_structure_fixture.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "time/time_collection.h"
#include "utils/change_notifier.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

// Five days of eight slots; day 0 takes the given slot types, the other days teach throughout
// unless everyDay is set.
std::shared_ptr<TimeCollection> weekWithTypes(const std::vector<SlotType>& types, bool everyDay = false) {
    // The slot types go in by way of JSON: the initialized week is written out, rows of slotTypes
    // are replaced and the result is read back. initialize must come first, as it sets up the five
    // days whose rows are replaced. In the lists 0 is teaching, 1 a break and 2 lunch.
    TimeCollection week("Week");
    week.setWorkingDays({true, true, true, true, true, false, false});
    week.setSessionsPerDay(8);
    week.initialize(5);
    auto map = week.toJson();
    for (std::size_t day = 0; day < 5; ++day) {
        if (day == 0 || everyDay) map["slotTypes"][day] = types;
    }
    return TimeCollection::fromJson(map);
}

// Flags and week are in place before any course is added, because a course takes its Lunch and
// Break lectures, and their session counts, from both when it joins the school.
std::shared_ptr<School> schoolOn(const std::shared_ptr<TimeCollection>& week, bool lunch = true, bool breaks = true) {
    auto school = School::create("Test school", true);
    school->generateLunchSessions = lunch;
    school->generateBreakSessions = breaks;
    school->addTimeCollection(week);
    return school;
}

struct Placement {
    std::int64_t day;
    std::int64_t hour;
    std::int64_t length;
    SessionStatus status;
    bool operator==(const Placement&) const = default;
};

// Where the group lecture's placed sessions lie.
std::vector<Placement> placedOf(GroupLecture& lecture) {
    std::vector<Placement> placed;
    for (const auto& session : lecture.sessions()) {
        // Sessions with day -1 are spare and left out; the rest keep the order of
        // lecture.sessions(), which need not be that of the week.
        if (session->day >= 0) placed.push_back({session->day, session->hour, session->length(), session->status});
    }
    return placed;
}

class SchoolLunchBreak : public ::testing::Test {
protected:
    // The course must exist before its group, whose own Lunch and Break lectures are looked up
    // through the course's. Both getLecture results are dereferenced unchecked, so this relies on
    // schoolOn switching both kinds on by default.
    void build(const std::vector<SlotType>& types) {
        school = schoolOn(weekWithTypes(types));
        course = addCourseTo(*school, "First year");
        group = addGroupTo(*course, "A");
        lunch = groupLectureOf(*group, *course->getLecture(School::lunchLectureId));
        breaks = groupLectureOf(*group, *course->getLecture(School::breakLectureId));
    }

    // A distribution of {length} with as many sessions per week asks for one session that fills
    // the whole quota: length 2 gives one session of two slots, not two of one. build must have
    // run, since the course and group are used.
    std::shared_ptr<Session> sessionOf(const std::string& lectureName, std::int64_t length) {
        auto lecture = addLectureTo(*course, lectureName);
        lecture->updateDistribution({length});
        lecture->setSessionsPerWeek(length);
        return groupLectureOf(*group, *lecture)->sessions().front();
    }

    LectureSessionFactoryScope factory;
    std::shared_ptr<School> school;
    std::shared_ptr<Course> course;
    std::shared_ptr<StudentGroup> group;
    std::shared_ptr<GroupLecture> lunch;
    std::shared_ptr<GroupLecture> breaks;
};

// The two lunch slots of day 0 give the lecture two one-slot sessions, but slots 3 and 4 are one
// run. The first session is therefore stretched to length 2 and the second stays spare, while the
// single break slot takes the only Break session.
TEST_F(SchoolLunchBreak, EveryRunGetsOneLockedSessionOfItsLength) {
    build({0, 0, 0, 2, 2, 0, 1, 0});
    ASSERT_NE(lunch, nullptr);
    ASSERT_NE(breaks, nullptr);
    EXPECT_EQ(placedOf(*lunch), (std::vector<Placement>{{0, 3, 2, SessionStatus::locked}}));
    EXPECT_EQ(placedOf(*breaks), (std::vector<Placement>{{0, 6, 1, SessionStatus::locked}}));

    // A spare Lunch session inside the run is taken off the grid (to slot 0) and freed.
    const auto spare = lunch->sessions().back();
    ASSERT_EQ(spare->day, -1);
    // Slot 4 lies inside the run but is not its start, so this session is surplus, and being fixed
    // does not save it.
    spare->setLocation(0, 4);
    spare->setStatus(SessionStatus::fixed);
    school->applyLunchBreakConstraintsForGroup(group);
    EXPECT_EQ(spare->day, -1);
    EXPECT_EQ(spare->hour, 0);
    EXPECT_EQ(spare->status, SessionStatus::free);
    EXPECT_EQ(placedOf(*lunch), (std::vector<Placement>{{0, 3, 2, SessionStatus::locked}}));
}

// All three sessions cover slot 3, where the lunch run begins. Maths starts there and is fixed, so
// it is taken off and freed. Art starts there too but is free, so it keeps its place beside Lunch.
// Music covers slots 2 and 3 and stays fixed: overlapping the run from an earlier start does not
// make it give way.
TEST_F(SchoolLunchBreak, OtherSessionsAtTheRunGiveWayUnlessFree) {
    build({0, 0, 0, 2, 2, 0, 1, 0});
    const auto fixed = sessionOf("Maths", 1);
    const auto free = sessionOf("Art", 1);
    const auto before = sessionOf("Music", 2);
    fixed->setLocation(0, 3);
    fixed->setStatus(SessionStatus::fixed);
    free->setLocation(0, 3);
    before->setLocation(0, 2);
    before->setStatus(SessionStatus::fixed);

    school->applyLunchBreakConstraintsForGroup(group);

    EXPECT_EQ(fixed->day, -1);
    EXPECT_EQ(fixed->hour, 0);
    EXPECT_EQ(fixed->status, SessionStatus::free);
    EXPECT_EQ(free->day, 0);
    EXPECT_EQ(free->hour, 3);
    EXPECT_EQ(before->hour, 2);
    EXPECT_EQ(before->status, SessionStatus::fixed);
    EXPECT_EQ(placedOf(*lunch), (std::vector<Placement>{{0, 3, 2, SessionStatus::locked}}));
}

TEST_F(SchoolLunchBreak, ExistingSessionsAreResizedAndWrongKindsReplaced) {
    build({0, 0, 0, 2, 2, 0, 1, 0});
    // The laid Lunch session shrinks to one slot: the enforcement sizes it again where it is.
    const auto laid = lunch->sessions().front();
    ASSERT_EQ(laid->hour, 3);
    laid->setLength(1);
    school->applyLunchBreakConstraintsForGroup(group);
    EXPECT_EQ(placedOf(*lunch), (std::vector<Placement>{{0, 3, 2, SessionStatus::locked}}));

    // A locked Break session on the lunch run gives way to a Lunch session.
    laid->setLocation(-1, -1);
    laid->setStatus(SessionStatus::free);
    // The lecture has one session for its one break slot, so back() is the one laid at 6, and
    // moving it leaves the break run empty as well.
    const auto wrong = breaks->sessions().back();
    wrong->setLocation(0, 3);
    wrong->setStatus(SessionStatus::locked);
    school->applyLunchBreakConstraintsForGroup(group);
    // The freed Break session is the group's only one, so it is laid again on the break run.
    EXPECT_EQ(placedOf(*lunch), (std::vector<Placement>{{0, 3, 2, SessionStatus::locked}}));
    EXPECT_EQ(placedOf(*breaks), (std::vector<Placement>{{0, 6, 1, SessionStatus::locked}}));
}

// A run ends where the slot type changes, not just at a teaching slot. Slots 0 to 2 and 3 to 4
// touch, yet they give lengths 3 and 2 and not one session of 5.
TEST_F(SchoolLunchBreak, AdjacentRunsOfBothKindsAreTwoRuns) {
    build({1, 1, 1, 2, 2, 0, 0, 0});
    EXPECT_EQ(placedOf(*breaks), (std::vector<Placement>{{0, 0, 3, SessionStatus::locked}}));
    EXPECT_EQ(placedOf(*lunch), (std::vector<Placement>{{0, 3, 2, SessionStatus::locked}}));
}

TEST_F(SchoolLunchBreak, AGroupWithoutItsLunchLectureGetsANewOne) {
    build({0, 0, 0, 2, 2, 0, 1, 0});
    group->deleteLecture(lunch);
    // Counted after the deletion, so the difference is what the enforcement adds: one session for
    // the one run, although the course counts two lunch slots.
    const auto sessionsBefore = school->sessions().size();
    school->applyLunchBreakConstraintsForGroup(group);

    const auto made = groupLectureOf(*group, *course->getLecture(School::lunchLectureId));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, lunch);
    EXPECT_EQ(made->courseLectureID(), std::optional<std::string>("-10"));
    EXPECT_EQ(made->getName(), "Lunch");
    EXPECT_GT(made->id, 0);
    EXPECT_EQ(placedOf(*made), (std::vector<Placement>{{0, 3, 2, SessionStatus::locked}}));
    EXPECT_EQ(school->sessions().size(), sessionsBefore + 1);
}

TEST_F(SchoolLunchBreak, NoLunchOrBreakSessionStartsOnATeachingSlot) {
    build({0, 0, 0, 2, 2, 0, 1, 0});
    const auto moved = lunch->sessions().back();
    // Day 2 teaches throughout, so this session lies on no run at all and would be missed if the
    // runs alone were visited. Its lock does not hold it there.
    moved->setLocation(2, 1);
    moved->setStatus(SessionStatus::locked);
    school->applyLunchBreakConstraintsForGroup(group);
    EXPECT_EQ(moved->day, -1);
    EXPECT_EQ(moved->hour, 0);
    EXPECT_EQ(moved->status, SessionStatus::free);
    EXPECT_EQ(placedOf(*lunch), (std::vector<Placement>{{0, 3, 2, SessionStatus::locked}}));
}

// Every day has the same slots here, so a count is the slots of one day times five: one lunch slot
// gives 5, two break slots give 10. A grid without such slots falls back to 5 and 40, and a kind
// that is switched off gets no lecture whatever the grid holds.
TEST(CoursePseudoLectures, CountsComeFromTheGrid) {
    struct Case {
        std::vector<SlotType> types;
        bool lunch;
        bool breaks;
        std::int64_t lunchSlots;  // -1: no Lunch lecture
        std::int64_t breakSlots;  // -1: no Break lecture
    };
    const std::vector<Case> cases = {
        {{0, 1, 0, 2, 0, 1, 0, 0}, true, true, 5, 10},
        {{0, 0, 0, 0, 0, 0, 0, 0}, true, true, 5, 40},
        {{0, 1, 0, 2, 0, 1, 0, 0}, false, true, -1, 10},
    };
    for (const auto& c : cases) {
        auto school = schoolOn(weekWithTypes(c.types, true), c.lunch, c.breaks);
        auto course = addCourseTo(*school, "First year");
        course->setSchool(school);  // a second link makes no second pair
        const auto lunch = course->getLecture(School::lunchLectureId);
        const auto breaks = course->getLecture(School::breakLectureId);
        ASSERT_EQ(lunch != nullptr, c.lunchSlots >= 0);
        ASSERT_EQ(breaks != nullptr, c.breakSlots >= 0);
        // Also keeps a count of -1 away from the vector constructor, where it would become a huge
        // size.
        if (lunch) {
            EXPECT_EQ(lunch->sessionsPerWeek(), c.lunchSlots);
            EXPECT_EQ(lunch->getDistribution(), std::vector<std::int64_t>(c.lunchSlots, 1));
        }
        if (breaks) {
            EXPECT_EQ(breaks->sessionsPerWeek(), c.breakSlots);
        }
        EXPECT_EQ(course->courseLectures().size(), static_cast<std::size_t>((lunch ? 1 : 0) + (breaks ? 1 : 0)));
    }
}

TEST(CoursePseudoLectures, LocalizedNamesReachTheGroupLecturesSilently) {
    LectureSessionFactoryScope factory;
    auto school = schoolWith(true, true);
    auto course = addCourseTo(*school, "First year");
    auto first = addGroupTo(*course, "A");
    auto second = addGroupTo(*course, "B");
    int notified = 0;
    std::vector<Connection> connections;
    connections.push_back(course->addListener([&notified] { ++notified; }));
    for (const auto& group : {first, second}) {
        for (const auto& lecture : group->getLectures()) {
            connections.push_back(lecture->addListener([&notified] { ++notified; }));
        }
    }

    // The Break name comes first, then the Lunch name. The spaces around the second show that
    // names are kept untrimmed.
    course->setLocalizedBreakLunchNames("Pausa", " Dinar ");

    EXPECT_EQ(course->getLecture(School::breakLectureId)->getName(), "Pausa");
    EXPECT_EQ(course->getLecture(School::lunchLectureId)->getName(), " Dinar ");
    for (const auto& group : {first, second}) {
        EXPECT_EQ(groupLectureOf(*group, *course->getLecture(School::breakLectureId))->getName(), "Pausa");
        EXPECT_EQ(groupLectureOf(*group, *course->getLecture(School::lunchLectureId))->getName(), " Dinar ");
    }
    EXPECT_EQ(notified, 0);
}

// The Lunch and Break lectures of the school's groups, in group order.
std::vector<std::shared_ptr<GroupLecture>> pseudoLecturesOf(const School& school) {
    std::vector<std::shared_ptr<GroupLecture>> found;
    for (const auto& lecture : school.getGroupLectures()) {
        const auto courseLectureId = lecture->courseLectureID().value_or("");
        if (courseLectureId == "-10" || courseLectureId == "-11") found.push_back(lecture);
    }
    return found;
}

TEST(LoadedPseudoLectures, GroupsStoredWithoutThemGetIdsFromTheCounterThatSurviveReopening) {
    LectureSessionFactoryScope factory;
    auto built = schoolOn(weekWithTypes({0, 0, 0, 2, 0, 1, 0, 0}, true));
    auto course = addCourseTo(*built, "First year");
    addGroupTo(*course, "A");
    addGroupTo(*course, "B");
    addLectureTo(*course, "Maths");

    // Stored without their Lunch and Break lectures (as imported groups are), so the reader adds
    // them while the groups do not know the school yet.
    nlohmann::ordered_json stored = built->toJson();
    // Ids of the sessions owned by the removed lectures, gathered here so that the session list
    // can be pruned to match further down.
    std::set<std::string> dropped;
    for (auto& storedCourse : stored["courses"]) {
        for (auto& storedGroup : storedCourse["studentGroups"]) {
            auto& lectures = storedGroup["groupLectures"];
            for (auto it = lectures.begin(); it != lectures.end();) {
                // Only -10 and -11 start with a minus, so Maths stays. erase returns the next
                // element, hence the increment in the other branch alone.
                if ((*it)["courseLectureID"].get<std::string>().starts_with("-")) {
                    for (const auto& sessionId : (*it)["sessionIDs"]) dropped.insert(sessionId.get<std::string>());
                    it = lectures.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& courseLecture : storedCourse["courseLectures"]) {
            // The course lecture itself stays; its list is emptied because it would name group
            // lectures no longer stored.
            if (courseLecture["id"].get<std::int64_t>() < 0)
                courseLecture["groupLectureIDs"] = nlohmann::ordered_json::array();
        }
    }
    auto& sessions = stored["sessions"];
    for (auto it = sessions.begin(); it != sessions.end();) {
        it = dropped.contains(std::to_string((*it)["id"].get<std::int64_t>())) ? sessions.erase(it) : std::next(it);
    }

    const auto loaded = School::fromJson(stored);
    const auto lectures = pseudoLecturesOf(*loaded);
    ASSERT_EQ(lectures.size(), 4u);
    std::set<std::int64_t> ids;
    for (const auto& lecture : loaded->getGroupLectures()) ids.insert(lecture->id);
    EXPECT_EQ(ids.size(), loaded->getGroupLectures().size()) << "every group lecture has an id of its own";
    for (const auto& lecture : lectures) {
        const std::string text = std::to_string(lecture->id);
        EXPECT_GT(lecture->id, 0);
        // An id at or above the counter could be handed out a second time to a lecture added
        // later.
        EXPECT_LT(lecture->id, loaded->idGenerator().counter(IdKind::groupLecture));
        const auto listed = lecture->courseLecture()->groupLectureIDs();
        EXPECT_NE(std::find(listed.begin(), listed.end(), text), listed.end()) << text;
        EXPECT_EQ(std::find(listed.begin(), listed.end(), "0"), listed.end());
        ASSERT_FALSE(lecture->sessions().empty());
        for (const auto& session : lecture->sessions()) EXPECT_EQ(session->lectureID, text);
    }

    // Loading a second time must neither add lectures nor renumber them, so the ids are compared
    // in order.
    const auto reopened = School::fromJson(loaded->toJson());
    std::vector<std::int64_t> before, after;
    for (const auto& lecture : lectures) before.push_back(lecture->id);
    for (const auto& lecture : pseudoLecturesOf(*reopened)) after.push_back(lecture->id);
    EXPECT_EQ(after, before);
}

TEST(LoadedPseudoLectures, ATemporaryIdKeptByAnOlderSaveIsReplacedWithItsSessionsFollowing) {
    LectureSessionFactoryScope factory;
    // With breaks off and a single group there is exactly one such lecture, and one lunch slot on
    // each of five days gives it five sessions.
    auto built = schoolOn(weekWithTypes({0, 0, 0, 2, 0, 0, 0, 0}, true), true, false);
    auto course = addCourseTo(*built, "First year");
    auto group = addGroupTo(*course, "A");
    const auto lunch = groupLectureOf(*group, *course->getLecture(School::lunchLectureId));
    // Goes in as the lecture's id and as its sessions' lectureID, so the two still match each
    // other when the school is read.
    const std::string stale = "-1765000000000000";
    nlohmann::ordered_json stored = built->toJson();
    for (auto& storedLecture : stored["courses"][0]["studentGroups"][0]["groupLectures"]) {
        if (storedLecture["id"] == lunch->id) storedLecture["id"] = std::stoll(stale);
    }
    for (auto& courseLecture : stored["courses"][0]["courseLectures"]) {
        // The list names neither the old id nor the stale one, so swapping one id for another
        // would not mend it.
        if (courseLecture["id"] == School::lunchLectureId) courseLecture["groupLectureIDs"] = {"0"};
    }
    for (auto& session : stored["sessions"]) {
        if (session["lectureID"] == std::to_string(lunch->id)) session["lectureID"] = stale;
    }

    const auto loaded = School::fromJson(stored);
    const auto lectures = pseudoLecturesOf(*loaded);
    ASSERT_EQ(lectures.size(), 1u);
    const std::string text = std::to_string(lectures[0]->id);
    EXPECT_GT(lectures[0]->id, 0);
    EXPECT_EQ(lectures[0]->courseLecture()->groupLectureIDs(), std::vector<std::string>{text});
    ASSERT_EQ(lectures[0]->sessions().size(), 5u);
    for (const auto& session : lectures[0]->sessions()) EXPECT_EQ(session->lectureID, text);
}

}  // namespace
}  // namespace morvalen
