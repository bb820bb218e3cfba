/*
 * Drives the tree of a school without a window: tests open, tap and collapse rows by key and read
 * the frame that redraw returns. TreeWiring plays the surroundings, feeding the tree its inputs
 * and recording both the selections the tree proposes and those it publishes. Posted work and
 * timers run when a test turns the ManualExecutor, so what happens at once can be told from what
 * waits for a turn. The long tests near the end keep one tree through a series of edits and
 * compare it with a tree built afresh, since readings kept between redraws could otherwise go
 * stale unnoticed.
 */
#include "ui/widgets/school_tree_model.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interfaces/manual_executor.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"
#include "support/demo_fixture.h"
#include "support/tree_school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using testing::treeSchoolBody;
using testing::TreeWiring;

// The keys come in drawn order, so comparing two of these lists checks the order and number of
// rows as well as which are there.
std::vector<std::string> treeRowKeys(const SchoolTreeFrame& frame) {
    std::vector<std::string> keys;
    for (const auto& row : frame.rows) keys.push_back(row.key);
    return keys;
}

// Rows at one indent come out as a single list whatever their parents, so a test that wants the
// children of one node opens no other node of that depth.
std::vector<std::string> treeRowLabels(const SchoolTreeFrame& frame, int indent) {
    std::vector<std::string> labels;
    for (const auto& row : frame.rows) {
        if (row.indent == indent) labels.push_back(row.label);
    }
    return labels;
}

// The titles of a row's error badge, in its order.
std::vector<std::string> badgeTitles(const SchoolTreeRow& row) {
    std::vector<std::string> titles;
    // A row without errors has a null list rather than an empty one; both give no titles here.
    if (row.errors) {
        for (const auto& problem : *row.errors) titles.push_back(problem->title());
    }
    return titles;
}

// The type goes in as spelt, since tests also pass "Professor" and "GroupLecture". An id of
// nullopt or "" makes a problem that points at no object.
TimetableProblem treeProblemOn(const std::string& type, const std::optional<std::string>& id,
                               ProblemSeverity severity = ProblemSeverity::error, const std::string& title = "Clash") {
    return TimetableProblem(title, "", nullptr,
                            ProblemDetails{.entityId = id, .entityType = type, .severity = severity});
}

// The executor is declared first because the wiring and the tree are both built on it, and members
// are destroyed in reverse order, so it also outlives them.
struct SchoolTreeModelTest : ::testing::Test {
    ManualExecutor executor;
    TreeWiring<SchoolTreeModel> wiring{executor, treeSchoolBody()};
    SchoolTreeModel tree{executor};
    std::vector<std::string> log;
    LogSink::Writer previous;

    SchoolTreeModelTest() {
        // Set before attach, so that lines logged while the tree is being attached are caught too.
        previous = LogSink::setWriter([this](std::string_view line) { log.emplace_back(line); });
        wiring.attach(tree);
    }
    // The writer captures this, so the old one must be back before the log it appends to is
    // destroyed.
    ~SchoolTreeModelTest() override { LogSink::setWriter(previous); }

    SchoolTreeFrame frame() { return tree.redraw(); }
    // Draws a frame and returns a copy of the row, as the frame ends with the call. A key that
    // isn't drawn fails the test but yields an empty row, so the test can run on without following
    // a null pointer.
    SchoolTreeRow row(const std::string& key) {
        const auto drawn = frame();
        const auto* found = drawn.row(key);
        EXPECT_NE(found, nullptr) << key;
        return found ? *found : SchoolTreeRow{};
    }
    // The row is looked up in a new frame, so a row under a closed node can't be tapped: the
    // lookup fails first.
    void tap(const std::string& key, bool ctrl = false) { tree.tapRow(row(key), ctrl); }
    // Opens a node by its row key (the chevron).
    void openRow(const std::string& key) {
        const auto r = row(key);
        // Toggling an open node would close it, so a node that is already open, or has nothing to
        // open, is left as it is.
        if (r.chevron == TreeChevron::closed) tree.toggleRow(r);
    }
    std::shared_ptr<GroupLecture> groupLecture(int id) { return wiring.school->findGroupLectureById(id); }
    int errorsOn(const std::string& key) { return row(key).errorCount(); }
};

// ---- Shape ----

TEST_F(SchoolTreeModelTest, ANewViewShowsTheHeaderAndFourClosedSections) {
    const auto drawn = frame();
    EXPECT_EQ(drawn.header.title, "North Hill");
    EXPECT_TRUE(drawn.header.showOptionalLectures);
    EXPECT_EQ(treeRowKeys(drawn),
              (std::vector<std::string>{"branch:courses", "branch:professors", "branch:rooms", "branch:meetings"}));
    for (const auto& r : drawn.rows) {
        EXPECT_EQ(r.chevron, TreeChevron::closed);
        EXPECT_EQ(r.errors, nullptr);
    }
    EXPECT_EQ(drawn.rows[0].label, "Courses");
    EXPECT_EQ(drawn.rows[3].label, "Meetings");

    // An empty name is replaced by a default title. The test hands over no new inputs: setting the
    // name is enough to make a redraw due.
    wiring.school->setName("");
    EXPECT_TRUE(tree.redrawDue());
    EXPECT_EQ(frame().header.title, "New Timetable");
}

TEST_F(SchoolTreeModelTest, TheFirstSelectionPicksTheSchoolAfterTheFirstFrame) {
    // The choice of the school isn't made while attaching; it waits for a turn of the executor.
    EXPECT_TRUE(wiring.proposed.empty());
    executor.runUntilIdle();
    ASSERT_EQ(wiring.proposed.size(), 1u);
    EXPECT_EQ(wiring.proposed[0].type, "school");
    EXPECT_EQ(wiring.proposed[0].id, std::nullopt);
    // Action 1 replaces the selection; ctrl taps that gather lectures send 2.
    EXPECT_EQ(wiring.proposed[0].action, 1);
    EXPECT_FALSE(wiring.proposed[0].multi.has_value());
    EXPECT_NE(std::find(log.begin(), log.end(), "SchoolTreeView: Auto-selecting school root"), log.end());
    // The window's answer comes back as inputs and is published once.
    ASSERT_EQ(wiring.published.size(), 1u);
    EXPECT_EQ(wiring.published[0].nodeType(), TreeNodeType::school);
    EXPECT_TRUE(frame().header.selected);
    EXPECT_EQ(frame().header.weight, 700);
}

