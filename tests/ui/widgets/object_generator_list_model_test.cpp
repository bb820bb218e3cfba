/*
 * Tests ObjectListModel, the model behind the object lists, without any widgets. A tree selection
 * sent over the bus, or the school itself for school-wide kinds, gives the model its generator,
 * from which it fills its rows, then filters and sorts them. Adding, editing and removing run as
 * tasks on a manual executor: a scripted dialog or question gives the answer, the configuration
 * stores or removes the object, and what the list reports lands in a recording message hook.
 * Refreshes after data changes wait for the executor, so the tests choose when they may happen.
 */
#include "ui/widgets/object_generator_list_model.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/course_simple_lecture.h"
#include "support/await_task.h"
#include "support/object_list_school.h"
#include "ui/config/entity_configs/course_config.h"
#include "ui/config/entity_configs/course_lecture_config.h"
#include "ui/config/entity_configs/meeting_config.h"
#include "ui/config/entity_configs/professor_config.h"
#include "ui/config/entity_configs/room_config.h"
#include "ui/config/entity_configs/stand_by_config.h"
#include "ui/config/entity_configs/student_group_config.h"
#include "ui/dialogs/entities/entity_dialog_models.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using testing::awaitTask;
using testing::ScriptedEntityDialogs;

struct ObjectListShownMessage {
    std::string type;
    std::string title;
    std::string description;
};

class ObjectListRecordedMessages : public MessagesHook {
public:
    std::vector<ObjectListShownMessage> shown;
    void showSuccess(const std::string& t, const std::optional<std::string>& d) override { _add("success", t, d); }
    void showInfo(const std::string& t, const std::optional<std::string>& d) override { _add("info", t, d); }
    void showWarning(const std::string& t, const std::optional<std::string>& d) override { _add("warning", t, d); }
    void showError(const std::string& t, const std::optional<std::string>& d) override { _add("error", t, d); }

private:
    void _add(const char* type, const std::string& title, const std::optional<std::string>& description) {
        shown.push_back({type, title, description.value_or("")});
    }
};

struct ObjectListModelTest : ::testing::Test {
    // Declared before the environment and the dialogs, which are built with it, and so destroyed
    // after them.
    ManualExecutor executor;
    std::shared_ptr<School> school = testing::objectListSchool();
    std::shared_ptr<DataEnvironment> environment = std::make_shared<DataEnvironment>(executor, "untitled.mvx", school);
    std::shared_ptr<MessageBus> bus = MessageBus::local();
    ObjectListRecordedMessages messages;
    std::shared_ptr<ScriptedEntityDialogs> dialogs = std::make_shared<ScriptedEntityDialogs>(executor);
    // Silences the log for the test; setWriter gives back the writer it replaces, which the
    // destructor puts in again.
    LogSink::Writer previousLog = LogSink::setWriter([](std::string_view) {});

    ~ObjectListModelTest() override {
        // Disposed first, so anything logged on the way still goes to the silent writer.
        environment->dispose();
        LogSink::setWriter(previousLog);
    }

    template <typename T>
    std::shared_ptr<ObjectListModel<T>> list(EntityConfiguration<T> config) {
        // The model gets a function that returns the hook, not the hook itself. The function
        // captures the fixture, so a model must not report after the fixture is gone.
        return std::make_shared<ObjectListModel<T>>(std::move(config), environment, bus,
                                                    [this]() -> MessagesHook* { return &messages; });
    }
    void select(std::shared_ptr<MVObject> entity, TreeNodeType type) {
        // A null entity selects the collection of that type. The test on entity is done before the
        // move, as the condition of ?: is evaluated first.
        const auto message =
            entity ? TreeSelectionMessage::single(std::move(entity), type) : TreeSelectionMessage::collection(type);
        bus->send(treeSelectionTopic, message.toMap());
    }
    static std::vector<std::string> names(const ObjectListModelBase& model) {
        std::vector<std::string> out;
        for (const auto& row : model.rows()) out.push_back(row.name);
        return out;
    }
    static ObjectListDeleteQuestion answering(bool answer, std::string* asked = nullptr) {
        // The coroutine reads answer and asked through the lambda object, not from its own frame,
        // so the returned function must live until the task has finished, and so must the string
        // that asked points to. The text is recorded as title, a bar, then question.
        return [answer, asked](std::string title, std::string question) -> Task<bool> {
            if (asked != nullptr) *asked = title + "|" + question;
            co_return answer;
        };
    }
};

