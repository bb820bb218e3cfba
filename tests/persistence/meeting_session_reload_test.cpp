// A meeting's session is stored without a link of its own to the meeting: the meeting lists the
// session's id. After save and reopen through the program's own load path, every meeting must
// still own the same session, in the same place, and the session must know its meeting (its
// teachers and resources come from it).

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/resources.h"
#include "support/document_testing.h"

namespace morvalen {
namespace {

struct MeetingPlace {
    std::int64_t sessionId = 0;
    std::int64_t day = -1;
    std::int64_t hour = -1;
};

std::vector<std::string> professorNames(const std::vector<std::shared_ptr<Professor>>& professors) {
    std::vector<std::string> names;
    for (const auto& professor : professors) names.push_back(professor->getName());
    return names;
}

TEST(MeetingSessionReload, EveryMeetingFindsItsPlacedSessionAfterSaveAndReopen) {
    document_testing::ScratchDirectory scratch;
    const auto path = scratch.file("meetings.mvx");
    std::filesystem::copy_file(std::filesystem::path(MV_SOURCE_DIR) / "assets" / "data" / "demo_school.mvx", path);

    ManualExecutor executor;
    std::map<std::int64_t, MeetingPlace> placed;
    std::size_t sessionCount = 0;
    {
        DataEnvironment environment(executor, path, School::fromJson(nlohmann::ordered_json::object()));
        const auto loaded = document_testing::runToEnd(executor, environment.loadFromFile());
        ASSERT_TRUE(loaded.ok()) << loaded.errorMessage();
        const auto school = environment.school();
        ASSERT_FALSE(school->meetings().empty());
        int turn = 0;
        for (const auto& meeting : school->meetings()) {
            const auto sessions = meeting->getSessions();
            ASSERT_EQ(sessions.size(), 1u) << meeting->getName();
            const auto& session = sessions.front();
            session->day = turn % 5;
            session->hour = turn % 6;
            session->status = SessionStatus::fixed;
            placed[meeting->id] = {session->id, session->day, session->hour};
            ++turn;
        }
        sessionCount = school->sessions().size();
        const auto saved = document_testing::runToEnd(executor, environment.saveToFile());
        ASSERT_TRUE(saved.ok()) << saved.errorMessage();
        environment.dispose();
    }

    DataEnvironment reopened(executor, path, School::fromJson(nlohmann::ordered_json::object()));
    const auto loaded = document_testing::runToEnd(executor, reopened.loadFromFile());
    ASSERT_TRUE(loaded.ok()) << loaded.errorMessage();
    const auto school = reopened.school();
    // No meeting lost its session and was handed a new one while loading.
    EXPECT_EQ(school->sessions().size(), sessionCount);
    ASSERT_EQ(school->meetings().size(), placed.size());
    for (const auto& meeting : school->meetings()) {
        SCOPED_TRACE(meeting->getName());
        const auto sessions = meeting->getSessions();
        ASSERT_EQ(sessions.size(), 1u);
        const auto session = std::dynamic_pointer_cast<MeetingSession>(sessions.front());
        ASSERT_NE(session, nullptr);
        const auto& expected = placed.at(meeting->id);
        EXPECT_EQ(session->id, expected.sessionId);
        EXPECT_EQ(session->day, expected.day);
        EXPECT_EQ(session->hour, expected.hour);
        EXPECT_EQ(session->status, SessionStatus::fixed);
        EXPECT_EQ(session->getParentLecture(), meeting);
        EXPECT_EQ(professorNames(session->getProfessors()), professorNames(meeting->participants()));
        const auto resources = session->generateResources();
        ASSERT_NE(resources, nullptr);
        EXPECT_EQ(resources->getMeeting(), meeting);
    }
    reopened.dispose();
}

}  // namespace
}  // namespace morvalen
