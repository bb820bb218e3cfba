/*
 * Checks how many sessions a school makes for a group lecture, of what length, id and type, and
 * how a lecture adds and drops its own. Lectures come from small JSON courses that hold no
 * sessions, so counting starts at zero. The weekly number and the distribution decide how many
 * sessions there are and how long, and a factory, when set, creates them. Deletion works from the
 * end of the lecture's list.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_tree_fixture.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/stand_by_session.h"
#include "objects/student_group.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

// One group "A" (11) with one group lecture (21) of course lecture 5, set up by the given
// course lecture fields.
std::shared_ptr<GroupLecture> lectureOf(School& school, const std::string& courseLectureFields,
                                        std::int64_t courseLectureId = 5) {
    // The fields are pasted between two commas, so they must hold at least one JSON member and no
    // comma at either end. The id is used twice, as a number and as the quoted courseLectureID,
    // and both must agree to link the lectures.
    const auto id = std::to_string(courseLectureId);
    auto course = loadCourse(school, Json::parse(R"({"id": 1, "name": "First year",
        "courseLectures": [{"id": )" + id + R"(, "name": "L", )" +
                                                 courseLectureFields +
                                                 R"(, "groupLectureIDs": ["21"]}],
        "studentGroups": [{"id": 11, "name": "A", "groupLectures": [
            {"id": 21, "name": "L", "courseLectureID": ")" +
                                                 id + R"("}]}]})"));
    return course->studentGroups().front()->getLecture(21);
}

std::vector<std::int64_t> lengthsOf(const std::vector<std::shared_ptr<Session>>& sessions) {
    std::vector<std::int64_t> lengths;
    for (const auto& session : sessions) lengths.push_back(session->getLength());
    return lengths;
}

TEST(SchoolSessionGeneration, FollowsTheDistributionWithConsecutiveIds) {
    auto school = School::create();
    auto lecture = lectureOf(*school, R"("sessionsPerWeek": 4, "distribution": [2, 1, 1])");
    // The result counts sessions, not slots: 4 slots split as 2 + 1 + 1 make 3 sessions.
    EXPECT_EQ(school->generateSessionsForGroupLecture(lecture), 3);
    const auto sessions = lecture->sessions();
    EXPECT_EQ(lengthsOf(sessions), (std::vector<std::int64_t>{2, 1, 1}));
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[1]->id, sessions[0]->id + 1);
    EXPECT_EQ(sessions[2]->id, sessions[0]->id + 2);
    for (const auto& session : sessions) {
        // With no factory set, sessions are of this type, and they start free and off the grid.
        EXPECT_NE(std::dynamic_pointer_cast<StandBySession>(session), nullptr);
        EXPECT_EQ(session->status, SessionStatus::free);
        EXPECT_EQ(session->day, -1);
        EXPECT_EQ(session->getLecture(), lecture);
    }
    // A second call adds a second full week.
    EXPECT_EQ(school->generateSessionsForGroupLecture(lecture), 3);
    EXPECT_EQ(lecture->sessions().size(), 6u);
}

TEST(SchoolSessionGeneration, SpecialLecturesDefaultTo5And40) {
    struct Case {
        std::int64_t id;
        std::string fields;
        std::size_t expected;
    };
    // Zero means that no number was chosen, so -10 gets 5 sessions and -11 gets 40, while a given
    // 3 overrides both. Without a distribution each session is one slot long.
    const std::vector<Case> cases = {
        {-10, R"("sessionsPerWeek": 0)", 5},
        {-11, R"("sessionsPerWeek": 0)", 40},
        {-10, R"("sessionsPerWeek": 3)", 3},
        {-11, R"("sessionsPerWeek": 3)", 3},
    };
    for (const auto& c : cases) {
        auto school = School::create();
        auto lecture = lectureOf(*school, c.fields, c.id);
        EXPECT_EQ(school->generateSessionsForGroupLecture(lecture), static_cast<std::int64_t>(c.expected)) << c.id;
        EXPECT_EQ(lengthsOf(lecture->sessions()), std::vector<std::int64_t>(c.expected, 1)) << c.id;
    }
}

TEST(SchoolSessionGeneration, UsesTheFactoryWhenSet) {
    auto school = School::create();
    auto lecture = lectureOf(*school, R"("sessionsPerWeek": 1)");
    int made = 0;
    School::sessionFactory() = [&made] {
        ++made;
        return std::make_shared<StandBySession>();
    };
    school->generateSessionsForGroupLecture(lecture);
    // The factory is static and its lambda refers to the local counter, so it must be cleared
    // before the test returns, or later tests would call it with a dangling reference.
    School::sessionFactory() = nullptr;
    EXPECT_EQ(made, 1);
}

TEST(GroupLectureSessions, CreateAndDeleteOneAtATime) {
    auto school = School::create();
    auto lecture = lectureOf(*school, R"("sessionsPerWeek": 2)");
    lecture->createAdditionalSessions(0);
    EXPECT_TRUE(lecture->sessionIDs().empty());
    lecture->createAdditionalSessions(2);
    ASSERT_EQ(lecture->sessions().size(), 2u);
    const auto last = lecture->sessions().back();
    // Being on the grid does not keep the session from being deleted.
    last->setLocation(1, 2);
    lecture->deleteLastSession();
    EXPECT_EQ(lecture->sessions().size(), 1u);
    EXPECT_EQ(school->findSessionById(std::to_string(last->id)), nullptr);
    lecture->deleteLastSession();
    LogCapture log;
    lecture->deleteLastSession();
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().back().find("Cannot delete last session - no sessions exist"), std::string::npos);

    // A last id the school does not know is dropped with a warning, and the lecture tells its
    // listeners; the sessions before it stay.
    lecture->createAdditionalSessions(1);
    // Taken before the unknown id is appended. That id becomes the last entry, the one
    // deleteLastSession picks, so exactly this list must remain.
    const auto kept = lecture->sessionIDs();
    ASSERT_TRUE(lecture->addSessionID("987654"));
    int notified = 0;
    auto connection = lecture->addListener([&] { ++notified; });
    LogCapture unknown;
    lecture->deleteLastSession();
    EXPECT_EQ(lecture->sessionIDs(), kept);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(unknown.containsSubstring("GroupLecture " + std::to_string(lecture->id) +
                                          ": Session 987654 not found in school registry"));
}

}  // namespace
}  // namespace morvalen
