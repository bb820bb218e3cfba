#include "objects/course_multi_lecture.h"

#include <nlohmann/json.hpp>

#include "objects/course_sub_lecture.h"
#include "objects/group_lecture.h"
#include "objects/not_implemented.h"

namespace morvalen {

void CourseMultiLecture::addSubLecture(const std::shared_ptr<CourseSubLecture>&) {
    notImplementedYet("CourseMultiLecture::addSubLecture");
}

void CourseMultiLecture::updateSubLecture(const std::shared_ptr<CourseSubLecture>&) {
    notImplementedYet("CourseMultiLecture::updateSubLecture");
}

void CourseMultiLecture::deleteSubLecture(const std::shared_ptr<CourseSubLecture>&) {
    notImplementedYet("CourseMultiLecture::deleteSubLecture");
}

std::shared_ptr<GroupLecture> CourseMultiLecture::getNewGroupLecture(const std::shared_ptr<StudentGroup>&) {
    notImplementedYet("CourseMultiLecture::getNewGroupLecture");
}

nlohmann::ordered_json CourseMultiLecture::toJson() const { notImplementedYet("CourseMultiLecture::toJson"); }

std::shared_ptr<CourseMultiLecture> CourseMultiLecture::fromJson(const nlohmann::ordered_json&) {
    notImplementedYet("CourseMultiLecture::fromJson");
}

}  // namespace morvalen
