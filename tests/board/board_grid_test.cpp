/*
 * Tests the board's grid from its arithmetic up to what the user does on it. The first part checks
 * pure calculations: column widths, scale, ruler labels, lines and the texts that fit in a box.
 * The placement tests follow a drop: DropVerdicts is built for one session on a board, dropOnGrid
 * consults it, and deliver lets the change reach the document before records are read. The last
 * part covers menus, boxes, their stacking and the source list. Days and slots count from 0 in the
 * code and from 1 in the texts shown to users.
 */
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/board_boxes.h"
#include "board/board_conflicts.h"
#include "board/board_geometry.h"
#include "board/board_model.h"
#include "board/board_placement.h"
#include "board/box_content.h"
#include "environment/data_environment.h"
#include "environment/virtual_session_store.h"
#include "feedback/timetable_problem.h"
#include "generated/s.h"
#include "objects/professor.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "services/localization/app_strings.h"
#include "services/localization/lookup_s.h"
#include "support/board_school.h"
#include "support/document_testing.h"
#include "support/multi_lecture_school.h"
#include "time/time_collection.h"
#include "utils/text.h"
#include "validation/validation_setup.h"

namespace morvalen {
namespace {

using testing::BoardSchool;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Days of equal slots of the given minutes from the start minute.
std::shared_ptr<TimeCollection> gridWeek(int days, int slots, int start, int minutes) {
    // Intervals and slot types get one inner list per day and grow in step, so that each slot has
    // its type.
    Json intervals = Json::array();
    Json types = Json::array();
    for (int day = 0; day < days; ++day) {
        Json dayIntervals = Json::array();
        Json dayTypes = Json::array();
        for (int slot = 0; slot < slots; ++slot) {
            // Slots follow each other without a gap: a start of 480 with slots of 60 minutes gives
            // 480, 540 and so on, and eight of them end at 960, which is 16:00.
            dayIntervals.push_back(
                Json{{"day", day}, {"startMinutes", start + slot * minutes}, {"durationMinutes", minutes}});
            dayTypes.push_back(0);
        }
        intervals.push_back(dayIntervals);
        types.push_back(dayTypes);
    }
    // The id depends on the number of days alone, so two weeks of equal length share it even when
    // their slots differ.
    return TimeCollection::fromJson(
        Json{{"id", 90 + days}, {"name", "Grid"}, {"days", days}, {"intervals", intervals}, {"slotTypes", types}});
}

// A JSON session with day and hour counted from 0, or -1 for both when it is unplaced. Status 0 is
// fixed, 3 is locked and 4 is free.
Json gridSession(std::int64_t id, const char* lecture, std::int64_t day, std::int64_t hour, std::int64_t status,
                 std::int64_t length = 1) {
    return Json{{"id", id},
                {"day", day},
                {"hour", hour},
                {"length", length},
                {"status", status},
                {"lectureID", lecture},
                {"type", "SimpleLectureSession"}};
}

// "id day hour status description" of the document's session records.
std::vector<std::string> gridRecords(const DataEnvironment& environment) {
    std::vector<std::string> records;
    for (const auto& change : environment.changeHistory()) {
        if (change.entityType() != "session") continue;
        const auto& value = change.newValue().get();
        // Both ids are written out, the record's own and the one inside the stored value, so a
        // record filed under the wrong session would show.
        records.push_back(change.entityId().value_or("?") + " " + value.at("id").dump() + " " + value.at("day").dump() +
                          " " + value.at("hour").dump() + " " + value.at("status").dump() + " " +
                          change.description().value_or(""));
    }
    return records;
}

std::shared_ptr<BoardModel> gridBoard(BoardSchool& s, std::shared_ptr<MVObject> entity) {
    auto board = std::make_shared<BoardModel>(*s.environment, std::move(entity));
    board->start();
    return board;
}

// ---- Geometry ----

TEST(BoardGeometry, ColumnsFitTheWidthOrWidenAndScroll) {
    // The ruler takes 72 of the 900 pixels and the days share the other 828: five columns get
    // 165.6 each and twelve get 69.
    const GridSpan span{480, 960};
    EXPECT_DOUBLE_EQ(gridScale(*gridWeek(5, 8, 480, 60), span, 900, 600, 1, GridDensity::comfortable).columnWidth,
                     165.6);
    const auto twelve = gridScale(*gridWeek(12, 8, 480, 60), span, 900, 600, 1, GridDensity::comfortable);
    EXPECT_DOUBLE_EQ(twelve.columnWidth, 69);
    EXPECT_FALSE(twelve.widened);
    // Fourteen days would leave about 59 pixels each, too little, so the columns take a width of
    // 150 and the body grows wider than the view.
    const auto fourteen = gridScale(*gridWeek(14, 8, 480, 60), span, 900, 600, 1, GridDensity::comfortable);
    EXPECT_DOUBLE_EQ(fourteen.columnWidth, 150);
    EXPECT_TRUE(fourteen.widened);
    EXPECT_GT(fourteen.bodyWidth(), 900 - timeRulerWidth);
    // Unbounded: 800 px are assumed.
    EXPECT_DOUBLE_EQ(gridScale(*gridWeek(4, 8, 480, 60), span, -1, 600, 1, GridDensity::comfortable).columnWidth, 182);
}

TEST(BoardGeometry, ScaleFollowsSpanZoomAndDensity) {
    // A collection without slots has a span of zero, by which no height can be divided. The scale
    // must fall back on 1.5 pixels a minute and still give a body of no height.
    const auto empty = std::make_shared<TimeCollection>("Empty");
    const auto span = gridSpanMinutes(*empty, {});
    EXPECT_EQ(span.length(), 0);
    const auto flat = gridScale(*empty, span, 900, 600, 1, GridDensity::comfortable);
    EXPECT_DOUBLE_EQ(flat.pixelsPerMinute, 1.5);
    EXPECT_DOUBLE_EQ(flat.bodyHeight(), 0);

    const auto week = gridWeek(5, 8, 480, 60);
    const auto full = gridSpanMinutes(*week, {});
    EXPECT_EQ(full.start, 480);
    EXPECT_EQ(full.end, 960);
    // (550 - 70) / 480 = 1 px a minute, floored to 1.5; zoom and density multiply.
    EXPECT_DOUBLE_EQ(gridScale(*week, full, 900, 550, 0.5, GridDensity::compact).pixelsPerMinute, 0.585);
    // Here the height is large enough to decide: (1030 - 70) / 480 is 2 pixels a minute, above the
    // floor of 1.5.
    EXPECT_DOUBLE_EQ(gridScale(*week, full, 900, 1030, 1, GridDensity::comfortable).pixelsPerMinute, 2);
    EXPECT_DOUBLE_EQ(densityFactor(GridDensity::compact), 0.78);
}

TEST(BoardGeometry, ZoomStepsStopAtTheirEnds) {
    double zoom = 1.0;
    // Five steps out from 100% end at 50%, and the twenty steps in that follow end at 400%. At
    // either end the step is refused by the matching canZoom test, while the way back stays open.
    for (int i = 0; i < 5; ++i) zoom = board_zoom::zoomedOut(zoom);
    EXPECT_EQ(board_zoom::text(zoom), "50%");
    EXPECT_FALSE(board_zoom::canZoomOut(zoom));
    EXPECT_TRUE(board_zoom::canZoomIn(zoom));
    for (int i = 0; i < 20; ++i) zoom = board_zoom::zoomedIn(zoom);
    EXPECT_EQ(board_zoom::text(zoom), "400%");
    EXPECT_FALSE(board_zoom::canZoomIn(zoom));
    EXPECT_EQ(board_zoom::text(1.0), "100%");
}

TEST(BoardGeometry, RulerLabelsAndLayout) {
    // Minutes are padded to two digits and hours are not. Times past midnight wrap round, so 1455
    // is 15 minutes into the next day.
    EXPECT_EQ(clockLabel(545), "9:05");
    EXPECT_EQ(clockLabel(810), "13:30");
    EXPECT_EQ(clockLabel(1455), "0:15");
    // Marks stand at the ends of the slots, not at their starts: 480 + 45 is 8:45, drawn at 45
    // minutes times 2 pixels, which is 90.
    const auto marks = rulerMarks(*gridWeek(1, 2, 480, 45), 2, 480);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].label, "8:45");
    EXPECT_DOUBLE_EQ(marks[0].y, 90);
    // A 14-pixel label is centred on its line, except where the ruler's edge would cut it: the
    // last slot ends on the bottom edge (180), a line at the very top on the top edge.
    EXPECT_DOUBLE_EQ(marks[1].y, 180);
    // Half of the 14 pixels go above the line, so 90 gives 83. At 180 the label would reach 187
    // and is moved up to 166, and at 3 it would start at -4 and is held at 0.
    for (const auto& [y, top] :
         {std::pair{90.0, 83.0}, std::pair{180.0, 166.0}, std::pair{0.0, 0.0}, std::pair{3.0, 0.0}}) {
        EXPECT_DOUBLE_EQ(rulerLabelTop(y, 14, 180), top) << y;
    }
    // Keeping the label inside the bottom edge would put it at 10 - 14 = -4, so the top edge has
    // the last word.
    EXPECT_DOUBLE_EQ(rulerLabelTop(5, 14, 10), 0) << "a ruler lower than its label";

