/*
 * Exercises the models behind the dialogs for teachers, rooms, meetings, stand-bys, courses and
 * student groups against a small school in memory. A model is built with the environment, plus the
 * existing object when editing; its public fields are set as a form would set them, the checks are
 * read, and save() or update() writes the result. Where things end up differs by kind: teachers,
 * rooms, meetings and stand-bys are stored in the school by save(), while a new course or group is
 * just returned. The shared school, change history and message list show what really happened.
 */
#include "ui/dialogs/entities/entity_dialog_models.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "interfaces/messages_hook.h"
#include "objects/room_category.h"
#include "objects/sessions/session.h"
#include "services/localization/app_strings.h"
#include "support/object_list_school.h"
#include "ui/dialogs/dialog_form_rules.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

// Records each message as one line, its kind followed by the text, so a test can compare the whole
// list. An empty list proves that nothing was shown. Only errors keep their detail text.
class EntityDialogMessages : public MessagesHook {
public:
    std::vector<std::string> lines;
    void showSuccess(const std::string& t, const std::optional<std::string>&) override {
        lines.push_back("success " + t);
    }
    void showInfo(const std::string& t, const std::optional<std::string>&) override { lines.push_back("info " + t); }
    void showWarning(const std::string& t, const std::optional<std::string>&) override {
        lines.push_back("warning " + t);
    }
    void showError(const std::string& t, const std::optional<std::string>& d) override {
        lines.push_back("error " + t + ": " + d.value_or(""));
    }
};

// Each test gets its own school and environment, so names, ids and history records from one test
// cannot reach another.
struct EntityDialogModelsTest : ::testing::Test {
    ManualExecutor executor;
    std::shared_ptr<School> school = testing::objectListSchool();
    DataEnvironment environment{executor, "untitled.mvx", school};
    EntityDialogMessages messages;
    // Log output is discarded during a test. setWriter() hands back the writer it replaces, which
    // the destructor needs to restore it.
    LogSink::Writer previousLog = LogSink::setWriter([](std::string_view) {});

    ~EntityDialogModelsTest() override {
        // Disposed while the silent writer is still installed, so anything logged on the way out
        // is dropped as well.
        environment.dispose();
        LogSink::setWriter(previousLog);
    }
    std::shared_ptr<Course> maths() const { return school->courses()[0]; }
    // Matches the exact name and returns null when there is none. The tests dereference the result
    // directly, so they may ask just for groups the course has.
    std::shared_ptr<StudentGroup> group(const std::string& name) const {
        for (const auto& g : maths()->studentGroups()) {
            if (g->getName() == name) return g;
        }
        return nullptr;
    }
    // Counts the history records of one entity type, which shows that a refused save left no
    // record behind.
    std::size_t recordsOf(const std::string& entityType) const {
        std::size_t count = 0;
        for (const auto& change : environment.changeHistory()) count += change.entityType() == entityType ? 1 : 0;
        return count;
    }
};

TEST_F(EntityDialogModelsTest, NameChecksOfEveryKind) {
    struct Case {
        std::string value;
        std::optional<std::string> professor, room, meeting, standBy, course, group;
    };
    // An empty optional means the check has no complaint.
    const std::optional<std::string> none;
    const std::string minLength = "Name must be at least 2 characters";
    // Each row holds one input and the message expected from each kind. Names are trimmed first,
    // so " A " counts as one character: too short for teachers, rooms, meetings and stand-bys,
    // allowed for a course, and long enough for a group, where it meets the existing A instead.
    const Case cases[] = {
        {"  ", "Name is required", "Name is required", "Meeting name is required", "Name is required",
         "Course name is required", "Please enter a group name"},
        // The course already has a group "A": a new one may not take its name.
        {" A ", minLength, minLength, minLength, minLength, none,
         "A student group named \u201CA\u201D already exists. Names must be unique."},
        {" Ann ", none, none, none, none, none, none},
    };
    for (const auto& c : cases) {
        ProfessorDialogModel professor(environment);
        professor.name = c.value;
        // The teacher model checks all its fields at once and returns one error per field; the
        // other kinds have a check for the name alone.
        EXPECT_EQ(professor.check().name, c.professor) << c.value;
        RoomDialogModel room(environment);
        room.name = c.value;
        EXPECT_EQ(room.checkName(), c.room) << c.value;
        MeetingDialogModel meeting(environment);
        meeting.name = c.value;
        EXPECT_EQ(meeting.checkName(), c.meeting) << c.value;
        StandByDialogModel standBy(environment);
        standBy.name = c.value;
        EXPECT_EQ(standBy.checkName(), c.standBy) << c.value;
        CourseDialogModel course(environment);
        course.name = c.value;
        EXPECT_EQ(course.checkName(), c.course) << c.value;
        StudentGroupDialogModel groupDialog(environment, maths());
        groupDialog.name = c.value;
        EXPECT_EQ(groupDialog.checkName(), c.group) << c.value;
    }
    // One failing field shows under the field alone.
    ProfessorDialogModel single(environment);
    single.name = "A";
    EXPECT_EQ(single.summary(), std::nullopt);
}

