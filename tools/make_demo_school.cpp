// Builds the shipped demo school with the model's own code and writes it as a document, plus
// the identity tables that DemoSchool::isIntact compares against. Display names are keys of
// the localized texts; DemoSchool::localise puts them into the user's language.
//
// Build against the core library of a build directory, then run from the checkout:
//   g++ -std=c++20 -Isrc -I<build>/generated tools/make_demo_school.cpp <build>/libtimetable_core.a -o make_demo_school
//   ./make_demo_school assets/data/demo_school.mvx src/config/demo_school_identity.cpp
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/mv_color.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/room.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/shell_services.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "persistence/document_metadata.h"
#include "time/time_collection.h"

using namespace morvalen;
using Json = nlohmann::ordered_json;

namespace {

// One row of a course's weekly plan. The department must be one used in the staff table and the
// room one of the special room keys, because both are looked up by exact text.
struct Subject {
    std::string key;
    // Lessons a week for one group. The hours of each plan add up to 30, the number of slots in
    // the week (5 days of 6), so changing one row means balancing another.
    std::int64_t hours;
    std::string department;  // which teachers may teach it
    std::string room;        // a special room key, or empty for the group's own room
};

// The ids are written out by hand, with gaps such as course 6 and group 9, and end up in the
// identity tables. Renumbering one changes both the document and the tables generated with it.
struct CoursePlan {
    std::int64_t id;
    std::string key;
    // Must be one of the keys put into the grids map in main.
    std::string grid;
    std::vector<std::pair<std::int64_t, std::string>> groups;  // id, name
    std::vector<Subject> subjects;
    std::int64_t firstLectureId;
};

// Six teaching hours a day, 08:00 to 14:00 (every group fills its week), the same in every grid so the main grid
// already holds every boundary of the others.
std::shared_ptr<TimeCollection> grid(const std::string& key) {
    auto collection = std::make_shared<TimeCollection>(key);
    collection->initialize(5);
    for (int day = 0; day < 5; ++day) {
        // Empties the day first, so that it ends with exactly the six slots added below, whatever
        // initialize put there.
        collection->setNumSlots(day, 0);
        // Times are minutes from midnight: slot 0 starts at 480 (08:00), and slot 5 at 480 + 300 =
        // 780 (13:00) and ends at 840 (14:00).
        for (int slot = 0; slot < 6; ++slot) collection->addSlot(day, 480 + 60 * slot, 60);
    }
    return collection;
}

}  // namespace