TEST_F(SchoolTreeModelTest, RoomsOpenIntoRoomsThenCategoriesOnlyWhenThereAreAny) {
    // The categories branch is a row inside Rooms, so Rooms has to be open before openRow can find
    // it.
    openRow("branch:rooms");
    openRow("branch:roomCategories");
    // Category 5, Gyms, stands ahead of category 2, so the ids don't set the order.
    EXPECT_EQ(treeRowKeys(frame()), (std::vector<std::string>{"branch:courses", "branch:professors", "branch:rooms",
                                                              "room:1", "room:2", "branch:roomCategories",
                                                              "roomCategory:5", "roomCategory:2", "branch:meetings"}));
    EXPECT_EQ(row("roomCategory:5").label, "Gyms");

    ManualExecutor other;
    // A second school with its categories emptied, on an executor of its own. The branch must then
    // be gone, not shown empty, while the rooms still show.
    auto body = treeSchoolBody();
    body["roomCategories"] = nlohmann::ordered_json::array();
    TreeWiring<SchoolTreeModel> bare{other, body};
    SchoolTreeModel plain{other};
    bare.attach(plain);
    // The row is used within this one statement, because the frame it comes from is a temporary
    // that ends with it.
    plain.toggleRow(*plain.redraw().row("branch:rooms"));
    const auto drawn = plain.redraw();
    EXPECT_EQ(drawn.row("branch:roomCategories"), nullptr);
    EXPECT_NE(drawn.row("room:2"), nullptr);
}

TEST_F(SchoolTreeModelTest, CoursesSortByFoldedNameAndGroupsPutDiversificationLast) {
    openRow("branch:courses");
    // Compared byte by byte, the accented capital would sort after Y; folded it counts as a plain
    // a, so it comes first.
    EXPECT_EQ(treeRowLabels(frame(), 8), (std::vector<std::string>{"\u00c1baco", "Year A", "Year B"}));
    openRow("course:1");
    openRow("branch:groups:1");
    // By name alone "A0 Div" would lead the list; as a diversification group it goes behind A3.
    EXPECT_EQ(treeRowLabels(frame(), 28), (std::vector<std::string>{"A1", "A2", "A3", "A0 Div"}));
    EXPECT_EQ(row("group:43").icon, TreeIcon::diversity);
    // A group without lectures can't open.
    openRow("course:2");
    openRow("branch:groups:2");
    // The blank chevron and the missing expansion key go together: there is nothing to draw open
    // and no key to open it by. Group 51 has lectures and shows a closed chevron.
    EXPECT_EQ(row("group:52").chevron, TreeChevron::space);
    EXPECT_FALSE(row("group:52").expansionKey.has_value());
    EXPECT_EQ(row("group:51").chevron, TreeChevron::closed);
}

TEST_F(SchoolTreeModelTest, BreakAndLunchAreNamedInTheLanguageWhateverTheirStoredName) {
    openRow("branch:courses");
    openRow("course:1");
    openRow("branch:groups:1");
    openRow("group:41");
    openRow("branch:lectures:1");
    EXPECT_EQ(row("grouplecture:14").label, "Break");
    EXPECT_EQ(row("courselecture:-11").label, "Break");
    EXPECT_EQ(row("courselecture:-10").label, "Lunch");
    const S texts = appStrings();
    // For an ordinary lecture the answer is "Maths", and the "x" passed along doesn't show in it.
    EXPECT_EQ(SchoolTreeModel::localizedTreeName(texts, *groupLecture(12), "x"), "Maths");
}

TEST_F(SchoolTreeModelTest, AnUntakenOptionalLectureIsStruckAndGoesWhenHidden) {
    openRow("branch:courses");
    openRow("course:1");
    openRow("branch:groups:1");
    openRow("group:41");
    openRow("course:2");
    openRow("branch:groups:2");
    openRow("group:53");
    EXPECT_TRUE(row("grouplecture:13").struck);
    EXPECT_FALSE(row("grouplecture:12").struck);
    EXPECT_EQ(row("group:53").chevron, TreeChevron::open);
    // A multi-lecture opens into its sub-lectures, in its own order.
    EXPECT_EQ(row("grouplecture:15").icon, TreeIcon::libraryBooks);
    openRow("grouplecture:15");
    const auto drawn = frame();
    const int multi = drawn.indexOf("grouplecture:15");
    // The sub-lectures must be the very next rows, so the positions are checked and not just that
    // they are drawn.
    EXPECT_EQ(drawn.rows[multi + 1].key, "sublecture:151");
    EXPECT_EQ(drawn.rows[multi + 2].key, "sublecture:152");

    tree.toggleOptionalLectures();
    const auto hidden = frame();
    EXPECT_FALSE(hidden.header.showOptionalLectures);
    EXPECT_EQ(hidden.row("grouplecture:13"), nullptr);
    EXPECT_NE(hidden.row("grouplecture:12"), nullptr);
    // With its untaken lectures hidden, group 53 has nothing left to show, so its chevron goes
    // from open to blank although nobody closed it.
    EXPECT_EQ(hidden.row("group:53")->chevron, TreeChevron::space);
}

TEST_F(SchoolTreeModelTest, ACourseWithTopicsListsItsLecturesThenTheTopicsWithTheirMainLectures) {
    openRow("branch:courses");
    openRow("course:1");
    openRow("branch:lectures:1");
    auto drawn = frame();
    const int branch = drawn.indexOf("branch:lectures:1");
    std::vector<std::string> below;
    // Walks down from the branch until a row is indented less than 28, which is where the branch's
    // contents end.
    for (std::size_t i = branch + 1; i < drawn.rows.size() && drawn.rows[i].indent >= 28; ++i) {
        below.push_back(drawn.rows[i].label);
    }
    // Six lectures in name order, with Break and Lunch sorted in among them, then the topics. Arts
    // would sort first by name, yet it stands last, after Sci.
    EXPECT_EQ(below, (std::vector<std::string>{"Break", "Elective", "Lab \u2192Sci", "Languages", "Lunch", "Maths",
                                               "Sci", "Arts"}));
    EXPECT_EQ(drawn.row("courselecture:11")->selectionType, "course_multi_lecture");
    // Tapping a topic opens it and selects nothing.
    const std::size_t before = wiring.proposed.size();
    tap("divertopic_1_1");
    EXPECT_EQ(wiring.proposed.size(), before);
    drawn = frame();
    const int topic = drawn.indexOf("divertopic_1_1");
    // Stops the test here if the topic isn't drawn, before its index is used to read the rows
    // behind it.
    ASSERT_GE(topic, 0);
    EXPECT_EQ(drawn.rows[topic + 1].key, "courselecture:6");
    EXPECT_EQ(drawn.rows[topic + 1].indent, 40);
    EXPECT_EQ(drawn.rows[topic + 2].key, "divertopic_1_2");
    // Music's topic is no topic of the course: it shows nowhere.
    tree.expandAll();
    tree.toggleRow(*frame().row("divertopic_1_2"));
    EXPECT_EQ(frame().row("courselecture:10"), nullptr);
}