TEST_F(ObjectListModelTest, ACourseBoundListFollowsTheTreeSelection) {
    const auto groups = list(studentGroupConfig());
    EXPECT_EQ(groups->body(), ObjectListBody::noGenerator);
    EXPECT_EQ(groups->texts().noGenerator, "Please select a student group from the tree to view and manage entities.");
    select(school->courses()[0], TreeNodeType::groups);
    EXPECT_EQ(groups->body(), ObjectListBody::table);
    EXPECT_EQ(names(*groups), (std::vector<std::string>{"A", "B", "C", "D1", "D2"}));
    // A professor can't be the generator of student groups, so the list drops the course and its
    // rows rather than keeping the last course.
    select(school->professors()[0], TreeNodeType::professor);
    EXPECT_EQ(groups->body(), ObjectListBody::noGenerator);
    EXPECT_TRUE(groups->rows().empty());

    // A list made after a selection shows it at once.
    select(school->courses()[0], TreeNodeType::course);
    const auto late = list(studentGroupConfig());
    EXPECT_EQ(late->generator(), school->courses()[0]);
    EXPECT_EQ(late->rows().size(), 5u);
    // Closed, it hears no more selections.
    late->close();
    select(school->professors()[0], TreeNodeType::professor);
    EXPECT_EQ(late->generator(), school->courses()[0]);
}

TEST_F(ObjectListModelTest, SearchAndSortOrderTheRows) {
    const auto teachers = list(professorConfig());
    EXPECT_EQ(teachers->sortKey(), "name");
    EXPECT_TRUE(teachers->ascending());
    EXPECT_EQ(names(*teachers), (std::vector<std::string>{"Anna Schmidt", "Bo", "Cy"}));

    // The query is kept in lower case, and emptyText quotes that form: ABC becomes abc. SCHMIDT
    // below finds Anna Schmidt because case is ignored.
    teachers->setQuery("ABC");
    EXPECT_EQ(teachers->query(), "abc");
    EXPECT_EQ(teachers->body(), ObjectListBody::empty);
    EXPECT_EQ(teachers->emptyText(), "No professors match \"abc\".");
    EXPECT_EQ(teachers->texts().clearSearch, "Clear search");
    teachers->clearSearch();
    EXPECT_EQ(teachers->rows().size(), 3u);
    teachers->setQuery("SCHMIDT");
    EXPECT_EQ(names(*teachers), (std::vector<std::string>{"Anna Schmidt"}));
    teachers->clearSearch();

    // Name ascending is the starting order, so choosing column 0 again turns it round; choosing
    // another column starts ascending.
    teachers->sortBy(0);
    EXPECT_FALSE(teachers->ascending());
    EXPECT_EQ(names(*teachers), (std::vector<std::string>{"Cy", "Bo", "Anna Schmidt"}));
    // Another heading sorts ascending; all three are active, so the ties keep the school's order
    // both ways.
    const auto status = 5u;
    // Guards the fixed index: should the columns be reordered, the test stops here instead of
    // sorting by another column.
    ASSERT_EQ(teachers->columns()[status].key, "active");
    teachers->sortBy(status);
    EXPECT_TRUE(teachers->ascending());
    EXPECT_EQ(teachers->sortColumnIndex(), status);
    EXPECT_EQ(names(*teachers), (std::vector<std::string>{"Anna Schmidt", "Bo", "Cy"}));
    teachers->sortBy(status);
    // Now descending, with equal keys. Merely reversing the ascending rows would give Cy, Bo, Anna
    // Schmidt, which is what this rules out.
    EXPECT_EQ(names(*teachers), (std::vector<std::string>{"Anna Schmidt", "Bo", "Cy"}));
    // A column sorted by its counts read once per row: no teacher has lectures, so ties again.
    const auto lectures = 2u;
    ASSERT_EQ(teachers->columns()[lectures].key, "lectures");
    teachers->sortBy(lectures);
    EXPECT_EQ(names(*teachers), (std::vector<std::string>{"Anna Schmidt", "Bo", "Cy"}));
    teachers->sortBy(lectures);
    EXPECT_FALSE(teachers->ascending());
    EXPECT_EQ(names(*teachers), (std::vector<std::string>{"Anna Schmidt", "Bo", "Cy"}));
}

