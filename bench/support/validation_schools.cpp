/*
 * Builds the generated bench schools as JSON. A shape gives the name, the number of groups and the
 * way sessions are placed; validationSchoolBody() starts from benchSchoolBody() and then
 * overwrites day, hour and status on its sessions, or leaves them alone.
 * validationSchoolDocument() wraps such a body in fixed metadata. Nothing is kept between calls,
 * so a body can be built for one shape without the others.
 */
#include "bench/support/validation_schools.h"

#include <map>

#include <nlohmann/json.hpp>

#include "bench/support/bench_schools.h"

namespace morvalen::bench {

namespace {

using Json = nlohmann::ordered_json;

constexpr int weekDays = 5;
// The teaching slots of the bench grid (slot 3 is the break).
constexpr int teachingSlots[] = {0, 1, 2, 4, 5, 6};
constexpr int teachingSlotCount = static_cast<int>(sizeof teachingSlots / sizeof teachingSlots[0]);

}  // namespace

std::vector<ValidationSchoolShape> validationSchoolShapes() {
    std::vector<ValidationSchoolShape> shapes;
    // 513, 999, 1,998, 3,996, 4,995 and 7,992 sessions.
    for (const int groups : {19, 37, 74, 148, 185, 296}) {
        for (const bool placed : {false, true}) {
            // The name carries the session count: 19 groups give "513-unplaced", then
            // "513-placed". Sizes rise through the list.
            shapes.push_back({std::to_string(groups * 27) + (placed ? "-placed" : "-unplaced"), groups, placed});
        }
    }
    return shapes;
}

ValidationSchoolShape crowdedSchoolShape() {
    return {"crowded", 80, true, true};
}

Json validationSchoolBody(const ValidationSchoolShape& shape) {
    Json body = benchSchoolBody(BenchSchoolShape{shape.name, shape.groups});
    // Tested before placed, so a crowded shape never reaches the dealing below even though
    // crowdedSchoolShape() sets both flags.
    if (shape.crowded) {
        for (auto& session : body["sessions"]) {
            session["day"] = 0;
            session["hour"] = 0;
            session["status"] = 0;
        }
        return body;
    }
    if (!shape.placed) return body;
    // The sessions are listed group by group and lecture by lecture; each group's sessions take
    // its week's teaching slots in turn, starting a few slots further on for every group.
    int slot = 0;
    int group = -1;
    int counter = 0;
    std::map<std::string, int> groupOfLecture;
    for (const auto& course : body["courses"]) {
        for (const auto& studentGroup : course["studentGroups"]) {
            const int index = studentGroup["id"].get<int>();
            for (const auto& lecture : studentGroup["groupLectures"]) {
                // Keyed by the id as text, because a session holds its lectureID as a string while
                // the lecture's own id is a number.
                groupOfLecture[std::to_string(lecture["id"].get<int>())] = index;
            }
        }
    }
    for (auto& session : body["sessions"]) {
        const int owner = groupOfLecture[session["lectureID"].get<std::string>()];
        // A new group is noticed only by the change of owner, so the start slot relies on a
        // group's sessions standing together in the list.
        if (owner != group) {
            group = owner;
            // 7 shares no factor with the 30 weekly slots, so 30 consecutive group ids get 30
            // different starts: id 1 starts at 7, id 5 at 35 % 30 = 5.
            slot = (group * 7) % (weekDays * teachingSlotCount);
        }
        const int position = slot % (weekDays * teachingSlotCount);
        session["day"] = position % weekDays;
        // Positions run across the days first, then down the hours. Position 17 is day 2 and index
        // 3, which is hour 4 because the table skips the break.
        session["hour"] = teachingSlots[position / weekDays];
        // Every seventh session stays free where it was put; the rest are fixed.
        session["status"] = counter % 7 == 0 ? 4 : 0;
        slot += session["length"].get<int>();
        ++counter;
    }
    return body;
}

Json validationSchoolDocument(const ValidationSchoolShape& shape) {
    const Json metadata{{"version", 1},
                        {"applicationVersion", "1.0.0"},
                        {"formatVersion", "1.0"},
                        {"created", "2026-05-01T08:00:00.000"},
                        {"lastModified", "2026-05-01T08:00:00.000"},
                        {"lastAccessed", "2026-05-01T08:00:00.000"},
                        {"fileSize", 0},
                        {"checksum", ""},
                        {"createdBy", nullptr},
                        {"lastModifiedBy", nullptr},
                        {"customProperties", Json::object()}};
    return Json{{"metadata", metadata}, {"school", validationSchoolBody(shape)}};
}

}  // namespace morvalen::bench
