#pragma once

// A small school for the session tests: three teachers, three rooms and one course with two
// groups, loaded the way the school body loads a course (read it, add it, re-link its children).

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/student_group.h"
#include "time/time_collection.h"

namespace morvalen::sessions_testing {

using Json = nlohmann::ordered_json;

// A branch whose own rooms and teachers are set directly, so the session's mapping rules can be
// tested apart from the branch's own bookkeeping. `broken` makes every read of the branch fail.
class TestSubLecture : public GroupSubLecture {
public:
    TestSubLecture(std::string name, std::int64_t subId) : GroupSubLecture(std::move(name)) { id = subId; }

    std::vector<std::shared_ptr<RoomInstance>> ownRooms;
    std::vector<std::shared_ptr<Professor>> teachers;
    bool broken = false;

    std::vector<std::shared_ptr<RoomInstance>> rooms() const override {
        if (broken) throw std::runtime_error("rooms unreadable");
        return ownRooms;
    }
    bool hasRoom(const std::shared_ptr<RoomInstance>& room) const override {
        if (broken) throw std::runtime_error("rooms unreadable");
        return room &&
               std::any_of(ownRooms.begin(), ownRooms.end(), [&](const auto& own) { return own->id == room->id; });
    }
    std::vector<std::shared_ptr<Professor>> professors() const override {
        if (broken) throw std::runtime_error("teachers unreadable");
        return teachers;
    }
    bool hasProfessor(const std::shared_ptr<Professor>& professor) const override {
        return professor && std::find(teachers.begin(), teachers.end(), professor) != teachers.end();
    }
};

struct SessionSchool {
    std::shared_ptr<School> school;
    std::shared_ptr<Professor> ada, ben, cleo;     // ids 1, 2, 3
    std::shared_ptr<RoomInstance> lab, hall, gym;  // ids 1, 2, 3; listed by name: gym, hall, lab
    std::shared_ptr<Course> course;                // id 1
    std::shared_ptr<StudentGroup> groupA, groupB;  // ids 11, 12
    // Maths of A (21, teachers Ada and Ben, rooms lab and hall), Art of A (22, Cleo), Maths of B (23).
    std::shared_ptr<GroupLecture> mathsA, artA, mathsB;

    // A new lecture session in the school, listed by the lecture and bound to it.
    std::shared_ptr<SimpleLectureSession> addSession(const std::shared_ptr<GroupLecture>& lecture,
                                                     std::int64_t length = 1) const {
        auto session = std::make_shared<SimpleLectureSession>();
        school->addSession(session);
        session->setBaseLength(length);
        if (lecture) {
            lecture->addSessionID(std::to_string(session->id));
            session->setLecture(lecture);
        }
        return session;
    }

    // An empty multi-session in the school.
    std::shared_ptr<MultiSession> addMulti(std::int64_t pattern = 2) const {
        auto multi = std::make_shared<MultiSession>();
        multi->weekPattern = pattern;
        school->addSession(multi);
        return multi;
    }

    // A group multi-lecture of group A with the given branches.
    std::shared_ptr<GroupMultiLecture> addMultiLecture(const std::vector<std::shared_ptr<TestSubLecture>>& branches,
                                                       std::int64_t multiId = 25) const {
        auto multi = std::make_shared<GroupMultiLecture>("Options");
        multi->id = multiId;
        groupA->addLecture(multi);
        for (const auto& branch : branches) multi->appendLoadedSubLecture(branch);
        return multi;
    }
};

inline SessionSchool makeSessionSchool() {
    SessionSchool s;
    s.school = School::create("Test school");
    s.ada = s.school->addProfessor(std::make_shared<Professor>("Ada"));
    s.ben = s.school->addProfessor(std::make_shared<Professor>("Ben"));
    s.cleo = s.school->addProfessor(std::make_shared<Professor>("Cleo"));
    s.lab = s.school->addRoom(std::make_shared<RoomInstance>("Lab"));
    s.hall = s.school->addRoom(std::make_shared<RoomInstance>("Hall"));
    s.gym = s.school->addRoom(std::make_shared<RoomInstance>("Gym"));

    const Json map = Json::parse(R"({
        "id": 1, "name": "First year", "timeCollectionID": "1",
        "courseLectures": [
            {"id": 5, "name": "Maths", "groupLectureIDs": ["21", "23"]},
            {"id": 6, "name": "Art", "groupLectureIDs": ["22"]}
        ],
        "studentGroups": [
            {"id": 11, "name": "A", "groupLectures": [
                {"id": 21, "name": "Maths", "courseLectureID": "5", "professorIDs": ["1", "2"], "roomIDs": ["1", "2"]},
                {"id": 22, "name": "Art", "courseLectureID": "6", "professorIDs": ["3"]}]},
            {"id": 12, "name": "B", "groupLectures": [
                {"id": 23, "name": "Maths", "courseLectureID": "5"}]}
        ]
    })");
    s.course = Course::fromJson(map);
    s.school->addCourse(s.course);
    s.course->restoreChildReferences(map);
    const auto groups = s.course->studentGroups();
    s.groupA = groups.at(0);
    s.groupB = groups.at(1);
    s.mathsA = s.groupA->getLecture(21);
    s.artA = s.groupA->getLecture(22);
    s.mathsB = s.groupB->getLecture(23);
    return s;
}

// Day 0 has six slots of 50, 50, 55, 45, 40 and 35 minutes from 08:00; day 1 has two of 60.
inline std::shared_ptr<TimeCollection> shortWeek() {
    return TimeCollection::fromJson(Json::parse(R"({
        "id": 7, "name": "Short week", "days": 2,
        "intervals": [
            [{"day": 0, "startMinutes": 480, "durationMinutes": 50},
             {"day": 0, "startMinutes": 530, "durationMinutes": 50},
             {"day": 0, "startMinutes": 580, "durationMinutes": 55},
             {"day": 0, "startMinutes": 635, "durationMinutes": 45},
             {"day": 0, "startMinutes": 680, "durationMinutes": 40},
             {"day": 0, "startMinutes": 720, "durationMinutes": 35}],
            [{"day": 1, "startMinutes": 480, "durationMinutes": 60},
             {"day": 1, "startMinutes": 540, "durationMinutes": 60}]
        ],
        "slotTypes": [[0, 0, 0, 0, 0, 0], [0, 0]]
    })"));
}

template <typename T>
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<std::string> names;
    for (const auto& element : list) names.push_back(element ? element->getName() : "<none>");
    return names;
}

template <typename T>
std::vector<std::int64_t> idsOf(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<std::int64_t> ids;
    for (const auto& element : list) ids.push_back(element->id);
    return ids;
}

}  // namespace morvalen::sessions_testing