TEST_F(ObjectListModelTest, KeyedNameAndSeminarSortsAgreeWithTheirComparators) {
    // Case-blind, by UTF-16 code unit ("É" after "C"), ties (equal seminars) in the school's order
    // both ways.
    for (const std::string name : {"ada", "\u00c9mile", "anna"})
        school->addProfessor(std::make_shared<Professor>(name));
    // Bo and anna get the same seminar, so that column 1 has a tie whose order can be checked in
    // both directions.
    for (const auto& teacher : school->professors()) {
        if (teacher->getName() == "Bo" || teacher->getName() == "anna") teacher->setSeminar("maths");
        if (teacher->getName() == "Cy") teacher->setSeminar("Arts");
    }
    const auto teachers = list(professorConfig());
    const auto& config = teachers->configuration();
    for (const std::size_t column : {std::size_t{0}, std::size_t{1}}) {
        ASSERT_TRUE(static_cast<bool>(config.columns[column].sortText)) << column;
        std::vector<std::shared_ptr<Professor>> expected = school->professors();
        const auto& compare = config.columns[column].comparator;
        for (const bool ascending : {true, false}) {
            // Descending swaps the arguments instead of reversing the result, so the stable sort
            // leaves ties in the school's order there too.
            std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
                return ascending ? compare(a, b) < 0 : compare(b, a) < 0;
            });
            // A new list is already sorted by column 0 ascending, and a call would flip it, so the
            // first round makes none. The other three rounds call it and get column 0 descending,
            // column 1 ascending and column 1 descending.
            if (column != 0 || !ascending) teachers->sortBy(column);
            ASSERT_EQ(teachers->ascending(), ascending);
            std::vector<std::string> want;
            for (const auto& teacher : expected) want.push_back(teacher->getName());
            EXPECT_EQ(names(*teachers), want) << column << ascending;
            expected = school->professors();
        }
    }
    // Column 1 was sorted last, so this is a new heading and starts ascending. The six rows are
    // the school's three teachers and the three added; É sorts behind Cy because its code unit
    // lies above those of the plain letters.
    teachers->sortBy(0);
    ASSERT_EQ(teachers->rows().size(), 6u);
    EXPECT_EQ(names(*teachers).front(), "ada");
    EXPECT_EQ(names(*teachers).back(), "\u00c9mile");
}

TEST_F(ObjectListModelTest, AnEmptyKindOffersItsAddButtonAndNoStatistics) {
    for (const auto& room : school->rooms()) school->removeRoom(room->id);
    const auto rooms = list(roomConfig());
    EXPECT_EQ(rooms->body(), ObjectListBody::empty);
    EXPECT_EQ(rooms->emptyText(), "No rooms yet. Click \"Add Room\" to get started.");
    EXPECT_EQ(rooms->texts().addEntity, "Add Room");
    EXPECT_EQ(rooms->texts().addNew, "Add new room");
    EXPECT_EQ(rooms->texts().searchHint, "Search rooms...");
    EXPECT_EQ(rooms->texts().managementView, "Rooms management view");
    EXPECT_FALSE(rooms->showsStatistics());
}

