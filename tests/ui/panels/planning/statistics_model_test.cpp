/*
 * Checks the figures shown on the statistics panels: totals for a school, the number of sessions
 * still to be placed, the cell drawn for each kind of value, and the table an object supplies
 * about itself. The unplaced count is tested from a school where nothing counts, and each case
 * then frees just the sessions it is about. The table model holds what it read when it was loaded,
 * so tests that edit the school call load() before expecting new rows.
 */
#include "ui/panels/planning/statistics_model.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/student_group.h"
#include "support/options_panel_fixture.h"
#include "support/sync_school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

TEST(SchoolStatisticsCounts, LecturesLeaveOutLunchAndBreakAndEveryListIsCounted) {
    // Small enough to count by hand. The second course has neither lectures nor groups, so an
    // empty course has to count as a course and add nothing else.
    Json body = Json::parse(R"({
        "generateBreakSessions": false, "generateLunchSessions": false,
        "professors": [{"id": 1, "name": "Ana"}, {"id": 2, "name": "Ben"}],
        "rooms": [{"id": 1, "name": "R1"}],
        "meetings": [{"id": 1, "name": "Staff meeting"}],
        "courses": [
          {"id": 1, "name": "Year 1", "courseLectures": [
              {"id": 1, "name": "Maths"}, {"id": 2, "name": "Art"},
              {"id": -10, "name": "Lunch"}, {"id": -11, "name": "Break"}],
           "studentGroups": [{"id": 41, "name": "1A"}, {"id": 42, "name": "1B"}]},
          {"id": 2, "name": "Year 2"},
          {"id": 3, "name": "Year 3", "courseLectures": [
              {"id": 3, "name": "History"}, {"id": 4, "name": "Music"}, {"id": 5, "name": "Biology"},
              {"id": 6, "name": "Physics"}, {"id": 7, "name": "Drama"}],
           "studentGroups": [{"id": 51, "name": "3A"}]}]
    })");
    // The body lists no time collections of its own, so it borrows those of a newly created
    // school.
    body["timeCollections"] = School::create()->toJson()["timeCollections"];
    const auto school = School::fromJson(body);
    // 4 lectures in Year 1 and 5 in Year 3 make 9, which shows that Lunch and Break were really
    // loaded. The count of 7 below is then the result of leaving those two out.
    ASSERT_EQ(school->courseLectures().size(), 9u);
    const auto counts = countSchoolStatistics(*school);
    EXPECT_EQ(counts.courses, 3);
    EXPECT_EQ(counts.groups, 3);
    EXPECT_EQ(counts.lectures, 7);
    EXPECT_EQ(counts.professors, 2);
    EXPECT_EQ(counts.rooms, 1);
    EXPECT_EQ(counts.meetings, 1);
    EXPECT_EQ(counts.unplacedSessions, 0);
}

// The synchronisation school with every session placed and fixed, so each case frees only what
// it counts. Its Lunch pseudo-lecture is the Break one here (both are not lective).
struct UnplacedStatisticsSchool {
    // The body is edited before the school is built from it. The lecture's id and the group
    // lecture's reference to it change together, one as a number and the other as text; changing
    // only one would break the link between them.
    testing::SyncSchool s{[] {
        Json body = testing::syncSchoolBody();
        body["courses"][0]["courseLectures"][2]["id"] = -11;
        body["courses"][0]["courseLectures"][2]["name"] = "Break";
        body["courses"][0]["studentGroups"][0]["groupLectures"][2]["courseLectureID"] = "-11";
        return body;
    }()};

    UnplacedStatisticsSchool() {
        // Placed at 0/0 and fixed, a session fails both conditions of the count, being neither
        // free nor unplaced. The starting count is therefore 0.
        for (const auto& session : s.school->sessions()) {
            session->day = 0;
            session->hour = 0;
            session->status = SessionStatus::fixed;
        }
    }
    // Writes the fields directly, with -1 in both as the unplaced position. The status is a
    // parameter so a case can leave a session unplaced yet not free.
    void unplace(std::int64_t id, SessionStatus status = SessionStatus::free) {
        auto session = s.session(id);
        session->day = -1;
        session->hour = -1;
        session->status = status;
    }
};

