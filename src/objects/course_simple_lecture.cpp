/*
 * Stores the simple form of a course lecture as the base keys plus a type tag, either as a tree or
 * written straight to the text writer, and builds one back from a map.
 */
#include "objects/course_simple_lecture.h"

#include <nlohmann/json.hpp>

#include "utils/json_read.h"
#include "utils/json_text_writer.h"

namespace morvalen {

nlohmann::ordered_json CourseSimpleLecture::toJson() const {
    Json out = CourseLecture::toJson();
    out["type"] = "simple";
    return out;
}

void CourseSimpleLecture::writeJson(JsonTextWriter& out) const {
    _writeJsonWithType(out, "simple");
}

std::shared_ptr<CourseSimpleLecture> CourseSimpleLecture::fromJson(const nlohmann::ordered_json& map) {
    auto lecture = std::make_shared<CourseSimpleLecture>(readText(map, "name", ""));
    lecture->restoreBaseFieldsFromJson(map);
    return lecture;
}

}  // namespace morvalen
