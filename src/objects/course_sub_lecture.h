#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "objects/course_lecture.h"

namespace morvalen {

// One branch of a course multi-lecture; it has the course lecture's own fields.
class CourseSubLecture : public CourseLecture {
public:
    explicit CourseSubLecture(std::string name = "") : CourseLecture(std::move(name)) {}

    std::string className() const override { return "CourseSubLecture"; }

    // The course-lecture key set followed by "type": "sub".
    nlohmann::ordered_json toJson() const override;
    void writeJson(JsonTextWriter& out) const override;
};

}  // namespace morvalen
