/*
 * Collects groups, lectures, sessions and meetings as JSON fragments in a chained builder, then
 * joins them into one body from which School::fromJson makes a school. Calls follow the
 * references: a group first, then its lectures, then their sessions, because later steps edit the
 * JSON that earlier ones left. The builder does not check ids, so they must be unique within their
 * kind and exist when used. The free functions after it extend a plan or work on a school already
 * built.
 */
#pragma once

// Small schools for the heuristic solver's tests, written as a document body and loaded the way a
// file is: one course (id 1) whose groups and lectures the test adds, teachers, rooms, sessions.

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "solver_v2/core/solver_session.h"
#include "time/time_collection.h"

namespace morvalen::testing {

using Json = nlohmann::ordered_json;

// One slot of a day, start and duration in minutes; a start of 480 is 08:00.
struct GridSlot {
    std::int64_t start;
    std::int64_t duration;
    std::int64_t type = 0;
};

// A week grid of `days` equal days, each with the given slots.
inline Json gridJson(int days, const std::vector<GridSlot>& slots) {
    // Two parallel lists: types[day][i] belongs to intervals[day][i], so both get one entry for
    // each slot of each day.
    Json intervals = Json::array();
    Json types = Json::array();
    for (int day = 0; day < days; ++day) {
        Json daySlots = Json::array();
        Json dayTypes = Json::array();
        for (const auto& slot : slots) {
            daySlots.push_back({{"day", day}, {"startMinutes", slot.start}, {"durationMinutes", slot.duration}});
            dayTypes.push_back(slot.type);
        }
        intervals.push_back(daySlots);
        types.push_back(dayTypes);
    }
    return Json{
        {"id", 1},          {"name", "Main"}, {"slotDuration", 60},     {"allEqual", false},  {"startHour", 8},
        {"startMinute", 0}, {"days", days},   {"intervals", intervals}, {"slotTypes", types}, {"masterID", nullptr}};
}

// Eight hour-long teaching slots from 08:00.
inline std::vector<GridSlot> hourSlots(int count = 8, std::int64_t first = 480) {
    std::vector<GridSlot> slots;
    // Slots follow each other without a gap: with the defaults the last one starts at 480 + 60 * 7
    // = 900, which is 15:00.
    for (int i = 0; i < count; ++i) slots.push_back({first + 60 * i, 60});
    return slots;
}

// Each adding method returns the plan itself, so calls can be chained. The fragments stay editable
// through groupJson() and courseLecture() until body() copies them.
class SchoolPlan {
public:
    SchoolPlan() : _grid(gridJson(5, hourSlots())) {}

