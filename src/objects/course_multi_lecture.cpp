/*
 * Keeps the branches of a course multi-lecture in step with the groups of its course. Adding or
 * deleting a branch changes the course-level list first; then the group multi-lecture of every
 * group that has one with an id, found by matching this lecture's id, makes or drops its own
 * branch. An update leaves the list alone and only passes the branch on. The stored form nests the
 * branches below the course lecture's own keys, and reading fills the list straight from the map.
 */
#include "objects/course_multi_lecture.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "objects/sub_lecture_lists.h"
#include "utils/json_read.h"
#include "utils/logging_system.h"

namespace morvalen {
namespace {

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The group's instance of the course multi-lecture: a group without one, or whose instance has
// no id yet, is passed over.
std::shared_ptr<GroupMultiLecture> branchHolderOf(const StudentGroup& group, std::int64_t courseMultiId) {
    for (const auto& lecture : group.getLectures()) {
        auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(lecture);
        if (!multi) continue;
        auto courseLecture = multi->courseLecture();
        if (!courseLecture || courseLecture->id != courseMultiId) continue;
        // The search ends at the first match: if that instance still has id 0 the answer is null,
        // and later lectures are not looked at.
        return multi->id == 0 ? nullptr : multi;
    }
    return nullptr;
}

}  // namespace

std::string CourseMultiLecture::_selfText() const {
    return "CourseMultiLecture " + std::to_string(id) + " (" + getName() + ")";
}

void CourseMultiLecture::addSubLecture(const std::shared_ptr<CourseSubLecture>& subLecture) {
    if (!subLecture) return;
    auto course = getCourse();
    auto school = course ? course->getSchool() : nullptr;
    // Id 0 stands for no id yet. It has to be replaced before the loop below, which writes the id
    // as text into each group's branch. Without a school it stays 0 and the branch is appended all
    // the same.
    if (subLecture->id == 0) {
        if (school) {
            subLecture->id = school->generateLectureId();
            LoggingSystem::logInfo(_selfText() + ": Assigned ID " + std::to_string(subLecture->id) + " to sublecture " +
                                   quoted(subLecture->getName()));
        } else {
            LoggingSystem::logWarning("CourseSubLecture " + quoted(subLecture->getName()) +
                                      " added without School reference - ID not assigned");
        }
    }
    _subLectures.push_back(subLecture);
    if (course) {
        for (const auto& group : course->studentGroups()) {
            auto holder = branchHolderOf(*group, id);
            if (!holder) continue;
            auto branch = std::make_shared<GroupSubLecture>(subLecture->getName());
            branch->setCourseSubLecture(subLecture);
            branch->courseSubLectureID = std::to_string(subLecture->id);
            branch->setGroupMultiLecture(holder);
            branch->setStudentGroup(group);
            // Handed over last, when the group branch already knows its course branch, its holder
            // and its group.
            holder->addSubLecture(branch);
            LoggingSystem::logInfo("Created GroupSubLecture " + quoted(subLecture->getName()) + " for group " +
                                   quoted(group->getName()));
        }
    }
    notifyListeners();
}

void CourseMultiLecture::updateSubLecture(const std::shared_ptr<CourseSubLecture>& subLecture) {
    if (!subLecture) return;
    if (auto course = getCourse()) {
        for (const auto& group : course->studentGroups()) {
            if (auto holder = branchHolderOf(*group, id)) holder->updateSubLecture(subLecture);
        }
    }
    notifyListeners();
}

void CourseMultiLecture::deleteSubLecture(const std::shared_ptr<CourseSubLecture>& subLecture) {
    if (!subLecture) return;
    // Compared through equals and not by pointer, so another object that counts as equal removes
    // the listed one. A branch that is not listed leaves the groups alone and sends no
    // notification.
    const auto it = std::find_if(_subLectures.begin(), _subLectures.end(),
                                 [&](const auto& present) { return present->equals(subLecture.get()); });
    if (it == _subLectures.end()) return;
    _subLectures.erase(it);
    if (auto course = getCourse()) {
        for (const auto& group : course->studentGroups()) {
            if (auto holder = branchHolderOf(*group, id)) holder->deleteSubLecture(subLecture);
        }
    }
    notifyListeners();
}

std::shared_ptr<GroupLecture> CourseMultiLecture::getNewGroupLecture(const std::shared_ptr<StudentGroup>& group) {
    LoggingSystem::logInfo(_selfText() + ": getNewGroupLecture for group " + quoted(group ? group->getName() : ""));
    auto lecture = std::make_shared<GroupMultiLecture>(getName());
    lecture->setStudentGroup(group);
    // shared_from_this needs this lecture to be owned by a shared_ptr already; otherwise it
    // throws.
    lecture->setCourseLecture(std::static_pointer_cast<CourseMultiLecture>(shared_from_this()));
    const std::string initialId = std::to_string(lecture->id);
    LoggingSystem::logInfo(_selfText() + ": Adding initial GroupMultiLecture ID " + quoted(initialId) + " (0)");
    // Registered as "0" until the school gives the lecture its id; the caller swaps the entry then.
    addGroupLectureID(initialId);
    // Added after the group and the course lecture are set, so code reached from addLecture can
    // read both. With a null group the lecture is still returned, but no group holds it.
    if (group) group->addLecture(lecture);
    return lecture;
}

nlohmann::ordered_json CourseMultiLecture::toJson() const {
    Json out = CourseLecture::toJson();
    out["type"] = "multi";
    // ordered_json keeps the order of insertion, so the branches are stored after the base keys
    // and "type".
    writeSubLectureLists(out, _subLectures);
    return out;
}

std::shared_ptr<CourseMultiLecture> CourseMultiLecture::fromJson(const nlohmann::ordered_json& map) {
    auto lecture = std::make_shared<CourseMultiLecture>(readText(map, "name", ""));
    lecture->restoreBaseFieldsFromJson(map);
    if (const Json* list = readList(map, "subLectures")) {
        for (const auto& element : *list) {
            if (!element.is_object()) throwTypeError("subLectures", element, "Map");
            auto subLecture = std::make_shared<CourseSubLecture>(readText(element, "name", ""));
            subLecture->restoreBaseFieldsFromJson(element);
            // Pushed directly and not through addSubLecture: a stored id of 0 stays 0 and no group
            // branch is made while reading.
            lecture->_subLectures.push_back(subLecture);
        }
    }
    return lecture;
}

}  // namespace morvalen