// ---- Selection ----

TEST_F(SchoolTreeModelTest, SectionsTheHeaderAndTheCategoriesBranchSelectACollection) {
    // Lets the automatic choice of the school happen first; left waiting, it could mix with the
    // proposals checked below.
    executor.runUntilIdle();
    openRow("branch:rooms");
    // Each row sends its own type, but the categories branch is published as the rooms node, the
    // same kind of node as its parent section.
    const struct {
        std::string key;
        std::string type;
        TreeNodeType node;
    } cases[] = {{"branch:courses", "courses", TreeNodeType::courses},
                 {"branch:professors", "professors", TreeNodeType::professors},
                 {"branch:roomCategories", "roomCategories", TreeNodeType::rooms},
                 {"branch:meetings", "meetings", TreeNodeType::meetings}};
    for (const auto& c : cases) {
        wiring.proposed.clear();
        wiring.published.clear();
        tap(c.key);
        ASSERT_EQ(wiring.proposed.size(), 1u) << c.key;
        EXPECT_EQ(wiring.proposed[0].type, c.type);
        EXPECT_EQ(wiring.proposed[0].action, 1);
        // A collection is proposed with a list that is present but empty, unlike the automatic
        // choice of the school, which comes with no list.
        ASSERT_TRUE(wiring.proposed[0].multi.has_value());
        EXPECT_TRUE(wiring.proposed[0].multi->empty());
        ASSERT_FALSE(wiring.published.empty());
        EXPECT_EQ(wiring.published.back().nodeType(), c.node);
        EXPECT_TRUE(wiring.published.back().selectedEntities()->empty());
        EXPECT_TRUE(row(c.key).selected) << c.key;
    }
    wiring.proposed.clear();
    tree.tapHeader(false);
    EXPECT_EQ(wiring.proposed.at(0).type, "school");
    EXPECT_EQ(wiring.published.back().nodeType(), TreeNodeType::school);
}

TEST_F(SchoolTreeModelTest, CtrlGathersGroupLecturesOnly) {
    executor.runUntilIdle();
    tree.expandAll();
    wiring.proposed.clear();
    // Ctrl makes no difference on a professor: the selection is replaced, with action 1.
    tap("professor:2", true);
    EXPECT_EQ(wiring.proposed.back().action, 1);
    EXPECT_EQ(wiring.published.back().nodeType(), TreeNodeType::professor);

    wiring.proposed.clear();
    wiring.published.clear();
    for (const char* key : {"grouplecture:12", "grouplecture:21", "grouplecture:15"}) tap(key, true);
    ASSERT_EQ(wiring.proposed.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Each ctrl tap proposes the whole list so far and not just the lecture added, so the
        // sizes run 1, 2, 3.
        EXPECT_EQ(wiring.proposed[i].action, 2);
        EXPECT_EQ(wiring.proposed[i].multi->size(), i + 1);
    }
    // A plain and a multi-lecture go together, and all of them show as selected.
    EXPECT_EQ(wiring.window->selectedEntities().size(), 3u);
    const auto& last = wiring.published.back();
    EXPECT_EQ(last.nodeType(), TreeNodeType::manyLectures);
    EXPECT_TRUE(last.isMultiSelection());
    EXPECT_EQ(last.selectedEntities()->size(), 3u);
    // After the first tap there was one lecture, published as a plain groupLecture; with three the
    // node is manyLectures.
    EXPECT_EQ(wiring.published.front().nodeType(), TreeNodeType::groupLecture);
    for (const char* key : {"grouplecture:12", "grouplecture:21", "grouplecture:15"}) EXPECT_TRUE(row(key).selected);

    // Ctrl on a selected one takes it out; taking the last out leaves a collection.
    tap("grouplecture:21", true);
    EXPECT_EQ(wiring.proposed.back().multi->size(), 2u);
    tap("grouplecture:15", true);
    tap("grouplecture:12", true);
    // Sizes have gone 3, 2, 1, 0. The list's type goes with its last lecture, yet the node
    // published is still groupLecture, now with an empty list.
    EXPECT_TRUE(tree.multiSelection().empty());
    EXPECT_FALSE(tree.multiSelectionType().has_value());
    EXPECT_EQ(wiring.published.back().nodeType(), TreeNodeType::groupLecture);
    EXPECT_TRUE(wiring.published.back().selectedEntities()->empty());
}

TEST_F(SchoolTreeModelTest, CtrlOnALectureWhileACourseIsSelectedStartsANewList) {
    executor.runUntilIdle();
    tree.expandAll();
    tap("course:1");
    // The selected course must not be carried into the new list, which would then mix a course
    // with lectures. A size of 1 shows that it was dropped.
    tap("grouplecture:12", true);
    EXPECT_EQ(wiring.proposed.back().action, 2);
    ASSERT_EQ(wiring.proposed.back().multi->size(), 1u);
    EXPECT_EQ(wiring.proposed.back().multi->front(), groupLecture(12));
}

TEST_F(SchoolTreeModelTest, AProblemChosenInThePopoverReplacesEvenWhileCtrlIsHeld) {
    executor.runUntilIdle();
    tree.expandAll();
    // Two lectures are gathered first, so replacing can be told from adding: adding would leave
    // three selected, replacing leaves lecture 15 alone.
    tap("grouplecture:12", true);
    tap("grouplecture:21", true);
    tree.popoverOpened(std::make_shared<TreeProblemList>(
        TreeProblemList{std::make_shared<const TimetableProblem>(treeProblemOn("GroupLecture", "15"))}));
    tree.chooseProblem(treeProblemOn("GroupLecture", "15"));
    // Choosing a problem also closes the popover it was chosen in.
    EXPECT_FALSE(tree.popoverOpen());
    EXPECT_EQ(wiring.proposed.back().action, 1);
    // The problem says "GroupLecture"; the proposal carries "group_lecture", the spelling the
    // window is given elsewhere.
    EXPECT_EQ(wiring.proposed.back().type, "group_lecture");
    ASSERT_EQ(wiring.window->selectedEntities().size(), 1u);
    EXPECT_EQ(wiring.window->selectedEntities()[0], groupLecture(15));
}