TEST_F(ObjectListModelTest, NotificationsCoalesceIntoOneRefreshPerIdle) {
    const auto teachers = list(professorConfig());
    // Building the list may already have counted refreshes, so the check is on the difference. Two
    // additions and an explicit notification must together add 1, not 3, and nothing before the
    // executor runs.
    const auto before = teachers->refreshCount();
    school->addProfessor(std::make_shared<Professor>("Dee"));
    school->addProfessor(std::make_shared<Professor>("Eve"));
    environment->notifyListeners();
    EXPECT_EQ(teachers->refreshCount(), before);
    executor.runUntilIdle();
    EXPECT_EQ(teachers->refreshCount(), before + 1);
    EXPECT_EQ(teachers->rows().size(), 5u);
}

TEST_F(ObjectListModelTest, AddingStoresNewObjectsAndReportsTakenNames) {
    const auto teachers = list(professorConfig());
    // The teacher dialog stores a new name itself; the list shows it without a message.
    dialogs->answer = [this] {
        // Runs when the list opens the dialog. The dialog model gets the same hook as the list, so
        // messages from either side would be recorded.
        ProfessorDialogModel dialog(*environment);
        dialog.name = "Zoë Example";
        return dialog.save(&messages);
    };
    awaitTask(executor, teachers->add(dialogs));
    EXPECT_EQ(teachers->rows().size(), 4u);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(teachers->busy());

    dialogs->answer = [this] {
        ProfessorDialogModel dialog(*environment);
        // The outer spaces are trimmed and case is ignored, so this collides with Anna Schmidt;
        // the message quotes the name as typed, less the spaces.
        dialog.name = " anna schmidt ";
        return dialog.save(&messages);
    };
    awaitTask(executor, teachers->add(dialogs));
    EXPECT_EQ(teachers->rows().size(), 4u);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Add failed");
    // The escapes are the UTF-8 bytes of curly quotation marks. The literal is split after the
    // first mark because a hex escape takes in all hex digits that follow it, and the first letter
    // of anna is one.
    EXPECT_EQ(messages.shown[0].description,
              "A professor named \xE2\x80\x9C"
              "anna schmidt\xE2\x80\x9D already exists. Names must be unique.");
    messages.shown.clear();

    // The course dialog answers an unstored course; the school refuses the taken name.
    const auto courses = list(courseConfig());
    dialogs->answer = [] { return std::make_shared<Course>("Maths"); };
    awaitTask(executor, courses->add(dialogs));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Add failed");
    // Here the school's refusal arrives as an error, and its text follows the prefix that names
    // the action and the kind.
    EXPECT_EQ(messages.shown[0].description, "Error adding course: A course named \"Maths\" already exists.");
    EXPECT_EQ(school->courses().size(), 2u);
    messages.shown.clear();

    // A group of a taken name: the course gives back its own group, which the list reports.
    select(school->courses()[0], TreeNodeType::groups);
    const auto groups = list(studentGroupConfig());
    dialogs->answer = [] { return std::make_shared<StudentGroup>("a"); };
    awaitTask(executor, groups->add(dialogs));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].description,
              "A student group named \xE2\x80\x9C"
              "a\xE2\x80\x9D already exists. Names must be unique.");
    EXPECT_EQ(groups->rows().size(), 5u);
    messages.shown.clear();

    // A course lecture of a taken name likewise.
    select(school->courses()[0], TreeNodeType::lectures);
    const auto lectures = list(courseLectureConfig());
    dialogs->answer = [] { return std::make_shared<CourseLecture>("algebra"); };
    awaitTask(executor, lectures->add(dialogs));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].description,
              "A lecture named \xE2\x80\x9C"
              "algebra\xE2\x80\x9D already exists. Names must be unique.");
    messages.shown.clear();

    // A meeting of a taken name: no message from the dialog, no session for the older meeting.
    const auto meetings = list(meetingConfig());
    const auto staff = school->meetings()[0];
    // Counted beforehand, so that a session added to the older meeting by mistake would show as a
    // difference.
    const auto staffSessions = staff->getSessions().size();
    dialogs->answer = [this] {
        MeetingDialogModel dialog(*environment);
        dialog.name = "STAFF";
        return dialog.save(&messages);
    };
    awaitTask(executor, meetings->add(dialogs));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Add failed");
    EXPECT_EQ(staff->getSessions().size(), staffSessions);
    EXPECT_EQ(school->meetings().size(), 1u);
    messages.shown.clear();

    // Cancelled: nothing happens and the list is not busy any more.
    dialogs->answer = nullptr;
    awaitTask(executor, teachers->add(dialogs));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(teachers->busy());
    EXPECT_EQ(teachers->rows().size(), 4u);
}

