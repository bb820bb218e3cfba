#pragma once

// Small course trees for the tests of courses, groups and their lectures, loaded the way the
// school's reader does it: read the course, link it to its school, then re-link its children.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "support/json_keys.h"

namespace morvalen::testing {

using Json = nlohmann::ordered_json;

inline std::shared_ptr<Course> loadCourse(School& school, const Json& map) {
    auto course = Course::fromJson(map);
    school.addCourse(course);
    course->restoreChildReferences(map);
    return course;
}

// Course "First year" (id 1): lectures Maths (5) and Art (6); groups A (11) and B (12), each with
// a group lecture of both (A: 21, 22; B: 23, 24).
inline Json twoGroupCourse() {
    return Json::parse(R"({
        "id": 1, "name": "First year",
        "courseLectures": [
            {"id": 5, "name": "Maths", "groupLectureIDs": ["21", "23"]},
            {"id": 6, "name": "Art", "groupLectureIDs": ["22", "24"]}
        ],
        "studentGroups": [
            {"id": 11, "name": "A", "groupLectures": [
                {"id": 21, "name": "Maths", "courseLectureID": "5"},
                {"id": 22, "name": "Art", "courseLectureID": "6"}]},
            {"id": 12, "name": "B", "groupLectures": [
                {"id": 23, "name": "Maths", "courseLectureID": "5"},
                {"id": 24, "name": "Art", "courseLectureID": "6"}]}
        ]
    })");
}

inline std::shared_ptr<RoomInstance> addRoom(School& school, const std::string& name) {
    return school.addRoom(std::make_shared<RoomInstance>(name));
}

inline std::shared_ptr<Professor> addTeacher(School& school, const std::string& name) {
    return school.addProfessor(std::make_shared<Professor>(name));
}

template <typename T>
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<std::string> names;
    for (const auto& element : list) names.push_back(element->getName());
    return names;
}

template <typename T>
std::vector<std::int64_t> idsOf(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<std::int64_t> ids;
    for (const auto& element : list) ids.push_back(element->id);
    return ids;
}

}  // namespace morvalen::testing
