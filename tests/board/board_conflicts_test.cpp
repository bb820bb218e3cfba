/*
 * Checks how the board finds, marks and explains clashes between sessions. Most tests place
 * sessions through the school's JSON, start a board for a group or teacher, and build a
 * BoardConflictScan over it; the scan then gives a verdict for a box and a tooltip text. In a
 * verdict the first flag tells of an overlap on this board, and the second whether the box is
 * marked as in conflict. After a session changes, the tests build a new scan instead of asking the
 * old one again. The helpers beneath the scan, for wall-clock overlap, session descriptions and
 * real rooms, are tested directly.
 */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/board_conflicts.h"
#include "board/board_model.h"
#include "environment/data_environment.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/stand_by_session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "support/board_school.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

using testing::BoardSchool;
using Json = nlohmann::ordered_json;

// Builds a collection of a single day from pairs of start minute and duration, where 480 is 08:00.
// Intervals and slot types are filled side by side because both need an entry for the same slot.
std::shared_ptr<TimeCollection> oneDayCollection(std::int64_t id, const std::vector<std::pair<int, int>>& slots) {
    Json intervals = Json::array();
    Json types = Json::array();
    for (const auto& [start, duration] : slots) {
        intervals.push_back(Json{{"day", 0}, {"startMinutes", start}, {"durationMinutes", duration}});
        types.push_back(0);
    }
    // Json::array wraps the lists once more, since both fields hold one inner list per day.
    return TimeCollection::fromJson(Json{{"id", id},
                                         {"name", "Day " + std::to_string(id)},
                                         {"days", 1},
                                         {"intervals", Json::array({intervals})},
                                         {"slotTypes", Json::array({types})}});
}

Json placedEntry(std::int64_t id, const char* lecture, std::int64_t day, std::int64_t hour, std::int64_t status) {
    return Json{{"id", id},
                {"day", day},
                {"hour", hour},
                {"length", 1},
                {"status", status},
                {"lectureID", lecture},
                {"type", "SimpleLectureSession"}};
}

// The board is started before it is handed out, so that its sessions are there when a scan is
// built over it.
std::shared_ptr<BoardModel> conflictBoard(BoardSchool& s, std::shared_ptr<MVObject> entity) {
    auto board = std::make_shared<BoardModel>(*s.environment, std::move(entity));
    board->start();
    return board;
}

TEST(BoardConflicts, OverlapIsInWallClockTime) {
    // The two collections cut the same morning differently: slot 0 of one is 08:00 to 09:00, while
    // the other has 07:30 to 08:30 and 08:30 to 09:30. Comparing slot numbers would miss that slot
    // 0 and slot 1 share half an hour.
    const auto early = oneDayCollection(81, {{480, 60}});
    const auto late = oneDayCollection(82, {{450, 60}, {510, 60}});
    StandBySession a, b;
    a.setTimeCollection(early);
    b.setTimeCollection(late);
    a.day = b.day = 0;
    a.hour = 0;
    b.hour = 1;  // 08:30 to 09:30 against 08:00 to 09:00
    EXPECT_TRUE(sessionsOverlapWallClock(a, b));
    b.hour = 0;  // 07:30 to 08:30
    EXPECT_TRUE(sessionsOverlapWallClock(a, b));

    // Without a time collection there are no clock times, and slot numbers decide. Slots 1 and 2
    // are apart until the first session grows to two slots and covers 1 and 2.
    StandBySession c, d;
    c.day = d.day = 2;
    c.hour = 1;
    d.hour = 2;
    EXPECT_FALSE(sessionsOverlapWallClock(c, d));
    d.setBaseLength(1);
    c.setBaseLength(2);
    EXPECT_TRUE(sessionsOverlapWallClock(c, d));
    d.day = 3;
    EXPECT_FALSE(sessionsOverlapWallClock(c, d));
}