TEST_F(SchoolTreeModelTest, ARoomCategorySelectsTheCategoryNotTheRoomOfItsId) {
    executor.runUntilIdle();
    openRow("branch:rooms");
    openRow("branch:roomCategories");
    // Room 2 and category 2 share an id, so the type has to decide which object is looked up.
    tap("roomCategory:2");
    ASSERT_EQ(wiring.window->selectedEntities().size(), 1u);
    EXPECT_EQ(wiring.window->selectedEntities()[0], wiring.school->findRoomCategoryById(2));
    EXPECT_EQ(wiring.window->selectedEntityType(), "roomCategory");
    // A category is published as a room node, so the entity itself is what tells the two apart.
    EXPECT_EQ(wiring.published.back().nodeType(), TreeNodeType::room);
    EXPECT_EQ(wiring.published.back().selectedEntities()->at(0), wiring.school->findRoomCategoryById(2));
    EXPECT_TRUE(row("roomCategory:2").selected);
    EXPECT_FALSE(row("room:2").selected);
}

TEST_F(SchoolTreeModelTest, AnUnknownSelectionTypeSendsNothing) {
    executor.runUntilIdle();
    // Drops what the automatic choice published, so that an empty list below means this choice
    // sent nothing.
    wiring.published.clear();
    tree.chooseProblem(treeProblemOn("timetable", "4"));
    EXPECT_TRUE(wiring.published.empty());
    EXPECT_NE(std::find(log.begin(), log.end(), "Unknown entity type: timetable"), log.end());
}

// ---- Following ----

TEST_F(SchoolTreeModelTest, ASelectionFromOutsideOpensItsPathPublishesOnceAndScrolls) {
    executor.runUntilIdle();
    int scrolls = 0;
    tree.setScrollRequest([&] { ++scrolls; });
    wiring.published.clear();
    wiring.window->setSelection(std::string("group_lecture"), groupLecture(21));
    // Expansion keys are spelt differently from row keys: the row "branch:groups:1" is opened by
    // "groups_1", and "course:1" by "course_1".
    for (const char* key : {"courses", "course_1", "groups_1", "group_42"}) EXPECT_TRUE(tree.isExpanded(key)) << key;
    // The path opens at once, while publishing waits for a turn of the executor.
    EXPECT_TRUE(wiring.published.empty());
    executor.runUntilIdle();
    ASSERT_EQ(wiring.published.size(), 1u);
    EXPECT_EQ(wiring.published[0].nodeType(), TreeNodeType::groupLecture);
    EXPECT_EQ(scrolls, 1);
    const auto drawn = frame();
    // The anchor is the row to scroll to; it must be the selected lecture's place in this same
    // frame.
    EXPECT_EQ(drawn.anchorIndex(), drawn.indexOf("grouplecture:21"));

    // A rebuild with the same selection neither publishes nor scrolls.
    wiring.feed();
    executor.runUntilIdle();
    EXPECT_EQ(wiring.published.size(), 1u);
    EXPECT_EQ(scrolls, 1);

    // A selection made in the tree is published once, by the tap, and not scrolled to.
    tap("grouplecture:22");
    executor.runUntilIdle();
    ASSERT_EQ(wiring.published.size(), 2u);
    EXPECT_EQ(wiring.published[1].selectedEntities()->at(0), groupLecture(22));
    EXPECT_EQ(scrolls, 1);
    // Tapping it again (the window keeps its selection) publishes once more.
    tap("grouplecture:22");
    executor.runUntilIdle();
    EXPECT_EQ(wiring.published.size(), 3u);
    // And the next selection from outside is published and scrolled to as before.
    wiring.window->setSelection(std::string("group_lecture"), groupLecture(21));
    // The taps before must leave nothing behind: if this selection were still taken for one made
    // in the tree, the counts would stay at 3 and 1.
    executor.runUntilIdle();
    ASSERT_EQ(wiring.published.size(), 4u);
    EXPECT_EQ(wiring.published[3].selectedEntities()->at(0), groupLecture(21));
    EXPECT_EQ(scrolls, 2);
}

TEST_F(SchoolTreeModelTest, OutsideSelectionsOpenTheNodesAboveThem) {
    const struct {
        std::string type;
        std::shared_ptr<MVObject> entity;
        std::vector<std::string> opened;
    } cases[] = {
        {"group", wiring.school->findStudentGroupById(51), {"courses", "course_2", "groups_2"}},
        {"course_lecture", wiring.school->findCourseLectureById("8"), {"courses", "course_1", "lectures_1"}},
        {"group_sub_lecture",
         wiring.school->findLectureById("152"),
         {"courses", "course_1", "groups_1", "group_41", "group_lecture_15"}},
        {"course", wiring.school->findCourseById(2), {"courses"}},
        {"professor", wiring.school->findProfessorById(1), {"professors"}},
    };
    for (const auto& c : cases) {
        // Closing everything before each case lets the whole set be compared, so a node opened
        // without need fails as surely as a missing one. Selecting course 2 opens "courses" but
        // not course 2 itself.
        tree.collapseAll();
        wiring.window->setSelection(c.type, c.entity);
        std::set<std::string> expected(c.opened.begin(), c.opened.end());
        EXPECT_EQ(tree.expandedNodes(), expected) << c.type;
    }
}

TEST_F(SchoolTreeModelTest, CollapseAllFallsBackToTheSchoolOnlyForHiddenSelections) {
    executor.runUntilIdle();
    tree.expandAll();
    tap("group:42");
    wiring.proposed.clear();
    // Group 42 lies inside the closed Courses section, so the selection moves up to the school,
    // which stays in view.
    tree.collapseAll();
    EXPECT_TRUE(tree.expandedNodes().empty());
    ASSERT_EQ(wiring.proposed.size(), 1u);
    EXPECT_EQ(wiring.proposed[0].type, "school");
    EXPECT_FALSE(wiring.proposed[0].multi.has_value());

    tap("branch:rooms");
    wiring.proposed.clear();
    // Rooms is a section and still drawn when everything is closed, so its selection stands and
    // nothing is proposed.
    tree.collapseAll();
    EXPECT_TRUE(wiring.proposed.empty());
    EXPECT_EQ(wiring.window->selectedEntityType(), "rooms");
}

