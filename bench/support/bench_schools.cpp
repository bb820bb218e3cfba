/*
 * Builds timetable schools of a chosen number of groups as JSON and reads them in through
 * School::fromJson. benchSchoolBody() first deals teachers to every group and subject, then writes
 * teachers, rooms and courses, and with the courses their lectures, sessions and relations. The
 * random choices come from one engine seeded by the shape, so the order of the draws is part of
 * the result: an added or moved draw changes what follows it. Objects carry their own ids as
 * numbers, while references to them are written as strings, and both sides must be kept in step.
 */
#include "bench/support/bench_schools.h"

#include <algorithm>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "objects/profiles/professor_profile.h"
#include "objects/school.h"

namespace morvalen::bench {

namespace {

using Json = nlohmann::ordered_json;

// A subject fills sessions times length grid slots a week; teacher loads are reckoned from that
// product.
struct Subject {
    const char* name;
    int sessions;  // sessions a week
    int length;    // grid slots per session
    bool lab;
};

// 27 sessions (28 grid slots) of the 30 teaching slots of a group's week.
constexpr Subject subjects[] = {
    {"Mathematics", 5, 1, false}, {"Language", 4, 1, false}, {"English", 3, 1, false}, {"Science", 3, 1, false},
    {"History", 3, 1, false},     {"Sports", 2, 1, false},   {"Art", 2, 1, false},     {"Technology", 2, 1, false},
    {"Music", 1, 1, false},       {"Ethics", 1, 1, false},   {"Lab", 1, 2, true},
};
constexpr int subjectCount = static_cast<int>(sizeof subjects / sizeof subjects[0]);
// Positions in the subjects table, used to form lecture ids for the relations; a row inserted
// before Music or Ethics must shift them.
constexpr int musicSubject = 8;
constexpr int ethicsSubject = 9;

constexpr int days = 5;
constexpr int groupsPerCourse = 3;
// The most grid slots a week that a teacher is dealt, unless a single group already needs more.
constexpr int teacherLoad = 18;

// 08:00, 09:00, 10:00, a 30-minute break, 11:30, 12:30, 13:30.
struct GridSlot {
    // Minutes after midnight: 480 is 08:00.
    int start;
    int duration;
    // 0 for a teaching slot, 1 for the break. Six teaching slots on five days make the 30 of a
    // group's week.
    int type;
};
constexpr GridSlot grid[] = {{480, 60, 0}, {540, 60, 0}, {600, 60, 0}, {660, 30, 1},
                             {690, 60, 0}, {750, 60, 0}, {810, 60, 0}};
constexpr int gridSlots = static_cast<int>(sizeof grid / sizeof grid[0]);

// Our own mapping onto ranges, so the school is the same with every standard library.
int below(std::mt19937_64& random, int bound) {
    // The bound must be above 0; the result runs from 0 to bound - 1. Each call takes exactly one
    // number from the engine.
    return static_cast<int>(random() % static_cast<std::uint64_t>(bound));
}

// Writes intervals and slotTypes as parallel tables: entry [day][slot] of one describes the same
// slot as entry [day][slot] of the other.
Json timeCollection() {
    Json intervals = Json::array();
    Json types = Json::array();
    for (int day = 0; day < days; ++day) {
        Json daySlots = Json::array();
        Json dayTypes = Json::array();
        for (const auto& slot : grid) {
            daySlots.push_back({{"day", day}, {"startMinutes", slot.start}, {"durationMinutes", slot.duration}});
            dayTypes.push_back(slot.type);
        }
        intervals.push_back(daySlots);
        types.push_back(dayTypes);
    }
    return Json{
        {"id", 1},          {"name", "Week"}, {"slotDuration", 60},     {"allEqual", false},  {"startHour", 8},
        {"startMinute", 0}, {"days", days},   {"intervals", intervals}, {"slotTypes", types}, {"masterID", nullptr}};
}

// Written by the model itself, so every limit the bench does not set stays off as in a new
// profile (a missing key would read as 0, which for gaps means "no gap at all").
Json profile(int id, const std::string& name, int maxDailySessions, bool compact) {
    ProfessorProfile profile(name);
    profile.id = id;
    // A value of 0 or less, such as the -1 passed for "Compact", leaves the limit as the new
    // profile has it.
    if (maxDailySessions > 0) profile.setMaxDailySessions(maxDailySessions);
    profile.compactSessions = compact;
    return profile.toJson();
}

}  // namespace

BenchSchoolShape shapeOf(BenchSize size) {
    switch (size) {
        case BenchSize::small:
            return {"small", 6};
        case BenchSize::medium:
            return {"medium", 30};
        case BenchSize::large:
            return {"large", 93};
        case BenchSize::xlarge:
            return {"xlarge", 185};
        case BenchSize::huge:
            return {"huge", 296};
    }
    // Reached only by a value outside the enumeration, which is treated as small.
    return {"small", 6};
}

BenchSchoolShape shapeOfGroups(int groups) {
    return {std::to_string(groups) + " groups", groups};
}

std::vector<BenchSize> allBenchSizes() {
    return {BenchSize::small, BenchSize::medium, BenchSize::large, BenchSize::xlarge, BenchSize::huge};
}

// The same shape, seed included, gives the same body.
Json benchSchoolBody(const BenchSchoolShape& shape) {
    std::mt19937_64 random(shape.seed);
    const int groups = shape.groups;
    // Rounds up, so the last course may be smaller: 185 groups make 62 courses, the last with two
    // groups.
    const int courses = (groups + groupsPerCourse - 1) / groupsPerCourse;
    // One lab for every five groups, rounded down but at least one: 6 groups have 1, 93 have 18.
    const int labRooms = std::max(1, groups / 5);

    // Teachers: each subject has its own pool; a teacher takes whole group lectures up to the
    // load, the groups in a shuffled order so that teachers cross courses.
    std::vector<std::vector<int>> teacherOf(static_cast<std::size_t>(groups), std::vector<int>(subjectCount, 0));
    int teachers = 0;
    for (int s = 0; s < subjectCount; ++s) {
        const int hours = subjects[s].sessions * subjects[s].length;
        // Whole groups that fit the load: Mathematics takes 5 slots, so 18 / 5 gives 3 groups per
        // teacher; Music takes 1, so 18 groups. The floor of 1 keeps the remainder below from
        // dividing by zero if a subject exceeded the load.
        const int perTeacher = std::max(1, teacherLoad / hours);
        std::vector<int> order(static_cast<std::size_t>(groups));
        for (int g = 0; g < groups; ++g) order[static_cast<std::size_t>(g)] = g;
        // A Fisher-Yates shuffle written out on below(), because the result of std::shuffle may
        // differ between standard libraries.
        for (int k = groups - 1; k > 0; --k)
            std::swap(order[static_cast<std::size_t>(k)], order[static_cast<std::size_t>(below(random, k + 1))]);
        for (int k = 0; k < groups; ++k) {
            // Position 0 opens a new teacher too, so no teacher is shared between subjects. Thirty
            // groups need 10 Mathematics teachers. Ids start at 1 and match those of the
            // professors written below.
            if (k % perTeacher == 0) ++teachers;
            teacherOf[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])][static_cast<std::size_t>(s)] =
                teachers;
        }
    }

    Json professors = Json::array();
    for (int t = 1; t <= teachers; ++t) {
        Json wishes = Json::array();
        // One row per day and one entry per grid slot, the break included, so that wish indices
        // match the time collection's.
        for (int day = 0; day < days; ++day) wishes.push_back(Json(std::vector<int>(gridSlots, 0)));
        // Three values out of ten lead to wishes, so about 30% of the teachers have some.
        const int kind = below(random, 10);
        if (kind < 3) {
            // One impossible teaching slot and two discouraged ones.
            const auto teaching = [&random] {
                int slot;
                // Draws again when the break is hit, so wishes land on teaching slots only. This
                // ends because the grid has slots of type 0.
                do {
                    slot = below(random, gridSlots);
                } while (grid[slot].type != 0);
                return slot;
            };
            wishes[static_cast<std::size_t>(below(random, days))][static_cast<std::size_t>(teaching())] = 2;
            for (int k = 0; k < 2; ++k) {
                wishes[static_cast<std::size_t>(below(random, days))][static_cast<std::size_t>(teaching())] = 1;
            }
        }
        // Drawn for every teacher: of 20 values, 0 and 1 give profile 1, 2 and 3 give profile 2,
        // and the other 16 leave the teacher without a profile.
        const int profileKind = below(random, 20);
        Json profileId = nullptr;
        if (profileKind < 2)
            profileId = "1";
        else if (profileKind < 4)
            profileId = "2";
        professors.push_back({{"id", t},
                              {"name", "Teacher " + std::to_string(t)},
                              {"profileID", profileId},
                              {"wisher", {{"wishes", wishes}}}});
    }

    Json rooms = Json::array();
    for (int g = 0; g < groups; ++g) {
        // Room g + 1 is the classroom of group g, which holds all its lectures except Lab.
        rooms.push_back(
            {{"id", g + 1}, {"name", "Room " + std::to_string(g + 1)}, {"roomType", "classroom"}, {"numStudents", 30}});
    }
    for (int l = 0; l < labRooms; ++l) {
        // Lab ids follow on from the classrooms: with 30 groups, Lab 1 has id 31.
        rooms.push_back({{"id", groups + l + 1},
                         {"name", "Lab " + std::to_string(l + 1)},
                         {"roomType", "lab"},
                         {"numStudents", 30}});
    }

    Json sessions = Json::array();
    Json relations = Json::array();
    Json courseList = Json::array();
    // Runs on through all courses, so session ids are unique in the whole school.
    int nextSession = 1;
    for (int c = 0; c < courses; ++c) {
        Json courseLectures = Json::array();
        Json studentGroups = Json::array();
        // For each subject, the ids of this course's group lectures, gathered while the groups are
        // written and then stored in the course lecture.
        std::vector<Json> groupLectureIds(subjectCount, Json::array());
        for (int g = c * groupsPerCourse; g < std::min(groups, (c + 1) * groupsPerCourse); ++g) {
            Json lectures = Json::array();
            for (int s = 0; s < subjectCount; ++s) {
                // Twenty ids are set aside per group, and the 11 subjects must stay within them.
                // Group 2 (counted from 0) has 10040 to 10050.
                const int lectureId = 10000 + g * 20 + s;
                groupLectureIds[static_cast<std::size_t>(s)].push_back(std::to_string(lectureId));
                Json sessionIds = Json::array();
                for (int k = 0; k < subjects[s].sessions; ++k) {
                    sessionIds.push_back(std::to_string(nextSession));
                    // Day and hour of -1 lie before the first index, so no session starts out on
                    // the grid.
                    sessions.push_back({{"id", nextSession},
                                        {"day", -1},
                                        {"hour", -1},
                                        {"length", subjects[s].length},
                                        {"status", 4},
                                        {"lectureID", std::to_string(lectureId)},
                                        {"type", "SimpleLectureSession"}});
                    ++nextSession;
                }
                // Groups take the labs in turn: with 30 groups and 6 labs, group 7 gets 30 + 7 % 6
                // + 1 = 32, which is Lab 2.
                const int room = subjects[s].lab ? groups + (g % labRooms) + 1 : g + 1;
                lectures.push_back(
                    {{"id", lectureId},
                     {"name", subjects[s].name},
                     {"courseLectureID", std::to_string((c + 1) * 100 + s)},
                     {"professorIDs",
                      {std::to_string(teacherOf[static_cast<std::size_t>(g)][static_cast<std::size_t>(s)])}},
                     {"roomIDs", {std::to_string(room)}},
                     {"sessionIDs", sessionIds}});
            }
            studentGroups.push_back(
                {{"id", 1000 + g}, {"name", "Group " + std::to_string(g + 1)}, {"groupLectures", lectures}});
        }
        for (int s = 0; s < subjectCount; ++s) {
            // The id must equal the courseLectureID written in the group lectures above. The
            // weekly figure counts grid slots: Lab, one session of two slots, is written as 2.
            courseLectures.push_back({{"id", (c + 1) * 100 + s},
                                      {"name", subjects[s].name},
                                      {"lectureType", subjects[s].lab ? "lab" : "theory"},
                                      {"sessionsPerWeek", subjects[s].sessions * subjects[s].length},
                                      {"groupLectureIDs", groupLectureIds[static_cast<std::size_t>(s)]}});
        }
        courseList.push_back({{"id", c + 1},
                              {"name", "Course " + std::to_string(c + 1)},
                              {"timeCollectionID", "1"},
                              {"courseLectures", courseLectures},
                              {"studentGroups", studentGroups}});
        // Music and Ethics never on one day, in the first courses.
        if (c < 3) {
            // Joins course lectures by the same id formula: course 1 relates 108 to 109.
            relations.push_back({{"id", c + 1},
                                 {"name", "Music and Ethics apart"},
                                 {"relationType", "NeverSameDay"},
                                 {"lecture1ID", std::to_string((c + 1) * 100 + musicSubject)},
                                 {"lecture2ID", std::to_string((c + 1) * 100 + ethicsSubject)},
                                 {"enabled", true}});
        }
    }

    Json body{{"name", "Bench " + shape.name}, {"generateBreakSessions", false}, {"generateLunchSessions", false}};
    body["isUseRooms"] = true;
    body["lunchPause"] = 0;
    body["timeCollections"] = Json::array({timeCollection()});
    // These ids, 1 and 2, are the ones the teachers' profileID refers to.
    body["professorProfiles"] =
        Json::array({profile(1, "At most five a day", 5, false), profile(2, "Compact", -1, true)});
    body["professors"] = professors;
    body["rooms"] = rooms;
    body["courses"] = courseList;
    body["meetings"] = Json::array();
    body["lectureRelations"] = relations;
    body["sessions"] = sessions;
    return body;
}

std::shared_ptr<School> makeBenchSchool(const BenchSchoolShape& shape) {
    return School::fromJson(benchSchoolBody(shape));
}

}  // namespace morvalen::bench