    struct Case {
        double height, top;
    };
    // The top part does not simply grow with the height: 250 gives 130, while both 300 and the
    // much lower 100 give 150.
    for (const Case c : {Case{300, 150}, Case{250, 130}, Case{100, 150}}) {
        EXPECT_DOUBLE_EQ(boardLayout(900, c.height).topHeight, c.top) << c.height;
    }
    // The limit itself is not narrow: 519 is, 520 is not.
    EXPECT_TRUE(boardLayout(519, 600).narrow);
    EXPECT_FALSE(boardLayout(520, 600).narrow);
    EXPECT_DOUBLE_EQ(boardLayout(200, 600).sourceListWidth, 110);
    EXPECT_DOUBLE_EQ(boardLayout(2000, 600).sourceListWidth, 300);

    // A week longer than seven days runs out of weekday names and goes on with numbered days,
    // counted from 1.
    const auto names = dayNames(8, appStrings());
    EXPECT_EQ(names[0], "Monday");
    EXPECT_EQ(names[7], "Day 8");
}

TEST(BoardGeometry, LeadInAndAnEarlierSessionCollectionWidenTheSpan) {
    const auto week = gridWeek(5, 8, 480, 60);
    // The grid starts at 480, so a session from minute 450 needs 30 minutes in front of it. A
    // later start needs none, and the result does not turn negative.
    EXPECT_DOUBLE_EQ(leadInMinutes(*week, 450), 30);
    EXPECT_DOUBLE_EQ(leadInMinutes(*week, 500), 0);
    EXPECT_DOUBLE_EQ(leadInMinutes(TimeCollection("Empty"), 0), 0);
}

