#pragma once

// The rules of the add and edit dialogs of school objects, without any widget: what each field
// starts with, the choices of the drop-downs, the checks on confirmation, what a save stores and
// records. The dialogs in this folder only draw these models and forward input.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

class DataEnvironment;
class MessagesHook;

// One entry of a drop-down: what it shows and the value it stands for (none for "None").
struct DialogChoice {
    std::string label;
    std::optional<std::string> value;
};

// The teacher's add dialog (no teacher) or edit dialog (the teacher).
class ProfessorDialogModel {
public:
    explicit ProfessorDialogModel(DataEnvironment& environment, std::shared_ptr<Professor> professor = nullptr);

    bool isEdit() const noexcept { return _professor != nullptr; }

    std::string name;
    std::optional<std::string> seminar;
    // The profile's id as decimal text.
    std::optional<std::string> profileId;

    // "None", then the school's seminars in text order.
    std::vector<DialogChoice> seminarChoices() const;
    // "None", then the school's teacher profiles by name.
    std::vector<DialogChoice> profileChoices() const;

    struct Errors {
        std::optional<std::string> name;
        std::optional<std::string> seminar;
        std::optional<std::string> profile;
        bool any() const { return name || seminar || profile; }
    };
    // The messages under the fields; a rename to another teacher's name is refused too.
    Errors check() const;
    // With two or more failing fields: "field: message" lines, name, seminar, profile.
    std::optional<std::string> summary() const;

    // Add: the trimmed teacher into the school, and its record when the school stored it. Answers
    // the teacher made (stored or not); none after a failure, which goes to messages.
    std::shared_ptr<Professor> save(MessagesHook* messages);
    // Edit: name, seminar and profile into the teacher; answers it.
    std::shared_ptr<Professor> update();

private:
    DataEnvironment& _environment;
    std::shared_ptr<Professor> _professor;
};

// The room's add dialog (no room) or edit dialog (the room).
class RoomDialogModel {
public:
    explicit RoomDialogModel(DataEnvironment& environment, std::shared_ptr<RoomInstance> room = nullptr);

    bool isEdit() const noexcept { return _room != nullptr; }

    std::string name;
    std::optional<std::int64_t> categoryId;

    // "None", then the school's room categories in the school's order (values: the ids).
    std::vector<DialogChoice> categoryChoices() const;
    std::optional<std::string> checkName() const;

    // Add: the room into the school, into its category and recorded only when the school stored
    // it. Answers the room made; none after a failure, which goes to messages.
    std::shared_ptr<RoomInstance> save(MessagesHook* messages);
    // Edit: the name and the category; a room that changes category leaves the old one's list.
    std::shared_ptr<RoomInstance> update();

private:
    DataEnvironment& _environment;
    std::shared_ptr<RoomInstance> _room;
};

// The course's add dialog (no course) or edit dialog (the course).
class CourseDialogModel {
public:
    explicit CourseDialogModel(DataEnvironment& environment, std::shared_ptr<Course> course = nullptr);

    bool isEdit() const noexcept { return _course != nullptr; }

    std::string name;
    std::string code;
    std::optional<std::string> cycle;
    std::string description;

    // "None", then the school's cycles in stored order.
    std::vector<DialogChoice> cycleChoices() const;
    std::optional<std::string> checkName() const;
    // Add: a new course that nobody holds yet. Edit: the course, changed.
    std::shared_ptr<Course> save();

private:
    DataEnvironment& _environment;
    std::shared_ptr<Course> _course;
};

// The student group dialog of a course: a new group (not added) or one of its groups.
class StudentGroupDialogModel {
public:
    StudentGroupDialogModel(DataEnvironment& environment, std::shared_ptr<Course> course,
                            std::shared_ptr<StudentGroup> group = nullptr);

    bool isEdit() const noexcept { return _group != nullptr; }
    const std::shared_ptr<Course>& course() const noexcept { return _course; }

    std::string name;
    bool isDiversification = false;
    // Every period of the group's week is taught, so a free period is a problem; on for a new group.
    bool complete = true;

    // Only a course with diversification topics offers the switch and the feeders.
    bool offersDiversification() const;

    struct FeederRow {
        std::shared_ptr<StudentGroup> group;
        bool ticked = false;
        bool enabled = true;
        // "Already feeds D1" when another diversification group of the course takes it.
        std::optional<std::string> note;
    };
    // The course's normal groups but the edited one, in the course's order.
    std::vector<FeederRow> feederRows() const;
    // Ticking appends the id (a cleared and re-ticked id moves to the end).
    void setFeeder(std::int64_t groupId, bool ticked);

    std::optional<std::string> checkName() const;
    // The new or edited group with the name, kind, feeders and full week.
    std::shared_ptr<StudentGroup> save();

private:
    DataEnvironment& _environment;
    std::shared_ptr<Course> _course;
    std::shared_ptr<StudentGroup> _group;
    std::vector<std::int64_t> _feederIds;
};

// The meeting's add dialog (no meeting) or rename dialog (the meeting).
class MeetingDialogModel {
public:
    explicit MeetingDialogModel(DataEnvironment& environment, std::shared_ptr<Meeting> meeting = nullptr);

    bool isEdit() const noexcept { return _meeting != nullptr; }

    std::string name;

    std::optional<std::string> checkName() const;
    // Add: the meeting into the school with its first session and the success message; a taken
    // name stores nothing, gives no session and shows nothing, and answers the new, unstored
    // meeting (the list reports it). None after a failure, which goes to messages. Edit: renamed.
    std::shared_ptr<Meeting> save(MessagesHook* messages);

private:
    DataEnvironment& _environment;
    std::shared_ptr<Meeting> _meeting;
};

// The stand-by's add dialog: a name and a type (its free text).
class StandByDialogModel {
public:
    explicit StandByDialogModel(DataEnvironment& environment);

    std::string name;
    std::string type;
    bool saving() const noexcept { return _saving; }

    std::optional<std::string> checkName() const;
    // The stand-by the school holds; none while a save runs or after a failure.
    std::shared_ptr<StandBy> save();

private:
    DataEnvironment& _environment;
    bool _saving = false;
};

}  // namespace morvalen
