/*
 * Stores a branch as the course lecture's base keys followed by the type tag "sub", as a tree or
 * as text.
 */
#include "objects/course_sub_lecture.h"

#include <nlohmann/json.hpp>

#include "utils/json_read.h"
#include "utils/json_text_writer.h"

namespace morvalen {

nlohmann::ordered_json CourseSubLecture::toJson() const {
    Json out = CourseLecture::toJson();
    out["type"] = "sub";
    return out;
}

void CourseSubLecture::writeJson(JsonTextWriter& out) const {
    _writeJsonWithType(out, "sub");
}

}  // namespace morvalen
