#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/panels/panel_flow_model.h"

namespace morvalen {

class Course;
class CourseLecture;
class GroupLecture;
class MVObject;
class S;
class StudentGroup;

// Which lectures of a course are optional and which of its groups take them, without the
// widgets. The entity is used only when it is a Course. Each change is applied to the model, then
// handed to the document as a record.
class OptionalLecturesModel : public PanelFlowModel {
public:
    struct GroupChip {
        std::int64_t groupId = 0;
        std::string label;
        bool selected = false;
        // A group without a group lecture of this lecture cannot take it.
        bool enabled = true;
    };
    struct LectureCard {
        std::int64_t lectureId = 0;
        std::string name;
        bool optional = false;
        std::string status;
        // "Make mandatory" on an optional lecture, "Make optional" on a mandatory one.
        std::string action;
        // An optional lecture's chips, in the course's group order.
        std::vector<GroupChip> chips;
        // An optional lecture in a course without selectable groups.
        std::optional<std::string> noGroups;
    };

    OptionalLecturesModel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity);

    std::shared_ptr<Course> course() const;
    // The course's lectures without the lunch and break pseudo-lectures, in order.
    std::vector<std::shared_ptr<CourseLecture>> lectures() const;
    // The course's groups that are not diversification groups.
    std::vector<std::shared_ptr<StudentGroup>> selectableGroups() const;
    static std::shared_ptr<GroupLecture> groupLectureFor(CourseLecture& lecture, const StudentGroup& group);

    // The centred text instead of the cards: no course, or no lectures to show; else none.
    std::optional<std::string> emptyText(const S& texts) const;
    std::vector<LectureCard> cards(const S& texts) const;

    // Making a lecture mandatory sets every group back to taking it.
    void setOptional(std::int64_t lectureId, bool optional);
    // The group starts or stops taking the optional lecture; the record is sent only when what
    // the group takes changed.
    void setGroupPerforms(std::int64_t lectureId, std::int64_t groupId, bool performs);

private:
    std::shared_ptr<CourseLecture> _lecture(std::int64_t lectureId) const;

    std::shared_ptr<MVObject> _entity;
};

}  // namespace morvalen
