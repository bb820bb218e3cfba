/*
 * Lists and edits the relations between one course lecture and others of the school. A relation is
 * stored as a pair: the chosen one and its mirror with the lectures swapped, so each lecture sees
 * it from its own side. Adding writes both and deleting looks for the mirror to remove both, in
 * the school's list and in the lectures' own. Relations name lectures by id as text, so ids are
 * turned into strings before comparing. Choices and edits end in _changed.
 */
#include "ui/panels/sync/lecture_relations_model.h"

#include <algorithm>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/relations/lecture_relation.h"
#include "objects/school.h"

namespace morvalen {
namespace {

// Looks for this very object, not for one with equal content, which tells addRelation whether the
// school took the relation.
bool relationsHeld(const School& school, const std::shared_ptr<LectureRelation>& relation) {
    const auto relations = school.lectureRelations();
    return std::find(relations.begin(), relations.end(), relation) != relations.end();
}

// Relations made here carry no id of their own; each gets the next one the school does not use,
// so every lecture's id list names each relation apart.
std::int64_t relationsNextFreeId(const School& school) {
    // Ids 3 and 7 give 8: gaps are not filled again. A school without relations gives 1, and
    // negative ids do not count.
    std::int64_t highest = 0;
    for (const auto& relation : school.lectureRelations()) highest = std::max(highest, relation->id);
    return highest + 1;
}

}  // namespace

LectureRelationsModel::LectureRelationsModel(std::shared_ptr<DataEnvironment> environment,
                                             std::shared_ptr<MVObject> entity)
    : _environment(std::move(environment)), _entity(std::move(entity)) {}

// The order here is the order of the groups in sections(). The list is built once and lasts, so
// the reference stays valid.
const std::vector<std::string>& LectureRelationsModel::kindNames() {
    static const std::vector<std::string> kinds{"AlwaysBefore", "AlwaysAfter", "AlwaysSameDay",
                                                "NeverBefore",  "NeverAfter",  "NeverSameDay"};
    return kinds;
}

std::string LectureRelationsModel::kindLabel(const std::string& kind) {
    const S s = S::of();
    if (kind == "AlwaysBefore") return s.lectureMgmtPanelsAlwaysBefore();
    if (kind == "AlwaysAfter") return s.lectureMgmtPanelsAlwaysAfter();
    if (kind == "AlwaysSameDay") return s.lectureMgmtPanelsAlwaysSameDay();
    if (kind == "NeverBefore") return s.lectureMgmtPanelsNeverBefore();
    if (kind == "NeverAfter") return s.lectureMgmtPanelsNeverAfter();
    if (kind == "NeverSameDay") return s.lectureMgmtPanelsNeverSameDay();
    // An unknown kind appears under its raw name instead of an empty label.
    return kind;
}

std::string LectureRelationsModel::kindIcon(const std::string& kind) {
    if (kind == "AlwaysBefore") return "go-up-symbolic";
    if (kind == "AlwaysAfter") return "go-down-symbolic";
    if (kind == "AlwaysSameDay") return "x-office-calendar-symbolic";
    if (kind == "NeverBefore" || kind == "NeverAfter") return "action-unavailable-symbolic";
    if (kind == "NeverSameDay") return "user-busy-symbolic";
    return "insert-link-symbolic";
}

// "A before B" says the same as "B after A", so these kinds swap. The same-day kinds read alike
// from both sides and map to themselves; mirroring twice gives the first kind back.
std::string LectureRelationsModel::mirrorKind(const std::string& kind) {
    if (kind == "AlwaysBefore") return "AlwaysAfter";
    if (kind == "AlwaysAfter") return "AlwaysBefore";
    if (kind == "NeverBefore") return "NeverAfter";
    if (kind == "NeverAfter") return "NeverBefore";
    return kind;
}

std::shared_ptr<LectureRelation> LectureRelationsModel::createRelation(const std::string& kind,
                                                                       const std::string& firstId,
                                                                       const std::string& secondId) {
    auto relation = LectureRelation::createOfType(kind);
    // A kind that createOfType does not know becomes AlwaysBefore. That one has to be known, as
    // the result is used without a further test.
    if (!relation) relation = LectureRelation::createOfType("AlwaysBefore");
    relation->setLecture1ID(firstId);
    relation->setLecture2ID(secondId);
    return relation;
}

std::string LectureRelationsModel::targetLabel(const CourseLecture& lecture) {
    const auto course = lecture.getCourse();
    return (course ? course->getName() : std::string()) + " - " + lecture.getName();
}

// Null without an environment; the methods that use it test for that and then return nothing or do
// nothing.
std::shared_ptr<School> LectureRelationsModel::_school() const {
    return _environment ? _environment->school() : nullptr;
}

// Null for an entity that is neither kind of lecture; the lists are then empty and the edits do
// nothing.
std::shared_ptr<CourseLecture> LectureRelationsModel::lecture() const {
    if (auto own = std::dynamic_pointer_cast<CourseLecture>(_entity)) return own;
    // A group lecture's relations are those of the course lecture it instantiates.
    if (const auto group = std::dynamic_pointer_cast<GroupLecture>(_entity)) return group->courseLecture();
    return nullptr;
}

void LectureRelationsModel::chooseKind(const std::string& kind) {
    // An empty kind leaves the earlier choice in place.
    if (kind.empty()) return;
    _chosenKind = kind;
    _changed();
}

// Null is accepted and clears the choice, after which addRelation does nothing.
void LectureRelationsModel::chooseTarget(std::shared_ptr<CourseLecture> target) {
    _chosenTarget = std::move(target);
    _changed();
}

std::vector<std::shared_ptr<LectureRelation>> LectureRelationsModel::relationsForLecture() const {
    const auto own = lecture();
    const auto school = _school();
    if (!own || !school) return {};
    const std::string idText = std::to_string(own->id);
    std::vector<std::shared_ptr<LectureRelation>> found;
    for (const auto& relation : school->lectureRelations()) {
        // Matches either side, so a stored pair shows up twice, as the relation and as its mirror.
        if (relation->lecture1ID == idText || relation->lecture2ID == idText) found.push_back(relation);
    }
    return found;
}

std::vector<RelationSection> LectureRelationsModel::sections() const {
    const auto own = lecture();
    const auto school = _school();
    if (!own || !school) return {};
    const std::string idText = std::to_string(own->id);
    const auto relations = relationsForLecture();
    const S s = S::of();
    std::vector<RelationSection> sections;
    for (const auto& kind : kindNames()) {
        RelationSection section{kind, kindLabel(kind), {}};
        for (const auto& relation : relations) {
            // Only relations that have this lecture first count. For 7 before 9 the school holds
            // (7, 9, AlwaysBefore) and (9, 7, AlwaysAfter): lecture 7 gets one card under the
            // first kind and lecture 9 one under the second, not two each.
            if (relation->lecture1ID != idText || relation->getRelationType() != kind) continue;
            // The title starts as the unknown-lecture text and keeps it if no lecture is found for
            // the second id.
            RelationCard card{relation, kindIcon(kind), s.lectureMgmtPanelsUnknownLecture(), std::nullopt};
            // Course and group lectures share id numbers; a relation names course lectures only.
            if (relation->lecture2ID) {
                if (const auto other = school->findCourseLectureById(*relation->lecture2ID)) {
                    card.title = other->getName();
                    if (const auto course = other->getCourse()) card.subtitle = course->getName();
                }
            }
            section.cards.push_back(std::move(card));
        }
        // Kinds without a card are left out, so the result can be empty.
        if (!section.cards.empty()) sections.push_back(std::move(section));
    }
    return sections;
}

std::vector<std::shared_ptr<CourseLecture>> LectureRelationsModel::availableTargets() const {
    const auto own = lecture();
    const auto school = _school();
    if (!own || !school) return {};
    std::vector<std::shared_ptr<CourseLecture>> targets;
    for (const auto& course : school->courses()) {
        for (const auto& candidate : course->courseLectures()) {
            // Leaves out the lecture itself and those with a negative id.
            if (candidate && candidate->id != own->id && candidate->id >= 0) targets.push_back(candidate);
        }
    }
    return targets;
}

void LectureRelationsModel::addRelation() {
    const auto own = lecture();
    const auto school = _school();
    if (!own || !school || !_chosenTarget) return;
    const std::string first = std::to_string(own->id);
    const std::string second = std::to_string(_chosenTarget->id);

    auto relation = createRelation(_chosenKind, first, second);
    relation->id = relationsNextFreeId(*school);
    school->addLectureRelation(relation);
    // The lecture lists only a relation that the school really holds, so the two do not drift
    // apart.
    if (relationsHeld(*school, relation)) own->addRelation(*relation);

    auto mirror = createRelation(mirrorKind(_chosenKind), second, first);
    // Counted only after the first relation was added: with 5 as the highest id the relation gets
    // 6 and the mirror 7. Taking both ids beforehand would give 6 twice.
    mirror->id = relationsNextFreeId(*school);
    school->addLectureRelation(mirror);
    if (relationsHeld(*school, mirror)) _chosenTarget->addRelation(*mirror);

    // Clears the target, so calling this again without a new choice adds nothing; the kind stays
    // chosen.
    _chosenTarget.reset();
    _changed();
}

void LectureRelationsModel::deleteRelation(const std::shared_ptr<LectureRelation>& relation) {
    const auto own = lecture();
    const auto school = _school();
    if (!own || !school || !relation) return;
    const std::string mirror = mirrorKind(relation->getRelationType());
    std::shared_ptr<LectureRelation> found;
    for (const auto& candidate : school->lectureRelations()) {
        // The mirror has the ids swapped and the mirrored kind; the first match is taken. The
        // relation itself is skipped, because a same-day kind is its own mirror and would match
        // itself if both ids were equal.
        if (candidate != relation && candidate->lecture1ID == relation->lecture2ID &&
            candidate->lecture2ID == relation->lecture1ID && candidate->getRelationType() == mirror) {
            found = candidate;
            break;
        }
    }
    school->removeLectureRelation(relation);
    own->deleteRelation(*relation);
    if (found) {
        school->removeLectureRelation(found);
        // The mirror was listed by the other lecture, so it is removed there and not from this
        // one.
        if (const auto other = school->findCourseLectureById(relation->lecture2ID.value_or(""))) {
            other->deleteRelation(*found);
        }
    }
    _changed();
}

void LectureRelationsModel::_changed() {
    // Without a callback a change goes unannounced.
    if (_onChanged) _onChanged();
}

}  // namespace morvalen
