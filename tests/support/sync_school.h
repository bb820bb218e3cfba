#pragma once

// A school for the synchronisation and lecture-relation tests, read through the school's reader
// so every link is made as a document makes it, with its data environment on a manual executor.
//
// Teachers Ana (1), Ben (2), Cleo (3), Dan (4); rooms R1 (1), R2 (2), Lab (3).
// Course "Year 1" (1): course lectures Maths (5), Art (6), the Lunch pseudo-lecture (-10).
//   Group 1A (41): Maths 12 (Ana, R1; sessions 101, 102 of 2 slots), Art 13 (Ana; 103), Lunch 14 (104).
//   Group 1B (42): Maths 21 (Ben, R2; sessions 201, 202 of 3 slots and locked), Art 22 (Dan; inactive).
// Course "Year 2" (2): History (7) and the multi-lecture Languages (8, branches English 9, French 10).
//   Group 2A (51): History 31 (Ana, Lab; sessions 301, 302 of length 0), Languages 32 (multi-lecture
//   session 303; branch English 33 with Cleo).
// Course "Evening" (3) on a second week grid: Music (11). Group E1 (61): Music 62 (Cleo; 601).
// Every session is free and unplaced. Counters: lectures 20, group lectures 100, sessions 700.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/session.h"

namespace morvalen::testing {

using Json = nlohmann::ordered_json;

inline nlohmann::ordered_json syncSchoolBody() {
    Json body = Json::parse(R"({
        "generateBreakSessions": false, "generateLunchSessions": false,
        "nextLectureId": 20, "nextGroupLectureId": 100, "nextSessionId": 700,
        "professors": [{"id": 1, "name": "Ana"}, {"id": 2, "name": "Ben"}, {"id": 3, "name": "Cleo"},
                       {"id": 4, "name": "Dan"}],
        "rooms": [{"id": 1, "name": "R1"}, {"id": 2, "name": "R2"}, {"id": 3, "name": "Lab"}],
        "courses": [
          {"id": 1, "name": "Year 1",
            "courseLectures": [
                {"id": 5, "name": "Maths", "sessionsPerWeek": 3, "distribution": [1, 2], "color": "#1E88E5",
                 "groupLectureIDs": ["12", "21"]},
                {"id": 6, "name": "Art", "sessionsPerWeek": 1, "color": "#E53935", "groupLectureIDs": ["13", "22"]},
                {"id": -10, "name": "Lunch", "sessionsPerWeek": 1, "groupLectureIDs": ["14"]}],
            "studentGroups": [
                {"id": 41, "name": "1A", "groupLectures": [
                    {"id": 12, "name": "Maths", "courseLectureID": "5", "professorIDs": ["1"], "roomIDs": ["1"],
                     "sessionIDs": ["101", "102"]},
                    {"id": 13, "name": "Art", "courseLectureID": "6", "professorIDs": ["1"], "sessionIDs": ["103"]},
                    {"id": 14, "name": "Lunch", "courseLectureID": "-10", "sessionIDs": ["104"]}]},
                {"id": 42, "name": "1B", "groupLectures": [
                    {"id": 21, "name": "Maths", "courseLectureID": "5", "professorIDs": ["2"], "roomIDs": ["2"],
                     "sessionIDs": ["201", "202"]},
                    {"id": 22, "name": "Art", "courseLectureID": "6", "professorIDs": ["4"], "active": false}]}]},
          {"id": 2, "name": "Year 2",
            "courseLectures": [
                {"id": 7, "name": "History", "sessionsPerWeek": 2, "color": "#43A047", "groupLectureIDs": ["31"]},
                {"id": 8, "name": "Languages", "type": "multi", "sessionsPerWeek": 1, "groupLectureIDs": ["32"],
                 "subLectures": [{"id": 9, "name": "English"}, {"id": 10, "name": "French"}]}],
            "studentGroups": [
                {"id": 51, "name": "2A", "groupLectures": [
                    {"id": 31, "name": "History", "courseLectureID": "7", "professorIDs": ["1"], "roomIDs": ["3"],
                     "sessionIDs": ["301", "302"]},
                    {"id": 32, "name": "Languages", "type": "multi", "courseLectureID": "8", "sessionIDs": ["303"],
                     "subLectures": [{"type": "sub", "id": 33, "name": "English", "courseSubLectureID": "9",
                                      "professorIDs": ["3"]}]}]}]},
          {"id": 3, "name": "Evening",
            "courseLectures": [
                {"id": 11, "name": "Music", "sessionsPerWeek": 1, "color": "#8E24AA", "groupLectureIDs": ["62"]}],
            "studentGroups": [
                {"id": 61, "name": "E1", "groupLectures": [
                    {"id": 62, "name": "Music", "courseLectureID": "11", "professorIDs": ["3"],
                     "sessionIDs": ["601"]}]}]}],
        "sessions": [
            {"id": 101, "length": 1, "status": 4, "lectureID": "12", "type": "SimpleLectureSession"},
            {"id": 102, "length": 2, "status": 4, "lectureID": "12", "type": "SimpleLectureSession"},
            {"id": 103, "length": 1, "status": 4, "lectureID": "13", "type": "SimpleLectureSession"},
            {"id": 104, "length": 1, "status": 4, "lectureID": "14", "type": "SimpleLectureSession"},
            {"id": 201, "length": 1, "status": 4, "lectureID": "21", "type": "SimpleLectureSession"},
            {"id": 202, "length": 3, "status": 3, "lectureID": "21", "type": "SimpleLectureSession"},
            {"id": 301, "length": 1, "status": 4, "lectureID": "31", "type": "SimpleLectureSession"},
            {"id": 302, "length": 0, "status": 4, "lectureID": "31", "type": "SimpleLectureSession"},
            {"id": 303, "length": 1, "status": 4, "lectureID": "32", "type": "MultiLectureSession"},
            {"id": 601, "length": 1, "status": 4, "lectureID": "62", "type": "SimpleLectureSession"}]
    })");
    for (auto& session : body["sessions"]) {
        session["day"] = -1;
        session["hour"] = -1;
    }
    const Json collections = School::create()->toJson()["timeCollections"];
    Json evening = collections[0];
    const std::int64_t mainId = evening["id"].get<std::int64_t>();
    evening["id"] = mainId + 1;
    evening["name"] = "Evening week";
    body["timeCollections"] = Json::array({collections[0], evening});
    body["courses"][0]["timeCollectionID"] = std::to_string(mainId);
    body["courses"][1]["timeCollectionID"] = std::to_string(mainId);
    body["courses"][2]["timeCollectionID"] = std::to_string(mainId + 1);
    return body;
}

// The school and its open document.
struct SyncSchool {
    ManualExecutor executor;
    std::shared_ptr<School> school;
    std::shared_ptr<DataEnvironment> environment;

    explicit SyncSchool(const nlohmann::ordered_json& body = syncSchoolBody())
        : school(School::fromJson(body)),
          environment(std::make_shared<DataEnvironment>(executor, "sync.mvx", school)) {}
    ~SyncSchool() {
        if (environment) environment->dispose();
    }
    SyncSchool(const SyncSchool&) = delete;
    SyncSchool& operator=(const SyncSchool&) = delete;

    std::shared_ptr<GroupLecture> lecture(std::int64_t id) const { return school->findGroupLectureById(id); }
    std::shared_ptr<CourseLecture> courseLecture(std::int64_t id) const {
        return school->findCourseLectureById(std::to_string(id));
    }
    std::shared_ptr<Session> session(std::int64_t id) const { return school->findSessionById(std::to_string(id)); }
};

}  // namespace morvalen::testing
