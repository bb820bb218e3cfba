#include "objects/group_multi_lecture.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/not_implemented.h"
#include "objects/professor.h"

namespace morvalen {

void GroupMultiLecture::setCourseLecture(const std::shared_ptr<CourseMultiLecture>&) {
    notImplementedYet("GroupMultiLecture::setCourseLecture");
}

bool GroupMultiLecture::addSubLecture(const std::shared_ptr<GroupSubLecture>&) {
    notImplementedYet("GroupMultiLecture::addSubLecture");
}

void GroupMultiLecture::updateSubLecture(const std::shared_ptr<CourseSubLecture>&) {
    notImplementedYet("GroupMultiLecture::updateSubLecture");
}

void GroupMultiLecture::deleteSubLecture(const std::shared_ptr<CourseSubLecture>&) {
    notImplementedYet("GroupMultiLecture::deleteSubLecture");
}

void GroupMultiLecture::appendLoadedSubLecture(const std::shared_ptr<GroupSubLecture>& subLecture) {
    subLecture->setGroupMultiLecture(std::static_pointer_cast<GroupMultiLecture>(shared_from_this()));
    _subLectures.push_back(subLecture);
}

void GroupMultiLecture::setLoading(bool loading) {
    MVObject::setLoading(loading);
    for (const auto& subLecture : _subLectures) subLecture->MVObject::setLoading(loading);
}

void GroupMultiLecture::setDoOptional(bool value) { _doOptional = value; }

bool GroupMultiLecture::isDoOptional() const {
    return std::any_of(_subLectures.begin(), _subLectures.end(),
                       [](const auto& subLecture) { return subLecture->isDoOptional(); });
}

std::shared_ptr<GroupSubLecture> GroupMultiLecture::getSubLecture(const std::shared_ptr<Professor>& professor) const {
    if (!professor) return nullptr;
    for (const auto& subLecture : _subLectures) {
        if (subLecture->hasProfessor(professor)) return subLecture;
    }
    return nullptr;
}

bool GroupMultiLecture::hasProfessor(const std::shared_ptr<Professor>& professor) const {
    return getSubLecture(professor) != nullptr;
}

std::shared_ptr<GroupSubLecture> GroupMultiLecture::getSubLectureByRoom(const std::shared_ptr<RoomInstance>&) {
    notImplementedYet("GroupMultiLecture::getSubLectureByRoom");
}

bool GroupMultiLecture::hasRoom(const std::shared_ptr<RoomInstance>&) const {
    notImplementedYet("GroupMultiLecture::hasRoom");
}

std::vector<std::shared_ptr<RoomInstance>> GroupMultiLecture::rooms() const {
    notImplementedYet("GroupMultiLecture::rooms");
}

std::vector<std::shared_ptr<Professor>> GroupMultiLecture::professors() const {
    notImplementedYet("GroupMultiLecture::professors");
}

void GroupMultiLecture::freeSubLecture(const std::shared_ptr<GroupSubLecture>&) {
    notImplementedYet("GroupMultiLecture::freeSubLecture");
}

void GroupMultiLecture::releaseResources() { notImplementedYet("GroupMultiLecture::releaseResources"); }

nlohmann::ordered_json GroupMultiLecture::toJson() const { notImplementedYet("GroupMultiLecture::toJson"); }

std::shared_ptr<GroupMultiLecture> GroupMultiLecture::fromJson(const nlohmann::ordered_json&) {
    notImplementedYet("GroupMultiLecture::fromJson");
}

}  // namespace morvalen
