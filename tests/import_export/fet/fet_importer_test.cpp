#include "import_export/fet/fet_importer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

FetActivity activity(std::int64_t id, std::string subject, std::vector<std::string> students, std::int64_t duration = 1) {
    FetActivity a;
    a.id = id;
    a.teachers = {"Ana"};
    a.subject = std::move(subject);
    a.students = std::move(students);
    a.duration = duration;
    return a;
}

TEST(FetImporterBuild, LessonsBeyondTheDaysAndUnmappedKindsAreReported) {
    FetData data;
    data.days = {"Mon", "Tue"};
    data.teachers = {"Ana"};
    data.years = {FetYear{"1", {FetGroup{"1A", {}}, FetGroup{"1B", {}}}}};
    for (std::int64_t id = 1; id <= 4; ++id) data.activities.push_back(activity(id, "Maths", {"1A"}, id == 4 ? 3 : 0));
    data.activities.push_back(activity(5, "Maths", {"1B"}));
    data.activities.push_back(activity(6, "Maths", {"1B"}));
    const std::pair<const char*, std::int64_t> kinds[] = {{"ConstraintA", 5}, {"ConstraintB", 9}, {"ConstraintC", 1},
                                                          {"ConstraintD", 9}, {"ConstraintE", 2}, {"ConstraintF", 3},
                                                          {"ConstraintG", 4}};
    for (const auto& [name, n] : kinds) data.unmappedConstraints.set(name, n);

    const FetImportResult result = FetImporter().build(data, "School");
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{
                  "33 FET constraint(s) of 7 type(s) were not imported and need review in Morvalen: B (9), D (9), "
                  "A (5), G (4), F (3), E (2).",
                  "1 class subject(s) have more sessions than the week has days; the solvers never place two of them "
                  "on one day, so the extra ones stay unplaced."}));

    const Json& lecture = result.school.get()["courses"][0]["courseLectures"][0];
    EXPECT_EQ(lecture["sessionsPerWeek"], 4);
    EXPECT_EQ(lecture["distribution"], Json({1, 1, 1, 1}));
    const Json& sessions = result.school.get()["sessions"];
    ASSERT_EQ(sessions.size(), 6u);
    EXPECT_EQ(sessions[0]["length"], 1) << "duration 0 gives one slot";
    EXPECT_EQ(sessions[3]["length"], 3);
}

TEST(FetImporterBuild, ALessonOfTwoGroupsBecomesOneMultiSession) {
    FetData data;
    data.days = {"Mon"};
    data.hours = {FetHour{"08:00", 480}, FetHour{"09:00", 540}};
    data.teachers = {"Ana"};
    data.years = {FetYear{"1", {FetGroup{"1A", {}}, FetGroup{"1B", {}}}}};
    data.activities.push_back(activity(1, "PE", {"1"}));
    data.preferredTimes.set(1, FetPreferredTime{"Mon", "09:00", true});

    const FetImportResult result = FetImporter().build(data, "School");
    EXPECT_EQ(result.placedCount, 2);
    const Json& school = result.school.get();
    const Json& sessions = school["sessions"];
    ASSERT_EQ(sessions.size(), 3u);
    const Json& multi = sessions[2];
    EXPECT_EQ(multi["type"], "MultiSession");
    EXPECT_EQ(multi["day"], 0);
    EXPECT_EQ(multi["hour"], 1);
    EXPECT_EQ(multi["status"], 0);
    EXPECT_EQ(multi["childSessionIDs"], Json({sessions[0]["id"].dump(), sessions[1]["id"].dump()}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sessions[i]["status"], 4) << "the multi-session carries the position";
        const Json& groupLecture = school["courses"][0]["studentGroups"][i]["groupLectures"][0];
        EXPECT_EQ(groupLecture["sessionIDs"], Json({multi["id"].dump()}));
        EXPECT_EQ(groupLecture["professorIDs"], Json({"2"}));
    }
}

}  // namespace
}  // namespace morvalen