TEST(BoardConflicts, BreakSessionsAreNoOverlapButLunchSessionsAre) {
    Json body = testing::boardSchoolBody();
    auto& lectures = body["courses"][0]["studentGroups"][0]["groupLectures"];
    // The course lecture ids -11 and -10 mark the lectures as Break and Lunch; the names given
    // here do not matter, as the labels at the end show.
    lectures.push_back(
        Json{{"id", 26}, {"name", "Pause"}, {"courseLectureID", "-11"}, {"sessionIDs", Json::array({"110"})}});
    lectures.push_back(
        Json{{"id", 27}, {"name", "Meal"}, {"courseLectureID", "-10"}, {"sessionIDs", Json::array({"111"})}});
    body["sessions"].push_back(placedEntry(110, "26", 0, 3, 3));
    body["sessions"].push_back(placedEntry(111, "27", 1, 4, 3));
    // Session 103 starts on the very slot of the Break session, which must not count as an
    // overlap.
    body["sessions"][2] = placedEntry(103, "22", 0, 3, 4);
    BoardSchool s(body);
    const auto board = conflictBoard(s, s.group(41));
    ASSERT_EQ(board->placedSessions().size(), 3u);
    BoardConflictScan scan(*board);
    EXPECT_EQ(scan.verdictOf(s.session(103)), (BoxVerdict{false, false}));
    // Moves 103 onto the Lunch session at day 1, slot 4. The board has to be refreshed and a new
    // scan built before the verdict can show the new place.
    s.session(103)->setLocation(1, 4);
    board->refreshSessions();
    BoardConflictScan again(*board);
    EXPECT_EQ(again.verdictOf(s.session(103)), (BoxVerdict{true, true}));
    // Break and Lunch sessions show their localized names.
    EXPECT_EQ(board->getSessionLabel(s.session(110)), "Break");
    EXPECT_EQ(board->getSessionLabel(s.session(111)), "Lunch");
}

TEST(BoardConflicts, AFixedSessionIsNeverInConflictYetExplained) {
    Json body = testing::boardSchoolBody();
    body["sessions"][1] = placedEntry(102, "12", 0, 0, 0);
    body["sessions"][2] = placedEntry(103, "22", 0, 0, 2);
    BoardSchool s(body);
    const auto board = conflictBoard(s, s.group(41));
    BoardConflictScan scan(*board);
    // Both sessions lie on day 0, slot 0, so the first flag is true for both, but the second
    // spares the fixed 102.
    EXPECT_EQ(scan.verdictOf(s.session(102)), (BoxVerdict{true, false}));
    EXPECT_EQ(scan.verdictOf(s.session(103)), (BoxVerdict{true, true}));
    const auto tooltip = scan.collisionTooltip(s.session(102), board->placedSessions(), false);
    ASSERT_TRUE(tooltip);
    EXPECT_EQ(tooltip->substr(0, tooltip->find('\n')), "Overlapping sessions:");
    // Two line breaks mean a heading and two entries, as the list names the session asked about
    // along with the other one.
    EXPECT_EQ(std::count(tooltip->begin(), tooltip->end(), '\n'), 2);
}

TEST(BoardConflicts, AnImpossibleWishMarksOnlyFirmSessionsButWithholdsFix) {
    Json body = testing::boardSchoolBody();
    body["sessions"][1] = placedEntry(102, "12", 0, 5, 2);
    BoardSchool s(body);
    const auto teacher = s.teacher(1);
    auto wisher = std::make_shared<Wisher>();
    // The wisher uses the school's own collection, so that day 0, slot 5 means the same slot for
    // the wish as for the session.
    wisher->setTimeCollection(s.school->getTimeCollection());
    wisher->setWish(0, 5, Wisher::impossible);
    teacher->setWisher(wisher);
    const auto board = conflictBoard(s, s.group(41));
    {
        BoardConflictScan scan(*board);
        EXPECT_EQ(scan.verdictOf(s.session(102)), (BoxVerdict{false, true}));
        EXPECT_EQ(scan.collisionTooltip(s.session(102), board->placedSessions(), true),
                  "This session is on a slot it may not occupy (break, lunch, or forbidden by preferences).");
    }
    // Once free, the session loses its mark and its tooltip, although it has not moved.
    // hasVisualConflict still reports the slot, so it must not be taken for the same test as the
    // verdict.
    s.session(102)->setStatus(SessionStatus::free);
    BoardConflictScan scan(*board);
    EXPECT_EQ(scan.verdictOf(s.session(102)), (BoxVerdict{false, false}));
    EXPECT_TRUE(scan.hasVisualConflict(s.session(102)));
    EXPECT_EQ(scan.collisionTooltip(s.session(102), board->placedSessions(), false), std::nullopt);
}

