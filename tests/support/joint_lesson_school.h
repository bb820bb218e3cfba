#pragma once

// An imported FET school with a lesson of several groups at once, for the tests of raising such a
// lecture, solving, accepting and checking it.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "import_export/fet/fet_data.h"
#include "import_export/fet/fet_importer.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"

namespace morvalen::testing {

inline FetActivity jointLessonActivity(std::int64_t id, std::string teacher, std::string subject,
                                       std::vector<std::string> students) {
    FetActivity activity;
    activity.id = id;
    activity.teachers = {std::move(teacher)};
    activity.subject = std::move(subject);
    activity.students = std::move(students);
    activity.duration = 1;
    return activity;
}

// Year 1 of three classes: PE with Ben in the gym for the whole year at once, locked on Monday at
// 08:00, and Maths with Ana for each class apart. Three days of three hours.
inline nlohmann::ordered_json jointLessonSchool() {
    FetData data;
    data.days = {"Mon", "Tue", "Wed"};
    data.hours = {FetHour{"08:00", 480}, FetHour{"09:00", 540}, FetHour{"10:00", 600}};
    data.teachers = {"Ana", "Ben"};
    data.rooms = {FetRoom{"Gym", 30}};
    data.years = {FetYear{"1", {FetGroup{"1A", {}}, FetGroup{"1B", {}}, FetGroup{"1C", {}}}}};
    data.activities.push_back(jointLessonActivity(1, "Ben", "PE", {"1"}));
    data.activities.push_back(jointLessonActivity(2, "Ana", "Maths", {"1A"}));
    data.activities.push_back(jointLessonActivity(3, "Ana", "Maths", {"1B"}));
    data.activities.push_back(jointLessonActivity(4, "Ana", "Maths", {"1C"}));
    data.preferredTimes.set(1, FetPreferredTime{"Mon", "08:00", true});
    data.preferredRooms.set("PE", "Gym");
    return FetImporter().build(data, "Joint lessons").school.get();
}

// The sessions of the school's list that no lecture, multi-session or meeting names: what the
// check would see and no board or solver would.
inline std::vector<std::int64_t> sessionsListedNowhere(School& school) {
    std::set<std::int64_t> reached;
    for (const auto& lecture : school.getGroupLectures()) {
        for (const auto& session : lecture->getSessions()) {
            reached.insert(session->id);
            if (const auto* multi = dynamic_cast<const MultiSession*>(session.get())) {
                for (const auto& child : multi->getChildSessions(2)) reached.insert(child->id);
            }
        }
    }
    for (const auto& meeting : school.meetings()) {
        for (const auto& session : meeting->getSessions()) reached.insert(session->id);
    }
    std::vector<std::int64_t> nowhere;
    for (const auto& session : school.sessions()) {
        if (!reached.contains(session->id)) nowhere.push_back(session->id);
    }
    return nowhere;
}

}  // namespace morvalen::testing