TEST_F(EntityDialogModelsTest, RenamesToANameTheKindAlreadyHasAreRefused) {
    const auto duplicate = [](const std::string& entity, const std::string& name) {
        return appStrings().objectGeneratorListDuplicateName(entity, name);
    };
    // Guards the premise of the cases below: the teacher being edited is Anna Schmidt, so "bo"
    // belongs to somebody else.
    ASSERT_EQ(school->professors()[0]->getName(), "Anna Schmidt");
    ProfessorDialogModel professor(environment, school->professors()[0]);
    professor.name = " bo ";
    // The message quotes what was typed, trimmed but in its own letter case, and not the stored
    // spelling.
    EXPECT_EQ(professor.check().name, duplicate("professor", "bo"));
    professor.name = "Anna Schmidt";
    // An edited object is left out of the comparison, otherwise saving without a rename would be
    // refused.
    EXPECT_EQ(professor.check().name, std::nullopt);

    RoomDialogModel room(environment, school->rooms()[0]);
    room.name = "r2";
    EXPECT_EQ(room.checkName(), duplicate("room", "r2"));

    // Taken before Board is added, because an addition can shift positions: in a later test Staff
    // is at index 1 once Council exists.
    const auto staff = school->meetings()[0];
    school->addMeeting(std::make_shared<Meeting>("Board"));
    MeetingDialogModel meeting(environment, staff);
    meeting.name = "STAFF";
    // Changing just the case of its own name is no duplicate, although names are compared without
    // regard to case.
    EXPECT_EQ(meeting.checkName(), std::nullopt);
    meeting.name = "board";
    EXPECT_EQ(meeting.checkName(), duplicate("meeting", "board"));
    meeting.name = "X";
    // The length rule holds for renames too, not just for new meetings.
    EXPECT_EQ(meeting.checkName(), "Name must be at least 2 characters");

    StudentGroupDialogModel groupDialog(environment, maths(), group("A"));
    groupDialog.name = " b";
    EXPECT_EQ(groupDialog.checkName(), duplicate("student group", "b"));

    // Adding under a taken name is refused in the dialog too, so what was typed stays there.
    ProfessorDialogModel newTeacher(environment);
    newTeacher.name = " anna SCHMIDT ";
    EXPECT_EQ(newTeacher.check().name, duplicate("professor", "anna SCHMIDT"));
    RoomDialogModel newRoom(environment);
    newRoom.name = "R2";
    EXPECT_EQ(newRoom.checkName(), duplicate("room", "R2"));
    MeetingDialogModel newMeeting(environment);
    newMeeting.name = "board";
    EXPECT_EQ(newMeeting.checkName(), duplicate("meeting", "board"));
}

