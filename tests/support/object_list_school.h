#pragma once

// A small school for the object lists and the add and edit dialogs, read through the school's
// reader, and a scripted stand-in for the dialogs the lists open.
//
// Teachers "Anna Schmidt" (2, two assigned lectures), Bo (1), Cy (3); seminars Maths and Arts;
// profile "Part time" (1). Rooms R1 (1, in Lab) and R2 (2); room categories Lab (1) and Hall (2).
// Meeting Staff (1). Cycles ESO and BAT. Courses Maths (1; topic Sci; groups A (11), B (12),
// C (13) and the diversification groups D1 (14, fed by A) and D2 (15); lecture Algebra (5) and the
// Break pseudo-lecture (-11)) and "Social Studies" (2, inactive, no groups).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "interfaces/completion.h"
#include "interfaces/executor.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "ui/config/entity_dialogs.h"

namespace morvalen::testing {

inline std::shared_ptr<School> objectListSchool() {
    return School::fromJson(nlohmann::ordered_json::parse(R"({
        "name": "Lindenhof",
        "generateBreakSessions": false, "generateLunchSessions": false,
        "nextLectureId": 100, "nextGroupLectureId": 100, "nextSessionId": 100, "nextProfessorId": 10,
        "nextRoomId": 10, "nextMeetingId": 10, "nextCourseId": 10, "nextStudentGroupId": 100, "nextStandById": 10,
        "seminars": ["Maths", "Arts"],
        "cycles": ["ESO", "BAT"],
        "professorProfiles": [{"id": 1, "name": "Part time"}],
        "professors": [{"id": 2, "name": "Anna Schmidt", "assignedLectureIDs": ["5", "6"]},
                       {"id": 1, "name": "Bo"},
                       {"id": 3, "name": "Cy"}],
        "rooms": [{"id": 1, "name": "R1", "categoryID": "1", "numStudents": 24, "roomType": "lab", "active": false},
                  {"id": 2, "name": "R2"}],
        "roomCategories": [{"id": 1, "name": "Lab", "roomIDs": ["1"]}, {"id": 2, "name": "Hall"}],
        "meetings": [{"id": 1, "name": "Staff"}],
        "courses": [
          {"id": 1, "name": "Maths",
           "diversificationTopics": [{"id": 1, "name": "Sci"}],
           "courseLectures": [{"id": 5, "name": "Algebra", "sessionsPerWeek": 1},
                              {"id": -11, "name": "Break", "sessionsPerWeek": 1}],
           "studentGroups": [
             {"id": 11, "name": "A", "groupLectures": []},
             {"id": 12, "name": "B", "groupLectures": []},
             {"id": 13, "name": "C", "groupLectures": []},
             {"id": 14, "name": "D1", "kind": "diversification", "feederGroupIds": [11], "groupLectures": []},
             {"id": 15, "name": "D2", "kind": "diversification", "groupLectures": []}]},
          {"id": 2, "name": "Social Studies", "active": false}]
    })"));
}

// The dialogs as a test scripts them: each one records that it opened and closes with what
// answer gives (none when answer is empty), at once or, while holdOpen is set, when release()
// is called.
class ScriptedEntityDialogs : public EntityDialogs {
public:
    explicit ScriptedEntityDialogs(Executor& executor) : _executor(executor) {}

    std::function<std::shared_ptr<MVObject>()> answer;
    bool holdOpen = false;
    std::vector<std::string> opened;

    bool waiting() const { return _gate.has_value() && !_gate->isCompleted(); }
    void release() {
        if (_gate) _gate->complete(true);
    }

    Task<std::shared_ptr<Professor>> addProfessor(DataEnvironment&) override { return _as<Professor>("addProfessor"); }
    Task<std::shared_ptr<Professor>> editProfessor(DataEnvironment&, std::shared_ptr<Professor>) override {
        return _as<Professor>("editProfessor");
    }
    Task<std::shared_ptr<RoomInstance>> addRoom(DataEnvironment&) override { return _as<RoomInstance>("addRoom"); }
    Task<std::shared_ptr<RoomInstance>> editRoom(DataEnvironment&, std::shared_ptr<RoomInstance>) override {
        return _as<RoomInstance>("editRoom");
    }
    Task<std::shared_ptr<Course>> addCourse(DataEnvironment&) override { return _as<Course>("addCourse"); }
    Task<std::shared_ptr<Course>> editCourse(DataEnvironment&, std::shared_ptr<Course>) override {
        return _as<Course>("editCourse");
    }
    Task<std::shared_ptr<CourseLecture>> courseLecture(DataEnvironment&, std::shared_ptr<Course>,
                                                       std::shared_ptr<CourseLecture>) override {
        return _as<CourseLecture>("courseLecture");
    }
    Task<std::shared_ptr<StudentGroup>> studentGroup(DataEnvironment&, std::shared_ptr<Course>,
                                                     std::shared_ptr<StudentGroup> group) override {
        return _as<StudentGroup>(group ? "editStudentGroup" : "addStudentGroup");
    }
    Task<std::shared_ptr<Meeting>> addMeeting(DataEnvironment&) override { return _as<Meeting>("addMeeting"); }
    Task<std::shared_ptr<Meeting>> editMeeting(std::shared_ptr<Meeting>) override {
        return _as<Meeting>("editMeeting");
    }
    Task<std::shared_ptr<StandBy>> addStandBy(DataEnvironment&) override { return _as<StandBy>("addStandBy"); }

private:
    template <typename X>
    Task<std::shared_ptr<X>> _as(std::string what) {
        opened.push_back(std::move(what));
        if (holdOpen) {
            _gate.emplace(_executor);
            auto released = _gate->wait();
            co_await released;
        }
        co_return answer ? std::dynamic_pointer_cast<X>(answer()) : nullptr;
    }

    Executor& _executor;
    std::optional<Completion<bool>> _gate;
};

}  // namespace morvalen::testing
