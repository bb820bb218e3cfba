#pragma once

// A school for the timetable board tests, read through the school's reader so every link is made
// as a document makes it, and its data environment on a manual executor.
//
// Teachers T1, T2, T3 (1 to 3); rooms R12 (1) and Lab (2). Course "Year 1" (1) on the standard
// week (5 days of 8 one-hour slots from 08:00) with the course lectures Maths (5, [2, 1, 1]),
// Biology (6, 2 a week), algebra (7, 1), Chemistry (8, 150) and Art (9, [2, 0, 1] on 3 a week).
// Group 1A (41): Maths 12 (T1, R12; sessions 101 of 2 slots and 102), Biology 22 (T2; session
// 103), algebra 23 (T3), Chemistry 24, Art 25. Group 1B (42): Maths 31 (T2; session 201).
// Meeting "Staff" (1) of T3, given its session 300 when the school loads. Every session is free
// and unplaced.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"

namespace morvalen::testing {

using Json = nlohmann::ordered_json;

inline nlohmann::ordered_json boardSchoolBody() {
    Json body = Json::parse(R"({
        "generateBreakSessions": false, "generateLunchSessions": false,
        "nextLectureId": 20, "nextGroupLectureId": 100, "nextSessionId": 300,
        "professors": [{"id": 1, "name": "T1"}, {"id": 2, "name": "T2"}, {"id": 3, "name": "T3"}],
        "rooms": [{"id": 1, "name": "R12"}, {"id": 2, "name": "Lab"}],
        "meetings": [{"id": 1, "name": "Staff", "professorIDs": ["3"]}],
        "courses": [{"id": 1, "name": "Year 1",
            "courseLectures": [
                {"id": 5, "name": "Maths", "sessionsPerWeek": 4, "distribution": [2, 1, 1], "color": "#1E88E5",
                 "groupLectureIDs": ["12", "31"]},
                {"id": 6, "name": "Biology", "sessionsPerWeek": 2, "groupLectureIDs": ["22"]},
                {"id": 7, "name": "algebra", "sessionsPerWeek": 1, "groupLectureIDs": ["23"]},
                {"id": 8, "name": "Chemistry", "sessionsPerWeek": 150, "groupLectureIDs": ["24"]},
                {"id": 9, "name": "Art", "sessionsPerWeek": 3, "distribution": [2, 0, 1], "groupLectureIDs": ["25"]}],
            "studentGroups": [
                {"id": 41, "name": "1A", "groupLectures": [
                    {"id": 12, "name": "Maths", "courseLectureID": "5", "professorIDs": ["1"], "roomIDs": ["1"],
                     "sessionIDs": ["101", "102"]},
                    {"id": 22, "name": "Biology", "courseLectureID": "6", "professorIDs": ["2"], "sessionIDs": ["103"]},
                    {"id": 23, "name": "algebra", "courseLectureID": "7", "professorIDs": ["3"]},
                    {"id": 24, "name": "Chemistry", "courseLectureID": "8"},
                    {"id": 25, "name": "Art", "courseLectureID": "9"}]},
                {"id": 42, "name": "1B", "groupLectures": [
                    {"id": 31, "name": "Maths", "courseLectureID": "5", "professorIDs": ["2"],
                     "sessionIDs": ["201"]}]}]}],
        "sessions": [
            {"id": 101, "day": -1, "hour": -1, "length": 2, "status": 4, "lectureID": "12", "type": "SimpleLectureSession"},
            {"id": 102, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "12", "type": "SimpleLectureSession"},
            {"id": 103, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "22", "type": "SimpleLectureSession"},
            {"id": 201, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "31", "type": "SimpleLectureSession"}]
    })");
    body["timeCollections"] = School::create()->toJson()["timeCollections"];
    body["courses"][0]["timeCollectionID"] = std::to_string(body["timeCollections"][0]["id"].get<std::int64_t>());
    return body;
}

// The school and its open document.
struct BoardSchool {
    ManualExecutor executor;
    std::shared_ptr<School> school;
    std::unique_ptr<DataEnvironment> environment;

    explicit BoardSchool(const nlohmann::ordered_json& body = boardSchoolBody())
        : school(School::fromJson(body)),
          environment(std::make_unique<DataEnvironment>(executor, "board.mvx", school)) {}
    ~BoardSchool() {
        if (environment) environment->dispose();
    }
    BoardSchool(const BoardSchool&) = delete;
    BoardSchool& operator=(const BoardSchool&) = delete;

    std::shared_ptr<Professor> teacher(std::int64_t id) const { return school->findProfessorById(id); }
    std::shared_ptr<RoomInstance> room(std::int64_t id) const { return school->findRoomById(id); }
    std::shared_ptr<StudentGroup> group(std::int64_t id) const { return school->findStudentGroupById(id); }
    std::shared_ptr<GroupLecture> lecture(std::int64_t id) const { return school->findGroupLectureById(id); }
    std::shared_ptr<Session> session(std::int64_t id) const { return school->findSessionById(std::to_string(id)); }
    // Delivers every queued change record.
    void deliver() { executor.runUntilIdle(); }
};

}  // namespace morvalen::testing
