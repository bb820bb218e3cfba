#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/course_lecture.h"

namespace morvalen {

// A course lecture that splits into parallel branches (its sub-lectures), each instantiated as a
// group sub-lecture in every group's group multi-lecture.
class CourseMultiLecture : public CourseLecture {
public:
    explicit CourseMultiLecture(std::string name = "") : CourseLecture(std::move(name)) {}

    std::string className() const override { return "CourseMultiLecture"; }

    std::vector<std::shared_ptr<CourseSubLecture>> subLectures() const { return _subLectures; }
    // Gives the branch an id when needed, appends it and creates it in every group multi-lecture.
    void addSubLecture(const std::shared_ptr<CourseSubLecture>& subLecture);
    void updateSubLecture(const std::shared_ptr<CourseSubLecture>& subLecture);
    void deleteSubLecture(const std::shared_ptr<CourseSubLecture>& subLecture);
    // Makes the group's group multi-lecture (id 0, registered as "0", added to the group).
    std::shared_ptr<GroupLecture> getNewGroupLecture(const std::shared_ptr<StudentGroup>& group) override;

    nlohmann::ordered_json toJson() const override;
    static std::shared_ptr<CourseMultiLecture> fromJson(const nlohmann::ordered_json& map);

private:
    // "CourseMultiLecture <id> (<name>)", the head of its log lines.
    std::string _selfText() const;

    std::vector<std::shared_ptr<CourseSubLecture>> _subLectures;
};

}  // namespace morvalen