TEST_F(EntityDialogModelsTest, TeacherAddRecordsOnlyWhatTheSchoolStored) {
    ProfessorDialogModel invalid(environment);
    invalid.name = " ";
    invalid.seminar = "Drama";
    const auto errors = invalid.check();
    EXPECT_EQ(errors.seminar, "Selected seminar does not exist in school");
    // Two fields fail here, so there is a summary with one "field: message" line for each. With a
    // single failing field it is empty.
    EXPECT_EQ(invalid.summary(), "name: Name is required\nseminar: Selected seminar does not exist in school");

    ProfessorDialogModel add(environment);
    EXPECT_EQ(add.seminarChoices().size(), 3u);
    EXPECT_EQ(add.seminarChoices()[1].label, "Arts");
    EXPECT_EQ(add.profileChoices()[1].value, "1");
    add.name = " Ann ";
    add.seminar = "Arts";
    add.profileId = "1";
    const auto ann = add.save(&messages);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->getName(), "Ann");
    EXPECT_EQ(school->findProfessorById(ann->id), ann);
    EXPECT_EQ(ann->seminar(), "Arts");
    // The newest record is the last one in the history.
    const auto& record = environment.changeHistory().back();
    EXPECT_EQ(record.changeType(), ChangeType::created);
    EXPECT_EQ(record.entityType(), "professor");
    EXPECT_EQ(record.entityId(), std::to_string(ann->id));
    EXPECT_EQ(record.description(), "Professor created: Ann");
    // The record keeps the id and the trimmed name; the seminar and profile are not part of it.
    EXPECT_EQ(record.newValue().get(), (nlohmann::ordered_json{{"id", ann->id}, {"name", "Ann"}}));

    ProfessorDialogModel taken(environment);
    taken.name = "ANNA SCHMIDT";
    const auto refused = taken.save(&messages);
    // A refused save still returns an object, not null. Its id of 0 is what tells the caller that
    // the school did not store it.
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->id, 0);
    // One record for Ann and none for the refusal; likewise the school has four teachers, not
    // five.
    EXPECT_EQ(recordsOf("professor"), 1u);
    EXPECT_EQ(school->professors().size(), 4u);
    // Neither the successful add nor the refused one shows a message, although both were given the
    // hook.
    EXPECT_TRUE(messages.lines.empty());

    // Edit: name, seminar and profile; "None" stores none.
    ProfessorDialogModel edit(environment, ann);
    EXPECT_EQ(edit.name, "Ann");
    edit.name = " Anne ";
    edit.seminar.reset();
    edit.profileId.reset();
    // Editing goes through update(), which writes into the object the model was built with, so ann
    // itself changes.
    edit.update();
    EXPECT_EQ(ann->getName(), "Anne");
    EXPECT_EQ(ann->seminar(), std::nullopt);
    EXPECT_EQ(ann->profileID(), std::nullopt);
}

TEST_F(EntityDialogModelsTest, RoomsJoinAndLeaveTheirCategories) {
    const auto lab = school->findRoomCategoryById(1);
    const auto hall = school->findRoomCategoryById(2);
    RoomDialogModel add(environment);
    EXPECT_EQ(add.categoryChoices().size(), 3u);
    add.name = "Lab 3";
    add.categoryId = 1;
    const auto room = add.save(&messages);
    ASSERT_NE(room, nullptr);
    // The dialog holds the category as a number, while the room stores it as text: 1 becomes "1".
    EXPECT_EQ(room->categoryID, "1");
    // The link is kept on both sides: the room names its category, and the category lists the room
    // after R1, which has id 1.
    EXPECT_EQ(lab->roomIDs(), (std::vector<std::string>{"1", std::to_string(room->id)}));
    EXPECT_EQ(environment.changeHistory().back().description(), "Room created: Lab 3");

    // A taken name stores nothing, joins no category and records nothing.
    RoomDialogModel taken(environment);
    taken.name = " r1 ";
    taken.categoryId = 2;
    EXPECT_EQ(taken.save(&messages)->id, 0);
    EXPECT_TRUE(hall->roomIDs().empty());
    EXPECT_EQ(recordsOf("room"), 1u);

    // Moved: listed by the new category only; the room's other properties stay.
    std::shared_ptr<RoomInstance> r1;
    // Found by name, so the test does not depend on where adding Lab 3 left R1 in the list.
    for (const auto& r : school->rooms()) {
        if (r->getName() == "R1") r1 = r;
    }
    ASSERT_NE(r1, nullptr);
    RoomDialogModel move(environment, r1);
    // The model starts from the room's present category, read back from its text as a number.
    EXPECT_EQ(move.categoryId, 1);
    move.categoryId = 2;
    move.update();
    // R1 has left the lab's list, which keeps just Lab 3, and now appears in the hall's.
    EXPECT_EQ(lab->roomIDs(), (std::vector<std::string>{std::to_string(room->id)}));
    EXPECT_EQ(hall->roomIDs(), (std::vector<std::string>{"1"}));
    // These three are not set through the dialog here, so they show that update() changes the room
    // in place and does not replace it with a fresh one.
    EXPECT_EQ(r1->roomType, "lab");
    EXPECT_EQ(r1->numStudents, 24);
    EXPECT_FALSE(r1->active);
    // A rename that leaves the category keeps it; "None" leaves the category's list too.
    RoomDialogModel rename(environment, r1);
    rename.name = "R1 North";
    rename.update();
    EXPECT_EQ(r1->categoryID, "2");
    // Listed once: saving with an unchanged category does not add the room a second time.
    EXPECT_EQ(hall->roomIDs(), (std::vector<std::string>{"1"}));
    RoomDialogModel clear(environment, r1);
    clear.categoryId.reset();
    clear.update();
    EXPECT_EQ(r1->categoryID, std::nullopt);
    EXPECT_TRUE(hall->roomIDs().empty());
}