TEST(WeekGrid, LinesLabelsAndCells) {
    const auto week = gridWeek(5, 8, 480, 60);
    // Columns are 100 pixels wide and an hour is 60 high. Five days need six vertical lines, eight
    // slots need nine horizontal ones, and labels stand at the eight slot ends.
    const auto lines = weekGridLines(*week, 100, 60);
    EXPECT_DOUBLE_EQ(lines.height, 480);
    EXPECT_DOUBLE_EQ(lines.width, 500);
    EXPECT_EQ(lines.verticalX.size(), 6u);
    EXPECT_EQ(lines.horizontalY.size(), 9u);
    ASSERT_EQ(lines.labels.size(), 8u);
    EXPECT_EQ(lines.labels.front().label, "9:00");
    EXPECT_EQ(lines.labels.back().label, "16:00");

    // Slots of 45 minutes from 8:30 put the first label at 9:15 and 45 pixels down. The slots
    // cover 360 minutes, yet the height stays at 480, as it was for eight slots of an hour.
    const auto short45 = gridWeek(5, 8, 510, 45);
    const auto quarter = weekGridLines(*short45, 100, 60);
    EXPECT_EQ(quarter.labels.front().label, "9:15");
    EXPECT_DOUBLE_EQ(quarter.labels.front().y, 45);
    EXPECT_DOUBLE_EQ(quarter.height, 480);

    // A cell past the day's end is only as high as what exists; one after the end is an hour high.
    EXPECT_EQ(weekGridCell(*week, 1, 6, 4, 100, 60), (CellRect{100, 360, 100, 120}));
    // Slot 9 lies past the eight slots of the day, so the cell starts at the lower end, 480, and
    // still gets a height of 60 to be visible.
    EXPECT_EQ(weekGridCell(*week, 1, 9, 1, 100, 60), (CellRect{100, 480, 100, 60}));
    EXPECT_EQ(wishCellColor(4), 0xFF616161u);
    // Wish values outside the known range, above or below, give the fully transparent colour 0
    // instead of failing.
    EXPECT_EQ(wishCellColor(7), 0u);
    EXPECT_EQ(wishCellColor(-1), 0u);
}

// ---- Box contents ----

TEST(BoxContent, LinesThatFitByRowHeights) {
    const std::vector<std::string> lines{"Maths", "1A", "T1", "R12"};
    // Lines are kept or dropped whole, and a box too low for one shows none. Meeting boxes have
    // their own row heights: 38 pixels hold three lines, while 37 hold two.
    EXPECT_EQ(lectureLinesThatFit(lines, 30).size(), 2u);
    EXPECT_EQ(lectureLinesThatFit(lines, 24).size(), 1u);
    EXPECT_EQ(lectureLinesThatFit(lines, 13).size(), 0u);
    EXPECT_EQ(meetingLinesThatFit(lines, 38).size(), 3u);
    EXPECT_EQ(meetingLinesThatFit(lines, 37).size(), 2u);
    // The count is limited by the height and by the number of sessions: 38 pixels hold two names
    // out of five, but one when there is one session.
    EXPECT_EQ(multiSessionNameCount(38, 5), 2);
    EXPECT_EQ(multiSessionNameCount(38, 1), 1);
    EXPECT_EQ(multiSessionNameCount(12, 3), 0);
    // Without sessions there is still one grey stripe, so the box has something to draw, and the
    // tooltip is a heading with a count of 0.
    EXPECT_EQ(multiSessionStripes({}), (std::vector<std::uint32_t>{0xFF9AA2AD}));
    EXPECT_EQ(multiSessionTooltip({}), "Synchronized Sessions (0):\n");
}

TEST(BoxContent, MultiLectureTooltipListsEverySubLectureInBlocks) {
    Json body = testing::multiLectureBody();
    auto& subs = body["courses"][0]["studentGroups"][0]["groupLectures"][0]["subLectures"];
    // Adds a third sub-lecture to the two in the body, giving the heading its count of 3. The
    // first one gets a teacher so that a teacher line appears.
    subs.push_back(Json{{"type", "sub"}, {"id", 24}, {"name", "Latin"}});
    subs[0]["professorIDs"] = Json::array({"1"});
    testing::MultiLectureSchool s(body);
    const auto session = s.session(1);
    const auto tooltip = multiLectureTooltip(*session, s.multiOf(11).get());
    const auto lines = text::split(tooltip, '\n');
    // Stops the test before the fixed indexes below could read past the end.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Synchronized SubLectures (3):");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "English");
    int blanks = 0;
    // Starts after the heading and the empty line that follows it. Three blocks need two
    // separators, and the check inside rules out two empty lines in a row.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            ++blanks;
            EXPECT_FALSE(lines[i - 1].empty());
        }
    }
    EXPECT_EQ(blanks, 2);
    EXPECT_FALSE(lines.back().empty());
    EXPECT_NE(tooltip.find("  Prof: Ada"), std::string::npos);
}

