#include "import_export/fet/fet_importer.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

FetActivity activity(std::int64_t id, std::string subject, std::vector<std::string> students,
                     std::int64_t duration = 1) {
    FetActivity a;
    a.id = id;
    a.teachers = {"Ana"};
    a.subject = std::move(subject);
    a.students = std::move(students);
    a.duration = duration;
    return a;
}

TEST(FetImporterBuild, LessonsBeyondTheDaysGoToASecondLectureAndUnmappedKindsAreReported) {
    FetData data;
    data.days = {"Mon", "Tue"};
    data.hours = {FetHour{"08:00", 480}, FetHour{"09:00", 540}, FetHour{"10:00", 600}};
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
                  "1 subject(s) are taught to only some classes of their year; imported as optional lectures.",
                  "33 FET constraint(s) of 7 type(s) were not imported and need review in Morvalen: B (9), D (9), "
                  "A (5), G (4), F (3), E (2)."}));
    EXPECT_EQ(result.lessonCount, 6);

    // Four lessons of 1A in a week of two days: two lectures of two sessions each.
    const Json& lectures = result.school.get()["courses"][0]["courseLectures"];
    ASSERT_EQ(lectures.size(), 2u);
    EXPECT_EQ(lectures[0]["sessionsPerWeek"], 2);
    EXPECT_EQ(lectures[0]["distribution"], Json({1, 1}));
    EXPECT_EQ(lectures[1]["optional"], true) << "1B has only two lessons of Maths";
    const Json& sessions = result.school.get()["sessions"];
    ASSERT_EQ(sessions.size(), 6u);
    EXPECT_EQ(sessions[0]["length"], 1) << "duration 0 gives one slot";
    const Json& second = lectures[1];
    const Json& groupA = result.school.get()["courses"][0]["studentGroups"][0]["groupLectures"];
    EXPECT_EQ(groupA[1]["courseLectureID"], second["id"].dump());
    ASSERT_EQ(groupA[1]["sessionIDs"].size(), 2u);
    for (const auto& session : sessions) {
        if (session["id"].dump() == groupA[1]["sessionIDs"][1]) {
            EXPECT_EQ(session["length"], 3);
        }
    }
}

TEST(FetImporterBuild, StudentGroupsAreTheSetsThatLessonsTellApart) {
    FetData data;
    data.days = {"Mon"};
    data.hours = {FetHour{"08:00", 480}};
    data.teachers = {"Ana"};
    // 1A's subgroups are never named apart: one group. 1B's are: two groups, and 1B's lesson
    // reaches both.
    data.years = {FetYear{"1", {FetGroup{"1A", {"1A-x", "1A-y"}}, FetGroup{"1B", {"1B-x", "1B-y"}}}}, FetYear{"2", {}}};
    data.activities.push_back(activity(1, "Maths", {"1A"}));
    data.activities.push_back(activity(2, "Maths", {"1B"}));
    data.activities.push_back(activity(3, "Lab", {"1B-x"}));
    data.activities.push_back(activity(4, "Art", {"2"}));
    data.activities.push_back(activity(5, "Duty", {}));

    const FetImportResult result = FetImporter().build(data, "School");
    const Json& school = result.school.get();
    std::vector<std::string> names;
    for (const auto& course : school["courses"])
        for (const auto& group : course["studentGroups"]) names.push_back(group["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"1A", "1B-x", "1B-y", "2"}));
    EXPECT_EQ(result.lessonCount, 5);
    EXPECT_EQ(result.meetingCount, 1);
    std::size_t multis = 0;
    for (const auto& session : school["sessions"]) multis += session["type"] == "MultiSession" ? 1 : 0;
    EXPECT_EQ(multis, 1u) << "1B's Maths";
    EXPECT_EQ(school["meetings"][0]["professorIDs"], Json({"2"}));
    EXPECT_EQ(school["isUseRooms"], false) << "no lesson asks for a room";
}

TEST(FetImporterBuild, ALessonOfTwoGroupsBecomesOneMultiSession) {
    FetData data;
    data.days = {"Mon"};
    data.hours = {FetHour{"08:00", 480}, FetHour{"09:00", 540}};
    data.teachers = {"Ana"};
    data.years = {FetYear{"1", {FetGroup{"1A", {}}, FetGroup{"1B", {}}}}};
    data.activities.push_back(activity(1, "PE", {"1"}));
    data.activities.push_back(activity(2, "Maths", {"1A"}));  // so that 1A and 1B are told apart
    data.activities.push_back(activity(3, "Maths", {"1B"}));
    data.preferredTimes.set(1, FetPreferredTime{"Mon", "09:00", true});

    const FetImportResult result = FetImporter().build(data, "School");
    EXPECT_EQ(result.placedCount, 1) << "one lesson";
    EXPECT_EQ(result.lessonCount, 3);
    const Json& school = result.school.get();
    const Json& sessions = school["sessions"];
    ASSERT_EQ(sessions.size(), 5u);
    const Json& multi = sessions[4];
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

TEST(FetImporterBuild, AYearWhoseClassesTimesLecturesExceedADocumentIsRefusedBeforeBuilding) {
    // 700 classes and 800 subjects each taught to one class: a small file, but every class would
    // get a group lecture of every subject (over half a million records).
    FetData data;
    data.days = {"Mon"};
    data.hours = {FetHour{"08:00", 480}};
    data.teachers = {"Ana"};
    FetYear year{"1", {}};
    for (int c = 0; c < 700; ++c) year.groups.push_back(FetGroup{"1-" + std::to_string(c), {}});
    data.years = {year};
    for (std::int64_t id = 1; id <= 800; ++id) {
        data.activities.push_back(activity(id, "S" + std::to_string(id), {"1-" + std::to_string(id % 700)}));
    }
    EXPECT_THAT(
        [&] { (void)FetImporter().build(data, "School"); },
        ::testing::ThrowsMessage<FormatError>(::testing::HasSubstr("records; a document holds at most 500000")));
}

}  // namespace
}  // namespace morvalen