TEST_F(EntityDialogModelsTest, CourseNamesAndFields) {
    const S s = appStrings();
    // Calls the rule directly. Without a course to edit, the name is checked as that of a new one.
    const auto check = [&](const std::optional<std::string>& value, const Course* editing = nullptr) {
        return dialog_rules::validateCourseName(environment, s, value, editing);
    };
    EXPECT_EQ(check("maths "), "A course with this name already exists");
    EXPECT_EQ(check("Social  Studies"), "A course with this name already exists");
    // The same name passes once its own course is given as the one being edited.
    EXPECT_EQ(check("Maths", maths().get()), std::nullopt);
    // A missing value is treated like an empty name.
    EXPECT_EQ(check(std::nullopt), "Course name is required");
    EXPECT_EQ(check("History"), std::nullopt);

    CourseDialogModel add(environment);
    EXPECT_EQ(add.cycleChoices()[1].label, "ESO");
    add.name = " History ";
    add.code = " CS101 ";
    add.description = "  ";
    const auto course = add.save();
    EXPECT_EQ(course->getName(), "History");
    EXPECT_EQ(course->courseCode, "CS101");
    EXPECT_EQ(course->cycle, std::nullopt);
    // The fields treat absence differently: a blank description becomes empty text, while a cycle
    // nobody chose stays unset.
    EXPECT_EQ(course->descriptionText, "");
    // The course comes back with id 0 and the school still has two: save() builds it, and adding
    // it is left to the caller.
    EXPECT_EQ(course->id, 0);
    EXPECT_EQ(school->courses().size(), 2u);

    const auto social = school->courses()[1];
    CourseDialogModel edit(environment, social);
    EXPECT_EQ(edit.checkName(), std::nullopt);
    edit.cycle = "BAT";
    edit.name = "Social Science ";
    edit.save();
    EXPECT_EQ(social->getName(), "Social Science");
    EXPECT_EQ(social->cycle, "BAT");
    // The course was inactive before the edit, and saving other fields must not switch it on.
    EXPECT_FALSE(social->active);
}

TEST_F(EntityDialogModelsTest, FeederRowsAndTheirOrder) {
    StudentGroupDialogModel d2(environment, maths(), group("D2"));
    EXPECT_TRUE(d2.offersDiversification());
    EXPECT_TRUE(d2.isDiversification);
    const auto rows = d2.feederRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].group->getName(), "A");
    // A group can feed just one diversification group. A already feeds D1, so D2 shows its row but
    // disables it, with a note saying why.
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_EQ(rows[0].note, "Already feeds D1");
    EXPECT_TRUE(rows[1].enabled);

    StudentGroupDialogModel d1(environment, maths(), group("D1"));
    // The same group A is free to change in D1, the group it feeds.
    EXPECT_TRUE(d1.feederRows()[0].enabled);
    EXPECT_TRUE(d1.feederRows()[0].ticked);
    // Kept ids first, then new ticks in ticking order; a re-ticked id moves to the end.
    d1.setFeeder(12, true);
    d1.setFeeder(13, true);
    d1.setFeeder(11, false);
    d1.setFeeder(11, true);
    d1.save();
    // D1 starts with 11. Ticking 12 and 13 gives 11, 12, 13; unticking 11 leaves 12, 13; ticking
    // it again appends it, giving 12, 13, 11.
    EXPECT_EQ(group("D1")->feederGroupIds, (std::vector<std::int64_t>{12, 13, 11}));

    // A normal group is not among its own feeders.
    StudentGroupDialogModel a(environment, maths(), group("A"));
    for (const auto& row : a.feederRows()) EXPECT_NE(row.group->getName(), "A");

    // Switched off: normal, no feeders.
    StudentGroupDialogModel off(environment, maths(), group("D1"));
    // The feeder ticks are left as they were. Turning the switch off is enough for save() to clear
    // the list.
    off.isDiversification = false;
    off.save();
    EXPECT_FALSE(group("D1")->isDiversification());
    EXPECT_TRUE(group("D1")->feederGroupIds.empty());

    // A course without topics offers no switch; a new group is a normal one, not yet added.
    StudentGroupDialogModel plain(environment, school->courses()[1]);
    EXPECT_FALSE(plain.offersDiversification());
    plain.name = " Z ";
    const auto z = plain.save();
    EXPECT_EQ(z->getName(), "Z");
    EXPECT_FALSE(z->isDiversification());
    // As with courses, the new group is returned without being added, so the course stays empty.
    EXPECT_TRUE(school->courses()[1]->studentGroups().empty());
}