// The sections build on one another and have to stay in order: grids, teachers and rooms come
// before the courses that use them, teachers are handed out once the group lectures exist, and
// both output files are written last from the finished school. A wrong number of arguments returns
// 2 before anything is written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_demo_school <document.mvx> <identity.cpp>\n";
        return 2;
    }
    // Lectures make their sessions through the factory the program installs at start; without it
    // they would be stand-by sessions that know no lecture.
    shell::installLectureSessionFactory();
    auto school = School::create("demoSchoolName");
    // The lessons of a group fill its 30 slots, which leaves no slot over for break or lunch
    // sessions.
    school->generateBreakSessions = false;
    school->generateLunchSessions = false;
    auto main = school->getTimeCollection();
    // The school already owns its main grid, so it is changed in place instead of being replaced
    // by one from grid(). The slot formula is repeated here and must stay equal to the one there,
    // or the main grid would lack boundaries of the others.
    main->batchEdit([&] {
        main->setName("demoGridGeneral");
        for (int day = 0; day < main->getDays(); ++day) {
            main->setNumSlots(day, 0);
            for (int slot = 0; slot < 6; ++slot) main->addSlot(day, 480 + 60 * slot, 60);
        }
    });
    std::map<std::string, std::shared_ptr<TimeCollection>> grids;
    for (const char* key : {"demoGridSecLower", "demoGridSec4", "demoGridUpper"}) {
        // Keeps the object that the school returns, since courses are later given their grid by
        // this key.
        grids[key] = school->addTimeCollection(grid(key));
    }

    // ---- Teachers: ids 1 to 44 without 17, 21 and 42 (left by teachers who moved on) ----
    const std::vector<std::pair<std::string, std::string>> staff{
        {"Laura Martí", "lang"},        {"Jordi Puig", "maths"},      {"Anna Schmidt", "science"},
        {"Thomas Müller", "science"},   {"Sophie Laurent", "lang"},   {"Marco Rossi", "maths"},
        {"Inês Carvalho", "social"},    {"Kristjan Tamm", "tech"},    {"Emma Wilson", "english"},
        {"Oliver Brown", "english"},    {"Núria Vidal", "lang"},      {"Pau Serra", "pe"},
        {"Giulia Bianchi", "arts"},     {"Lukas Weber", "maths"},     {"Claire Dubois", "lang"},
        {"João Silva", "social"},       {"Mari Kask", "science"},     {"Hannah Fischer", "english"},
        {"Carlos Romero", "social"},    {"Elena Russo", "maths"},     {"Marta Soler", "lang"},
        {"David Jones", "tech"},        {"Lucía Navarro", "science"}, {"Pierre Moreau", "lang"},
        {"Sara Costa", "arts"},         {"Andres Kuusk", "maths"},    {"Julia Becker", "social"},
        {"Francesca Greco", "science"}, {"Miguel Ortega", "pe"},      {"Chloé Bernard", "english"},
        {"Tiago Pereira", "maths"},     {"Helena Saar", "social"},    {"Xavier Roca", "tech"},
        {"Isabel Ferrer", "lang"},      {"Matteo Conti", "social"},   {"Katrin Wolf", "science"},
        {"Rui Almeida", "arts"},        {"Grace Taylor", "english"},  {"Albert Camps", "social"},
        {"Paula Gil", "maths"},         {"Liis Mets", "lang"},
    };
    std::vector<std::int64_t> professorIds;
    // Leaves 44 - 3 = 41 ids, one for each row of the staff table. Position and id drift apart
    // after the gaps: index 15 has id 16, index 16 has id 18 and index 40 has id 44. Adding a
    // teacher means extending this range as well.
    for (std::int64_t id = 1; id <= 44; ++id) {
        if (id != 17 && id != 21 && id != 42) professorIds.push_back(id);
    }
    // Candidates for a lecture by department, each list in staff order, which later decides ties.
    std::map<std::string, std::vector<std::shared_ptr<Professor>>> byDepartment;
    // Weekly hours handed out so far, by teacher id. A teacher not yet seen reads as 0.
    std::map<std::int64_t, std::int64_t> load;
    // In staff order. Meetings, wishes and profiles below address teachers by their index here and
    // not by id.
    std::vector<std::shared_ptr<Professor>> professors;
    for (std::size_t i = 0; i < staff.size(); ++i) {
        auto professor = std::make_shared<Professor>(staff[i].first);
        // The id is set before the teacher is added, and from then on the pointer returned by the
        // school is the one used.
        professor->id = professorIds[i];
        professor = school->addProfessor(professor);
        professor->setDepartment(staff[i].second);
        byDepartment[staff[i].second].push_back(professor);
        professors.push_back(professor);
    }

    // ---- Rooms: the special rooms by category, and a home room per group ----
    // The school has no adding operation for categories: they are made here and written with
    // the body below, as a stored document holds them.
    std::vector<std::shared_ptr<RoomCategory>> categories;
    const auto category = [&](const char* name) {
        auto made = std::make_shared<RoomCategory>(name);
        // Counted before the push, so the three categories get ids 1, 2 and 3.
        made->id = static_cast<std::int64_t>(categories.size()) + 1;
        categories.push_back(made);
        return made;
    };
    auto labs = category("Lab");
    auto halls = category("Hall");
    auto classrooms = category("Classroom");
    // The special rooms by key, for the subjects, the diversification groups and the meetings.
    std::map<std::string, std::shared_ptr<RoomInstance>> special;
    const std::vector<std::pair<std::string, std::shared_ptr<RoomCategory>>> specialRooms{
        {"demoRoomScienceLab", labs},        {"demoRoomComputerLab", labs},
        {"demoRoomTechWorkshop", labs},      {"demoRoomArt", classrooms},
        {"demoRoomLibrary", classrooms},     {"demoRoomSmallGroup1", classrooms},
        {"demoRoomSmallGroup2", classrooms}, {"demoRoomDiversification", classrooms},
        {"demoRoomSportsHall", halls},       {"demoRoomTheatre", halls},
    };
    for (const auto& [key, kind] : specialRooms) {
        // These rooms are added before the home rooms, which are made group by group further down.
        auto room = school->addRoom(std::make_shared<RoomInstance>(key));
        room->setCategory(kind);
        special[key] = room;
    }

    // ---- Courses ----
    const std::vector<Subject> lower{
        {"demoSubjMaths", 4, "maths", ""},
        {"demoSubjLangLit", 4, "lang", ""},
        {"demoSubjGeoHistory", 3, "social", ""},
        {"demoSubjBiologyGeology", 3, "science", ""},
        {"demoSubjEnglish", 4, "english", ""},
        {"demoSubjPE", 2, "pe", "demoRoomSportsHall"},
        {"demoSubjLanguage", 3, "lang", ""},
        {"demoSubjMusic", 2, "arts", ""},
        {"demoSubjVisualArts", 2, "arts", "demoRoomArt"},
        {"demoSubjTechnology", 2, "tech", "demoRoomTechWorkshop"},
        {"demoSubjTutorial", 1, "social", ""},
    };
    // Biology with geology and physics with chemistry make 3 + 3 = 6 hours here. The
    // diversification area replaces them with the same 6, so changing either row means changing
    // the area too.
    std::vector<Subject> sec3 = {
        {"demoSubjMaths", 4, "maths", ""},
        {"demoSubjLangLit", 4, "lang", ""},
        {"demoSubjGeoHistory", 3, "social", ""},
        {"demoSubjBiologyGeology", 3, "science", ""},
        {"demoSubjPhysicsChemistry", 3, "science", ""},
        {"demoSubjEnglish", 3, "english", ""},
        {"demoSubjPE", 2, "pe", "demoRoomSportsHall"},
        {"demoSubjLanguage", 3, "lang", ""},
        {"demoSubjTechnology", 2, "tech", "demoRoomTechWorkshop"},
        {"demoSubjCivicValues", 2, "social", ""},
        {"demoSubjTutorialReligion", 1, "social", ""},
    };
    // The two science lectures again make 6 hours, for the same reason as in the plan above.
    // Biology takes the science lab for 4 groups of 3 hours, 12 of its 30 slots; the upper courses
    // add 8 each, which makes 28.
    std::vector<Subject> sec4 = {
        {"demoSubjMaths", 4, "maths", ""},
        {"demoSubjLangLit", 4, "lang", ""},
        {"demoSubjGeoHistory", 3, "social", ""},
        {"demoSubjBiology", 3, "science", "demoRoomScienceLab"},
        {"demoSubjPhysics", 3, "science", ""},
        {"demoSubjEnglish", 3, "english", ""},
        {"demoSubjPE", 2, "pe", "demoRoomSportsHall"},
        {"demoSubjLanguage", 3, "lang", ""},
        {"demoSubjDigital", 2, "tech", "demoRoomComputerLab"},
        {"demoSubjElective1", 2, "arts", ""},
        {"demoSubjTutorial", 1, "social", ""},
    };
    // The theatre note below in numbers: the fourteen ordinary groups of the four lower courses
    // need 28 of the sports hall's 30 hours, and the four upper groups would add 8 more.
    const std::vector<Subject> upper1{
        {"demoSubjLangLit1", 3, "lang", ""},
        {"demoSubjLanguage", 3, "lang", ""},
        {"demoSubjEnglish1", 3, "english", ""},
        {"demoSubjPhilosophy", 3, "social", ""},
        // The sports hall is full with the lower courses; upper secondary uses the theatre.
        {"demoSubjPE", 2, "pe", "demoRoomTheatre"},
        {"demoSubjMaths1", 4, "maths", ""},
        {"demoSubjPhysicsChemistry", 4, "science", "demoRoomScienceLab"},
        {"demoSubjTechDrawing1", 4, "tech", ""},
        {"demoSubjEconomics", 3, "social", ""},
        {"demoSubjTutorial", 1, "social", ""},
    };
    // Nine subjects fill the same 30 hours. Subject keys that occur in several plans must name the
    // same department in each, because teachers are later looked up by key alone.
    const std::vector<Subject> upper2{
        {"demoSubjLangLit2", 3, "lang", ""},     {"demoSubjHistPhilosophy", 3, "social", ""},
        {"demoSubjEnglish2", 3, "english", ""},  {"demoSubjNationalHistory", 3, "social", ""},
        {"demoSubjMaths2", 4, "maths", ""},      {"demoSubjChemistry2", 4, "science", "demoRoomScienceLab"},
        {"demoSubjTechDrawing2", 4, "tech", ""}, {"demoSubjBusiness", 4, "social", ""},
        {"demoSubjGuidance", 2, "social", ""},
    };
    // The order of the rows decides the lecture ids and the home room numbers, as both are counted
    // up while walking this list. A row inserted in the middle shifts the ids of the courses after
    // it.
    std::vector<CoursePlan> courses{
        {1, "demoCourseSec1", "demoGridSecLower", {{3, "A"}, {4, "B"}, {5, "C"}}, lower, 0},
        {2, "demoCourseSec2", "demoGridSecLower", {{6, "A"}, {7, "B"}, {8, "C"}}, lower, 0},
        {3, "demoCourseSec3", "demoGridSecLower", {{10, "A"}, {11, "B"}, {12, "C"}, {13, "D"}}, sec3, 0},
        {4, "demoCourseSec4", "demoGridSec4", {{14, "A"}, {15, "B"}, {16, "C"}, {17, "D"}}, sec4, 0},
        {5, "demoCourseUpper1", "demoGridUpper", {{18, "A"}, {19, "B"}}, upper1, 0},
        {7, "demoCourseUpper2", "demoGridUpper", {{20, "A"}, {21, "B"}}, upper2, 0},
    };

    // Lecture ids: Secondary 1 keeps 1 and 3 to 6 for its core subjects; 2 is not used.
    std::int64_t nextLectureId = 7;
    // Filled while the lectures are made and written out at the end as the last identity table.
    std::map<std::int64_t, std::string> lectureTable;
    // One number for each ordinary group: the 18 groups get rooms 101 to 118.
    std::int64_t homeRoom = 101;
    for (const CoursePlan& plan : courses) {
        auto course = std::make_shared<Course>(plan.key);
        course->id = plan.id;
        course->setColor(MVColor::forName(plan.key).hex());
        course = school->addCourse(course);
        // The course gets its grid before any lecture or group is added to it.
        school->changeCourseTimeCollection(course, grids[plan.grid]);
        std::vector<std::shared_ptr<CourseLecture>> lectures;
        for (std::size_t i = 0; i < plan.subjects.size(); ++i) {
            const Subject& subject = plan.subjects[i];
            auto lecture = std::make_shared<CourseSimpleLecture>(subject.key);
            // Row index to lecture id for the first course: row 0 gets 1, and rows 2 to 5 get 3 to
            // 6. The remaining rows take the running number.
            static const std::map<std::size_t, std::int64_t> firstCourseIds{{0, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};
            const auto fixed = firstCourseIds.find(i);
            // The counter moves only when it is used. In the first course row 1 gets 7 and rows 6
            // to 10 get 8 to 12, so the second course starts at 13.
            lecture->id = plan.id == 1 && fixed != firstCourseIds.end() ? fixed->second : nextLectureId++;
            lecture->setColor(MVColor::forName(subject.key));
            // The hours go into both the weekly count and numSessions, and the area below does the
            // same, so the two agree.
            lecture->setSessionsPerWeek(subject.hours);
            lecture->numSessions = subject.hours;
            course->addLecture(lecture);
            // The empty key has to be filtered out here, because looking it up in the map would
            // insert an entry without a room.
            if (!subject.room.empty()) lecture->assignRoom(special[subject.room]);
            lectures.push_back(lecture);
            lectureTable[lecture->id] = subject.key;
        }
        // Diversification in Secondary 3 and 4: a small group takes the science-and-technology
        // area in place of its group's science lectures.
        std::optional<std::int64_t> topicId;
        std::shared_ptr<CourseSimpleLecture> area;
        if (plan.id == 3 || plan.id == 4) {
            const DiversificationTopic topic = course->addDiversificationTopic("demoTopicSciTech");
            topicId = topic.id;
            area = std::make_shared<CourseSimpleLecture>("demoSubjSciTechArea");
            // Takes the next id after the course's own subjects: 35 in the third course and 47 in
            // the fourth.
            area->id = nextLectureId++;
            area->setColor(MVColor::forName("demoSubjSciTechArea"));
            // As many hours as the two science lectures it stands in for.
            area->setSessionsPerWeek(6);
            area->numSessions = 6;
            course->addLecture(area);
            area->assignRoom(special["demoRoomDiversification"]);
            course->setLectureDiverRole(area, DiverRole::main, topicId);
            // This list holds only the lectures from the plan, so the area itself cannot be marked
            // as a substitute. The match is by key, so renaming a science subject means changing
            // it here and in the plans.
            for (const auto& lecture : lectures) {
                const std::string name = lecture->getName();
                if (name == "demoSubjBiologyGeology" || name == "demoSubjPhysicsChemistry" ||
                    name == "demoSubjBiology" || name == "demoSubjPhysics") {
                    course->setLectureDiverRole(lecture, DiverRole::substitute, topicId);
                }
            }
            lectureTable[area->id] = "demoSubjSciTechArea";
        }
        std::vector<std::shared_ptr<StudentGroup>> groups;
        // Groups are added after the lectures and their diversification roles, so a group joins a
        // course whose lectures are already complete.
        for (const auto& [groupId, name] : plan.groups) {
            auto group = std::make_shared<StudentGroup>(name);
            group->id = groupId;
            course->addGroup(group);
            auto room = school->addRoom(std::make_shared<RoomInstance>(std::to_string(homeRoom++)));
            room->setCategory(classrooms);
            group->setRoom(room);
            groups.push_back(group);
        }
        // Comes after the loop above because the first two groups, A and B, are its feeders: ids
        // 10 and 11 in the third course, 14 and 15 in the fourth.
        if (area) {
            auto diver = std::make_shared<StudentGroup>(plan.id == 3 ? "demoGroupDiver1" : "demoGroupDiver2");
            diver->id = plan.id == 3 ? 23 : 24;
            // Kind and feeders are set before the group joins the course, so the course never
            // receives it as an ordinary group.
            diver->kind = GroupKind::diversification;
            diver->feederGroupIds = {groups[0]->id, groups[1]->id};
            course->addGroup(diver);
            // The same room as the one assigned to the area, so this group gets no numbered home
            // room.
            diver->setRoom(special["demoRoomDiversification"]);
        }
    }

    // ---- Teachers for every group lecture: the least loaded teacher of the department ----
    for (const auto& lecture : school->getGroupLectures()) {
        if (!lecture->isLective()) continue;
        auto courseLecture = lecture->courseLecture();
        if (!courseLecture) continue;
        std::string department;
        for (const CoursePlan& plan : courses) {
            for (const Subject& subject : plan.subjects) {
                // The search runs through every plan and keeps the last match, which works because
                // a key has the same department wherever it appears.
                if (subject.key == courseLecture->getName()) department = subject.department;
            }
        }
        // The area is in none of the plans, so the search above leaves its department empty.
        if (courseLecture->getName() == "demoSubjSciTechArea") department = "science";
        auto& candidates = byDepartment[department];
        // The area runs while the feeders' substitute lectures run, so its teacher must teach none
        // of them, or the diversification could never be placed.
        std::set<std::int64_t> busyInParallel;
        if (courseLecture->getName() == "demoSubjSciTechArea") {
            for (const auto& other : school->getGroupLectures()) {
                const auto otherCourseLecture = other->courseLecture();
                // Looks at substitute lectures of the whole course, not just those of the two
                // feeder groups, and collects the teachers they have at this point.
                if (!otherCourseLecture || otherCourseLecture->getCourse() != courseLecture->getCourse()) continue;
                if (otherCourseLecture->diverRole != DiverRole::substitute) continue;
                for (const auto& professor : other->professors()) busyInParallel.insert(professor->id);
            }
        }
        std::shared_ptr<Professor> best;
        for (const auto& professor : candidates) {
            if (busyInParallel.count(professor->id) != 0) continue;
            // The strict comparison keeps the earlier teacher on a tie. With loads of 4, 0 and 0
            // the second is chosen.
            if (!best || load[professor->id] < load[best->id]) best = professor;
        }
        // Every science teacher may be taken by those lectures: then the least loaded teacher of
        // any department takes the area.
        for (const auto& [name, others] : byDepartment) {
            if (best) break;
            for (const auto& professor : others) {
                if (busyInParallel.count(professor->id) != 0) continue;
                if (!best || load[professor->id] < load[best->id]) best = professor;
            }
        }
        // With no teacher to be had the lecture is left without one, and no hours are counted.
        if (!best) continue;
        lecture->addProfessor(best);
        // Adds the weekly hours, so an area lecture weighs 6 and a tutorial 1.
        load[best->id] += courseLecture->getSessionsPerWeek();
    }

    // ---- Meetings ----
    const std::vector<std::pair<std::string, std::vector<std::size_t>>> meetings{
        {"demoMeetLeadership", {0, 1, 2, 3}},     {"demoMeetStaff", {4, 5, 6, 7, 8, 9}},
        {"demoMeetTutorsSec1", {10, 11, 12}},     {"demoMeetTutorsSec2", {13, 14, 15}},
        {"demoMeetTutorsSec3", {16, 18, 19, 20}}, {"demoMeetTutorsSec4", {22, 23, 24, 25}},
        {"demoMeetTutorsUpper1", {26, 27}},       {"demoMeetTutorsUpper2", {28, 29}},
    };
    // The numbers in the table are positions in the staff list: 10 means the teacher with id 11,
    // and 16 the one with id 18. Moving a staff row changes who attends.
    for (const auto& [key, members] : meetings) {
        auto meeting = school->addMeeting(std::make_shared<Meeting>(key));
        // The session is made before the room and the members are assigned to the meeting.
        school->ensureSessionForMeeting(meeting);
        meeting->assignRoom(special["demoRoomLibrary"]);
        for (std::size_t index : members) meeting->addProfessor(professors[index]);
    }

    // ---- A few wishes and profiles ----
    for (int day = 0; day < 5; ++day) professors[5]->getWisher()->setWish(day, 5, Wisher::impossible);
    // The last two hours of the fifth day are unwelcome but not ruled out, unlike the wish above.
    professors[12]->getWisher()->setWish(4, 4, Wisher::discouraged);
    professors[12]->getWisher()->setWish(4, 5, Wisher::discouraged);
    professors[20]->getWisher()->setWish(0, 0, Wisher::discouraged);
    // Covers all six slots of the third day, so the whole day is discouraged.
    for (int slot = 0; slot < 6; ++slot) professors[33]->getWisher()->setWish(2, slot, Wisher::discouraged);
    auto compact = school->addProfessorProfile(std::make_shared<ProfessorProfile>("Compact"));
    // Both teachers share one profile object, already added to the school when they receive it.
    professors[8]->setProfile(compact);
    professors[30]->setProfile(compact);

    // ---- Write ----
    Json envelope = Json::object();
    envelope["metadata"] = DocumentMetadata::create("demo_school.mvx").toJson();
    envelope["school"] = school->toJson();
    Json stored = Json::array();
    for (const auto& made : categories) stored.push_back(made->toJson());
    // Has to follow the assignment of the school's body, which would otherwise overwrite it. The
    // ids are those the rooms' categories were given above.
    envelope["school"]["roomCategories"] = stored;
    // The next free id after 1 to 3 is 4, so a category added later cannot take a number in use.
    envelope["school"]["nextRoomCategoryId"] = static_cast<std::int64_t>(categories.size()) + 1;
    std::ofstream(argv[1]) << envelope.dump() << "\n";

    // The tables are nested initialisers matched by position, so the calls below have to keep the
    // order teachers, courses, groups, lectures.
    std::ofstream out(argv[2]);
    out << "// Generated by tools/make_demo_school.cpp together with assets/data/demo_school.mvx.\n"
           "// clang-format off\n"
           "#include \"config/demo_school.h\"\n\nnamespace morvalen {\n\n"
           "const DemoSchool::Identity& DemoSchool::identity() {\n    static const Identity tables{\n";
    const auto table = [&](const std::map<std::int64_t, std::string>& rows) {
        out << "        {\n";
        // The map is sorted by id, so the same school gives the same text on each run, whatever
        // order the rows were collected in.
        for (const auto& [id, name] : rows) out << "            {" << id << ", \"" << name << "\"},\n";
        out << "        },\n";
    };
    std::map<std::int64_t, std::string> professorRows, courseRows, groupRows;
    // Read back from the school and not from the tables above, so the rows show the ids and names
    // the objects really carry.
    for (const auto& professor : school->professors()) professorRows[professor->id] = professor->getName();
    for (const auto& course : school->courses()) {
        courseRows[course->id] = course->getName();
        // Groups of all courses share one table keyed by id, so a group id must be unique across
        // the school. The diversification groups come in here too, as 23 and 24.
        for (const auto& group : course->studentGroups()) groupRows[group->id] = group->getName();
    }
    table(professorRows);
    table(courseRows);
    table(groupRows);
    table(lectureTable);
    out << "    };\n    return tables;\n}\n\n}  // namespace morvalen\n";
    // A quick check on the run: from the tables above, 65 lectures are expected, ids 1 to 66
    // without 2.
    std::cout << "teachers " << professorRows.size() << ", courses " << courseRows.size() << ", groups "
              << groupRows.size() << ", lectures " << lectureTable.size() << ", sessions " << school->sessions().size()
              << "\n";
    // Comparing loads also creates entries, so a teacher who was considered but never chosen is
    // listed with 0 hours.
    for (const auto& [id, hours] : load) std::cout << "  teacher " << id << ": " << hours << " h\n";
    return 0;
}