TEST_F(SchoolTreeModelTest, ExpandAllOpensNoEmptyGroupAndNoTopic) {
    tree.expandAll();
    const auto& open = tree.expandedNodes();
    for (const char* key :
         {"courses",  "professors", "rooms",    "meetings", "standbys",   "roomCategories", "course_1",
          "groups_1", "lectures_1", "group_41", "group_42", "group_43",   "group_44",       "group_lecture_15",
          "course_2", "groups_2",   "group_51", "group_53", "lectures_2", "course_3"}) {
        EXPECT_TRUE(open.count(key)) << key;
    }
    // Course 3 is open while its two branches are not, and group 52 stays closed because it has no
    // lectures.
    for (const char* key : {"group_52", "groups_3", "lectures_3", "divertopic_1_1", "divertopic_1_2"}) {
        EXPECT_FALSE(open.count(key)) << key;
    }
}

// ---- Badges ----

TEST_F(SchoolTreeModelTest, OnlyErrorsCountAndTheyCountOnOpenNodesAloneAndOnClosedNodesWithAllBelow) {
    // A warning and an info give no badge at all, even with the professors themselves in view.
    wiring.setProblems({treeProblemOn("professor", "1", ProblemSeverity::warning),
                        treeProblemOn("professor", "2", ProblemSeverity::info)});
    tree.expandAll();
    for (const auto& r : frame().rows) EXPECT_EQ(r.errors, nullptr) << r.key;

    tree.collapseAll();
    // The two spellings of the type both file on professor 1, and the problems with an empty or
    // missing id are filed nowhere. The closed section therefore shows 2 + 1 = 3 out of five.
    wiring.setProblems({treeProblemOn("Professor", "1"), treeProblemOn("professor", "1"),
                        treeProblemOn("professor", "2"), treeProblemOn("professor", ""),
                        treeProblemOn("professor", std::nullopt)});
    EXPECT_EQ(errorsOn("branch:professors"), 3);
    openRow("branch:professors");
    // Once open, the section hands its three errors to the rows below it, so none is counted twice
    // on screen.
    EXPECT_EQ(errorsOn("branch:professors"), 0);
    EXPECT_EQ(errorsOn("professor:1"), 2);
    EXPECT_EQ(errorsOn("professor:2"), 1);
}

TEST_F(SchoolTreeModelTest, AnErrorOnAGroupLectureShowsOnEveryClosedLevelAboveIt) {
    wiring.setProblems({treeProblemOn("group_lecture", "21", ProblemSeverity::error, "Teacher missing")});
    // The keys run from the lecture up to its section. Of these nodes, the lowest one in view
    // carries the badge, so each opening below moves it one step down.
    EXPECT_EQ(
        tree.problemNodeKeys(wiring.problems[0]),
        (std::vector<std::string>{"grouplecture:21", "group:42", "branch:groups:1", "course:1", "branch:courses"}));
    EXPECT_EQ(errorsOn("branch:courses"), 1);
    openRow("branch:courses");
    EXPECT_EQ(errorsOn("branch:courses"), 0);
    EXPECT_EQ(errorsOn("course:1"), 1);
    EXPECT_EQ(errorsOn("course:2"), 0);
    openRow("course:1");
    EXPECT_EQ(errorsOn("course:1"), 0);
    EXPECT_EQ(errorsOn("branch:groups:1"), 1);
    // The course's lectures branch is a sibling of the groups branch and not on the path, so it
    // stays at 0.
    EXPECT_EQ(errorsOn("branch:lectures:1"), 0);
    openRow("branch:groups:1");
    EXPECT_EQ(errorsOn("group:42"), 1);
    openRow("group:42");
    EXPECT_EQ(errorsOn("group:42"), 0);
    const auto lecture = row("grouplecture:21");
    ASSERT_EQ(lecture.errorCount(), 1);
    EXPECT_EQ(lecture.errors->front()->title(), "Teacher missing");
}

TEST_F(SchoolTreeModelTest, ARoomCategoryProblemIsNotCountedOnTheRoomOfItsId) {
    // Closed, the Rooms section counts the category's problem as something below it; once open,
    // the count must not land on room 2, which merely has the same id.
    wiring.setProblems({treeProblemOn("roomCategory", "2")});
    EXPECT_EQ(errorsOn("branch:rooms"), 1);
    openRow("branch:rooms");
    EXPECT_EQ(errorsOn("room:2"), 0);
}

TEST_F(SchoolTreeModelTest, PendingPillsCountUnplacedSessionsButNotBreakAndLunch) {
    tree.expandAll();
    // Group 41 holds the Break, lecture 14, and its pill still reads 0.
    EXPECT_EQ(tree.pendingFor(row("group:41")), 0);
    EXPECT_EQ(tree.pendingFor(row("group:51")), 2);
    EXPECT_EQ(tree.pendingFor(row("professor:2")), 2);
    EXPECT_EQ(tree.pendingFor(row("professor:1")), 0);
    // The tooltip changes wording with the number: "sessions" for 2, "session" for 1.
    EXPECT_EQ(appStrings().fixSessionsPanelToPlaceBadgeTooltip(2), "2 sessions still to place");
    EXPECT_EQ(appStrings().fixSessionsPanelToPlaceBadgeTooltip(1), "1 session still to place");
}

// The pills of one redraw are counted in one pass over the school; each must be what counting
// that group or teacher alone gives, meetings and multi-lectures included.
TEST(SchoolTreePendingPills, TheOnePassCountsWhatEachGroupAndTeacherCountsAlone) {
    // The log is muted for this test, and the earlier writer is put back at its end.
    const auto previous = LogSink::setWriter([](std::string_view) {});
    auto school = testing::loadPlacedDemoSchool(std::string(MV_SOURCE_DIR) + "/tests/data/demo_school_placed.mvx");
    // Every third session back off the grid, so most rows have sessions to place.
    auto sessions = school->sessions();
    for (std::size_t i = 0; i < sessions.size(); i += 3) {
        // A day and hour of -1 mean off the grid. The fields are written before the tree gets its
        // inputs, so its first count already sees them.
        sessions[i]->day = -1;
        sessions[i]->hour = -1;
    }
    ManualExecutor executor;
    SchoolTreeModel tree(executor);
    SchoolTreeInputs inputs;
    inputs.school = school;
    inputs.selectedEntityType = "school";
    tree.setInputs(inputs);
    tree.expandAll();
    int groups = 0, teachers = 0, pending = 0;
    for (const auto& row : tree.redraw().rows) {
        // Rows without an owner have no pill to compare.
        if (!row.pendingOwner) continue;
        int alone = 0;
        if (auto* group = dynamic_cast<StudentGroup*>(row.pendingOwner.get())) {
            alone = SchoolTreeModel::pendingSessionsForGroup(*group);
            ++groups;
        } else if (auto* teacher = dynamic_cast<Professor*>(row.pendingOwner.get())) {
            alone = SchoolTreeModel::pendingSessionsForProfessor(*teacher);
            ++teachers;
        }
        EXPECT_EQ(tree.pendingFor(row), alone) << row.key;
        pending += alone > 0 ? 1 : 0;
    }
    // Each group and teacher of the school must have come by as a row; otherwise the loop could
    // pass by comparing too few.
    EXPECT_EQ(groups, static_cast<int>(school->studentGroups().size()));
    EXPECT_EQ(teachers, static_cast<int>(school->professors().size()));
    // More rows with something to place than there are group rows means that at least one teacher
    // is among them. With 10 groups, an 11th such row can only be a teacher's.
    EXPECT_GT(pending, groups);
    LogSink::setWriter(previous);
}