TEST_F(EntityDialogModelsTest, AGroupsFullWeekStartsOnAndIsSavedBothWays) {
    StudentGroupDialogModel fresh(environment, school->courses()[1]);
    EXPECT_TRUE(fresh.complete);
    fresh.name = "Y";
    // The group is read straight from the save, since it belongs to no course yet.
    EXPECT_TRUE(fresh.save()->complete);

    // An edit starts from the group's own value and writes the new one.
    StudentGroupDialogModel untick(environment, maths(), group("A"));
    EXPECT_TRUE(untick.complete);
    untick.complete = false;
    untick.save();
    EXPECT_FALSE(group("A")->complete);
    // A fresh model reads the stored value, which proves that the unticked state was written and
    // not just held by the first dialog.
    StudentGroupDialogModel reopened(environment, maths(), group("A"));
    EXPECT_FALSE(reopened.complete);
    reopened.complete = true;
    reopened.save();
    EXPECT_TRUE(group("A")->complete);

    // A new group left without a full week.
    StudentGroupDialogModel partial(environment, school->courses()[1]);
    partial.name = "Z";
    partial.complete = false;
    EXPECT_FALSE(partial.save()->complete);
}

TEST_F(EntityDialogModelsTest, MeetingsGetOneSessionAndTakenNamesNothing) {
    MeetingDialogModel add(environment);
    add.name = " Council ";
    const auto council = add.save(&messages);
    ASSERT_NE(council, nullptr);
    EXPECT_EQ(school->meetings().size(), 2u);
    // A new meeting gets one session right away, not yet placed in the timetable, so there is
    // something to schedule.
    ASSERT_EQ(council->getSessions().size(), 1u);
    EXPECT_FALSE(council->getSessions()[0]->isScheduled());
    EXPECT_EQ(messages.lines, (std::vector<std::string>{"success Meeting \"Council\" created successfully"}));

    // Cleared so that the check after the refused save sees that save's messages alone.
    messages.lines.clear();
    const auto staff = school->meetings()[1];
    ASSERT_EQ(staff->getName(), "Staff");
    const auto staffSessions = staff->getSessions().size();
    MeetingDialogModel taken(environment);
    taken.name = "staff";
    const auto refused = taken.save(&messages);
    // The refused meeting must be a separate object, not the existing Staff. With id 0 and no
    // sessions, it cannot be mistaken for a stored one.
    EXPECT_NE(refused, staff);
    EXPECT_EQ(refused->id, 0);
    EXPECT_TRUE(refused->getSessions().empty());
    // The existing meeting must not gain a session from the attempt to add its name again.
    EXPECT_EQ(staff->getSessions().size(), staffSessions);
    EXPECT_TRUE(messages.lines.empty());

    MeetingDialogModel rename(environment, council);
    rename.name = " Council B ";
    // Editing hands back the very meeting that was passed in, under its trimmed new name.
    EXPECT_EQ(rename.save(&messages), council);
    EXPECT_EQ(council->getName(), "Council B");
}

TEST_F(EntityDialogModelsTest, StandBysKeepTheirTypeAndSaveOnce) {
    StandByDialogModel dialog(environment);
    dialog.name = "Cover";
    dialog.type = " Reserve ";
    const auto standBy = dialog.save();
    ASSERT_NE(standBy, nullptr);
    // The typed kind is trimmed and kept as the stand-by's free text.
    EXPECT_EQ(standBy->additional(), "Reserve");
    // The saving mark stays set after a successful save, so a second press of the button gets null
    // and the school keeps one stand-by.
    EXPECT_TRUE(dialog.saving());
    EXPECT_EQ(dialog.save(), nullptr);
    EXPECT_EQ(school->standBys().size(), 1u);

    // Names may repeat; a blank type leaves the free text empty.
    StandByDialogModel again(environment);
    // A new model is needed here, because the first would refuse a further save whatever its name.
    again.name = "Cover";
    EXPECT_EQ(again.save()->additional(), "");
    EXPECT_EQ(school->standBys().size(), 2u);
}

}  // namespace
}  // namespace morvalen