    // Replaces the whole default grid of five days with eight slots. The new grid needs id 1,
    // because body() ties its courses to time collection "1".
    SchoolPlan& grid(Json grid) {
        _grid = std::move(grid);
        return *this;
    }
    SchoolPlan& teacher(int id) {
        _professors.push_back({{"id", id}, {"name", "T" + std::to_string(id)}});
        return *this;
    }
    SchoolPlan& room(int id, const std::string& type = "classroom", int students = 30) {
        _rooms.push_back(
            {{"id", id}, {"name", "R" + std::to_string(id)}, {"roomType", type}, {"numStudents", students}});
        return *this;
    }
    // A group of course 1, or of a second course (id 2) when asked.
    SchoolPlan& group(int id, int course = 1) {
        // Give each id once: a second call would empty the group's lectures and list the group
        // twice in the body.
        _groups[id] = Json{{"id", id}, {"name", "G" + std::to_string(id)}, {"groupLectures", Json::array()}};
        _groupOrder.push_back(id);
        // Only courses 1 and 2 are written by body(); a group with another course number would be
        // left out.
        _groupCourse[id] = course;
        return *this;
    }
    // The group must have been added. An unknown id creates an entry here that is not in
    // _groupOrder, so body() does not write it.
    Json& groupJson(int id) { return _groups[id]; }
    // A course lecture and its group lecture in one group; the course lecture's id defaults to the
    // group lecture's + 1000.
    SchoolPlan& lecture(int groupLectureId, int groupId, std::vector<int> teachers = {}, std::vector<int> rooms = {},
                        int courseLectureId = 0, const std::string& lectureType = "theory") {
        // Lecture 21 gets course lecture 1021 by default. Naming the same course lecture for
        // lectures of two groups makes them share it, with both ids in its groupLectureIDs.
        if (courseLectureId == 0) courseLectureId = groupLectureId + 1000;
        Json groupLecture{{"id", groupLectureId},
                          {"name", "L" + std::to_string(groupLectureId)},
                          {"courseLectureID", std::to_string(courseLectureId)}};
        groupLecture["professorIDs"] = texts(teachers);
        groupLecture["roomIDs"] = texts(rooms);
        groupLecture["sessionIDs"] = Json::array();
        _groups[groupId]["groupLectures"].push_back(groupLecture);
        // Remembered for session(), which is given the lecture's id but not its group.
        _lectureGroup[groupLectureId] = groupId;
        auto found = _courseLectures.find(courseLectureId);
        // Only the first lecture of a course lecture creates it, so a lecture type passed with a
        // later one has no effect.
        if (found == _courseLectures.end()) {
            _courseLectures[courseLectureId] = Json{{"id", courseLectureId},
                                                    {"name", "C" + std::to_string(courseLectureId)},
                                                    {"lectureType", lectureType},
                                                    {"groupLectureIDs", Json::array()}};
            _courseLectureOrder.push_back(courseLectureId);
        }
        _courseLectures[courseLectureId]["groupLectureIDs"].push_back(std::to_string(groupLectureId));
        return *this;
    }
    Json& courseLecture(int id) { return _courseLectures[id]; }
    SchoolPlan& session(int id, int groupLectureId, int day = -1, int hour = -1, int length = 1, int status = 4) {
        // Links the session from the lecture's side; the lectureID below links it back. The
        // lecture must already be in the plan, or only the second link is written.
        for (auto& lecture : _groups[_lectureGroup[groupLectureId]]["groupLectures"]) {
            if (lecture["id"] == groupLectureId) lecture["sessionIDs"].push_back(std::to_string(id));
        }
        _sessions.push_back({{"id", id},
                             {"day", day},
                             {"hour", hour},
                             {"length", length},
                             {"status", status},
                             {"lectureID", std::to_string(groupLectureId)},
                             {"type", "SimpleLectureSession"}});
        return *this;
    }
    SchoolPlan& meeting(int id, std::vector<int> teachers, std::vector<int> sessionIds) {
        std::vector<int> ids = std::move(sessionIds);
        _meetings.push_back({{"id", id},
                             {"name", "M" + std::to_string(id)},
                             {"professorIDs", texts(teachers)},
                             {"sessionIDs", texts(ids)}});
        // A meeting creates its own sessions, without a lectureID, so their ids must not also be
        // passed to session().
        for (int sessionId : ids) {
            _sessions.push_back({{"id", sessionId},
                                 {"day", -1},
                                 {"hour", -1},
                                 {"length", 1},
                                 {"status", 4},
                                 {"type", "MeetingSession"}});
        }
        return *this;
    }
    SchoolPlan& useRooms(bool use) {
        _useRooms = use;
        return *this;
    }
    SchoolPlan& lunchPause(int minutes) {
        _lunchPause = minutes;
        return *this;
    }

    // Builds a new document on each call and leaves the plan unchanged, so a test can take a body,
    // extend the plan and take another.
    Json body() const {
        Json body{{"generateBreakSessions", false}, {"generateLunchSessions", false}};
        body["isUseRooms"] = _useRooms;
        body["lunchPause"] = _lunchPause;
        body["timeCollections"] = Json::array({_grid});
        body["professors"] = _professors;
        body["rooms"] = _rooms;
        body["courses"] = Json::array();
        for (int courseId : {1, 2}) {
            Json course{{"id", courseId}, {"name", "Course " + std::to_string(courseId)}, {"timeCollectionID", "1"}};
            course["courseLectures"] = Json::array();
            course["studentGroups"] = Json::array();
            // Gathers the course lectures that this course's groups refer to, as these are not
            // stored by course. One shared by groups of both courses is written in both.
            std::set<int> lectures;
            for (int id : _groupOrder) {
                if (_groupCourse.at(id) != courseId) continue;
                course["studentGroups"].push_back(_groups.at(id));
                for (const auto& lecture : _groups.at(id)["groupLectures"]) {
                    // References are kept as text and the ids in the set are numbers, so "1021" is
                    // turned into 1021 first.
                    lectures.insert(std::stoi(lecture["courseLectureID"].get<std::string>()));
                }
            }
            // Walks the list of creation, not the set, so course lectures appear in the order the
            // test added them.
            for (int id : _courseLectureOrder) {
                if (lectures.count(id)) course["courseLectures"].push_back(_courseLectures.at(id));
            }
            // Course 1 is written even without groups, so the body has at least one course; course
            // 2 appears only once it has a group.
            if (!course["studentGroups"].empty() || courseId == 1) body["courses"].push_back(course);
        }
        body["meetings"] = _meetings;
        body["sessions"] = _sessions;
        return body;
    }
    // Each call loads a separate school, so changes to one do not reach the next.
    std::shared_ptr<School> build() const { return School::fromJson(body()); }

private:
    template <typename T>
    static Json texts(const std::vector<T>& ids) {
        // Starts as an array so that no ids give [] and not null; {1, 2} gives ["1", "2"].
        Json list = Json::array();
        for (const auto& id : ids) list.push_back(std::to_string(id));
        return list;
    }