TEST_F(ObjectListModelTest, AGroupThatNoCourseStoresIsAnAddFailure) {
    // A course without a school stores no group and gives back nothing.
    const auto loose = std::make_shared<Course>("Loose");
    // The configuration's addObject is called directly, with no list around it: it must turn the
    // empty result into an error rather than pass null on.
    auto config = studentGroupConfig();
    EXPECT_THROW(config.addObject(loose, std::make_shared<StudentGroup>("Z")), StateError);
}

TEST_F(ObjectListModelTest, TheBusyFlagCoversTheOpenDialogAndAClosedListStaysSilent) {
    const auto teachers = list(professorConfig());
    dialogs->holdOpen = true;
    // The name is already taken, so the answer gives the list something to complain about, and the
    // empty message record below says more.
    dialogs->answer = [] { return std::make_shared<Professor>("Anna Schmidt"); };
    // Launched, not awaited: awaiting would need the dialog to answer, and it is held open. The
    // list is closed before release(), so the answer reaches a closed list.
    const auto running = testing::launchTask(teachers->add(dialogs));
    executor.runUntilIdle();
    EXPECT_TRUE(teachers->busy());
    // The teachers stay listed behind the dialog.
    EXPECT_EQ(teachers->body(), ObjectListBody::table);
    EXPECT_EQ(teachers->rows().size(), 3u);
    EXPECT_EQ(teachers->texts().loading, "Loading professors\xE2\x80\xA6");
    teachers->close();
    dialogs->release();
    executor.runUntil([&] { return running->has_value(); });
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(school->professors().size(), 3u);
}

TEST_F(ObjectListModelTest, DeletingAsksAndReports) {
    const auto teachers = list(professorConfig());
    std::string asked;
    // Cancel: nothing is deleted, busy stays unset.
    awaitTask(executor, teachers->remove(0, answering(false, &asked)));
    EXPECT_EQ(asked,
              "Delete Professor|Are you sure you want to delete this professor?\n\nThis professor has 2 assigned "
              "lectures. Deleting will remove these assignments.");
    EXPECT_EQ(school->professors().size(), 3u);
    EXPECT_FALSE(teachers->busy());
    EXPECT_TRUE(messages.shown.empty());

    awaitTask(executor, teachers->remove(0, answering(true)));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].type, "success");
    EXPECT_EQ(messages.shown[0].title, "Professor deleted");
    EXPECT_EQ(messages.shown[0].description, "Professor \"Anna Schmidt\" has been removed");
    EXPECT_EQ(names(*teachers), (std::vector<std::string>{"Bo", "Cy"}));
    messages.shown.clear();

    // The school no longer has the teacher when the removal comes.
    auto refusing = professorConfig();
    // A false result stands for an object that was already gone, and the list turns it into Delete
    // failed. Row 0 is Bo now that Anna Schmidt has been removed.
    refusing.removeObject = [](const auto&, std::int64_t) { return false; };
    const auto stale = list(std::move(refusing));
    awaitTask(executor, stale->remove(0, answering(true)));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Delete failed");
    EXPECT_EQ(messages.shown[0].description,
              "Could not delete professor \xE2\x80\x9C"
              "Bo\xE2\x80\x9D. It may have already been removed "
              "\xE2\x80\x94 try refreshing.");
    messages.shown.clear();

    // A group already gone from its course.
    select(school->courses()[0], TreeNodeType::groups);
    const auto groups = list(studentGroupConfig());
    // Deleted behind the list's back, with no run of the executor before the removal is started,
    // so row 0 can still name the group that the course has lost.
    school->courses()[0]->deleteGroup(school->courses()[0]->studentGroups()[0]);
    awaitTask(executor, groups->remove(0, answering(true)));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].description, "Error deleting student group: Group not found");
    EXPECT_FALSE(groups->busy());
}