TEST(BoxContent, DetailsShowTheDayLineOnlyWhenPlaced) {
    Json body = testing::boardSchoolBody();
    body["sessions"][1] = gridSession(102, "12", 0, 3, 0);
    BoardSchool s(body);
    const auto board = gridBoard(s, s.group(41));
    const S texts = appStrings();
    // Session 103 has no place, so the day line is left out entirely and two lines remain.
    const auto unplaced = sessionDetails(*board, s.session(103), texts);
    EXPECT_EQ(unplaced.lines.size(), 2u);
    const auto placed = sessionDetails(*board, s.session(102), texts);
    ASSERT_EQ(placed.lines.size(), 3u);
    // The status and the place in the words the board shows, never the code's names nor indices.
    EXPECT_EQ(placed.lines[1], "Status: Fixed");
    // Hour 3 is shown as period 4. The check uses the start of the line alone, which leaves the
    // text after the period open.
    EXPECT_EQ(placed.lines[2].rfind("Monday, period 4, ", 0), 0u) << placed.lines[2];
    EXPECT_FALSE(placed.titleLines.empty());
}

// ---- Drop targets and placement ----

struct BoardPlacementTest : ::testing::Test {
    // The tests change this body before they build a BoardSchool from it; a change made afterwards
    // would not reach the school.
    Json body = testing::boardSchoolBody();

    // Gives Biology, lecture 22, two more sessions: 57 is free and unplaced, 17 is fixed on day 0,
    // slot 0. They are appended after the school's own sessions, and later tests replace them by
    // that position.
    BoardPlacementTest() {
        auto& lectures = body["courses"][0]["studentGroups"][0]["groupLectures"];
        lectures[1]["sessionIDs"] = Json::array({"103", "57", "17"});
        body["sessions"].push_back(gridSession(57, "22", -1, -1, 4));
        body["sessions"].push_back(gridSession(17, "22", 0, 0, 0));
    }
};

TEST_F(BoardPlacementTest, ADropPlacesTheSessionAndRecordsIt) {
    BoardSchool s(body);
    const auto board = gridBoard(s, s.group(41));
    // Selecting the lecture and refreshing prepares the board for a session that has no place yet,
    // as if its row in the source list had been chosen.
    board->setSelectedSource(s.lecture(22));
    board->refreshSessions();
    const auto session = s.session(57);
    const DropVerdicts verdicts(*board, session);
    // The drop is accepted at once, with the session marked as pending; the record is looked for
    // after deliver has let the change through.
    ASSERT_TRUE(board->dropOnGrid(session, 2, 3, verdicts));
    EXPECT_EQ(board->pendingSession, session);
    s.deliver();
    EXPECT_EQ(gridRecords(*s.environment), (std::vector<std::string>{"57 57 2 3 4 Session 57 moved to 2, 3"}));
    EXPECT_EQ(s.session(57)->day, 2);
    EXPECT_EQ(s.session(57)->hour, 3);
}

TEST_F(BoardPlacementTest, ADropOnTheUnplacedBoxUnplacesFreesAndForgets) {
    BoardSchool s(body);
    const auto board = gridBoard(s, s.group(41));
    // Stores a place and a status for session 17 under another key, to show that unplacing it
    // clears what is kept outside this board as well.
    s.environment->virtualSessions().setLocation("elsewhere", 17, {1, 1});
    s.environment->virtualSessions().setStatus("elsewhere", 17, 0);
    board->onSessionDroppedOnUnplaced(s.session(17));
    s.deliver();
    EXPECT_EQ(gridRecords(*s.environment), (std::vector<std::string>{"17 17 -1 -1 4 Session 17 unplaced"}));
    // The key itself remains with an empty list: the pointer is followed here, so a null result
    // would crash the test.
    EXPECT_TRUE(s.environment->virtualSessions().locationsOf("elsewhere")->empty());
    EXPECT_TRUE(s.environment->virtualSessions().statusesOf("elsewhere")->empty());
}

TEST_F(BoardPlacementTest, ALunchSessionReservesItsSlotOnEveryBoardOfItsCollection) {
    // The Lunch session belongs to the second group, so the board of group 41 does not show it.
    // What reserves day 1, slot 4 is that the boards share a time collection.
    body["courses"][0]["studentGroups"][1]["groupLectures"].push_back(
        Json{{"id", 27}, {"name", "Meal"}, {"courseLectureID", "-10"}, {"sessionIDs", Json::array({"111"})}});
    body["sessions"].push_back(gridSession(111, "27", 1, 4, 3));
    BoardSchool s(body);
    for (const auto& entity : std::vector<std::shared_ptr<MVObject>>{s.group(41), s.teacher(1), s.room(2)}) {
        const auto board = gridBoard(s, entity);
        const DropVerdicts verdicts(*board, s.session(57));
        EXPECT_TRUE(verdicts.isReserved(1, 4));
        EXPECT_FALSE(verdicts.accepts(1, 4));
        EXPECT_FALSE(verdicts.isMisfit(1, 4)) << "a reserved cell shows no cross";
        EXPECT_TRUE(verdicts.accepts(1, 3));
        EXPECT_EQ(verdicts.refusal(1, 4), DropRefusal::reserved);
        EXPECT_EQ(verdicts.refusal(1, 3), DropRefusal::none);
        EXPECT_FALSE(board->dropOnGrid(s.session(57), 1, 4, verdicts));
    }
    EXPECT_TRUE(isReservedSlotInGrid(*s.school, s.school->getTimeCollection().get(), 1, 4));
    // A week of the same shape is still another collection, and a Lunch session in the school's
    // grid reserves nothing there.
    const auto other = gridWeek(5, 8, 480, 60);
    EXPECT_FALSE(isReservedSlotInGrid(*s.school, other.get(), 1, 4));
    EXPECT_TRUE(s.session(57)->day < 0) << "a refused drop changes nothing";
}

