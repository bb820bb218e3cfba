#pragma once

// A school whose one course teaches "Languages" as a multi-lecture with the branches English and
// French, read through the school's reader so every link is made as a document makes it.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/multi_lecture_session.h"
#include "objects/student_group.h"

namespace morvalen::testing {

using Json = nlohmann::ordered_json;

// Course "First year" (1) with the course multi-lecture "Languages" (5) and its sub-lectures
// English (6) and French (7). Groups A (11), B (12), C (13) each hold the group multi-lecture
// 21, 31, 41 with the branches English (22, 32, 42) and French (23, 33, 43) and two
// multi-lecture sessions (A: 1 and 2, B: 3 and 4, C: 5 and 6). Teachers Ada (1) and Bo (2),
// rooms R1, R2 and R3 (1 to 3). Counters: lectures 10, group lectures 100, sessions 50.
inline Json multiLectureBody() {
    Json body = Json::parse(R"({
        "generateBreakSessions": false, "generateLunchSessions": false,
        "nextLectureId": 10, "nextGroupLectureId": 100, "nextSessionId": 50,
        "professors": [{"id": 1, "name": "Ada"}, {"id": 2, "name": "Bo"}],
        "rooms": [{"id": 1, "name": "R1"}, {"id": 2, "name": "R2"}, {"id": 3, "name": "R3"}],
        "courses": [{"id": 1, "name": "First year",
            "courseLectures": [{"id": 5, "name": "Languages", "type": "multi", "sessionsPerWeek": 2,
                "groupLectureIDs": ["21", "31", "41"],
                "subLectures": [{"id": 6, "name": "English"}, {"id": 7, "name": "French"}]}],
            "studentGroups": []}],
        "sessions": []
    })");
    body["timeCollections"] = School::create()->toJson()["timeCollections"];
    std::int64_t sessionId = 1;
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        const std::int64_t multiId = 21 + 10 * i;
        Json sessionIds = Json::array();
        for (int k = 0; k < 2; ++k, ++sessionId) {
            sessionIds.push_back(std::to_string(sessionId));
            body["sessions"].push_back(Json{{"id", sessionId},
                                            {"day", -1},
                                            {"hour", -1},
                                            {"length", 1},
                                            {"status", 4},
                                            {"lectureID", std::to_string(multiId)},
                                            {"type", "MultiLectureSession"}});
        }
        body["courses"][0]["studentGroups"].push_back(Json{
            {"id", 11 + i},
            {"name", names[i]},
            {"groupLectures",
             Json::array({Json{
                 {"id", multiId},
                 {"name", "Languages"},
                 {"type", "multi"},
                 {"courseLectureID", "5"},
                 {"sessionIDs", sessionIds},
                 {"subLectures",
                  Json::array(
                      {Json{{"type", "sub"}, {"id", multiId + 1}, {"name", "English"}, {"courseSubLectureID", "6"}},
                       Json{{"type", "sub"},
                            {"id", multiId + 2},
                            {"name", "French"},
                            {"courseSubLectureID", "7"}}})}}})}});
    }
    return body;
}

struct MultiLectureSchool {
    std::shared_ptr<School> school;
    std::shared_ptr<Course> course;
    std::shared_ptr<CourseMultiLecture> languages;

    explicit MultiLectureSchool(const Json& body = multiLectureBody()) : school(School::fromJson(body)) {
        course = school->findCourseById(1);
        languages = std::dynamic_pointer_cast<CourseMultiLecture>(course->getLecture(5));
    }

    std::shared_ptr<GroupMultiLecture> multiOf(std::int64_t groupId) const {
        return std::dynamic_pointer_cast<GroupMultiLecture>(
            school->findStudentGroupById(groupId)->getLectures().front());
    }
    // Branch 0 is English, 1 is French.
    std::shared_ptr<GroupSubLecture> branch(std::int64_t groupId, std::size_t index) const {
        return multiOf(groupId)->subLectures().at(index);
    }
    std::shared_ptr<MultiLectureSession> session(std::int64_t sessionId) const {
        return std::dynamic_pointer_cast<MultiLectureSession>(school->findSessionById(std::to_string(sessionId)));
    }
    std::shared_ptr<RoomInstance> room(std::int64_t roomId) const { return school->findRoomById(roomId); }
    std::shared_ptr<Professor> teacher(std::int64_t teacherId) const { return school->findProfessorById(teacherId); }
};

}  // namespace morvalen::testing
