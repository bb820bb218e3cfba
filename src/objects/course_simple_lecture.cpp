#include "objects/course_simple_lecture.h"

#include <nlohmann/json.hpp>

#include "objects/not_implemented.h"

namespace morvalen {

nlohmann::ordered_json CourseSimpleLecture::toJson() const { notImplementedYet("CourseSimpleLecture::toJson"); }

std::shared_ptr<CourseSimpleLecture> CourseSimpleLecture::fromJson(const nlohmann::ordered_json&) {
    notImplementedYet("CourseSimpleLecture::fromJson");
}

}  // namespace morvalen
