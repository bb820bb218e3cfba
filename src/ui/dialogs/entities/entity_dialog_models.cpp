/*
 * Holds the state and rules behind the add and edit dialogs, apart from any widget. A model copies
 * the edited object's values into its public fields, or keeps the defaults when it has no object;
 * the dialog changes those fields, asks for checks, then calls save() or update(). Saving does not
 * run the checks itself, so they must come first. Teachers, rooms, meetings and stand-bys are
 * added to the school here, while a new course or student group is only returned. Objects are
 * shared, so an edit changes the very instance that was passed in.
 */
#include "ui/dialogs/entities/entity_dialog_models.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "interfaces/messages_hook.h"
#include "objects/course.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/room.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/dialog_form_rules.h"
#include "utils/log_sink.h"
#include "utils/text.h"
#include "validation/checks/professor_profile_check.h"

namespace morvalen {
namespace {

// Both sides of a name comparison go through this key, so " Room A " and "room a" count as the
// same name.
std::string entityDialogNameKey(std::string_view name) {
    return text::toLower(text::trim(name));
}

// Another object of the list already has the name (trimmed, ignoring case).
template <typename X>
bool entityDialogNameTaken(const std::vector<std::shared_ptr<X>>& list, const MVObject* self, std::string_view name) {
    const std::string wanted = entityDialogNameKey(name);
    return std::any_of(list.begin(), list.end(), [&](const std::shared_ptr<X>& other) {
        // Self is skipped by address, not by name, so an edited object may keep its own name. When
        // adding, self is null and rules out no stored object.
        return other.get() != self && entityDialogNameKey(other->getName()) == wanted;
    });
}

std::string entityDialogDuplicate(const std::string& entityName, std::string_view name) {
    const S s = appStrings();
    return s.objectGeneratorListDuplicateName(text::toLower(entityName), text::trim(name));
}

// The name checks of teachers and rooms.
std::optional<std::string> entityDialogPlainName(std::string_view name) {
    return ProfessorValidator::validateName(std::string(name));
}

void entityDialogShowError(MessagesHook* messages, const std::string& title, const std::string& logPrefix,
                           const std::exception& error) {
    try {
        // Throwing here sends a missing panel down the same path as a panel that fails: the catch
        // below writes the original error to the log, not this one.
        if (messages == nullptr) throw std::runtime_error("no messages panel");
        messages->showError(title, std::string(error.what()));
    } catch (const std::exception&) {
        LogSink::write(logPrefix + error.what());
    }
}

void entityDialogRecordCreated(DataEnvironment& environment, const std::string& entityType, const MVObject& object,
                               const std::string& description) {
    // The record carries only the id and name, in that order. An object with id 7 named "Ada"
    // gives {"id":7,"name":"Ada"}, with "7" as the entity's id text.
    nlohmann::ordered_json value = {{"id", object.id}, {"name", object.getName()}};
    environment.broadcastChange(
        DataChange(ChangeType::created, entityType, std::to_string(object.id), std::move(value), description));
}

}  // namespace

// ---- Teachers ----

ProfessorDialogModel::ProfessorDialogModel(DataEnvironment& environment, std::shared_ptr<Professor> professor)
    : _environment(environment), _professor(std::move(professor)) {
    if (_professor) {
        name = _professor->getName();
        seminar = _professor->seminar();
        profileId = _professor->profileID();
    }
}

std::vector<DialogChoice> ProfessorDialogModel::seminarChoices() const {
    std::vector<DialogChoice> choices{{appStrings().professorDialogNone(), std::nullopt}};
    auto seminars = _environment.school()->seminars();
    // Sorts a local list by plain string comparison, where capitals precede small letters: "Zoo"
    // comes before "apple".
    std::sort(seminars.begin(), seminars.end());
    for (const auto& entry : seminars) choices.push_back({entry, entry});
    return choices;
}

std::vector<DialogChoice> ProfessorDialogModel::profileChoices() const {
    std::vector<DialogChoice> choices{{appStrings().professorDialogNone(), std::nullopt}};
    auto profiles = _environment.school()->professorProfiles();
    MVObject::sortByName(profiles);
    // The id travels as decimal text because a choice's value is a string; profileId has the same
    // form, so the two can be compared directly.
    for (const auto& profile : profiles) choices.push_back({profile->getName(), std::to_string(profile->id)});
    return choices;
}

ProfessorDialogModel::Errors ProfessorDialogModel::check() const {
    Errors errors;
    errors.name = ProfessorValidator::validateName(name);
    // Adding or renaming to another teacher's name is refused under the field, so the dialog stays
    // open with what was typed.
    if (!errors.name && entityDialogNameTaken(_environment.school()->professors(), _professor.get(), name)) {
        errors.name = entityDialogDuplicate(appStrings().professor(), name);
    }
    errors.seminar = ProfessorValidator::validateSeminar(seminar, _environment.school().get());
    errors.profile = ProfessorValidator::validateProfile(profileId);
    return errors;
}

std::optional<std::string> ProfessorDialogModel::summary() const {
    const auto failing = ProfessorValidator::validateAll(_environment.school().get(), name, profileId, seminar);
    // One failure gives no summary. If name and profile both fail, the result is two lines, "name:
    // ..." and then "profile: ...".
    if (failing.size() < 2) return std::nullopt;
    std::vector<std::string> lines;
    // Walking a fixed list of keys sets the line order, whatever order the result of validateAll()
    // has. A key outside this list would count towards the two above but get no line.
    for (const char* field : {"name", "seminar", "profile"}) {
        if (const auto it = failing.find(field); it != failing.end()) lines.push_back(it->first + ": " + it->second);
    }
    return text::join(lines, "\n");
}

std::shared_ptr<Professor> ProfessorDialogModel::save(MessagesHook* messages) {
    try {
        auto professor = std::make_shared<Professor>(text::trim(name));
        // Seminar and profile are set before the teacher goes to the school, so the stored object
        // and its change record never describe a half-filled teacher.
        professor->setSeminar(seminar);
        professor->setProfileID(profileId);
        const auto stored = _environment.school()->addProfessor(professor);
        // A taken name stores nothing: no record for a teacher the school refused.
        if (stored == professor) {
            entityDialogRecordCreated(_environment, "professor", *professor,
                                      "Professor created: " + professor->getName());
        }
        return professor;
    } catch (const std::exception& error) {
        entityDialogShowError(messages, appStrings().professorDialogErrorCreating(),
                              "Error creating professor: ", error);
        return nullptr;
    }
}

// For edit mode only: _professor is dereferenced without a check, so isEdit() must be true. Unlike
// save(), it catches nothing, and an exception reaches the caller.
std::shared_ptr<Professor> ProfessorDialogModel::update() {
    _professor->setName(text::trim(name));
    _professor->setSeminar(seminar);
    _professor->setProfileID(profileId);
    return _professor;
}

// ---- Rooms ----

RoomDialogModel::RoomDialogModel(DataEnvironment& environment, std::shared_ptr<RoomInstance> room)
    : _environment(environment), _room(std::move(room)) {
    if (_room) {
        name = _room->getName();
        if (_room->categoryID) {
            // The room keeps its category as text. It is preselected only if the text parses and
            // the school still has that category: "12" with no category 12 leaves categoryId
            // empty, which shows as "None".
            if (const auto id = text::parseDecimalTrimmed(*_room->categoryID)) {
                if (_environment.school()->findRoomCategoryById(*id)) categoryId = id;
            }
        }
    }
}

std::vector<DialogChoice> RoomDialogModel::categoryChoices() const {
    std::vector<DialogChoice> choices{{appStrings().professorDialogNone(), std::nullopt}};
    for (const auto& category : _environment.school()->roomCategories()) {
        choices.push_back({category->getName(), std::to_string(category->id)});
    }
    return choices;
}

std::optional<std::string> RoomDialogModel::checkName() const {
    // The plain name rule comes first, so an invalid name gets that message and is not compared
    // with the other rooms.
    if (auto failure = entityDialogPlainName(name)) return failure;
    if (entityDialogNameTaken(_environment.school()->rooms(), _room.get(), name)) {
        return entityDialogDuplicate(appStrings().room(), name);
    }
    return std::nullopt;
}

std::shared_ptr<RoomInstance> RoomDialogModel::save(MessagesHook* messages) {
    try {
        const auto& school = _environment.school();
        auto room = std::make_shared<RoomInstance>(text::trim(name));
        // The school answers with the same pointer when it took the room. Comparing pointers is
        // how a refusal is told apart, since it raises no exception here.
        const bool stored = school->addRoom(room) == room;
        if (stored) {
            if (categoryId) {
                // Looked up again by id at saving time. If the category cannot be found, the room
                // is still stored and recorded, just without a category.
                if (const auto category = school->findRoomCategoryById(*categoryId)) room->setCategory(category);
            }
            entityDialogRecordCreated(_environment, "room", *room, "Room created: " + room->getName());
        }
        return room;
    } catch (const std::exception& error) {
        entityDialogShowError(messages, appStrings().roomDialogErrorCreatingRoom(), "Error creating room: ", error);
        return nullptr;
    }
}

// For edit mode only, as _room must not be null. The order matters: the old category is found from
// categoryID before setCategory() assigns the new one.
std::shared_ptr<RoomInstance> RoomDialogModel::update() {
    const auto& school = _environment.school();
    _room->setName(text::trim(name));
    // Null both for "None" and for an id the school no longer knows; either way the room ends up
    // without a category.
    const auto wanted = categoryId ? school->findRoomCategoryById(*categoryId) : nullptr;
    std::shared_ptr<RoomCategory> previous;
    if (_room->categoryID) {
        if (const auto id = text::parseDecimalTrimmed(*_room->categoryID)) previous = school->findRoomCategoryById(*id);
    }
    // The category's saved list follows the room, so a moved room is listed once.
    if (previous && previous != wanted) previous->deleteRoom(*_room);
    _room->setCategory(wanted);
    return _room;
}

// ---- Courses ----

CourseDialogModel::CourseDialogModel(DataEnvironment& environment, std::shared_ptr<Course> course)
    : _environment(environment), _course(std::move(course)) {
    if (_course) {
        name = _course->getName();
        code = _course->courseCode;
        cycle = _course->cycle;
        description = _course->descriptionText;
    }
}

std::vector<DialogChoice> CourseDialogModel::cycleChoices() const {
    std::vector<DialogChoice> choices{{appStrings().professorDialogNone(), std::nullopt}};
    for (const auto& entry : _environment.school()->cycles()) choices.push_back({entry, entry});
    return choices;
}

std::optional<std::string> CourseDialogModel::checkName() const {
    // The rule gets the edited course as well, or null when adding, so it can tell the course
    // itself from the others.
    return dialog_rules::validateCourseName(_environment, appStrings(), name, _course.get());
}

std::shared_ptr<Course> CourseDialogModel::save() {
    // Editing reuses the instance, so its holders see the changes at once. A new course belongs to
    // the caller, who has to add it to the school.
    auto course = _course ? _course : std::make_shared<Course>(text::trim(name));
    if (_course) course->setName(text::trim(name));
    // The typed texts are trimmed here, while the cycle is stored as chosen from the list.
    course->courseCode = text::trim(code);
    course->setCycle(cycle);
    course->descriptionText = text::trim(description);
    return course;
}

// ---- Student groups ----

StudentGroupDialogModel::StudentGroupDialogModel(DataEnvironment& environment, std::shared_ptr<Course> course,
                                                 std::shared_ptr<StudentGroup> group)
    : _environment(environment), _course(std::move(course)), _group(std::move(group)) {
    if (_group) {
        name = _group->getName();
        isDiversification = _group->isDiversification();
        complete = _group->complete;
        // Copies the feeders without repeats and keeps the first position of each: 4, 7, 4 becomes
        // 4, 7.
        for (const auto id : _group->feederGroupIds) {
            if (std::find(_feederIds.begin(), _feederIds.end(), id) == _feederIds.end()) _feederIds.push_back(id);
        }
    }
}

bool StudentGroupDialogModel::offersDiversification() const {
    // Needs a course: this method, feederRows() and save() dereference _course, while checkName()
    // alone accepts null.
    return !_course->diversificationTopics().empty();
}

std::vector<StudentGroupDialogModel::FeederRow> StudentGroupDialogModel::feederRows() const {
    std::vector<FeederRow> rows;
    const auto diversificationGroups = _course->diversificationGroups();
    for (const auto& group : _course->normalGroups()) {
        // A group cannot feed itself.
        if (_group && group->id == _group->id) continue;
        FeederRow row;
        row.group = group;
        // Ticked and enabled are worked out separately, so a group already chosen here can be
        // ticked and still disabled by another group's claim.
        row.ticked = std::find(_feederIds.begin(), _feederIds.end(), group->id) != _feederIds.end();
        for (const auto& other : diversificationGroups) {
            // The edited group's own feeders must not block it. If group 4 feeds D1, its row is
            // disabled with a note when D2 is edited, but stays enabled when D1 is edited.
            if (_group && other->id == _group->id) continue;
            const auto& feeders = other->feederGroupIds;
            if (std::find(feeders.begin(), feeders.end(), group->id) != feeders.end()) {
                row.enabled = false;
                row.note = appStrings().diverFeederAlreadyFeeds(other->getName());
                // One claim is enough to disable the row; stopping here makes the note name the
                // first such group in the course's order.
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void StudentGroupDialogModel::setFeeder(std::int64_t groupId, bool ticked) {
    // Removing first keeps an id in the list at most once, even if it is ticked twice. With 4, 7,
    // ticking 4 gives 7, 4, and clearing an absent id changes nothing.
    std::erase(_feederIds, groupId);
    if (ticked) _feederIds.push_back(groupId);
}

std::optional<std::string> StudentGroupDialogModel::checkName() const {
    const S s = appStrings();
    // A blank name is caught first, since the duplicate check would compare it as an empty key.
    // The duplicate check covers this course's groups only, so another course may use the same
    // name.
    if (text::isBlank(name)) return s.studentGroupDialogNameRequired();
    if (_course && entityDialogNameTaken(_course->studentGroups(), _group.get(), name)) {
        return entityDialogDuplicate(s.studentGroup(), name);
    }
    return std::nullopt;
}

std::shared_ptr<StudentGroup> StudentGroupDialogModel::save() {
    LogSink::write("StudentGroupDialog._save() called");
    LogSink::write("  Course: " + _course->getName() + " (ID: " + std::to_string(_course->id) + ")");
    auto group = _group ? _group : std::make_shared<StudentGroup>();
    group->setName(text::trim(name));
    group->kind = isDiversification ? GroupKind::diversification : GroupKind::normal;
    // A normal group is saved without feeders, which also clears those an edited group had before.
    // The model keeps _feederIds, so switching back to diversification before saving loses no
    // ticks.
    group->feederGroupIds = isDiversification ? _feederIds : std::vector<std::int64_t>{};
    group->complete = complete;
    LogSink::write("  Created group: " + group->getName() + " (ID: " + std::to_string(group->id) + ")");
    LogSink::write("  Returning group to caller...");
    return group;
}

// ---- Meetings ----

MeetingDialogModel::MeetingDialogModel(DataEnvironment& environment, std::shared_ptr<Meeting> meeting)
    : _environment(environment), _meeting(std::move(meeting)) {
    if (_meeting) name = _meeting->getName();
}

std::optional<std::string> MeetingDialogModel::checkName() const {
    const S s = appStrings();
    const std::string trimmed = text::trim(name);
    if (trimmed.empty()) return s.meetingDialogNameIsRequired();
    // Length is counted in UTF-16 units after trimming, not in bytes: a lone "é" takes two bytes
    // in UTF-8 but counts as 1 and is refused.
    if (text::utf16Length(trimmed) < 2) return s.meetingDialogNameMinLength();
    if (entityDialogNameTaken(_environment.school()->meetings(), _meeting.get(), trimmed)) {
        return entityDialogDuplicate(s.meeting(), trimmed);
    }
    return std::nullopt;
}

std::shared_ptr<Meeting> MeetingDialogModel::save(MessagesHook* messages) {
    // Renaming returns before the try block, so it shows no message and lets an exception through
    // to the caller.
    if (_meeting) {
        _meeting->setName(text::trim(name));
        return _meeting;
    }
    try {
        const auto& school = _environment.school();
        auto meeting = std::make_shared<Meeting>(text::trim(name));
        meeting->setAdditional("");
        meeting->roomRequirements.clear();
        // A taken name: nothing stored, no session, no message; the list reports the duplicate.
        if (school->addMeeting(meeting) != meeting) return meeting;
        // The session comes before the success message, so a failure here goes to the outer catch
        // and success is not announced.
        school->ensureSessionForMeeting(meeting);
        const std::string title = appStrings().meetingDialogCreatedSuccess(meeting->getName());
        // A separate try keeps a missing or failing panel from looking like a failed save: the
        // success goes to the log instead and the meeting is still returned.
        try {
            if (messages == nullptr) throw std::runtime_error("no messages panel");
            messages->showSuccess(title, std::nullopt);
        } catch (const std::exception&) {
            LogSink::write("Meeting created: " + meeting->getName());
        }
        return meeting;
    } catch (const std::exception& error) {
        entityDialogShowError(messages, appStrings().meetingDialogErrorCreating(), "Error creating meeting: ", error);
        return nullptr;
    }
}

// ---- Stand-bys ----

StandByDialogModel::StandByDialogModel(DataEnvironment& environment) : _environment(environment) {}

// Checks only presence and length; it does not compare the name with existing stand-bys.
std::optional<std::string> StandByDialogModel::checkName() const {
    const S s = appStrings();
    const std::string trimmed = text::trim(name);
    if (trimmed.empty()) return s.standByDialogNameRequired();
    if (text::utf16Length(trimmed) < 2) return s.standByDialogNameMinLength(2);
    return std::nullopt;
}

std::shared_ptr<StandBy> StandByDialogModel::save() {
    // Blocks a second save, such as one from a double click, which would add another stand-by. The
    // flag is cleared only on failure, so a retry is possible then, while a model that has saved
    // once answers null from here on.
    if (_saving) return nullptr;
    _saving = true;
    try {
        auto standBy = std::make_shared<StandBy>(text::trim(name));
        // A blank type is not passed on, so the new stand-by keeps its initial additional text.
        if (const std::string trimmed = text::trim(type); !trimmed.empty()) standBy->setAdditional(trimmed);
        return _environment.school()->addStandBy(standBy);
    } catch (const std::exception& error) {
        _saving = false;
        LogSink::write(std::string("Error creating stand-by: ") + error.what());
        return nullptr;
    }
}

}  // namespace morvalen
