/*
 * Tests of a started BoardModel: when it reloads, how it reads virtual sessions kept in the
 * environment's store, and where its change records go. A test builds a BoardSchool, opens one or
 * more boards on its environment, then either writes to the store directly or passes a record in.
 * Records sent through the environment or a board are checked after deliver(), while a direct
 * store write is followed by loadData() before the board's sessions are read. Virtual sessions
 * have negative ids such as -12100 for lecture 12, and the store files them under a key made from
 * the source and the board's entity.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/board_model.h"
#include "board/board_records.h"
#include "environment/data_environment.h"
#include "environment/virtual_session_store.h"
#include "objects/sessions/session.h"
#include "objects/sessions/simple_lecture_session.h"
#include "support/board_school.h"
#include "support/document_testing.h"

namespace morvalen {
namespace {

using testing::BoardSchool;
using Json = nlohmann::ordered_json;

// A started board that counts its state updates.
struct CountedBoard {
    std::shared_ptr<BoardModel> board;
    int updates = 0;
    Connection counting;

    // The listener is attached before start(), so the first load is counted and a fresh board
    // stands at 1 update, not 0. It captures this, so the object must stay where it was built.
    CountedBoard(DataEnvironment& environment, std::shared_ptr<MVObject> entity)
        : board(std::make_shared<BoardModel>(environment, std::move(entity))) {
        counting = board->addListener([this] { ++updates; });
        board->start();
    }
    // Declare a CountedBoard after its environment: locals are destroyed in reverse order, so the
    // board is disposed while the environment still exists.
    ~CountedBoard() { board->dispose(); }
};

// Searches only the sessions that stand on the grid. A null result means the id is not placed,
// which the tests use as a negative check.
std::shared_ptr<Session> placedWithId(const BoardModel& board, std::int64_t id) {
    for (const auto& session : board.placedSessions()) {
        if (session->id == id) return session;
    }
    return nullptr;
}

// Builds an update record with a fixed position of day 0, hour 0; only id and status vary. The id
// appears both as the record's text key and as a number in its value.
DataChange sessionRecord(std::int64_t id, std::int64_t status) {
    return DataChange(ChangeType::updated, "session", std::to_string(id),
                      OwnedJson(Json{{"id", id}, {"day", 0}, {"hour", 0}, {"status", status}}), "test");
}

bool hasRecheckRequired(const DataEnvironment& environment) {
    const auto problems = environment.problems();
    return std::any_of(problems.begin(), problems.end(),
                       [](const auto& problem) { return problem.title() == "Re-check Required"; });
}

TEST(BoardState, TheTimeCollectionIsNoneWhenNothingHasOne) {
    Json body = testing::boardSchoolBody();
    body["timeCollections"] = Json::array();
    // The course's reference goes too, so that nothing in the body still names a collection from
    // the emptied list.
    body["courses"][0].erase("timeCollectionID");
    BoardSchool s(body);
    ASSERT_EQ(s.school->getTimeCollection(), nullptr);
    CountedBoard counted(*s.environment, s.teacher(3));
    EXPECT_EQ(counted.board->timeCollection(), nullptr);

    BoardSchool standard;
    CountedBoard other(*standard.environment, standard.teacher(3));
    EXPECT_EQ(other.board->timeCollection(), standard.school->getTimeCollection());
}

TEST(BoardState, ANewPanelObjectReloadsOnlyForAnotherEntity) {
    BoardSchool s;
    CountedBoard counted(*s.environment, s.teacher(1));
    // This 1 is the load made by start(); the counts below build on it: 1 for the same teacher, 2
    // for the group, 3 for teacher 2.
    ASSERT_EQ(counted.updates, 1);
    counted.board->update(s.teacher(1));
    EXPECT_EQ(counted.updates, 1);
    // A student group with the teacher's id is another entity.
    auto group = std::make_shared<StudentGroup>("Same id");
    // Equal ids force the comparison to look at more than the number: teacher 1 and group 1 must
    // count as different.
    group->id = 1;
    counted.board->update(group);
    EXPECT_EQ(counted.updates, 2);
    counted.board->update(s.teacher(2));
    EXPECT_EQ(counted.updates, 3);
}

TEST(BoardState, SessionRecordsKeepTheStoredStatusesInStep) {
    BoardSchool s;
    CountedBoard counted(*s.environment, s.group(41));
    auto& store = s.environment->virtualSessions();
    // Two contexts hold -12100 with different statuses and a third holds only -12101, so the test
    // sees both what a record changes and what it must leave alone.
    store.setStatus("one", -12100, 0);
    store.setStatus("two", -12100, 2);
    store.setStatus("three", -12101, 0);

    // Status 0 is stored only where the id is held.
    s.environment->broadcastChange(sessionRecord(-12100, 3));
    s.deliver();
    // The statuses were 0 and 2, and one record brings both to 3. Context "three" never held
    // -12100 and must not gain an entry for it.
    EXPECT_EQ(store.statusesOf("one")->front().second, 3);
    EXPECT_EQ(store.statusesOf("two")->front().second, 3);
    ASSERT_EQ(store.statusesOf("three")->size(), 1u);
    EXPECT_EQ(store.statusesOf("three")->front().first, -12101);

    // Free drops it from every context.
    s.environment->broadcastChange(sessionRecord(-12100, 4));
    s.deliver();
    // The contexts themselves remain with an empty list, so statusesOf() can still be dereferenced
    // after the last entry is dropped.
    EXPECT_TRUE(store.statusesOf("one")->empty());
    EXPECT_TRUE(store.statusesOf("two")->empty());
    EXPECT_EQ(store.statusesOf("three")->size(), 1u);
}

TEST(BoardState, StoredPositionsPlaceVirtualSessionsUntilAScheduleRecord) {
    BoardSchool s;
    CountedBoard counted(*s.environment, s.group(41));
    const auto& board = *counted.board;
    // The 12 is the lecture's id and the 41 that of the group whose board is open. Stored
    // positions are found by this text, so changing its format would orphan them.
    const std::string key = board.getSourceKey(*s.lecture(12));
    EXPECT_EQ(key, "GroupSimpleLecture_12_CTX:41");
    auto& store = s.environment->virtualSessions();
    store.setLocation(key, -12100, {2, 3});
    store.setStatus(key, -12100, 7);
    // The board loaded before the store was filled, so it has to load again to pick up the
    // position.
    counted.board->loadData();

    const auto placed = placedWithId(board, -12100);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->day, 2);
    EXPECT_EQ(placed->hour, 3);
    // An index outside 0 to 5 reads as free.
    EXPECT_EQ(placed->getStatus(), SessionStatus::free);

    // Another board of the same lecture has another key: the position is not its own.
    CountedBoard teacherBoard(*s.environment, s.teacher(1));
    EXPECT_FALSE(placedWithId(*teacherBoard.board, -12100));

    s.environment->broadcastChange(DataChange(ChangeType::updated, "schedule"));
    s.deliver();
    // No loadData() call is made here: the schedule record alone empties the stored locations and
    // takes the session off the open board.
    EXPECT_TRUE(store.locations().empty());
    EXPECT_FALSE(placedWithId(board, -12100));
}

TEST(BoardState, TheHeaderFollowsTheBodyWithinItsExtent) {
    ScrollPosition body{true, 300, 1000};
    ScrollPosition header{true, 0, 1000};
    BoardModel::mirrorScroll(body, header);
    EXPECT_EQ(header.offset, 300);
    // The body stands at 300 but this header reaches only 120, so the offset is cut to 120.
    ScrollPosition shortHeader{true, 0, 120};
    BoardModel::mirrorScroll(body, shortHeader);
    EXPECT_EQ(shortHeader.offset, 120);
    // With the first field false the header is left untouched and keeps its 0.
    ScrollPosition detached{false, 0, 1000};
    BoardModel::mirrorScroll(body, detached);
    EXPECT_EQ(detached.offset, 0);
}

// ---- The record path ----

TEST(BoardRecordPath, FixingAVirtualSessionLeavesTheDocumentClean) {
    BoardSchool s;
    // Validation runs first to give a document without unsaved changes; otherwise the checks after
    // the virtual record could not tell what that record caused.
    ASSERT_TRUE(document_testing::runToEnd(s.executor, s.environment->validateTimetable()).ok());
    ASSERT_FALSE(s.environment->hasUnsavedChanges());
    CountedBoard counted(*s.environment, s.group(41));
    CountedBoard other(*s.environment, s.teacher(1));
    // Taken after both boards have loaded, so the later difference of 1 counts only the reload
    // caused by the record.
    const int before = other.updates;
    const auto history = s.environment->changeHistory().size();

    const std::string key = counted.board->getSourceKey(*s.lecture(12));
    auto& store = s.environment->virtualSessions();
    store.setStatus(key, -12100, 4);
    // Real sessions come first in this list, so back() is the virtual session -12100 and not 101
    // or 102.
    auto virtualSession = counted.board->getSessionsForSource(s.lecture(12)).back();
    virtualSession->setStatus(SessionStatus::fixed);
    counted.board->sendRecord(board_records::fixed(*virtualSession));
    s.deliver();

    EXPECT_FALSE(s.environment->hasUnsavedChanges());
    EXPECT_FALSE(hasRecheckRequired(*s.environment));
    EXPECT_EQ(s.environment->changeHistory().size(), history);
    // The stored status went from 4 to 0, the number for fixed. The change lands in the store
    // while the document's history keeps its length.
    EXPECT_EQ(store.statusesOf(key)->front().second, 0);
    // Every board of the document reloaded.
    EXPECT_EQ(other.updates, before + 1);

    // A real session's record still goes to the document.
    counted.board->sendRecord(sessionRecord(101, 0));
    s.deliver();
    // The same call with a positive id takes the other path: the document becomes unsaved, the
    // re-check problem appears and session 101 itself changes.
    EXPECT_TRUE(s.environment->hasUnsavedChanges());
    EXPECT_TRUE(hasRecheckRequired(*s.environment));
    EXPECT_EQ(s.session(101)->getStatus(), SessionStatus::fixed);
}

TEST(BoardRecordPath, DocumentsWithEqualIdsKeepTheirOwnVirtualSessions) {
    BoardSchool first;
    BoardSchool second;
    CountedBoard firstBoard(*first.environment, first.group(41));
    CountedBoard secondBoard(*second.environment, second.group(41));
    const std::string key = firstBoard.board->getSourceKey(*first.lecture(12));
    ASSERT_EQ(key, secondBoard.board->getSourceKey(*second.lecture(12)));
    // Both keys are the same text, so only the separate store of each environment keeps this
    // position out of the second document.
    first.environment->virtualSessions().setLocation(key, -12100, {1, 1});
    firstBoard.board->loadData();
    secondBoard.board->loadData();
    EXPECT_TRUE(placedWithId(*firstBoard.board, -12100));
    EXPECT_FALSE(placedWithId(*secondBoard.board, -12100));

    // The same document opened again starts without them.
    DataEnvironment reopened(first.executor, "board.mvx", first.school);
    // This environment shares the school and executor with the first, yet its board shows no
    // virtual session: positions belong to the environment, not to the school objects.
    CountedBoard reopenedBoard(reopened, first.group(41));
    EXPECT_FALSE(placedWithId(*reopenedBoard.board, -12100));
    reopened.dispose();
}

TEST(BoardRecordPath, ARemoveRecordTakesTheSessionOutOfItsRoom) {
    BoardSchool s;
    const auto session = std::dynamic_pointer_cast<SimpleLectureSession>(s.session(101));
    ASSERT_TRUE(session);
    session->setAssignedRoom(s.room(2));
    // The room is held twice, as an object and as an id in text. Both are set here because the
    // removal below must clear both.
    session->roomID = "2";
    session->setLocation(1, 2);
    s.environment->applyChange(board_records::freedOrRemoved(*session, false));
    // With false as the second argument, applying the record leaves the room in place.
    EXPECT_EQ(session->getAssignedRoom(), s.room(2));

    session->setLocation(-1, -1);
    const auto record = board_records::freedOrRemoved(*session, true);
    // The room must be present with an explicit null, since at() throws on a missing key. That
    // null is what tells a removal apart from a record that leaves the room alone.
    EXPECT_TRUE(record.newValue().get().at("room").is_null());
    EXPECT_EQ(record.description(), "Session 101 freed/removed");
    s.environment->applyChange(record);
    EXPECT_EQ(session->getAssignedRoom(), nullptr);
    EXPECT_FALSE(session->roomID.has_value());
}

}  // namespace
}  // namespace morvalen
