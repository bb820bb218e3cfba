/*
 * Backs a panel that makes a course's lectures optional or mandatory and, for optional ones,
 * chooses which groups take them. cards() reads the objects into plain values for display. The two
 * setters get ids back, look the objects up again, change them and report the change to the
 * environment. Both also request a rebuild, so the display is renewed from the objects and not
 * edited in place.
 */
#include "ui/panels/entities/optional_lectures_model.h"

#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/student_group.h"

namespace morvalen {

OptionalLecturesModel::OptionalLecturesModel(std::shared_ptr<DataEnvironment> environment,
                                             std::shared_ptr<MVObject> entity)
    : PanelFlowModel(std::move(environment)), _entity(std::move(entity)) {}

// Null when the entity is missing or is not a course; the lists below are then empty and
// emptyText() names the reason.
std::shared_ptr<Course> OptionalLecturesModel::course() const {
    return std::dynamic_pointer_cast<Course>(_entity);
}

std::vector<std::shared_ptr<CourseLecture>> OptionalLecturesModel::lectures() const {
    std::vector<std::shared_ptr<CourseLecture>> shown;
    if (const auto course = this->course()) {
        for (const auto& lecture : course->courseLectures()) {
            // Lectures with a negative id are left out. As _lecture() searches this same list, the
            // setters cannot reach them either.
            if (lecture->id >= 0) shown.push_back(lecture);
        }
    }
    return shown;
}

std::vector<std::shared_ptr<StudentGroup>> OptionalLecturesModel::selectableGroups() const {
    std::vector<std::shared_ptr<StudentGroup>> groups;
    if (const auto course = this->course()) {
        for (const auto& group : course->studentGroups()) {
            // Diversification groups get no chip, and setGroupPerforms() refuses them because it
            // searches this list too.
            if (!group->isDiversification()) groups.push_back(group);
        }
    }
    return groups;
}

// Finds the group's own entry among the lecture's group lectures. Groups are compared by id, not
// by pointer, an entry without a group is passed over, and null means this group has none.
std::shared_ptr<GroupLecture> OptionalLecturesModel::groupLectureFor(CourseLecture& lecture,
                                                                     const StudentGroup& group) {
    for (const auto& groupLecture : lecture.groupLectures()) {
        const auto owner = groupLecture->studentGroup();
        if (owner && owner->id == group.id) return groupLecture;
    }
    return nullptr;
}

// No value means there are cards to show. The course is checked first because lectures() is empty
// without one as well, and the wrong text would appear.
std::optional<std::string> OptionalLecturesModel::emptyText(const S& texts) const {
    if (!course()) return texts.optionalLecturesNoCourse();
    if (lectures().empty()) return texts.optionalLecturesNoLectures();
    return std::nullopt;
}

std::vector<OptionalLecturesModel::LectureCard> OptionalLecturesModel::cards(const S& texts) const {
    std::vector<LectureCard> cards;
    // Every card asks the school for its lecture's group lectures: the look-ups answer from maps
    // while the cards are read.
    std::optional<SchoolLookupScope> lookups;
    // Held in an optional because the scope needs a school; once opened, it lasts until this
    // function returns.
    if (const auto school = this->school()) lookups.emplace(*school);
    const auto groups = selectableGroups();
    for (const auto& lecture : lectures()) {
        LectureCard card;
        card.lectureId = lecture->id;
        card.name = lecture->getName();
        card.optional = lecture->optional;
        // A mandatory lecture is for all groups, so its card ends here without chips and offers
        // only the switch to optional.
        if (!lecture->optional) {
            card.status = texts.optionalLecturesMandatoryAllGroups();
            card.action = texts.optionalLecturesMakeOptional();
            cards.push_back(std::move(card));
            continue;
        }
        card.action = texts.optionalLecturesMakeMandatory();
        // Resolved once per lecture: each group's look-up then only walks this list.
        std::vector<std::shared_ptr<GroupLecture>> groupLectures;
        _guarded("Finding the group lectures", [&] { groupLectures = lecture->groupLectures(); });
        long long taking = 0;
        for (const auto& group : groups) {
            GroupChip chip;
            chip.groupId = group->id;
            chip.label = group->getName();
            std::shared_ptr<GroupLecture> groupLecture;
            // The same match by id as in groupLectureFor(), but over the list fetched above, so
            // the lecture is not asked again for each group.
            for (const auto& candidate : groupLectures) {
                const auto owner = candidate->studentGroup();
                if (owner && owner->id == group->id) {
                    groupLecture = candidate;
                    break;
                }
            }
            // A group without a group lecture still gets a chip, disabled and unselected, because
            // setGroupPerforms() would find nothing to change for it.
            chip.enabled = groupLecture != nullptr;
            chip.selected = groupLecture && groupLecture->isDoOptional();
            if (chip.selected) ++taking;
            card.chips.push_back(std::move(chip));
        }
        // The total counts the disabled chips too: with three groups, of which two take the
        // lecture and one has no group lecture, the text gets 2 and 3.
        card.status = texts.optionalLecturesGroupsPerforming(taking, static_cast<long long>(groups.size()));
        if (groups.empty()) card.noGroups = texts.optionalLecturesNoGroups();
        cards.push_back(std::move(card));
    }
    return cards;
}

std::shared_ptr<CourseLecture> OptionalLecturesModel::_lecture(std::int64_t lectureId) const {
    for (const auto& lecture : lectures()) {
        if (lecture->id == lectureId) return lecture;
    }
    return nullptr;
}

void OptionalLecturesModel::setOptional(std::int64_t lectureId, bool optional) {
    // Requested before the look-up, so an id that is no longer found still leads to a fresh
    // display.
    _requestRebuild();
    const auto lecture = _lecture(lectureId);
    if (!lecture) return;
    _guarded("Setting the lecture optional", [&] {
        lecture->optional = optional;
        lecture->notifyListeners();
        // Making a lecture mandatory marks all its group lectures as taken, so if it becomes
        // optional again later, it starts with those groups selected. Making it optional leaves
        // the marks as they are.
        if (!optional) {
            for (const auto& groupLecture : lecture->groupLectures()) {
                if (!groupLecture->isDoOptional()) groupLecture->setDoOptional(true);
            }
        }
    });
    // Lecture 12 made optional, for example, is reported as {"id": 12, "isOptional": true}.
    nlohmann::ordered_json value = {{"id", lecture->id}, {"isOptional", optional}};
    if (_environment) {
        _environment->applyChange(
            DataChange(ChangeType::updated, "courseLecture", std::to_string(lecture->id), value,
                       "Lecture \"" + lecture->getName() + "\" set " + (optional ? "optional" : "mandatory")));
    }
}

void OptionalLecturesModel::setGroupPerforms(std::int64_t lectureId, std::int64_t groupId, bool performs) {
    // Also a refused change shows the chips as the model has them again.
    _requestRebuild();
    const auto lecture = _lecture(lectureId);
    if (!lecture) return;
    std::shared_ptr<StudentGroup> group;
    for (const auto& candidate : selectableGroups()) {
        if (candidate->id == groupId) group = candidate;
    }
    // Reached with no group when the id is unknown or belongs to a diversification group; nothing
    // is changed then.
    if (!group) return;
    const auto groupLecture = groupLectureFor(*lecture, *group);
    if (!groupLecture) return;
    // Remembered so that only a real change is reported. If the mark was false, true is asked for
    // and the setter leaves it false, the comparison below finds no difference and the environment
    // hears nothing; the same goes for asking for the value it already has.
    const bool before = groupLecture->isDoOptional();
    _guarded("Setting whether the group takes the lecture", [&] { groupLecture->setDoOptional(performs); });
    if (groupLecture->isDoOptional() != before && _environment) {
        nlohmann::ordered_json value = {{"id", groupLecture->id}, {"doOptional", performs}};
        _environment->applyChange(DataChange(
            ChangeType::updated, "groupLecture", std::to_string(groupLecture->id), value,
            group->getName() + (performs ? " performs" : " does not perform") + " \"" + lecture->getName() + "\""));
    }
}

}  // namespace morvalen