TEST(UnplacedSessions, OnlyFreeUnplacedSessionsOfLectiveLecturesCount) {
    struct Case {
        std::string name;
        std::function<void(UnplacedStatisticsSchool&)> arrange;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {"free at -1/-1 of a lective lecture", [](auto& t) { t.unplace(101); }, 1},
        {"day unplaced only",
         [](auto& t) {
             // unplace() sets both fields to -1 and the hour is then put back, leaving day -1 and
             // hour 3. A missing day alone is enough to count.
             t.unplace(101);
             t.s.session(101)->hour = 3;
         },
         1},
        {"unscheduled", [](auto& t) { t.unplace(101, SessionStatus::unscheduled); }, 0},
        {"locked", [](auto& t) { t.unplace(201, SessionStatus::locked); }, 0},
        {"free, placed at 2/3",
         [](auto& t) {
             // The reverse of the locked case: the status is free, but a position of 2/3 keeps the
             // session out of the count.
             t.s.session(101)->status = SessionStatus::free;
             t.s.session(101)->setLocation(2, 3);
         },
         0},
        {"Break's", [](auto& t) { t.unplace(104); }, 0},
        {"a group multi-lecture's", [](auto& t) { t.unplace(303); }, 1},
        {"a meeting's",
         [](auto& t) {
             auto meetingSession = std::make_shared<MeetingSession>();
             t.s.school->addSession(meetingSession);
         },
         0},
        {"two children of one unplaced multi-session",
         [](auto& t) {
             // Both children are free and unplaced and would count as 2 by themselves. Joined in
             // one multi-session they need a single placement, so the expected number is 1.
             t.unplace(101);
             t.unplace(201);
             auto multi = std::make_shared<MultiSession>();
             t.s.school->addSession(multi);
             // A failed ASSERT returns from this lambda only, not from the test, so the loop would
             // still go on to compare the count for this case.
             ASSERT_TRUE(multi->addSession(t.s.session(101)));
             ASSERT_TRUE(multi->addSession(t.s.session(201)));
         },
         1},
        {"a placed multi-session",
         [](auto& t) {
             t.unplace(101);
             t.unplace(201);
             auto multi = std::make_shared<MultiSession>();
             t.s.school->addSession(multi);
             ASSERT_TRUE(multi->addSession(t.s.session(101)));
             ASSERT_TRUE(multi->addSession(t.s.session(201)));
             // The same two children as in the case before; placing the multi-session that holds
             // them is what takes the count from 1 to 0.
             multi->setLocation(1, 1);
         },
         0},
        {"a multi-session of Break only",
         [](auto& t) {
             // Wrapping a Break session in a multi-session must not make it count: the parent has
             // no lective child.
             t.unplace(104);
             auto multi = std::make_shared<MultiSession>();
             t.s.school->addSession(multi);
             ASSERT_TRUE(multi->addSession(t.s.session(104)));
         },
         0},
    };
    for (const auto& c : cases) {
        // A new school for each case, so sessions freed or joined by one case cannot alter the
        // count of the next.
        UnplacedStatisticsSchool fresh;
        c.arrange(fresh);
        // Opened after the arranging, so the expected line has to come from the count itself.
        LogCapture log;
        EXPECT_EQ(countUnplacedSessions(*fresh.s.school), c.expected) << c.name;
        EXPECT_TRUE(log.contains("[STATS] Total free lective sessions: " + std::to_string(c.expected))) << c.name;
    }
}

TEST(StatisticsCells, EachValueKindHasItsCell) {
    const DisplayColor teal{0.0, 0.5, 0.5, 1.0};
    // A truth value is drawn as a symbol, with a kind of its own for true and for false, and a
    // colour as a swatch that carries the colour.
    EXPECT_EQ(statisticsCell(SummaryValue(true)).kind, StatisticsCell::Kind::check);
    EXPECT_EQ(statisticsCell(SummaryValue(false)).kind, StatisticsCell::Kind::cancel);
    const auto swatch = statisticsCell(SummaryValue(teal));
    EXPECT_EQ(swatch.kind, StatisticsCell::Kind::swatch);
    EXPECT_EQ(swatch.color, teal);
    // An empty value gives an empty text cell. The fraction 2.0 keeps its decimal while the
    // integer 12 has none, so the two number kinds stay distinguishable on screen.
    const std::vector<std::pair<SummaryValue, std::string>> texts = {
        {SummaryValue(), ""},       {SummaryValue(std::int64_t{12}), "12"},          {SummaryValue(1.5), "1.5"},
        {SummaryValue(2.0), "2.0"}, {SummaryValue(std::string("Simple")), "Simple"},
    };
    for (const auto& [value, text] : texts) {
        const auto cell = statisticsCell(value);
        EXPECT_EQ(cell.kind, StatisticsCell::Kind::text) << text;
        EXPECT_EQ(cell.text, text);
    }
    // Where only text is wanted, the same truth value is written out instead of becoming a symbol.
    EXPECT_EQ(statisticsValueText(SummaryValue(true)), "true");
}

TEST(SummarizableStatistics, TheObjectsOwnTableLoadedOnlyWhenAsked) {
    testing::SyncSchool s;
    // A room has no table.
    SummarizableStatisticsModel room(s.environment, s.school->rooms().front());
    EXPECT_FALSE(room.table().has_value());
    EXPECT_FALSE(room.showsTable());
    EXPECT_EQ(room.title(), "R1");
    EXPECT_EQ(SummarizableStatisticsModel(s.environment, nullptr).title(), "Unknown");

    // A group without tutor or teachers.
    auto course = testing::addOptionsCourse(*s.school, {"Lonely"}, "Year 9");
    SummarizableStatisticsModel group(s.environment, course->studentGroups().front());
    ASSERT_TRUE(group.showsTable());
    EXPECT_EQ(group.entityClass(), "StudentGroup");
    EXPECT_EQ(group.table()->headers, (std::vector<std::string>{"Tutor", "Main Room", "Sessions", "Slots"}));
    // A missing tutor is shown as a dash, so the row keeps its first column and the others stay
    // under their headers.
    EXPECT_EQ(statisticsValueText(group.table()->rows.front().front()), "\u2014");

    // A course: its figures in their order.
    SummarizableStatisticsModel year(s.environment, s.school->courses().front());
    ASSERT_TRUE(year.table()->summary.has_value());
    std::vector<std::string> keys;
    for (const auto& [key, value] : *year.table()->summary) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Lective sessions", "Lective minutes", "Non-lective sessions",
                                              "Non-lective minutes"}));

    // An edit elsewhere shows once the table is loaded again.
    const auto ben = s.school->findProfessorById(2);
    SummarizableStatisticsModel teacher(s.environment, ben);
    ASSERT_TRUE(teacher.table().has_value());
    const auto before = teacher.table()->rows.size();
    // The edit changes the lecture, not the model. The table keeps its old number of rows until
    // load() reads the teacher again and finds one row more.
    s.lecture(13)->addProfessor(ben);
    EXPECT_EQ(teacher.table()->rows.size(), before);
    teacher.load();
    EXPECT_EQ(teacher.table()->rows.size(), before + 1);
}

}  // namespace
}  // namespace morvalen