TEST_F(ObjectListModelTest, RowsOfferOnlyTheButtonsTheirKindAllows) {
    select(school->courses()[0], TreeNodeType::lectures);
    const auto lectures = list(courseLectureConfig());
    ASSERT_EQ(lectures->rows().size(), 2u);
    for (const auto& row : lectures->rows()) {
        EXPECT_FALSE(row.editable) << row.name;
        EXPECT_EQ(row.deletable, row.name != "Break") << row.name;
    }
    // A blocked delete warns and asks nothing.
    std::size_t breakRow = lectures->rows()[0].name == "Break" ? 0 : 1;
    bool asked = false;
    awaitTask(executor, lectures->remove(breakRow, [&asked](std::string, std::string) -> Task<bool> {
        // Answers yes if asked, so a question would let the removal go ahead; the flag shows
        // whether it came.
        asked = true;
        co_return true;
    }));
    EXPECT_FALSE(asked);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].type, "warning");
    EXPECT_EQ(messages.shown[0].title, "Cannot delete");

    school->addStandBy(std::make_shared<StandBy>("Reserve"));
    const auto standBys = list(standByConfig());
    ASSERT_EQ(standBys->rows().size(), 1u);
    EXPECT_FALSE(standBys->rows()[0].editable);
    EXPECT_TRUE(list(professorConfig())->rows()[0].editable);
}

TEST_F(ObjectListModelTest, EditingStoresThroughTheConfigurationAndReportsFailures) {
    const auto courses = list(courseConfig());
    const auto social = school->courses()[1];
    dialogs->answer = [social] {
        // Renames the stored course object itself instead of answering with a changed copy. The
        // clash with Maths therefore comes up when the configuration stores the answer, after the
        // dialog has finished.
        social->setName("Maths");
        return social;
    };
    ASSERT_EQ(names(*courses), (std::vector<std::string>{"Maths", "Social Studies"}));
    awaitTask(executor, courses->edit(1, dialogs));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Edit failed");
    EXPECT_EQ(messages.shown[0].description, "Error editing course: A course named \"Maths\" already exists.");
    EXPECT_FALSE(courses->busy());
}

TEST_F(ObjectListModelTest, AReplacedSchoolIsFoundAgainSoAddsAreNotLost) {
    const auto folder = std::filesystem::temp_directory_path() / ("mv-object-list-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "lindenhof.mvx").string();
    // A document of its own with a real path, since loading must find a file that was saved
    // before.
    const auto document = std::make_shared<DataEnvironment>(executor, path, testing::objectListSchool());
    awaitTask(executor, document->saveToFile());
    const auto teachers = std::make_shared<ObjectListModel<Professor>>(professorConfig(), document, bus,
                                                                       [this]() -> MessagesHook* { return &messages; });
    const auto first = document->school();
    awaitTask(executor, document->loadFromFile());
    // Loading makes a new School object. The list must move to it, as additions to the old one
    // would not be in the document any more.
    ASSERT_NE(document->school(), first);
    executor.runUntilIdle();
    EXPECT_EQ(teachers->generator(), document->school());

    // A course deleted in another window leaves the course lists without a generator.
    const auto course = document->school()->courses()[0];
    // Sent before the list is made, which takes up the latest selection when it starts. The course
    // comes from the reloaded school, and its removal from there is what the list must notice.
    select(course, TreeNodeType::groups);
    const auto groups = std::make_shared<ObjectListModel<StudentGroup>>(
        studentGroupConfig(), document, bus, [this]() -> MessagesHook* { return &messages; });
    EXPECT_EQ(groups->generator(), course);
    document->school()->removeCourse(course->id);
    executor.runUntilIdle();
    EXPECT_EQ(groups->generator(), nullptr);
    EXPECT_EQ(groups->body(), ObjectListBody::noGenerator);
    // The fixture's destructor disposes only its own environment, so this one is closed down here:
    // first the lists that use it, then the document, then its folder.
    teachers->close();
    groups->close();
    document->dispose();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace morvalen