    Json _grid;
    Json _professors = Json::array();
    Json _rooms = Json::array();
    // A std::map keeps references to its entries valid while others are added, so a Json& from
    // groupJson() can be held across later calls.
    std::map<int, Json> _groups;
    // The map sorts by id, so the order in which groups were added is kept here.
    std::vector<int> _groupOrder;
    std::map<int, int> _groupCourse;
    std::map<int, int> _lectureGroup;
    std::map<int, Json> _courseLectures;
    std::vector<int> _courseLectureOrder;
    Json _sessions = Json::array();
    Json _meetings = Json::array();
    bool _useRooms = true;
    int _lunchPause = 45;
};

// The adapter of a document session, reached through its group lecture.
// Feeder group 11 with a common lecture 21 (session 1) and diversification group 19 fed by it,
// with its main lecture 91 of topic 1 (session 3): the same students sit in both sessions.
inline SchoolPlan& withDiversifiedFeeder(SchoolPlan& plan) {
    plan.group(11).group(19);
    plan.groupJson(19)["kind"] = "diversification";
    plan.groupJson(19)["feederGroupIds"] = {11};
    plan.lecture(21, 11).lecture(91, 19);
    // 1091 is the default course lecture of lecture 91. This has to follow lecture(): an entry
    // created here first would be taken as existing and miss its id, name and type.
    plan.courseLecture(1091)["diverRole"] = "main";
    plan.courseLecture(1091)["diverTopicId"] = 1;
    plan.session(1, 21).session(3, 91);
    return plan;
}

inline std::shared_ptr<solver::V1SessionAdapter> adapterOf(const School& school, int sessionId) {
    auto session = school.findSessionById(std::to_string(sessionId));
    if (!session) return nullptr;
    // Null when the session has no lecture or one of another kind; the adapter is then still made,
    // with a null lecture. Only an unknown session id gives a null result.
    auto lecture = std::dynamic_pointer_cast<GroupLecture>(session->getLecture());
    return std::make_shared<solver::V1SessionAdapter>(lecture, session);
}

// Gives the teacher a profile that asks for every day of the main grid free: the heuristic can
// place none of the teacher's sessions, while CP-SAT still sees candidate slots for them (the
// profile is a constraint of its model, not a filter of its candidates).
inline void keepEveryDayFreeFor(School& school, int teacherId) {
    auto profile = school.addProfessorProfile(std::make_shared<ProfessorProfile>("Every day free"));
    // The number of free days equals the number of days in the grid, which leaves no day to teach
    // on.
    profile->setFreeDays(school.getTimeCollection()->getDays());
    // The teacher must exist in the school, as the result is used without a check.
    school.findProfessorById(teacherId)->setProfile(profile);
}

// A wisher over the school's main grid with the given cells set.
inline std::shared_ptr<Wisher> wisherWith(const School& school, const std::vector<std::array<int, 3>>& cells) {
    auto wisher = std::make_shared<Wisher>();
    wisher->setTimeCollection(school.getTimeCollection());
    // Each cell reads day, slot, value: {1, 3, 2} sets the wish of day 1, slot 3 to 2. If a cell
    // is listed twice, setWish runs for both in list order.
    for (const auto& [day, slot, value] : cells) wisher->setWish(day, slot, value);
    return wisher;
}

}  // namespace morvalen::testing