TEST_F(BoardPlacementTest, TooFewSlotsBeforeTheDayEndIsRefusedForAnyStatus) {
    // Two Biology sessions of three slots, 58 to be held fixed and 59 free, to compare the rules
    // for both on the same cells.
    body["sessions"].push_back(gridSession(58, "22", -1, -1, 0, 3));
    body["sessions"].push_back(gridSession(59, "22", -1, -1, 4, 3));
    body["courses"][0]["studentGroups"][0]["groupLectures"][1]["sessionIDs"] =
        Json::array({"103", "57", "17", "58", "59"});
    BoardSchool s(body);
    // An unplaced session reads as free; the board may still drag a fixed one.
    s.session(58)->setStatus(SessionStatus::fixed);
    const auto board = gridBoard(s, s.group(41));
    // The day has eight slots, numbered 0 to 7. From slot 6 a session of three would need slot 8,
    // while from slot 5 it ends exactly on 7.
    const DropVerdicts fixedThree(*board, s.session(58));
    EXPECT_TRUE(fixedThree.isMisfit(0, 6));
    EXPECT_FALSE(fixedThree.accepts(0, 6));
    EXPECT_TRUE(fixedThree.accepts(0, 5));
    // The length rule holds for the free session too, and the drop itself returns false, not just
    // the verdict.
    const DropVerdicts freeThree(*board, s.session(59));
    EXPECT_TRUE(freeThree.isMisfit(0, 7));
    EXPECT_FALSE(board->dropOnGrid(s.session(59), 0, 7, freeThree));
    EXPECT_TRUE(freeThree.accepts(2, 5));
    // A fixed session of the board is in the way of a fixed candidate, not of a free one.
    EXPECT_TRUE(fixedThree.isMisfit(0, 0));
    EXPECT_FALSE(freeThree.isMisfit(0, 0));

    // A drop that changes nothing says which rule refused it.
    EXPECT_EQ(fixedThree.refusal(0, 6), DropRefusal::tooLong);
    // Session 17 is fixed at day 0, slot 0. Three slots from there would fit the day, so the
    // refusal names the session in the way and not the length.
    EXPECT_EQ(fixedThree.refusal(0, 0), DropRefusal::heldInTheWay);
    EXPECT_EQ(freeThree.refusal(0, 0), DropRefusal::none);
    const S english = lookupS("en");
    EXPECT_EQ(dropRefusalText(DropRefusal::tooLong, english),
              "Not placed: fewer slots remain in that day than the session is long.");
    EXPECT_EQ(dropRefusalText(DropRefusal::heldInTheWay, lookupS("de")),
              "Nicht platziert: Eine feste oder gesperrte Sitzung ist im Weg.");
    // A drop that was not refused has an empty text, so there is nothing to show for it.
    EXPECT_EQ(dropRefusalText(DropRefusal::none, english), "");
    // Fixed, locked and autolocated sessions are not picked up on the grid.
    for (const auto status : {SessionStatus::fixed, SessionStatus::locked, SessionStatus::autolocated}) {
        s.session(59)->setStatus(status);
        EXPECT_FALSE(isMovableSession(*s.session(59)));
    }
    s.session(59)->setStatus(SessionStatus::free);
    EXPECT_TRUE(isMovableSession(*s.session(59)));
    EXPECT_EQ(dropRefusalText(DropRefusal::notMovable, english),
              "Fixed and locked sessions keep their place: unlock the session to move it.");
}

TEST_F(BoardPlacementTest, ABreakSessionOfTheBoardIsPassedOver) {
    auto& lectures = body["courses"][0]["studentGroups"][0]["groupLectures"];
    lectures.push_back(
        Json{{"id", 26}, {"name", "Pause"}, {"courseLectureID", "-11"}, {"sessionIDs", Json::array({"110"})}});
    body["sessions"].push_back(gridSession(110, "26", 3, 3, 3));
    body["sessions"].push_back(gridSession(58, "22", -1, -1, 0, 2));
    // The list of session ids is replaced as a whole, so the ones from the fixture have to be
    // named again beside the new 58.
    lectures[1]["sessionIDs"] = Json::array({"103", "57", "17", "58"});
    BoardSchool s(body);
    s.session(58)->setStatus(SessionStatus::fixed);
    const auto board = gridBoard(s, s.group(41));
    const DropVerdicts verdicts(*board, s.session(58));
    // The Break session holds slot 3. A session of two slots dropped on slot 2 therefore takes 2
    // and 4, stepping over the break instead of counting it.
    EXPECT_EQ(verdicts.slotsToOccupy(3, 2, 2), (std::vector<int>{2, 4}));
    // The Break session reserves its own slot, but the one before it takes the session.
    EXPECT_TRUE(verdicts.accepts(3, 2));
    EXPECT_FALSE(verdicts.accepts(3, 3));
}