TEST(BoardConflicts, AnotherGroupsSessionOfTheSameTeacherIsAResourceConflict) {
    Json body = testing::boardSchoolBody();
    // Biology of 1A and Maths of 1B lie on the same slot and share teacher 2, but no group.
    body["sessions"][2] = placedEntry(103, "22", 0, 0, 4);
    body["sessions"][3] = placedEntry(201, "31", 0, 0, 0);
    BoardSchool s(body);
    const auto biology = describeSession(*s.session(103));
    const auto maths = describeSession(*s.session(201));

    const auto groupBoard = conflictBoard(s, s.group(41));
    BoardConflictScan groupScan(*groupBoard);
    // Session 201 is not on the board of 1A, so the first flag stays false and the clash appears
    // under resource conflicts instead.
    EXPECT_EQ(groupScan.verdictOf(s.session(103)), (BoxVerdict{false, true}));
    EXPECT_EQ(groupScan.collisionTooltip(s.session(103), groupBoard->placedSessions(), true),
              "Overlapping sessions:\n\u2022 " + biology + "\nResource conflicts:\n\u2022 " + maths);

    // On the teacher's board both sessions are placed, so the same clash is now an ordinary
    // overlap and is not repeated as a resource conflict.
    const auto teacherBoard = conflictBoard(s, s.teacher(2));
    BoardConflictScan teacherScan(*teacherBoard);
    EXPECT_EQ(teacherScan.collisionTooltip(s.session(103), teacherBoard->placedSessions(), true),
              "Overlapping sessions:\n\u2022 " + biology + "\n\u2022 " + maths);
}

// A parent without a description, and resources given by the test.
class NamedOnly : public MVObject {
public:
    explicit NamedOnly(std::string name) : MVObject(std::move(name)) {}
    // With an empty description, the session's text has to fall back on the parent's name.
    std::string getDescription() const override { return ""; }
};

class GivenResourcesSession : public StandBySession {
public:
    std::shared_ptr<SessionResources> given;
    // Returns what the test put in, whatever the arguments, so the description depends on no
    // lecture data. The field is null until the test sets it.
    std::shared_ptr<SessionResources> generateResources(int, std::set<std::string>*) override { return given; }
};

TEST(BoardConflicts, ASessionIsDescribedByLectureGroupsTeachersAndRoom) {
    auto parent = std::make_shared<NamedOnly>("Maths");
    auto session = std::make_shared<GivenResourcesSession>();
    session->id = 5;
    session->given = std::make_shared<SessionResources>();
    session->given->addGroup(std::make_shared<StudentGroup>("1A"));
    session->given->addProfessor(std::make_shared<Professor>("T1"));
    session->given->addProfessor(std::make_shared<Professor>("T2"));
    session->setParentLecture(parent);
    session->setAssignedRoom(std::make_shared<RoomInstance>("R12"));
    // The parts come in a fixed order with dashes between them, several teachers are joined by
    // commas, and the room stands in brackets.
    EXPECT_EQ(describeSession(*session), "Maths \u2013 1A \u2013 T1, T2 \u2013 [R12]");

    StandBySession bare;
    bare.id = 9;
    // With no lecture, groups, teachers or room to name, the id is what remains.
    EXPECT_EQ(describeSession(bare), "Session 9");

    auto any = Room::any();
    auto real = std::make_shared<RoomInstance>("Lab");
    real->id = 3;
    // The placeholder for any room and the null pointer are both dropped, so callers may pass a
    // list that holds either.
    EXPECT_EQ(realRoomsOnly({any, real, nullptr}), (std::vector<std::shared_ptr<RoomInstance>>{real}));
}

}  // namespace
}  // namespace morvalen
