#pragma once

// A small school for the export tests, read through the school's reader so every link is made as
// a document makes it. Course "Year 1" (1) with group 1A (11) and 1B (12); course lectures Maths
// (5), Music (6), Art (7). Group lectures: 1A Maths (21, teachers Smith and Jones, room R1),
// 1A Music (22, room Any Room), 1A Art (23), 1B Music (24, teacher Jones). Sessions: 1 (Maths,
// day 0 slot 0), 2, 3, 4 (children of the multi-session 10: Music, Art, Music), 10 at day 1 slot 2.
// Teachers Smith (1), Jones (2); rooms R1 (1), R2 (2).

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "objects/school.h"
#include "objects/sessions/session.h"

namespace morvalen::testing {

inline nlohmann::ordered_json exportSchoolBody() {
    nlohmann::ordered_json body = nlohmann::ordered_json::parse(R"({
        "name": "Morvalen High",
        "generateBreakSessions": false, "generateLunchSessions": false,
        "nextLectureId": 10, "nextGroupLectureId": 100, "nextSessionId": 50,
        "professors": [{"id": 1, "name": "Smith"}, {"id": 2, "name": "Jones"}],
        "rooms": [{"id": 1, "name": "R1"}, {"id": 2, "name": "R2"}],
        "courses": [{"id": 1, "name": "Year 1",
            "courseLectures": [
                {"id": 5, "name": "Maths", "groupLectureIDs": ["21"]},
                {"id": 6, "name": "Music", "groupLectureIDs": ["22", "24"]},
                {"id": 7, "name": "Art", "groupLectureIDs": ["23"]}],
            "studentGroups": [
                {"id": 11, "name": "1A", "groupLectures": [
                    {"id": 21, "name": "Maths", "courseLectureID": "5", "sessionIDs": ["1"],
                     "professorIDs": ["1", "2"], "roomIDs": ["1"]},
                    {"id": 22, "name": "Music", "courseLectureID": "6", "sessionIDs": ["2"], "roomIDs": ["-10"]},
                    {"id": 23, "name": "Art", "courseLectureID": "7", "sessionIDs": ["3"]}]},
                {"id": 12, "name": "1B", "groupLectures": [
                    {"id": 24, "name": "Music", "courseLectureID": "6", "sessionIDs": ["4"], "professorIDs": ["2"]}]}]}],
        "sessions": [
            {"id": 1, "day": 0, "hour": 0, "length": 1, "status": 4, "lectureID": "21", "type": "SimpleLectureSession"},
            {"id": 2, "day": 1, "hour": 2, "length": 1, "status": 4, "lectureID": "22", "type": "SimpleLectureSession"},
            {"id": 3, "day": 1, "hour": 2, "length": 1, "status": 4, "lectureID": "23", "type": "SimpleLectureSession"},
            {"id": 4, "day": 1, "hour": 2, "length": 1, "status": 4, "lectureID": "24", "type": "SimpleLectureSession"},
            {"id": 10, "day": 1, "hour": 2, "length": 1, "status": 4, "type": "MultiSession",
             "childSessionIDs": ["2", "3", "4"]}]
    })");
    body["timeCollections"] = School::create()->toJson()["timeCollections"];
    return body;
}

// Gives the main grid `days` days of equal slots from `start`.
inline void setMainGrid(nlohmann::ordered_json& body, int days, int slots, std::int64_t start, std::int64_t minutes) {
    auto& grid = body["timeCollections"][0];
    grid["days"] = days;
    grid["intervals"] = nlohmann::ordered_json::array();
    grid["slotTypes"] = nlohmann::ordered_json::array();
    for (int day = 0; day < days; ++day) {
        auto intervals = nlohmann::ordered_json::array();
        auto types = nlohmann::ordered_json::array();
        for (int slot = 0; slot < slots; ++slot) {
            intervals.push_back({{"day", day}, {"startMinutes", start + slot * minutes}, {"durationMinutes", minutes}});
            types.push_back(0);
        }
        grid["intervals"].push_back(intervals);
        grid["slotTypes"].push_back(types);
    }
}

inline std::shared_ptr<School> exportSchool() {
    return School::fromJson(exportSchoolBody());
}

inline std::shared_ptr<Session> sessionOf(const School& school, int id) {
    return school.findSessionById(std::to_string(id));
}

}  // namespace morvalen::testing