// The titles of the check's problems of where sessions lie, sorted.
std::vector<std::string> placementProblemTitles(BoardSchool& s) {
    // The checks are configured on the environment before the run, and validateTimetable is run to
    // its end so that the problems read below are complete.
    ValidationSetup::configure(*s.environment);
    EXPECT_TRUE(document_testing::runToEnd(s.executor, s.environment->validateTimetable()).ok());
    std::vector<std::string> titles;
    for (const auto& problem : s.environment->problems()) {
        const auto type = problem.problemType();
        // Keeps three kinds of problem about where sessions lie, so that other findings in the
        // small school do not disturb the comparison.
        if (type == ProblemType::sessionOnForbiddenSlot || type == ProblemType::sessionOnDiscouragedSlot ||
            type == ProblemType::sessionNotFixed) {
            titles.push_back(problem.title());
        }
    }
    // Sorting makes the result independent of the order in which the checks report.
    std::sort(titles.begin(), titles.end());
    return titles;
}

TEST_F(BoardPlacementTest, TheTeachersWishesMarkTheCellsAsTheCheckReadsThemAndAPlaceIsOneOrTheOther) {
    // Session 57 is Biology of T2, a session of two slots; T2 cannot come on Monday at 10:00 and
    // would rather not on Tuesday at 11:00.
    body["sessions"].back() = gridSession(17, "22", -1, -1, 4);
    // The fixture appended 57 and then 17, so 57 is the last but one. It now has two slots, which
    // lets a drop touch a wished slot with its second half.
    body["sessions"][body["sessions"].size() - 2] = gridSession(57, "22", -1, -1, 4, 2);
    body["courses"][0]["studentGroups"][0]["groupLectures"][1]["sessionIDs"] = Json::array({"57"});
    BoardSchool s(body);
    const auto wisher = s.teacher(2)->getWisher();
    ASSERT_NE(wisher, nullptr);
    // The last number is the strength of the wish: 2 forbids the slot and 1 merely discourages it.
    wisher->setWish(0, 2, 2);
    wisher->setWish(1, 3, 1);
    const auto board = gridBoard(s, s.teacher(2));
    board->setSelectedSource(s.lecture(22));
    board->refreshSessions();
    const DropVerdicts verdicts(*board, s.session(57));
    struct Case {
        int day, slot;
        SlotWish mark;
    };
    // A drop at a slot marks what any slot the session then takes is.
    for (const Case& c : {Case{0, 2, SlotWish::forbidden}, Case{0, 1, SlotWish::forbidden}, Case{0, 3, SlotWish::none},
                          Case{1, 3, SlotWish::discouraged}, Case{1, 2, SlotWish::discouraged},
                          Case{1, 4, SlotWish::none}, Case{2, 2, SlotWish::none}}) {
        // Day 0, slot 1 is marked as forbidden because the session would also take slot 2, whereas
        // slot 3 leads to 3 and 4 and is unmarked. Day 1 works alike around its discouraged slot
        // 3.
        EXPECT_EQ(verdicts.wishAt(c.day, c.slot), c.mark) << c.day << ", " << c.slot;
        EXPECT_TRUE(verdicts.accepts(c.day, c.slot)) << "a mark does not refuse the drop";
        EXPECT_FALSE(verdicts.isMisfit(c.day, c.slot));
    }
    // The board's own conflict test sees the forbidden slot as the mark does.
    const BoardConflictScan scan(*board);
    EXPECT_TRUE(scan.hasMultiLectureConflict(s.session(57), 0, 2));
    EXPECT_EQ(scan.slotWish(s.session(57), 1, 3), SlotWish::discouraged);

    // Dropped where it is forbidden, the check calls it forbidden, and not also a wished position:
    // also where only its second slot is.
    const S texts = appStrings();
    for (const int slot : {2, 1}) {
        // The verdicts are built again for each drop, since the drop before has moved the session.
        // deliver must come before the check, which would otherwise see the old place.
        const DropVerdicts now(*board, s.session(57));
        ASSERT_TRUE(board->dropOnGrid(s.session(57), 0, slot, now));
        s.deliver();
        EXPECT_EQ(placementProblemTitles(s), (std::vector<std::string>{texts.problemSessionForbiddenSlotTitle()}))
            << slot;
    }
    // Where it is only discouraged, both are true: a slot to avoid, and a place the solver keeps.
    const DropVerdicts again(*board, s.session(57));
    ASSERT_TRUE(board->dropOnGrid(s.session(57), 1, 3, again));
    s.deliver();
    // The expected titles are sorted like the reported ones, because their alphabetical order
    // depends on the texts.
    std::vector<std::string> both{texts.problemSessionDroppedTitle(), texts.problemSessionDiscouragedSlotTitle()};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(placementProblemTitles(s), both);
}

// ---- Context menu and status commands ----