// New inputs of the same school keep the tree's readings: after each kind of news (a session
// moved, sessions placed by the many, a session gone, new problems, an object edited) every row
// must read as a tree made afresh reads it, and each pill as that group or teacher counted alone.
TEST(SchoolTreeKeptReadings, EveryRowAfterNewsReadsAsAFreshTree) {
    const auto previous = LogSink::setWriter([](std::string_view) {});
    auto school = testing::loadPlacedDemoSchool(std::string(MV_SOURCE_DIR) + "/tests/data/demo_school_placed.mvx");
    ManualExecutor executor;
    SchoolTreeModel tree(executor);
    SchoolTreeInputs inputs;
    inputs.school = school;
    inputs.selectedEntityType = "school";
    std::vector<std::string> groupLectureIds;
    // Problems name their object by a string, so the ids are kept in that form.
    for (const auto& lecture : school->getGroupLectures()) groupLectureIds.push_back(std::to_string(lecture->id));
    // Takes lectures 0, 4, 8 and so on, so the one at index 1, used further down, starts without a
    // problem.
    for (std::size_t i = 0; i < groupLectureIds.size(); i += 4) {
        inputs.problems.push_back(treeProblemOn("group_lecture", groupLectureIds[i]));
    }
    tree.setInputs(inputs);
    tree.expandAll();

    // Gives the long-lived tree the current inputs, builds a second tree from the same ones and
    // compares the two, first opened and then closed. Returns the sum of the pills, for the steps
    // that expect it to rise or return, or -1 when the rows themselves differ.
    const auto expectFresh = [&](const std::string& step) -> int {
        tree.setInputs(inputs);
        // The call before this one ended with the tree collapsed, so it has to be opened again
        // each time.
        tree.expandAll();
        SchoolTreeModel fresh(executor);
        fresh.setInputs(inputs);
        fresh.expandAll();
        const auto kept = tree.redraw();
        const auto made = fresh.redraw();
        EXPECT_EQ(treeRowKeys(kept), treeRowKeys(made)) << step;
        // The rows are compared by index from here on, which makes sense only while both trees
        // list the same keys.
        if (treeRowKeys(kept) != treeRowKeys(made)) return -1;
        int pills = 0;
        for (std::size_t i = 0; i < kept.rows.size(); ++i) {
            const auto& row = kept.rows[i];
            EXPECT_EQ(row.label, made.rows[i].label) << step << ": " << row.key;
            EXPECT_EQ(badgeTitles(row), badgeTitles(made.rows[i])) << step << ": " << row.key;
            EXPECT_EQ(row.struck, made.rows[i].struck) << step << ": " << row.key;
            // Stays 0 for a row that belongs to no group or teacher, so the tree must answer 0 for
            // it too.
            int alone = 0;
            if (auto* group = dynamic_cast<StudentGroup*>(row.pendingOwner.get())) {
                alone = SchoolTreeModel::pendingSessionsForGroup(*group);
            } else if (auto* teacher = dynamic_cast<Professor*>(row.pendingOwner.get())) {
                alone = SchoolTreeModel::pendingSessionsForProfessor(*teacher);
            }
            EXPECT_EQ(tree.pendingFor(row), alone) << step << ": " << row.key;
            // One session can count for its group and again for its teacher, so the sum is good
            // for comparing with other sums and is no count of sessions.
            pills += alone;
        }
        // Closed, each section counts every error filed below it.
        tree.collapseAll();
        fresh.collapseAll();
        const auto closed = tree.redraw();
        const auto closedFresh = fresh.redraw();
        EXPECT_EQ(treeRowKeys(closed), treeRowKeys(closedFresh)) << step;
        // The key check above lets the test run on after a mismatch, so the shorter list sets the
        // limit.
        for (std::size_t i = 0; i < std::min(closed.rows.size(), closedFresh.rows.size()); ++i) {
            EXPECT_EQ(badgeTitles(closed.rows[i]), badgeTitles(closedFresh.rows[i]))
                << step << ": " << closed.rows[i].key;
        }
        return pills;
    };

    const int start = expectFresh("at the start");
    auto sessions = school->sessions();
    std::shared_ptr<Session> placed;
    for (const auto& session : sessions) {
        // Break and lunch are in no pill, so taking one of those off the grid would leave the sum
        // as it was and fail the comparison below. The session must also be on the grid to begin
        // with.
        if (session->day >= 0 && session->hour >= 0 && session->getLecture() &&
            session->getLecture()->id != School::breakLectureId &&
            session->getLecture()->id != School::lunchLectureId) {
            placed = session;
            break;
        }
    }
    ASSERT_NE(placed, nullptr);
    const auto day = placed->day, hour = placed->hour;
    placed->day = -1;
    placed->hour = -1;
    EXPECT_GT(expectFresh("one session off the grid"), start);
    placed->day = day;
    placed->hour = hour;
    // The same sum as at the start shows that the pill is counted down again as well as up.
    EXPECT_EQ(expectFresh("the session back"), start);
    for (std::size_t i = 0; i < sessions.size(); i += 2) {
        sessions[i]->day = -1;
        sessions[i]->hour = -1;
    }
    const int many = expectFresh("half the sessions off the grid");
    EXPECT_GT(many, start);
    // The first session is one of those just taken off the grid, so a pill kept from the last step
    // could still count it.
    ASSERT_TRUE(school->removeSession(std::to_string(sessions.front()->id)));
    expectFresh("a session gone");
    // One problem joins at the end and the first one goes, so the list keeps its length and a
    // changed length can't be what gives the news away.
    inputs.problems.push_back(treeProblemOn("group_lecture", groupLectureIds[1]));
    inputs.problems.erase(inputs.problems.begin());
    expectFresh("a check's other problems");
    // Badges kept for the nodes a check's new results leave alone: each changed one lists its
    // problems in the order of the new list, as a fresh tree files them.
    ASSERT_GE(inputs.problems.size(), 4u);
    const auto middle = static_cast<std::ptrdiff_t>(inputs.problems.size() / 2);
    // The lecture at index 1 already has the "Clash" added at the end of the list, so its badge
    // must now read "Inserted", "Clash": the newer problem goes first because it stands earlier.
    inputs.problems.insert(inputs.problems.begin() + middle,
                           {treeProblemOn("group_lecture", groupLectureIds[1], ProblemSeverity::error, "Inserted"),
                            treeProblemOn("professor", std::to_string(school->professors().front()->id),
                                          ProblemSeverity::error, "On a teacher")});
    expectFresh("two problems inserted in the middle");
    std::swap(inputs.problems[1], inputs.problems[2]);
    inputs.problems[1] = treeProblemOn("group_lecture", groupLectureIds[1], ProblemSeverity::error, "Replaced");
    expectFresh("problems swapped and replaced");
    // The list keeps its length here as well, but a warning counts in no badge, so an error the
    // tree had filed must go.
    inputs.problems[static_cast<std::size_t>(middle)] =
        treeProblemOn("group_lecture", groupLectureIds[1], ProblemSeverity::warning, "Inserted");
    expectFresh("an error become a warning");
    // A copy, so that the same problems can be put back after the list has been cleared.
    const auto checked = inputs.problems;
    inputs.problems.clear();
    expectFresh("no problems");
    inputs.problems = checked;
    expectFresh("the problems back");
    // Edits of one object: each row it touches must read as afresh, the pills of the groups and
    // teachers it reaches counted again, the rest kept.
    const auto lecture = school->findGroupLectureById(std::stoll(groupLectureIds[1]));
    ASSERT_NE(lecture, nullptr);
    const auto group = lecture->studentGroup();
    ASSERT_NE(group, nullptr);
    // Names starting with "AAA" or "ZZZ" can also move a row among its neighbours, so the order is
    // put to the test along with the label.
    group->setName("AAA renamed group");
    expectFresh("a group renamed");
    const auto teachers = school->professors();
    ASSERT_GE(teachers.size(), 2u);
    teachers.back()->setName("AAA renamed teacher");
    expectFresh("a teacher renamed");
    school->rooms().front()->setName("ZZZ renamed room");
    expectFresh("a room renamed");
    // A lecture with sessions to place changes teacher: both teachers' pills change.
    std::shared_ptr<GroupLecture> taught;
    // Looks for a lecture that has a teacher and a session off the grid, since that is what makes
    // a change of teacher show in the pills. Half of the sessions were taken off above.
    for (const auto& candidate : school->getGroupLectures()) {
        if (candidate->professors().empty()) continue;
        for (const auto& session : candidate->getSessions()) {
            if (session->day < 0) taught = candidate;
        }
        if (taught) break;
    }
    ASSERT_NE(taught, nullptr);
    const auto before = taught->professors().front();
    std::shared_ptr<Professor> after;
    for (const auto& teacher : teachers) {
        // The loop doesn't stop at the first match, so it ends on the last teacher other than the
        // old one. With two teachers or more there is one to find.
        if (teacher != before) after = teacher;
    }
    const int pillsBefore = SchoolTreeModel::pendingSessionsForProfessor(*after);
    // Taking the old teacher off and adding the new one are compared separately, so the lecture is
    // also read while it lacks the old teacher.
    taught->removeProfessor(before);
    expectFresh("a teacher taken off a lecture");
    taught->addProfessor(after);
    expectFresh("another teacher given the lecture");
    EXPECT_GT(SchoolTreeModel::pendingSessionsForProfessor(*after), pillsBefore);
    // A session of that lecture moved next: counted again for the teacher it has now.
    const auto moving = taught->getSessions().front();
    const auto wasDay = moving->day, wasHour = moving->hour;
    // A session off the grid goes to day 0, hour 0, and a placed one goes off it, so its state
    // changes either way. Both lines ask wasDay because the first has already overwritten the day.
    moving->day = wasDay < 0 ? 0 : -1;
    moving->hour = wasDay < 0 ? 0 : -1;
    expectFresh("a session of the lecture moved after its teachers changed");
    moving->day = wasDay;
    moving->hour = wasHour;
    expectFresh("the session moved back");
    if (!school->meetings().empty()) {
        // The old teacher has just lost a lecture and now gains a meeting, which counts in a
        // teacher's pill as well.
        school->meetings().front()->addProfessor(before);
        expectFresh("a meeting given a teacher");
    }
    // A course lecture renamed, then made optional where its group lecture is not taken: struck
    // through by the course lecture's edit alone.
    const auto courseLecture = taught->courseLecture();
    ASSERT_NE(courseLecture, nullptr);
    courseLecture->setName("AAA renamed lecture");
    expectFresh("a course lecture renamed");
    // Not taking the lecture matters once it is optional, so the two edits are made and compared
    // one by one.
    taught->setDoOptional(false);
    expectFresh("a lecture not taken if optional");
    courseLecture->optional = true;
    // Writing a plain field notifies nobody, so the listeners are told by hand.
    courseLecture->notifyListeners();
    expectFresh("the course lecture made optional");
    // A lecture taken from its group and its teacher: the look-ups that file its problem change.
    group->deleteLecture(lecture);
    expectFresh("a lecture removed");
    LogSink::setWriter(previous);
}

