#pragma once

// A school for the school tree's tests and the selection look-ups, read through the school's
// reader.
//
// "North Hill": teachers Zed (1) and Ada (2); rooms R1 (1) and R2 (2); room categories Labs (2)
// and Gyms (5); meeting Staff (1).
// Course "Year A" (1), topics Sci (1) and Arts (2); course lectures Maths (5), Physics (6, main
// of Sci), Drawing (7, main of Arts), Lab (8, substitute of Sci), Elective (9, optional),
// Languages (11, multi: French 111, German 112), Music (10, main of topic 9, which is none),
// Recess (-11) and Noon (-10). Groups: A1 (41: Maths 12, Elective 13 not taken, Pause 14 of
// Recess with unplaced session 303, Languages 15 multi with French 151 and German 152), A2 (42:
// Maths 21, Elective 22 taken), "A0 Div" (43, diversification, no lectures), A3 (44: Elective
// 23 not taken).
// The school gives every group of Year A its Break and Lunch lectures when it loads.
// Course "Year B" (2): lectures Maths (71) and Choir (72, optional); groups B1 (51: Maths 61 of
// Ada with sessions 301 and 304 unplaced, 302 placed), B2 (52, no lectures), B3 (53: Choir 73 not
// taken). Course "Ábaco" (3) without groups or lectures.

#include <string>

#include <nlohmann/json.hpp>

#include "objects/school.h"

namespace morvalen::testing {

using Json = nlohmann::ordered_json;

inline nlohmann::ordered_json treeSchoolBody() {
    Json body = Json::parse(R"({
        "name": "North Hill",
        "generateBreakSessions": false, "generateLunchSessions": false,
        "nextLectureId": 200, "nextGroupLectureId": 200, "nextSessionId": 400,
        "professors": [{"id": 1, "name": "Zed"}, {"id": 2, "name": "Ada"}],
        "rooms": [{"id": 1, "name": "R1"}, {"id": 2, "name": "R2"}],
        "roomCategories": [{"id": 2, "name": "Labs"}, {"id": 5, "name": "Gyms"}],
        "meetings": [{"id": 1, "name": "Staff"}],
        "courses": [
          {"id": 1, "name": "Year A",
           "diversificationTopics": [{"id": 1, "name": "Sci"}, {"id": 2, "name": "Arts"}],
           "courseLectures": [
             {"id": 5, "name": "Maths", "sessionsPerWeek": 1},
             {"id": 6, "name": "Physics", "sessionsPerWeek": 1, "diverRole": "main", "diverTopicId": 1},
             {"id": 7, "name": "Drawing", "sessionsPerWeek": 1, "diverRole": "main", "diverTopicId": 2},
             {"id": 8, "name": "Lab", "sessionsPerWeek": 1, "diverRole": "substitute", "diverTopicId": 1},
             {"id": 9, "name": "Elective", "sessionsPerWeek": 1, "optional": true},
             {"id": 10, "name": "Music", "sessionsPerWeek": 1, "diverRole": "main", "diverTopicId": 9},
             {"id": 11, "name": "Languages", "type": "multi", "sessionsPerWeek": 1,
              "subLectures": [{"id": 111, "name": "French"}, {"id": 112, "name": "German"}]},
             {"id": -11, "name": "Recess", "sessionsPerWeek": 1},
             {"id": -10, "name": "Noon", "sessionsPerWeek": 1}],
           "studentGroups": [
             {"id": 41, "name": "A1", "groupLectures": [
               {"id": 12, "name": "Maths", "courseLectureID": "5"},
               {"id": 13, "name": "Elective", "courseLectureID": "9", "doOptional": false},
               {"id": 14, "name": "Pause", "courseLectureID": "-11", "sessionIDs": ["303"]},
               {"id": 15, "name": "Languages", "type": "multi", "courseLectureID": "11",
                "subLectures": [{"id": 151, "name": "French"}, {"id": 152, "name": "German"}]}]},
             {"id": 42, "name": "A2", "groupLectures": [
               {"id": 21, "name": "Maths", "courseLectureID": "5"},
               {"id": 22, "name": "Elective", "courseLectureID": "9", "doOptional": true}]},
             {"id": 43, "name": "A0 Div", "kind": "diversification", "groupLectures": []},
             {"id": 44, "name": "A3", "groupLectures": [
               {"id": 23, "name": "Elective", "courseLectureID": "9", "doOptional": false}]}]},
          {"id": 2, "name": "Year B",
           "courseLectures": [{"id": 71, "name": "Maths", "sessionsPerWeek": 3},
                              {"id": 72, "name": "Choir", "sessionsPerWeek": 1, "optional": true}],
           "studentGroups": [
             {"id": 51, "name": "B1", "groupLectures": [
               {"id": 61, "name": "Maths", "courseLectureID": "71", "professorIDs": ["2"],
                "sessionIDs": ["301", "302", "304"]}]},
             {"id": 52, "name": "B2", "groupLectures": []},
             {"id": 53, "name": "B3", "groupLectures": [
               {"id": 73, "name": "Choir", "courseLectureID": "72", "doOptional": false}]}]},
          {"id": 3, "name": "\u00c1baco"}],
        "sessions": [
          {"id": 301, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "61", "type": "SimpleLectureSession"},
          {"id": 302, "day": 0, "hour": 0, "length": 1, "status": 4, "lectureID": "61", "type": "SimpleLectureSession"},
          {"id": 304, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "61", "type": "SimpleLectureSession"},
          {"id": 303, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "14", "type": "SimpleLectureSession"}]
    })");
    body["timeCollections"] = School::create()->toJson()["timeCollections"];
    const std::string collection = std::to_string(body["timeCollections"][0]["id"].get<std::int64_t>());
    for (auto& course : body["courses"]) course["timeCollectionID"] = collection;
    return body;
}

}  // namespace morvalen::testing
