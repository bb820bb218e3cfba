#include "objects/course_simple_lecture.h"

#include <nlohmann/json.hpp>

#include "utils/json_read.h"

namespace morvalen {

nlohmann::ordered_json CourseSimpleLecture::toJson() const {
    Json out = CourseLecture::toJson();
    out["type"] = "simple";
    return out;
}

std::shared_ptr<CourseSimpleLecture> CourseSimpleLecture::fromJson(const nlohmann::ordered_json& map) {
    auto lecture = std::make_shared<CourseSimpleLecture>(readText(map, "name", ""));
    lecture->restoreBaseFieldsFromJson(map);
    return lecture;
}

}  // namespace morvalen