TEST_F(BoardPlacementTest, MenusFollowTheStatus) {
    // Replaces the sessions by position: 101 is free on day 0, 102 is locked, and 57, fifth in the
    // list, is placed and free on day 1.
    body["sessions"][0] = gridSession(101, "12", 0, 4, 4, 2);
    body["sessions"][1] = gridSession(102, "12", 2, 2, 3);
    body["sessions"][4] = gridSession(57, "22", 1, 2, 4);
    BoardSchool s(body);
    const auto board = gridBoard(s, s.group(41));
    using E = BoardMenuEntry;
    // A free session offers Fix and a fixed one offers Unfix in the same spot. A locked one keeps
    // nothing but the properties.
    EXPECT_EQ(board->contextMenuEntries(s.session(101)),
              (std::vector<E>{E::fix, E::freeRemove, E::divider, E::properties}));
    EXPECT_EQ(board->contextMenuEntries(s.session(17)),
              (std::vector<E>{E::unfix, E::freeRemove, E::divider, E::properties}));
    EXPECT_EQ(board->contextMenuEntries(s.session(102)), (std::vector<E>{E::divider, E::properties}));

    // A fixed sibling of the same lecture on that day withholds Fix.
    s.session(103)->setLocation(0, 6);
    // Session 103 now shares day 0 with the fixed 17 of the same lecture. 101 lies on that day too
    // but kept its Fix above, because it belongs to Maths.
    board->refreshSessions();
    const auto sibling = board->contextMenuEntries(s.session(103));
    EXPECT_EQ(sibling, (std::vector<E>{E::freeRemove, E::divider, E::properties}));

    board->setSelectedSource(s.lecture(22));
    // 57 can be fixed, as no fixed Biology session lies on day 1.
    board->fixSession(s.session(57));
    s.deliver();
    EXPECT_EQ(s.session(57)->getStatus(), SessionStatus::fixed);
    // 101 is free already, so freeing it goes one step further and takes it off the grid: its
    // record has -1 for day and hour.
    board->freeSession(s.session(101));
    s.deliver();
    EXPECT_EQ(gridRecords(*s.environment), (std::vector<std::string>{"57 57 1 2 0 Session 57 status set to Fixed",
                                                                     "101 101 -1 -1 4 Session 101 unplaced/removed"}));
}

// ---- Boxes on the grid ----

TEST(BoardBoxes, RunsSplitAroundBreaksExceptForBreakAndLunch) {
    Json body = testing::boardSchoolBody();
    // Three slots from slot 2, with slot 3 turned into a break below. The break is skipped without
    // using up length, which gives the runs 2 and then 4 to 5.
    body["sessions"][0] = gridSession(101, "12", 0, 2, 4, 3);
    body["courses"][0]["studentGroups"][1]["groupLectures"].push_back(
        Json{{"id", 27}, {"name", "Meal"}, {"courseLectureID", "-10"}, {"sessionIDs", Json::array({"111"})}});
    body["sessions"].push_back(gridSession(111, "27", 0, 2, 3, 2));
    body["timeCollections"][0]["slotTypes"][0][3] = slotTypeBreak;
    BoardSchool s(body);
    const auto grid = s.school->getTimeCollection();
    EXPECT_EQ(sessionRuns(*s.session(101), grid.get()), (std::vector<std::vector<int>>{{2}, {4, 5}}));
    // The Lunch session covers the break slot like any other and stays in one piece.
    EXPECT_EQ(sessionRuns(*s.session(111), grid.get()), (std::vector<std::vector<int>>{{2, 3}}));

    const auto board = gridBoard(s, s.group(41));
    const auto scale = gridScale(*grid, gridSpanMinutes(*grid, {}), 900, 550, 1, GridDensity::comfortable);
    BoardConflictScan scan(*board);
    const auto boxes = board->layoutBoxes(*grid, scale, scan);
    // One box per run of session 101. The Lunch session belongs to the other group and adds no box
    // here.
    ASSERT_EQ(boxes.size(), 2u);
    // At 1.5 pixels a minute, slot 2 begins 120 minutes down the grid and slot 4 begins 240
    // minutes down. The second box is two slots high.
    EXPECT_DOUBLE_EQ(boxes[0].rect.y, 120 * 1.5);
    EXPECT_DOUBLE_EQ(boxes[1].rect.y, 240 * 1.5);
    EXPECT_DOUBLE_EQ(boxes[1].rect.height, 120 * 1.5);
}

TEST(BoardBoxes, SessionsPastTheirDayAreDrawnWithoutFailing) {
    Json body = testing::boardSchoolBody();
    // 101 needs slots 7 to 9 of a day that ends with slot 7, and 102 lies on a day the week does
    // not have.
    body["sessions"][0] = gridSession(101, "12", 0, 7, 4, 3);
    body["sessions"][1] = gridSession(102, "12", 9, 2, 4);
    BoardSchool s(body);
    const auto board = gridBoard(s, s.group(41));
    const auto grid = s.school->getTimeCollection();
    const auto scale =
        gridScale(*grid, gridSpanMinutes(*grid, board->placedSessions()), 900, 550, 1, GridDensity::comfortable);
    BoardConflictScan scan(*board);
    const auto boxes = board->layoutBoxes(*grid, scale, scan);
    ASSERT_EQ(boxes.size(), 2u);
    // Just the one existing slot of 101 is drawn, 60 minutes high. 102 still gets a box, but one
    // without height.
    EXPECT_DOUBLE_EQ(boxes[0].rect.height, 60 * 1.5);
    EXPECT_DOUBLE_EQ(boxes[1].rect.height, 0);
    // Verdicts for another session must also cope with these two places on the board.
    const DropVerdicts verdicts(*board, s.session(103));
    EXPECT_TRUE(verdicts.accepts(0, 6));
}