TEST_F(SchoolTreeModelTest, RenamesAndNewLecturesShowInTheNextRedrawAsInAFreshTree) {
    tree.expandAll();
    // Draws once before any edit, so that the tree has rows it could wrongly keep.
    frame();
    // Unlike the step check in the test above, this one gives the kept tree no new inputs. The
    // fresh tree gets the school without problems, which is enough as only keys and labels are
    // compared.
    const auto expectFresh = [&](const std::string& step) {
        tree.expandAll();
        SchoolTreeModel fresh(executor);
        SchoolTreeInputs inputs;
        inputs.school = wiring.school;
        fresh.setInputs(inputs);
        fresh.expandAll();
        const auto kept = frame();
        const auto made = fresh.redraw();
        EXPECT_EQ(treeRowKeys(kept), treeRowKeys(made)) << step;
        // Labels are compared at four depths, such as the groups at 28 and the topics' lectures at
        // 40; the keys above cover the rest of the rows.
        EXPECT_EQ(treeRowLabels(kept, 44), treeRowLabels(made, 44)) << step;
        EXPECT_EQ(treeRowLabels(kept, 60), treeRowLabels(made, 60)) << step;
        EXPECT_EQ(treeRowLabels(kept, 28), treeRowLabels(made, 28)) << step;
        EXPECT_EQ(treeRowLabels(kept, 40), treeRowLabels(made, 40)) << step;
    };
    const auto a1 = wiring.school->findStudentGroupById(41);
    ASSERT_NE(a1, nullptr);
    groupLecture(12)->setName("Zoology");
    expectFresh("a lecture renamed");
    EXPECT_EQ(row("grouplecture:12").label, "Zoology");
    // Without a name of its own a lecture is named after its course and group.
    groupLecture(21)->setName("");
    expectFresh("a lecture's name cleared");
    // Lecture 21 isn't touched itself, yet its label is made from the course's name, so it must
    // change with the course.
    wiring.school->courses().front()->setName("Year Z");
    expectFresh("its course renamed");
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // label begins with "Year Z".
    EXPECT_EQ(row("grouplecture:21").label.rfind("Year Z", 0), 0u) << row("grouplecture:21").label;
    wiring.school->findStudentGroupById(42)->setName("A9");
    expectFresh("its group renamed");
    const auto languages = std::dynamic_pointer_cast<GroupMultiLecture>(groupLecture(15));
    ASSERT_NE(languages, nullptr);
    ASSERT_FALSE(languages->subLectures().empty());
    languages->subLectures().front()->setName("Welsh");
    expectFresh("a sub-lecture renamed");
    // Held here so that the lecture lives on while it belongs to no group, between the two steps
    // below.
    const auto moved = groupLecture(22);
    wiring.school->findStudentGroupById(42)->deleteLecture(moved);
    expectFresh("a lecture taken from its group");
    a1->addLecture(moved);
    expectFresh("the lecture given to another group");
    const auto& courseLectures = wiring.school->courses().front()->courseLectures();
    const auto physics = std::find_if(courseLectures.begin(), courseLectures.end(),
                                      [](const auto& lecture) { return lecture->id == 6; });
    ASSERT_NE(physics, courseLectures.end());
    (*physics)->setName("Astronomy");
    expectFresh("a topic's main lecture renamed");
    // The comparison ran with the topics closed in both trees, so the topic is opened by hand to
    // see the renamed lecture under it.
    openRow("divertopic_1_1");
    EXPECT_EQ(row("courselecture:6").label, "Astronomy");
    // Closed again, as topics are in a fresh tree, so that the last comparison starts with the
    // same nodes open.
    tree.toggleRow(row("divertopic_1_1"));
    // Untaken optional lectures hidden and shown again from the same kept rows.
    tree.toggleOptionalLectures();
    EXPECT_EQ(frame().row("grouplecture:13"), nullptr);
    tree.toggleOptionalLectures();
    expectFresh("optional lectures shown again");
}

