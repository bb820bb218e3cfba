#include "import_export/fet/fet_importer.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "import_export/fet/fet_xml_parser.h"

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
    // FET keeps each class's Maths lessons on different days.
    data.minDaysBetween = {FetMinDaysBetween{{1, 2, 3, 4}}, FetMinDaysBetween{{5, 6}}};

    const FetImportResult result = FetImporter().build(data, "School");
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{
                  "33 FET constraint(s) of 7 type(s) were not imported and need review in Morvalen: B (9), D (9), "
                  "A (5), G (4), F (3), E (2)."}));
    EXPECT_EQ(result.lessonCount, 6);

    // Four lessons of 1A in a week of two days: two lectures of two sessions each.
    const Json& lectures = result.school.get()["courses"][0]["courseLectures"];
    ASSERT_EQ(lectures.size(), 2u);
    EXPECT_EQ(lectures[0]["sessionsPerWeek"], 2);
    EXPECT_EQ(lectures[0]["distribution"], Json({1, 1}));
    EXPECT_EQ(lectures[1]["optional"], true) << "1B has only two lessons of Maths";
    EXPECT_EQ(result.optionalCount, 1) << "a lecture, but no subject that a class lacks: no warning";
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

// A week of five days, Ana's Maths for 1A in activities 1 to 3, and the given constraints.
std::string mathsOf1A(int activities, const std::string& constraints) {
    std::string text = R"(<fet version="6.9.0"><Days_List>)";
    for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri"})
        text += "<Day><Name>" + std::string(day) + "</Name></Day>";
    text += R"(</Days_List><Hours_List><Hour><Name>08:00</Name></Hour><Hour><Name>09:00</Name></Hour></Hours_List>
      <Teachers_List><Teacher><Name>Ana</Name></Teacher></Teachers_List>
      <Students_List><Year><Name>1</Name><Group><Name>1A</Name></Group></Year></Students_List><Activities_List>)";
    for (int id = 1; id <= activities; ++id) {
        text +=
            "<Activity><Teacher>Ana</Teacher><Subject>Maths</Subject><Students>1A</Students><Duration>1</Duration>"
            "<Id>" +
            std::to_string(id) + "</Id><Active>true</Active></Activity>";
    }
    return text + "</Activities_List><Time_Constraints_List>" + constraints + "</Time_Constraints_List></fet>";
}

std::string minDays(const std::vector<int>& ids, const char* weight = "95", const char* days = "1",
                    const char* active = "true") {
    std::string text = "<ConstraintMinDaysBetweenActivities><Weight_Percentage>" + std::string(weight) +
                       "</Weight_Percentage><Consecutive_If_Same_Day>true</Consecutive_If_Same_Day>";
    for (const int id : ids) text += "<Activity_Id>" + std::to_string(id) + "</Activity_Id>";
    return text + "<MinDays>" + days + "</MinDays><Active>" + active + "</Active></ConstraintMinDaysBetweenActivities>";
}

TEST(FetImporterBuild, LessonsShareALectureOnlyWhereAMinDaysConstraintKeepsEachPairApart) {
    // A lecture's sessions lie on different days; FET lets lessons share a day unless a
    // constraint of at least one day, active and of some weight, names both.
    const struct {
        const char* what;
        int activities;
        std::string constraints;
        std::vector<std::size_t> sessionsPerLecture;
    } cases[] = {
        {"no constraint", 2, "", {1, 1}},
        {"kept apart at 95 %", 2, minDays({1, 2}), {2}},
        {"kept apart at 100 %, weight missing",
         2,
         "<ConstraintMinDaysBetweenActivities><Activity_Id>1</Activity_Id><Activity_Id>2</Activity_Id><MinDays>2"
         "</MinDays></ConstraintMinDaysBetweenActivities>",
         {2}},
        {"weight 0", 2, minDays({1, 2}, "0"), {1, 1}},
        {"inactive", 2, minDays({1, 2}, "100", "1", "false"), {1, 1}},
        {"zero days", 2, minDays({1, 2}, "100", "0"), {1, 1}},
        {"all three apart", 3, minDays({1, 2, 3}), {3}},
        {"pairs in two constraints", 3, minDays({1, 2}) + minDays({1, 3}) + minDays({2, 3}), {3}},
        {"3 apart from 2 only", 3, minDays({1, 2}) + minDays({2, 3}), {2, 1}},
        {"3 apart from 1 only", 3, minDays({1, 2}) + minDays({1, 3}), {2, 1}},
        {"1 free, 2 and 3 apart", 3, minDays({2, 3}), {1, 2}},
    };
    for (const auto& c : cases) {
        const FetData data = FetXmlParser::parse(mathsOf1A(c.activities, c.constraints));
        const FetImportResult result = FetImporter().build(data, "School");
        const Json& course = result.school.get()["courses"][0];
        std::vector<std::size_t> sizes;
        for (const auto& lecture : course["studentGroups"][0]["groupLectures"])
            sizes.push_back(lecture["sessionIDs"].size());
        EXPECT_EQ(sizes, c.sessionsPerLecture) << c.what;
        EXPECT_EQ(result.lectureCount, static_cast<std::int64_t>(c.sessionsPerLecture.size())) << c.what;
        for (const auto& lecture : course["courseLectures"]) {
            EXPECT_EQ(lecture["name"], "Maths") << c.what << ": the lectures of a subject keep its name";
            EXPECT_EQ(lecture["optional"], false) << c.what;
        }
        // How many days apart and how firmly is not carried over: the constraints stay listed.
        if (!c.constraints.empty()) {
            EXPECT_THAT(result.warnings, ::testing::Contains(::testing::HasSubstr("MinDaysBetweenActivities")))
                << c.what;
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
