/*
 * Pins down the text, colours and status icon a session shows. Label tests open a board on one
 * entity of a fixture school and compare whole strings, so line order and newlines count as
 * behaviour. The same session is asked for through several entities, because the result depends on
 * whose board it is. Colour tests cover the board's choice of colour and the tones derived from a
 * base colour; the icon test needs no board.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/board_model.h"
#include "board/session_labels.h"
#include "environment/data_environment.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/stand_by_session.h"
#include "support/board_school.h"
#include "support/multi_lecture_school.h"

namespace morvalen {
namespace {

using testing::BoardSchool;
using Json = nlohmann::ordered_json;

std::shared_ptr<BoardModel> labelBoard(DataEnvironment& environment, std::shared_ptr<MVObject> entity) {
    auto board = std::make_shared<BoardModel>(environment, std::move(entity));
    board->start();
    return board;
}

// HSL lightness, the mean of the strongest and weakest channel, with alpha ignored. For 0xFF1E88E5
// that is (229 + 30) / 255 / 2, about 0.51.
double lightnessOf(std::uint32_t argb) {
    const double r = ((argb >> 16) & 0xFF) / 255.0, g = ((argb >> 8) & 0xFF) / 255.0, b = (argb & 0xFF) / 255.0;
    return (std::max({r, g, b}) + std::min({r, g, b})) / 2;
}

// One session, four boards: the group, teacher and room boards each drop their own line. The
// lecture board drops none and shortens the class from "Year 1: 1A" to "1A".
TEST(SessionLabels, EachViewLeavesOutWhatItIsAbout) {
    BoardSchool s;
    const auto session = s.session(101);
    EXPECT_EQ(labelBoard(*s.environment, s.group(41))->getSessionLabel(session), "Maths\nT1\nR12");
    EXPECT_EQ(labelBoard(*s.environment, s.teacher(1))->getSessionLabel(session), "Maths\nYear 1: 1A\nR12");
    EXPECT_EQ(labelBoard(*s.environment, s.room(1))->getSessionLabel(session), "Maths\nYear 1: 1A\nT1");
    EXPECT_EQ(labelBoard(*s.environment, s.lecture(12))->getSessionLabel(session), "Maths\n1A\nT1\nR12");

    // The same board is asked again after each alias change, so a label kept from an earlier call
    // would fail here. An alias of spaces counts as none, while " M " is shown with its spaces
    // untrimmed.
    const auto group = labelBoard(*s.environment, s.group(41));
    s.lecture(12)->setAlias("   ");
    EXPECT_EQ(group->getSessionLabel(session), "Maths\nT1\nR12");
    s.lecture(12)->setAlias(" M ");
    EXPECT_EQ(group->getSessionLabel(session), " M \nT1\nR12");

    // Without any source: the session text with its id.
    auto loose = std::make_shared<StandBySession>();
    loose->id = 17;
    EXPECT_EQ(labelBoard(*s.environment, s.teacher(1))->getSessionLabel(loose), "Session 17");
}

TEST(SessionLabels, ThePresentationLinesLeaveOutTheEntitysOwnLine) {
    BoardSchool s;
    const auto session = s.session(101);
    EXPECT_EQ(SessionPresentationManager::get(session, s.group(41).get()),
              (std::vector<std::string>{"Maths", "T1", "R12"}));
    // The class is plain "1A" here, while the teacher's board label for this session reads "Year
    // 1: 1A".
    EXPECT_EQ(SessionPresentationManager::get(session, s.teacher(1).get()),
              (std::vector<std::string>{"Maths", "1A", "R12"}));
    auto loose = std::make_shared<StandBySession>();
    loose->id = 8;
    // A null entity is accepted and leaves nothing out.
    EXPECT_EQ(SessionPresentationManager::get(loose, nullptr), (std::vector<std::string>{"Session 8"}));
}

TEST(SessionLabels, MultiLectureSessionsShowTheEntitysBranch) {
    // Room "3" resolves to R3; "-10" yields no room, and the label must then end after the class
    // without an empty line.
    for (const char* room : {"3", "-10"}) {
        Json body = testing::multiLectureBody();
        // This is a reference into body, so both edits have to come before the school is built
        // from it.
        auto& french = body["courses"][0]["studentGroups"][0]["groupLectures"][0]["subLectures"][1];
        french["professorIDs"] = Json::array({"2"});
        french["roomIDs"] = Json::array({room});
        testing::MultiLectureSchool m(body);
        ManualExecutor executor;
        DataEnvironment environment(executor, "languages.mvx", m.school);
        const auto session = m.session(1);
        const std::string expected = std::string(room) == "3" ? "French\nFirst year: A\nR3" : "French\nFirst year: A";
        // Teacher 2 was put on the French branch above, so their board names that branch. The
        // group's board gets the shared lecture name and MULTI instead.
        EXPECT_EQ(labelBoard(environment, m.teacher(2))->getSessionLabel(session), expected) << room;
        EXPECT_EQ(labelBoard(environment, m.school->findStudentGroupById(11))->getSessionLabel(session),
                  "Languages\nMULTI");
        environment.dispose();
    }
}

TEST(SessionLabels, ASynchronisedMultiSessionIsMulti) {
    BoardSchool s;
    const auto board = labelBoard(*s.environment, s.group(41));
    auto multi = std::make_shared<MultiSession>();
    multi->id = 400;
    multi->setParentLecture(s.lecture(12));
    // While it holds no sessions, a multi session is labelled from its parent lecture; adding one
    // turns the whole label into MULTI, without a subject line.
    EXPECT_EQ(board->getSessionLabel(multi), "Maths\nT1\nR12");
    multi->addSession(s.session(102));
    EXPECT_EQ(board->getSessionLabel(multi), "MULTI");
}

TEST(SessionColours, PendingMeetingLectureAndFallback) {
    BoardSchool s;
    const auto board = labelBoard(*s.environment, s.group(41));
    EXPECT_EQ(board->getSessionColor(s.session(101)), 0xFF1E88E5u);
    auto meeting = std::make_shared<MeetingSession>();
    meeting->id = 77;
    EXPECT_EQ(board->getSessionColor(meeting), 0xFFAB47BCu);
    // Being pending outranks the kind of session: the same meeting changes from 0xFFAB47BC to
    // 0xFFF57C00.
    board->pendingSession = meeting;
    EXPECT_EQ(board->getSessionColor(meeting), 0xFFF57C00u);
    EXPECT_EQ(board->getSessionColor(std::make_shared<StandBySession>()), 0xFF1E88E5u);
}

// Grey has equal channels, so each tone can be worked out by hand from its lightness: 0.94 * 255
// rounds to 240 (F0), 0.45 * 255 to 115 (73) and 0.28 * 255 to 71 (47).
TEST(SessionColours, TonesKeepTheHueAtTheirLightness) {
    const auto grey = SessionTones::fromBase(0xFF9E9E9E);
    EXPECT_EQ(grey.background, 0xFFF0F0F0u);
    EXPECT_EQ(grey.accent, 0xFF737373u);
    EXPECT_EQ(grey.foreground, 0xFF474747u);

    // A half transparent base shows that the alpha byte is carried into each tone instead of being
    // forced to FF.
    const auto blue = SessionTones::fromBase(0x801E88E5);
    for (const auto tone : {blue.background, blue.accent, blue.foreground}) {
        EXPECT_EQ(tone >> 24, 0x80u);
        // Blue stays the strongest channel and red the weakest.
        EXPECT_GT(tone & 0xFF, (tone >> 16) & 0xFF);
    }
    // The tolerance leaves room for rounding to 8 bit channels.
    EXPECT_NEAR(lightnessOf(blue.background), 0.94, 0.01);
    EXPECT_NEAR(lightnessOf(blue.accent), 0.45, 0.01);
    EXPECT_NEAR(lightnessOf(blue.foreground), 0.28, 0.01);
}

TEST(SessionStatusIcons, OnlyFirmStatusesShowOne) {
    StandBySession session;
    const std::pair<SessionStatus, SessionStatusIcon> table[] = {
        {SessionStatus::fixed, SessionStatusIcon::pushPin},
        {SessionStatus::busy, SessionStatusIcon::none},
        {SessionStatus::autolocated, SessionStatusIcon::sparkles},
        {SessionStatus::locked, SessionStatusIcon::padlock},
        {SessionStatus::free, SessionStatusIcon::none},
        {SessionStatus::unscheduled, SessionStatusIcon::none}};
    for (const auto& [status, icon] : table) {
        session.status = status;
        EXPECT_EQ(statusIconOf(session, false), icon);
    }
    // The second argument hides even a firm status, and the third brings the icon back despite it.
    session.status = SessionStatus::fixed;
    EXPECT_EQ(statusIconOf(session, true), SessionStatusIcon::none);
    EXPECT_EQ(statusIconOf(session, true, true), SessionStatusIcon::pushPin);
}

}  // namespace
}  // namespace morvalen