TEST(BoardBoxes, FixedBelowFreeAndDoublePressesCycleTheStack) {
    Json body = testing::boardSchoolBody();
    body["sessions"][1] = gridSession(102, "12", 1, 2, 4);
    body["sessions"][2] = gridSession(103, "22", 1, 2, 0);
    BoardSchool s(body);
    const auto board = gridBoard(s, s.group(41));
    const auto ids = [&] {
        std::vector<std::int64_t> order;
        for (const auto& session : board->stackingOrder()) order.push_back(session->id);
        return order;
    };
    // The order runs from the bottom to the top, so the fixed 103 comes first and the free 102
    // lies over it.
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{103, 102}));

    // The time of a press is passed in, so the test sets the gaps between presses itself and does
    // not depend on the speed of the machine.
    const auto t0 = std::chrono::system_clock::time_point(1000s);
    // 102 is on top: two quick presses put it underneath.
    EXPECT_FALSE(board->onOverlapPress(s.session(102), t0));
    // The second press comes 100 ms after the first on the same session, which makes it a double
    // press and sends 102 to the bottom.
    EXPECT_TRUE(board->onOverlapPress(s.session(102), t0 + 100ms));
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{102, 103}));
    // The new order is kept under a key made of day and slot, here day 1 and slot 2.
    EXPECT_EQ(board->zOrderByOverlapKey().at("1_2"), (std::vector<std::int64_t>{102, 103}));
    // Presses 400 ms apart only remember the last one.
    EXPECT_FALSE(board->onOverlapPress(s.session(103), t0 + 1s));
    EXPECT_FALSE(board->onOverlapPress(s.session(103), t0 + 1400ms));
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{102, 103}));
    // This press is 100 ms after the one at 1400 ms. That one was too late to complete a pair but
    // did start a new one, so 103 now goes underneath.
    EXPECT_TRUE(board->onOverlapPress(s.session(103), t0 + 1500ms));
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{103, 102}));
}

TEST(BoardBoxes, ChangesDuringAFrameWaitForItsEnd) {
    BoardSchool s;
    const auto board = gridBoard(s, s.group(41));
    int updates = 0;
    const auto listening = board->addListener([&] { ++updates; });
    // Between beginFrame and endFrame a change is held back, so pressedSession is still null after
    // the press. endFrame applies it and the listener hears of it once.
    board->beginFrame();
    board->pressSession(s.session(101));
    EXPECT_EQ(board->pressedSession, nullptr);
    board->endFrame();
    EXPECT_EQ(board->pressedSession, s.session(101));
    EXPECT_EQ(updates, 1);
    // After dispose, releasing the session has no effect and the pressed session stays as it was.
    board->dispose();
    board->releaseSession();
    EXPECT_EQ(board->pressedSession, s.session(101)) << "nothing once off screen";
}

TEST(BoardBoxes, HitsFollowATurnedBoxTopmostFirst) {
    BoardBox upright;
    upright.rect = {0, 0, 100, 40};
    // A copy that differs from the upright box in its rotate flag alone, so different answers for
    // the same point come from the turn.
    BoardBox turned = upright;
    turned.record.rotate = true;
    EXPECT_TRUE(boxContains(upright, 98, 2));
    // The point close to the upper right corner falls outside once the box is turned, while one
    // just beyond the right edge at 100 falls inside.
    EXPECT_FALSE(boxContains(turned, 98, 2));
    EXPECT_FALSE(boxContains(upright, 102, 30));
    EXPECT_TRUE(boxContains(turned, 102, 30));
    upright.record.day = 1;
    const std::vector<BoardBox> boxes{turned, upright};
    // Both boxes contain the middle point, and the later one in the list wins because it is drawn
    // on top.
    EXPECT_EQ(boxAt(boxes, 50, 20), &boxes[1]);
    // The upright box is on top but does not contain this point, so the search goes on to the
    // turned one beneath.
    EXPECT_EQ(boxAt(boxes, 102, 30), &boxes[0]);
    EXPECT_EQ(boxAt(boxes, 300, 30), nullptr);
}

TEST(BoardSourceList, RowsCountWhatIsLeftAndTapsSelect) {
    BoardSchool s;
    const auto board = gridBoard(s, s.group(41));
    const S texts = appStrings();
    const auto maths = s.lecture(12);
    EXPECT_EQ(board->sourceRowLabel(maths, texts), "Maths");
    // A lower bound, as the test relies on at least two Maths sessions being without a place and
    // not on the exact number.
    EXPECT_GE(board->unplacedCountFor(maths), 2);
    // On a narrow board, selecting a source also opens the compact detail view, so the flag has to
    // be set before the selection.
    board->isNarrow = true;
    board->selectSource(s.lecture(22));
    EXPECT_TRUE(board->showCompactDetail);
    EXPECT_EQ(board->selectedSource(), s.lecture(22));
    EXPECT_EQ(texts.fixSessionsPanelToPlaceBadgeTooltip(1), "1 session still to place");
    EXPECT_EQ(texts.fixSessionsPanelToPlaceBadgeTooltip(2), "2 sessions still to place");
}

}  // namespace
}  // namespace morvalen
