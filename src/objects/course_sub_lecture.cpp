#include "objects/course_sub_lecture.h"

#include <nlohmann/json.hpp>

#include "objects/not_implemented.h"

namespace morvalen {

nlohmann::ordered_json CourseSubLecture::toJson() const { notImplementedYet("CourseSubLecture::toJson"); }

}  // namespace morvalen