TEST_F(SchoolTreeModelTest, ShowPendingGroupsOpensOnlyTheCoursesThatHoldThem) {
    // Course 1 is opened by hand although it has no group with sessions to place; revealing must
    // close it again and open course 2, where group 51 has two.
    tree.toggleRow(row("branch:courses"));
    tree.toggleRow(row("course:1"));
    tree.toggleRow(row("branch:groups:1"));
    tree.revealPendingGroups();
    const auto& open = tree.expandedNodes();
    EXPECT_EQ(open, (std::set<std::string>{"courses", "course_2", "groups_2"}));
}

TEST_F(SchoolTreeModelTest, ThePopoverClosesItselfAfterThreeSeconds) {
    int closes = 0;
    tree.setPopoverCloseRequest([&] { ++closes; });
    tree.popoverOpened(std::make_shared<TreeProblemList>(
        TreeProblemList{std::make_shared<const TimetableProblem>(treeProblemOn("professor", "1"))}));
    // The popover still stands at 2999 ms and goes at 3000 ms exactly, asking once to be closed.
    executor.advance(std::chrono::milliseconds(2999));
    EXPECT_TRUE(tree.popoverOpen());
    executor.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(tree.popoverOpen());
    EXPECT_EQ(closes, 1);
    // Closed by hand first: the timer does nothing.
    tree.popoverOpened(std::make_shared<TreeProblemList>(
        TreeProblemList{std::make_shared<const TimetableProblem>(treeProblemOn("professor", "1"))}));
    tree.popoverClosed();
    // Well past the three seconds, so a timer left running would have raised the count to 2.
    executor.advance(std::chrono::seconds(5));
    EXPECT_EQ(closes, 1);
}

TEST_F(SchoolTreeModelTest, NotificationsOfTheSchoolAskForOneRedraw) {
    // Clears the redraw still due from attaching; otherwise the first rename might ask for nothing
    // new.
    frame();
    int requests = 0;
    tree.setRedrawRequest([&] { ++requests; });
    for (int i = 0; i < 5; ++i) wiring.school->setName("North Hill " + std::to_string(i));
    // Five renames make one request, since a redraw already asked for covers the later ones.
    // Drawing the frame then lets the next change ask again, which makes 2.
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(frame().header.title, "North Hill 4");
    tree.toggleRow(row("branch:professors"));
    EXPECT_EQ(requests, 2);
}

TEST_F(SchoolTreeModelTest, InputsAskedForOverManyTurnsAreReadOnceAtTheNextFrame) {
    frame();
    int requests = 0;
    int reads = 0;
    tree.setRedrawRequest([&] { ++requests; });
    // As a document's edit notifies: hundreds of times, over several turns of the loop. Each
    // request would bring one problem more than the one before.
    const SchoolTreeInputs before = tree.inputs();
    for (std::size_t i = 1; i <= 213; ++i) {
        // The number is copied into both closures, because the loop is over when the posted one
        // runs, and that one is gone when the inside one is read.
        executor.post([&, i] {
            tree.requestInputs([&, i] {
                ++reads;
                SchoolTreeInputs next = before;
                // Request i brings i problems, so the size read later tells which request was
                // used: 213 means the last.
                next.problems.assign(i, treeProblemOn("professor", "1"));
                return next;
            });
        });
    }
    executor.runUntilIdle();
    // All 213 requests have been made by now, and none has been read; together they asked for one
    // redraw.
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(tree.redrawDue());
    frame();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(tree.inputs().problems.size(), 213u);
    EXPECT_FALSE(tree.redrawDue());
    // The request was used up by the frame before, so drawing again reads nothing.
    frame();
    EXPECT_EQ(reads, 1);
    // Inputs handed over meanwhile stand: the request still waiting is dropped.
    tree.requestInputs([&] {
        ++reads;
        return before;
    });
    tree.setInputs(before);
    // The count stays at 1 because setInputs came after the request and took its place.
    frame();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(tree.inputs().problems.empty());
}

}  // namespace
}  // namespace morvalen
