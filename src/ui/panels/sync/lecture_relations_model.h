#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

class DataEnvironment;

// One relation as a card of its kind's section.
struct RelationCard {
    std::shared_ptr<LectureRelation> relation;
    std::string icon;
    // The second lecture's name, or "Unknown Lecture".
    std::string title;
    // The second lecture's course name, when it has a course.
    std::optional<std::string> subtitle;
};

// The relations of one kind, under the kind's label.
struct RelationSection {
    std::string kind;
    std::string label;
    std::vector<RelationCard> cards;
};

// The rules of the lecture relations panel: the relations of one course lecture grouped by kind,
// the lectures it may be related to, and adding and deleting a relation together with the mirror
// stated from the other lecture's side. GTK-free; the view draws the sections and the add row.
class LectureRelationsModel {
public:
    LectureRelationsModel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);

    // Called after every choice, addition and deletion.
    void setOnChanged(std::function<void()> onChanged) { _onChanged = std::move(onChanged); }

    // The six kinds in section and choice order.
    static const std::vector<std::string>& kindNames();
    // The localized label; an unknown kind is its own label.
    static std::string kindLabel(const std::string& kind);
    // A themed icon name; a chain link for an unknown kind.
    static std::string kindIcon(const std::string& kind);
    // The kind seen from the other lecture; an unknown kind is its own mirror.
    static std::string mirrorKind(const std::string& kind);
    // A new relation of the kind (an unknown kind makes "AlwaysBefore") from first to second.
    static std::shared_ptr<LectureRelation> createRelation(const std::string& kind, const std::string& firstId,
                                                           const std::string& secondId);
    // "Course - Lecture" (an empty course name without a course).
    static std::string targetLabel(const CourseLecture& lecture);

    // The course lecture worked on: the entity itself, or a group lecture's course lecture; none otherwise.
    std::shared_ptr<CourseLecture> lecture() const;

    const std::string& chosenKind() const noexcept { return _chosenKind; }
    // An empty kind is ignored.
    void chooseKind(const std::string& kind);
    const std::shared_ptr<CourseLecture>& chosenTarget() const noexcept { return _chosenTarget; }
    void chooseTarget(std::shared_ptr<CourseLecture> target);
    bool canAdd() const { return lecture() != nullptr && _chosenTarget != nullptr; }

    // The school's relations naming the lecture on either side, in the school's order.
    std::vector<std::shared_ptr<LectureRelation>> relationsForLecture() const;
    // The lecture's own relations (it is the first lecture), one section per kind that has any,
    // in kind order.
    std::vector<RelationSection> sections() const;
    // Every course lecture of every course in order, but the lecture itself and negative ids.
    std::vector<std::shared_ptr<CourseLecture>> availableTargets() const;

    // Stores the chosen kind from the lecture to the target and its mirror, each only when the
    // school holds no equal relation; clears the target.
    void addRelation();
    // Removes the relation and its mirror from the school and from both lectures' id lists.
    void deleteRelation(const std::shared_ptr<LectureRelation>& relation);

private:
    std::shared_ptr<School> _school() const;
    void _changed();

    std::shared_ptr<DataEnvironment> _environment;
    std::shared_ptr<MVObject> _entity;
    std::string _chosenKind = "AlwaysBefore";
    std::shared_ptr<CourseLecture> _chosenTarget;
    std::function<void()> _onChanged;
};

}  // namespace morvalen
