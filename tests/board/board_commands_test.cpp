/*
 * Runs the board's two bulk commands, free/remove and copy timetable, from the dialog to the
 * stored result. A test edits the JSON of a small school, builds the school and a started board
 * from it, and sets the answers that the fake dialogs will give. awaitTask then runs the command
 * on the school's executor, after which the test compares the sessions, the document's change
 * history and the messages the dialogs were asked to show. Answers must be set before the command
 * runs, because the command asks for them on its way.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/board_model.h"
#include "environment/data_environment.h"
#include "environment/virtual_session_store.h"
#include "objects/sessions/session.h"
#include "objects/sessions/simple_lecture_session.h"
#include "support/await_task.h"
#include "support/board_school.h"
#include "support/fake_board_dialogs.h"

namespace morvalen {
namespace {

using testing::BoardSchool;
using testing::FakeBoardDialogs;
using Json = nlohmann::ordered_json;

// A JSON session of one slot. Day and hour count from 0, and -1 for both means unplaced; among the
// status numbers, 0 is fixed, 3 is locked and 4 is free.
Json sessionEntry(std::int64_t id, const char* lecture, std::int64_t day, std::int64_t hour, std::int64_t status) {
    return Json{{"id", id},
                {"day", day},
                {"hour", hour},
                {"length", 1},
                {"status", status},
                {"lectureID", lecture},
                {"type", "SimpleLectureSession"}};
}

// "id day hour status" of every "session" record in the document's history, after `from`.
std::vector<std::string> sessionRecords(const DataEnvironment& environment, std::size_t from = 0) {
    std::vector<std::string> records;
    const auto& history = environment.changeHistory();
    for (std::size_t i = from; i < history.size(); ++i) {
        // Records of other entity types are passed over, so a test can compare the whole list
        // without knowing what else a command wrote.
        if (history[i].entityType() != "session") continue;
        const auto& value = history[i].newValue().get();
        records.push_back(history[i].entityId().value_or("?") + " " + value.at("day").dump() + " " +
                          value.at("hour").dump() + " " + value.at("status").dump() + " " +
                          history[i].description().value_or(""));
    }
    return records;
}

// GoogleTest builds a new fixture for each test, so the dialogs start without a chosen answer and
// with no results from an earlier test.
struct BoardCommandsTest : ::testing::Test {
    std::shared_ptr<FakeBoardDialogs> dialogs = std::make_shared<FakeBoardDialogs>();

    static std::shared_ptr<BoardModel> startedBoard(BoardSchool& s, std::shared_ptr<MVObject> entity) {
        auto board = std::make_shared<BoardModel>(*s.environment, std::move(entity));
        board->start();
        return board;
    }
};

TEST_F(BoardCommandsTest, FreeOnATeacherFreesInPlaceAndSkipsLockedSessions) {
    Json body = testing::boardSchoolBody();
    // T1 also teaches Biology.
    body["courses"][0]["studentGroups"][0]["groupLectures"][1]["professorIDs"] = Json::array({"1", "2"});
    // A fixed session, one with status 2 and a locked one, so that a single command on the
    // teacher's board meets sessions it may change and one it must leave alone.
    body["sessions"][0] = sessionEntry(101, "12", 0, 0, 0);
    body["sessions"][1] = sessionEntry(102, "12", 1, 2, 2);
    body["sessions"][2] = sessionEntry(103, "22", 2, 3, 3);
    BoardSchool s(body);
    const auto board = startedBoard(s, s.teacher(1));
    // One stored position for the real session 101 and one for a virtual session with a negative
    // id, under the same key, to tell apart what the command erases from what it keeps.
    s.environment->virtualSessions().setLocation("elsewhere", 101, {4, 4});
    s.environment->virtualSessions().setLocation("elsewhere", -12100, {4, 5});
    dialogs->freeRemoveAnswer = FreeRemoveChoice::free;

    testing::awaitTask(s.executor, board->onFreeRemoveSessions(dialogs));

    EXPECT_EQ(s.session(101)->getStatus(), SessionStatus::free);
    // Freeing changes the status and leaves the place: 101 stays on day 0 and 102 keeps hour 2.
    EXPECT_EQ(s.session(101)->day, 0);
    EXPECT_EQ(s.session(102)->getStatus(), SessionStatus::free);
    EXPECT_EQ(s.session(102)->hour, 2);
    EXPECT_EQ(s.session(103)->getStatus(), SessionStatus::locked);
    // The 4 in each record is the new free status. The locked 103 has no record, and the message
    // below counts 2 sessions for the same reason.
    EXPECT_EQ(sessionRecords(*s.environment),
              (std::vector<std::string>{"101 0 0 4 Session 101 freed/removed", "102 1 2 4 Session 102 freed/removed"}));
    EXPECT_EQ(dialogs->results, (std::vector<std::string>{"Sessions updated | 2 session(s) updated. | Close"}));
    // The changed sessions' stored positions are gone; the virtual ones stay.
    const auto* kept = s.environment->virtualSessions().locationsOf("elsewhere");
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->front().first, -12100);
    board->dispose();
}

TEST_F(BoardCommandsTest, RemoveOnARoomUnplacesFreesAndEmptiesTheRoom) {
    Json body = testing::boardSchoolBody();
    body["sessions"][0] = sessionEntry(101, "12", 0, 0, 0);
    // This test assigns no room to 102, yet the command on the room's board is expected to unplace
    // it along with 101.
    body["sessions"][1] = sessionEntry(102, "12", 1, 2, 2);
    BoardSchool s(body);
    const auto own = std::dynamic_pointer_cast<SimpleLectureSession>(s.session(101));
    // The room is held twice, as an object and as an id. Both are set here because removal has to
    // clear both; an id left behind would still name the room.
    own->setAssignedRoom(s.room(1));
    own->roomID = "1";
    const auto board = startedBoard(s, s.room(1));
    dialogs->freeRemoveAnswer = FreeRemoveChoice::remove;

    testing::awaitTask(s.executor, board->onFreeRemoveSessions(dialogs));

    for (const std::int64_t id : {101, 102}) {
        const auto session = s.session(id);
        EXPECT_EQ(session->day, -1);
        EXPECT_EQ(session->hour, -1);
        EXPECT_EQ(session->getStatus(), SessionStatus::free);
    }
    EXPECT_EQ(own->getAssignedRoom(), nullptr);
    EXPECT_FALSE(own->roomID.has_value());
    EXPECT_EQ(sessionRecords(*s.environment), (std::vector<std::string>{"101 -1 -1 4 Session 101 freed/removed",
                                                                        "102 -1 -1 4 Session 102 freed/removed"}));
    board->dispose();
}

TEST_F(BoardCommandsTest, CancellingOrLeavingTheScreenChangesNothing) {
    Json body = testing::boardSchoolBody();
    body["sessions"][0] = sessionEntry(101, "12", 0, 0, 0);
    BoardSchool s(body);
    const auto board = startedBoard(s, s.group(41));
    // No answer has been set, which counts as cancelling: the dialog is shown once and the command
    // ends there.
    testing::awaitTask(s.executor, board->onFreeRemoveSessions(dialogs));
    EXPECT_EQ(dialogs->freeRemoveShown, 1);

    testing::awaitTask(s.executor, board->onCopyTimetableFrom(dialogs));
    EXPECT_TRUE(dialogs->pickerShown);
    // The board shows 1A itself, so the picker offers just the other group of the school.
    EXPECT_EQ(dialogs->pickerLabels, (std::vector<std::string>{"Year 1 - 1B"}));

    board->dispose();
    // The answer is now a real removal, so the disposed board is what keeps session 101 fixed and
    // the history empty.
    dialogs->freeRemoveAnswer = FreeRemoveChoice::remove;
    testing::awaitTask(s.executor, board->onFreeRemoveSessions(dialogs));

    EXPECT_EQ(s.session(101)->getStatus(), SessionStatus::fixed);
    EXPECT_TRUE(sessionRecords(*s.environment).empty());
    EXPECT_TRUE(dialogs->results.empty());
}

TEST_F(BoardCommandsTest, CopyNeedsAnotherGroupThanDiversificationGroups) {
    Json body = testing::boardSchoolBody();
    body["courses"][0]["studentGroups"][1]["kind"] = "diversification";
    BoardSchool s(body);
    // Makes sure the changed kind was taken up from the JSON. Otherwise 1B would be an ordinary
    // group and the picker would rightly open.
    ASSERT_TRUE(s.group(42)->isDiversification());
    const auto board = startedBoard(s, s.group(41));
    testing::awaitTask(s.executor, board->onCopyTimetableFrom(dialogs));
    EXPECT_FALSE(dialogs->pickerShown);
    EXPECT_EQ(dialogs->results,
              (std::vector<std::string>{"Copy complete | There is nothing else to copy from. | Close"}));
    board->dispose();
}

TEST_F(BoardCommandsTest, CopyReportsPlacedAndSkippedAndRecordsThePlacedOnes) {
    Json body = testing::boardSchoolBody();
    auto& course = body["courses"][0];
    // Puts the Biology lectures of both groups, 22 and 32, under the same course lecture, which
    // ties the two together across the groups.
    course["courseLectures"][1]["groupLectureIDs"] = Json::array({"22", "32"});
    course["studentGroups"][0]["groupLectures"][0]["sessionIDs"] = Json::array({"101", "102", "104"});
    course["studentGroups"][0]["groupLectures"][1]["sessionIDs"] = Json::array({"103", "105"});
    course["studentGroups"][1]["groupLectures"][0]["sessionIDs"] = Json::array({"201", "202", "203"});
    course["studentGroups"][1]["groupLectures"].push_back(
        Json{{"id", 32}, {"name", "Biology"}, {"courseLectureID", "6"}, {"sessionIDs", Json::array({"204", "205"})}});
    // 1A has five placed sessions, three of Maths and two of Biology. In 1B the three sessions of
    // lecture 31 are unplaced, while 204 and 205 of Biology already have places on days 3 and 4.
    body["sessions"] = Json::array({sessionEntry(101, "12", 0, 0, 0), sessionEntry(102, "12", 0, 3, 0),
                                    sessionEntry(104, "12", 1, 0, 0), sessionEntry(103, "22", 2, 0, 0),
                                    sessionEntry(105, "22", 2, 1, 0), sessionEntry(201, "31", -1, -1, 4),
                                    sessionEntry(202, "31", -1, -1, 4), sessionEntry(203, "31", -1, -1, 4),
                                    sessionEntry(204, "32", 3, 0, 0), sessionEntry(205, "32", 4, 0, 0)});
    BoardSchool s(body);
    const auto board = startedBoard(s, s.group(42));
    dialogs->pickLabel = "Year 1 - 1A";

    testing::awaitTask(s.executor, board->onCopyTimetableFrom(dialogs));

    EXPECT_EQ(dialogs->pickerTitle, "Copy timetable from\u2026");
    // The places of 101, 102 and 104 pass to 201, 202 and 203 in that order, with status 0. The
    // Biology sessions of 1B get no record, and the message reports 3 placed and 2 skipped out of
    // five.
    EXPECT_EQ(sessionRecords(*s.environment),
              (std::vector<std::string>{"201 0 0 0 Session 201 placed by copy", "202 0 3 0 Session 202 placed by copy",
                                        "203 1 0 0 Session 203 placed by copy"}));
    EXPECT_EQ(dialogs->results, (std::vector<std::string>{"Copy complete | 3 session(s) placed, 2 skipped. | Close"}));
    board->dispose();
}

TEST(BoardCommandLabels, AGroupIsLabelledWithItsCourse) {
    BoardSchool s;
    EXPECT_EQ(BoardModel::entityLabel(*s.group(41)), "Year 1 - 1A");
    // A group outside a course is labelled with its own name alone, and one with an empty name
    // still gets a visible label.
    StudentGroup loose("Loose");
    EXPECT_EQ(BoardModel::entityLabel(loose), "Loose");
    StudentGroup unnamed("");
    EXPECT_EQ(BoardModel::entityLabel(unnamed), "?");
}

}  // namespace
}  // namespace morvalen
