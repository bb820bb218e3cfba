#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "objects/course_lecture.h"

namespace morvalen {

// The simple form of a course lecture (also the Lunch and Break pseudo-lectures).
class CourseSimpleLecture : public CourseLecture {
public:
    explicit CourseSimpleLecture(std::string name = "") : CourseLecture(std::move(name)) {}

    std::string className() const override { return "CourseSimpleLecture"; }

    // The course-lecture key set followed by "type": "simple".
    nlohmann::ordered_json toJson() const override;
    void writeJson(JsonTextWriter& out) const override;
    static std::shared_ptr<CourseSimpleLecture> fromJson(const nlohmann::ordered_json& map);
};

}  // namespace morvalen
