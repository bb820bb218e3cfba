#include "objects/course_sub_lecture.h"

#include <nlohmann/json.hpp>

#include "utils/json_read.h"

namespace morvalen {

nlohmann::ordered_json CourseSubLecture::toJson() const {
    Json out = CourseLecture::toJson();
    out["type"] = "sub";
    return out;
}

}  // namespace morvalen
