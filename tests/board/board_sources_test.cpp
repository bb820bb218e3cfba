/*
 * Tests of which sources a board lists and which sessions it gives each of them. Most tests edit
 * the school's JSON body first, build the school from it, start a board for one entity and compare
 * session ids in order. Lectures short of real sessions are filled up with virtual ones according
 * to their distribution, while meetings, Lunch and Break follow rules of their own. Selecting a
 * source decides what unplacedSessions() returns.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/board_model.h"
#include "board/board_placement.h"
#include "environment/data_environment.h"
#include "objects/meeting.h"
#include "objects/sessions/session.h"
#include "support/board_school.h"
#include "support/multi_lecture_school.h"

namespace morvalen {
namespace {

using testing::BoardSchool;
using Json = nlohmann::ordered_json;

// Keeps the order of the input, so comparisons built on it check the sequence as well as the
// content.
std::vector<std::int64_t> sessionIdsOf(const std::vector<std::shared_ptr<Session>>& sessions) {
    std::vector<std::int64_t> ids;
    for (const auto& session : sessions) ids.push_back(session->id);
    return ids;
}

std::vector<std::int64_t> sessionLengthsOf(const std::vector<std::shared_ptr<Session>>& sessions) {
    std::vector<std::int64_t> lengths;
    for (const auto& session : sessions) lengths.push_back(session->length());
    return lengths;
}

// The board works on the environment inside s, so s has to outlive it; the tests declare s first
// for that reason.
std::shared_ptr<BoardModel> startedBoard(BoardSchool& s, std::shared_ptr<MVObject> entity) {
    auto board = std::make_shared<BoardModel>(*s.environment, std::move(entity));
    board->start();
    return board;
}

TEST(BoardSources, VirtualSessionsMakeUpWhatTheDistributionAsks) {
    BoardSchool s;
    const auto board = startedBoard(s, s.group(41));
    const auto maths = s.lecture(12);
    // [2, 1, 1] with two real sessions: one virtual session of the third length.
    const auto sessions = board->getSessionsForSource(maths);
    EXPECT_EQ(sessionIdsOf(sessions), (std::vector<std::int64_t>{101, 102, -12100}));
    // Sessions 101 and 102 take up the entries 2 and 1 of the distribution, which leaves the last
    // 1 for the virtual session. Its day of -1 marks it as not placed.
    EXPECT_EQ(sessions.back()->length(), 1);
    EXPECT_EQ(sessions.back()->day, -1);
    EXPECT_EQ(sessions.back()->getStatus(), SessionStatus::free);
    EXPECT_EQ(sessions.back()->getParentLecture(), maths);
    // Only the virtual ones with pureVirtualOnly; the same ids every time.
    EXPECT_EQ(sessionIdsOf(board->generateVirtualSessions(maths, {s.session(101), s.session(102)})),
              (std::vector<std::int64_t>{-12100}));

    // A 0 in the distribution: the sessions a week, each of one slot.
    const auto art = board->getSessionsForSource(s.lecture(25));
    // An id is the negated lecture id followed by 100 plus a running index, so lecture 25 gives
    // -25100, -25101 and -25102. With at most 100 sessions the last part stays within 100 to 199.
    EXPECT_EQ(sessionIdsOf(art), (std::vector<std::int64_t>{-25100, -25101, -25102}));
    EXPECT_EQ(sessionLengthsOf(art), (std::vector<std::int64_t>{1, 1, 1}));
    // 150 asked: never more than 100.
    EXPECT_EQ(board->getSessionsForSource(s.lecture(24)).size(), 100u);
}

TEST(BoardSources, ALectureWithoutRealSessionsGetsTheWholeDistribution) {
    Json body = testing::boardSchoolBody();
    // The lecture's references are emptied along with the sessions, so that it does not point at
    // ids that are gone.
    body["courses"][0]["studentGroups"][0]["groupLectures"][0]["sessionIDs"] = Json::array();
    // Erasing index 0 shifts the rest down, so the second identical call removes what was the
    // second entry.
    body["sessions"].erase(0);
    body["sessions"].erase(0);
    BoardSchool s(body);
    const auto board = startedBoard(s, s.group(41));
    const auto sessions = board->getSessionsForSource(s.lecture(12));
    // Here -12100 has length 2, while with two real sessions it has length 1. The index counts the
    // virtual sessions, not the places in the distribution, so an id does not fix a length.
    EXPECT_EQ(sessionIdsOf(sessions), (std::vector<std::int64_t>{-12100, -12101, -12102}));
    EXPECT_EQ(sessionLengthsOf(sessions), (std::vector<std::int64_t>{2, 1, 1}));
}

TEST(BoardSources, MeetingsNeverGetVirtualSessions) {
    BoardSchool s;
    const auto meeting = s.school->findMeetingById(1);
    ASSERT_TRUE(meeting);
    const auto board = startedBoard(s, meeting);
    ASSERT_EQ(board->sources().size(), 1u);
    // A meeting is its own single source, and its list holds just the real session 300 with no
    // negative id added.
    EXPECT_EQ(sessionIdsOf(board->getSessionsForSource(meeting)), (std::vector<std::int64_t>{300}));
}

TEST(BoardSources, SourcesSortByNameIgnoringCase) {
    BoardSchool s;
    const auto board = startedBoard(s, s.group(41));
    std::vector<std::string> names;
    for (const auto& source : board->sources()) names.push_back(source->getName());
    // A plain byte comparison would put "algebra" last, since lowercase letters follow uppercase
    // ones; here it leads.
    EXPECT_EQ(names, (std::vector<std::string>{"algebra", "Art", "Biology", "Chemistry", "Maths"}));
    // The first source is selected; its unplaced sessions are its virtual ones.
    EXPECT_EQ(board->selectedSource()->id, 23);
    EXPECT_EQ(sessionIdsOf(board->unplacedSessions()), (std::vector<std::int64_t>{-23100}));
}

TEST(BoardSources, LunchAndBreakAreLaidWithTheGridAndNeverWaitForPlacing) {
    // Three break slots in two runs (Monday 11:00, Tuesday 11:00-13:00) and no lunch slot: the
    // Break lecture asks for three sessions a week and the Lunch one for five, but the school
    // lays two Break sessions and no Lunch one, and nothing is left for the user to place.
    Json body = testing::boardSchoolBody();
    body["generateBreakSessions"] = true;
    body["generateLunchSessions"] = true;
    // Slot index 3 is 11:00. Monday gets one break slot and Tuesday two adjacent ones, and a run
    // of adjacent slots yields one session: three slots, two sessions.
    body["timeCollections"][0]["slotTypes"][0][3] = 1;
    body["timeCollections"][0]["slotTypes"][1][3] = 1;
    body["timeCollections"][0]["slotTypes"][1][4] = 1;
    BoardSchool s(body);
    const auto board = startedBoard(s, s.group(41));
    std::shared_ptr<MVObject> breaks;
    std::shared_ptr<MVObject> lunch;
    for (const auto& source : board->sources()) {
        const auto name = BoardModel::sourceSortName(*source);
        if (name == "Break") breaks = source;
        if (name == "Lunch") lunch = source;
    }
    // Both pointers stay null if no source has the expected name, so the test stops here before
    // they are dereferenced.
    ASSERT_TRUE(breaks && lunch);
    EXPECT_TRUE(BoardModel::isLunchOrBreakSource(*breaks));
    EXPECT_FALSE(BoardModel::isLunchOrBreakSource(*s.lecture(12)));

    EXPECT_EQ(board->getSessionsForSource(breaks).size(), 2u);
    EXPECT_TRUE(board->getSessionsForSource(lunch).empty());
    // Break asks for three and has two, yet the count is 0 and not 1: the shortfall of a Lunch or
    // Break source is not offered for placing.
    EXPECT_EQ(board->unplacedCountFor(breaks), 0);
    EXPECT_EQ(board->unplacedCountFor(lunch), 0);
    for (const auto& source : {breaks, lunch}) {
        // unplacedSessions() follows the selection, so each source has to be selected before its
        // list is read.
        board->selectSource(source);
        EXPECT_TRUE(board->unplacedSessions().empty()) << BoardModel::sourceSortName(*source);
    }
    // The two Break sessions stand on the grid; Maths still offers its missing session.
    const auto& placed = board->placedSessions();
    EXPECT_EQ(std::count_if(placed.begin(), placed.end(),
                            [](const auto& session) { return isBreakOrLunchSession(*session); }),
              2);
    // Three is also the number of entries in the Maths distribution [2, 1, 1], so the exemption
    // for Lunch and Break does not reach ordinary lectures.
    EXPECT_EQ(board->unplacedCountFor(s.lecture(12)), 3);
    board->dispose();
}

TEST(BoardSources, ATeacherOfOneSubLectureSeesEveryMultiLectureSession) {
    Json body = testing::multiLectureBody();
    // Teacher 2 is put on the second sub-lecture only, to check that one part is enough to see the
    // sessions of the whole multi-lecture.
    body["courses"][0]["studentGroups"][0]["groupLectures"][0]["subLectures"][1]["professorIDs"] = Json::array({"2"});
    testing::MultiLectureSchool m(body);
    ManualExecutor executor;
    DataEnvironment environment(executor, "languages.mvx", m.school);
    auto board = std::make_shared<BoardModel>(environment, m.teacher(2));
    board->start();
    EXPECT_EQ(sessionIdsOf(board->allSessions()), (std::vector<std::int64_t>{1, 2}));
    ASSERT_EQ(board->multiLectureBySessionId().size(), 2u);
    // Both sessions lead back to the same multi-lecture object, so the map is keyed by session and
    // several keys may share one value.
    EXPECT_EQ(board->multiLectureBySessionId().at(1), m.multiOf(11));
    EXPECT_EQ(board->multiLectureBySessionId().at(2), m.multiOf(11));
    // The board goes before the environment it works on, and the executor, declared first,
    // outlives both.
    board->dispose();
    environment.dispose();
}

}  // namespace
}  // namespace morvalen
