/*
 * Feeds small FET timetables to the importer and compares what comes out: the school as JSON, the
 * counts, the warnings and the list of carried constraints. A timetable is either a FetData filled
 * by hand or XML text that goes through FetXmlParser first, so the XML cases also cover the
 * parser's defaults for elements left out. The XML helpers paste constraint elements in the order
 * given, and a constraint's position in that list, from 0, is the number expected in
 * carriedConstraints. In the JSON a record's own id is a number while references to it are text,
 * hence the many dump() calls. In wishes, 0 is free, 1 discouraged and 2 unavailable.
 */
#include "import_export/fet/fet_importer.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "import_export/fet/fet_xml_parser.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

// Every activity starts with Ana as its only teacher; a test that needs others overwrites the
// field after adding the activity. An empty student list makes it a meeting instead of a lesson.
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

// Covers a class with more lessons than the week has days. The min-days constraint over 1A's four
// lessons cannot hold in two days, so it must be reported, while 1B's pair fits and is carried.
TEST(FetImporterBuild, LessonsBeyondTheDaysGoToASecondLectureAndUnmappedKindsAreReported) {
    FetData data;
    data.days = {"Mon", "Tue"};
    data.hours = {FetHour{"08:00", 480}, FetHour{"09:00", 540}, FetHour{"10:00", 600}};
    data.teachers = {"Ana"};
    data.years = {FetYear{"1", {FetGroup{"1A", {}}, FetGroup{"1B", {}}}}};
    // Lessons 1 to 3 get duration 0 to check that they still take one slot. Lesson 4 gets 3, the
    // full day of three hours, and this odd length is how the end of the test recognises it in the
    // second lecture.
    for (std::int64_t id = 1; id <= 4; ++id) data.activities.push_back(activity(id, "Maths", {"1A"}, id == 4 ? 3 : 0));
    data.activities.push_back(activity(5, "Maths", {"1B"}));
    data.activities.push_back(activity(6, "Maths", {"1B"}));
    // The counts add up to 33 over seven kinds; the min-days constraint of 1A that cannot be kept
    // brings the warning to 34 of 8. The order here is deliberately not by size, so the expected
    // text also proves the sorting, and the tie at 9 lists B before D. The prefix "Constraint" is
    // dropped in the warning.
    const std::pair<const char*, std::int64_t> kinds[] = {{"ConstraintA", 5}, {"ConstraintB", 9}, {"ConstraintC", 1},
                                                          {"ConstraintD", 9}, {"ConstraintE", 2}, {"ConstraintF", 3},
                                                          {"ConstraintG", 4}};
    for (const auto& [name, n] : kinds) data.unmappedConstraints.set(name, n);
    // FET keeps each class's Maths lessons on different days.
    data.minDaysBetween = {FetMinDaysBetween{{1, 2, 3, 4}, 1, 100.0, 0}, FetMinDaysBetween{{5, 6}, 1, 100.0, 1}};

    const FetImportResult result = FetImporter().build(data, "School");
    // Every kind is named, the largest first; 1A's four lessons cannot all be a day apart in a
    // week of two days, so their constraint is named too.
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{
                  "34 FET constraint(s) of 8 type(s) were not imported and need review in Morvalen: B (9), D (9), "
                  "A (5), G (4), F (3), E (2), C (1), MinDaysBetweenActivities (1).",
                  "1 FET constraint(s) of weight 100% were carried as rules: 1 min-days (0 of them two or more days "
                  "apart), 0 preferred times as forbidden slots of their lessons."}));
    // One per activity, whatever its duration: four of 1A and two of 1B.
    EXPECT_EQ(result.lessonCount, 6);

    // Four lessons of 1A in a week of two days: two lectures of two sessions each.
    const Json& lectures = result.school.get()["courses"][0]["courseLectures"];
    // Sessions of one lecture lie on different days, so two days hold at most two of them, and
    // 1A's four lessons split 2 + 2. 1B's two lessons fill the first lecture, which both classes
    // share; the second is needed by 1A alone.
    ASSERT_EQ(lectures.size(), 2u);
    EXPECT_EQ(lectures[0]["sessionsPerWeek"], 2);
    // One entry for each session of the week, so its length has to agree with sessionsPerWeek.
    EXPECT_EQ(lectures[0]["distribution"], Json({1, 1}));
    EXPECT_EQ(lectures[1]["optional"], true) << "1B has only two lessons of Maths";
    EXPECT_EQ(result.optionalCount, 1) << "a lecture, but no subject that a class lacks: no warning";
    const Json& sessions = result.school.get()["sessions"];
    // Each activity here reaches a single class, so there is one session record per lesson and no
    // multi-session on top.
    ASSERT_EQ(sessions.size(), 6u);
    EXPECT_EQ(sessions[0]["length"], 1) << "duration 0 gives one slot";
    const Json& second = lectures[1];
    const Json& groupA = result.school.get()["courses"][0]["studentGroups"][0]["groupLectures"];
    // A class's group lectures follow the order of the course lectures: its entry 1 refers to
    // course lecture 1.
    EXPECT_EQ(groupA[1]["courseLectureID"], second["id"].dump());
    ASSERT_EQ(groupA[1]["sessionIDs"].size(), 2u);
    for (const auto& session : sessions) {
        // Activities are dealt out in order, 1 and 2 to the first lecture, 3 and 4 to the second.
        // The second session of the second lecture is therefore lesson 4, the one of three hours.
        if (session["id"].dump() == groupA[1]["sessionIDs"][1]) {
            EXPECT_EQ(session["length"], 3);
        }
    }
}

// Classes with different numbers of lessons in one subject cannot share a lecture, because a
// lecture asks the same number of sessions of every class that takes it. Here 1A and 1C need three
// and 1B needs two, and one lesson is common to all three classes.
TEST(FetImporterBuild, AClassWithFewerLessonsOfALectureTakesThemInALectureOfItsOwn) {
    FetData data;
    data.days = {"Mon", "Tue", "Wed", "Thu"};
    data.hours = {FetHour{"08:00", 480}, FetHour{"09:00", 540}};
    data.teachers = {"Ana"};
    data.years = {FetYear{"1", {FetGroup{"1A", {}}, FetGroup{"1B", {}}, FetGroup{"1C", {}}}}};
    // Maths: three lessons for 1A and 1C, two for 1B, one of them with all three at once.
    data.activities.push_back(activity(1, "Maths", {"1"}));
    // Together with the shared activity 1 this gives 1A three lessons: 1, 2 and 3. In the same way
    // 1B has 1 and 4, and 1C has 1, 5 and 6.
    for (std::int64_t id = 2; id <= 3; ++id) data.activities.push_back(activity(id, "Maths", {"1A"}));
    data.activities.push_back(activity(4, "Maths", {"1B"}));
    for (std::int64_t id = 5; id <= 6; ++id) data.activities.push_back(activity(id, "Maths", {"1C"}));
    // FET keeps each class's Maths lessons on different days: one lecture per class.
    data.minDaysBetween = {FetMinDaysBetween{{1, 2, 3}, 1, 100.0, 0}, FetMinDaysBetween{{1, 4}, 1, 100.0, 1},
                           FetMinDaysBetween{{1, 5, 6}, 1, 100.0, 2}};

    const FetImportResult result = FetImporter().build(data, "School");
    const Json& school = result.school.get();
    const Json& course = school["courses"][0];
    // Two lectures for three classes: one of three sessions that 1A and 1C take, one of two
    // sessions for 1B.
    ASSERT_EQ(course["courseLectures"].size(), 2u);
    // Every group lecture that is taken holds exactly the sessions its course lecture asks for.
    std::map<std::string, std::size_t> asked;
    // Remembers the session count each course lecture asks for under its id as text, the form in
    // which group lectures refer to it, so that the loop over the classes can look it up directly.
    for (const auto& lecture : course["courseLectures"]) {
        EXPECT_EQ(lecture["name"], "Maths");
        asked[lecture["id"].dump()] = lecture["distribution"].size();
        EXPECT_EQ(lecture["sessionsPerWeek"], static_cast<std::int64_t>(lecture["distribution"].size()));
    }
    // Collects the sizes of the lectures that are really taken, in class order. Exactly three
    // entries mean that no class is spread over two lectures.
    std::vector<std::size_t> taken;
    for (const auto& group : course["studentGroups"]) {
        for (const auto& lecture : group["groupLectures"]) {
            // A class also has a group lecture for each lecture it does not take. Such an entry
            // must hold no sessions, or the class would be given lessons that the file does not
            // have.
            if (!lecture["doOptional"].get<bool>()) {
                EXPECT_TRUE(lecture["sessionIDs"].empty());
                continue;
            }
            EXPECT_EQ(lecture["sessionIDs"].size(), asked.at(lecture["courseLectureID"].get<std::string>()))
                << group["name"];
            taken.push_back(lecture["sessionIDs"].size());
        }
    }
    EXPECT_EQ(taken, (std::vector<std::size_t>{3, 2, 3})) << "each class in one lecture, 1B in its own";
    // The lesson of all three classes counts once, although it has a child session for each class:
    // 1 shared + 2 of 1A + 1 of 1B + 2 of 1C.
    EXPECT_EQ(result.lessonCount, 6);
    // The lesson of all three stays one multi-session, its children now of two lectures.
    const auto multi = std::find_if(school["sessions"].begin(), school["sessions"].end(),
                                    [](const Json& session) { return session["type"] == "MultiSession"; });
    ASSERT_NE(multi, school["sessions"].end());
    // One child for each class. The children of 1A and 1C belong to the lecture of three sessions
    // and 1B's child to the lecture of two, yet the lesson must still happen at one time for all.
    EXPECT_EQ((*multi)["childSessionIDs"].size(), 3u);
    // Counts course lectures that some class leaves out, not the gaps class by class: 1B skips the
    // first, 1A and 1C skip the second, which makes 2 and not 3.
    EXPECT_EQ(result.optionalCount, 2);
}

// A week of five days, Ana's Maths for 1A in activities 1 to 3, and the given constraints.
std::string mathsOf1A(int activities, const std::string& constraints) {
    // The markup is fixed text that other tests search and replace literally, such as the group
    // element of 1A or the students element before an id. Changing its spelling or spacing breaks
    // those searches.
    std::string text = R"(<fet version="6.9.0"><Days_List>)";
    for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri"})
        text += "<Day><Name>" + std::string(day) + "</Name></Day>";
    text += R"(</Days_List><Hours_List><Hour><Name>08:00</Name></Hour><Hour><Name>09:00</Name></Hour></Hours_List>
      <Teachers_List><Teacher><Name>Ana</Name></Teacher></Teachers_List>
      <Students_List><Year><Name>1</Name><Group><Name>1A</Name></Group></Year></Students_List><Activities_List>)";
    // Ids run from 1 without gaps, so constraints can name them as plain numbers. With 0
    // activities the list stays empty, which suits a test that inserts its own.
    for (int id = 1; id <= activities; ++id) {
        text +=
            "<Activity><Teacher>Ana</Teacher><Subject>Maths</Subject><Students>1A</Students><Duration>1</Duration>"
            "<Id>" +
            std::to_string(id) + "</Id><Active>true</Active></Activity>";
    }
    // The constraints go in unchanged, so the order in which a test joins them decides their
    // numbers.
    return text + "</Activities_List><Time_Constraints_List>" + constraints + "</Time_Constraints_List></fet>";
}

// The defaults give a constraint that binds: active, at 100 % and at least one day. Weight and
// days are text because they go straight into the XML, and each case changes only the value it is
// about.
std::string minDays(const std::vector<int>& ids, const char* weight = "100", const char* days = "1",
                    const char* active = "true") {
    std::string text = "<ConstraintMinDaysBetweenActivities><Weight_Percentage>" + std::string(weight) +
                       "</Weight_Percentage><Consecutive_If_Same_Day>true</Consecutive_If_Same_Day>";
    for (const int id : ids) text += "<Activity_Id>" + std::to_string(id) + "</Activity_Id>";
    return text + "<MinDays>" + days + "</MinDays><Active>" + active + "</Active></ConstraintMinDaysBetweenActivities>";
}

// A starting time of 100 % at 08:00 of the day, not locked.
std::string startAt(int id, const char* day) {
    // Has no Active element. Cases that expect such a constraint to be carried thereby show that a
    // missing one counts as switched on.
    return "<ConstraintActivityPreferredStartingTime><Weight_Percentage>100</Weight_Percentage><Activity_Id>" +
           std::to_string(id) + "</Activity_Id><Preferred_Day>" + day +
           "</Preferred_Day><Preferred_Hour>08:00</Preferred_Hour><Permanently_Locked>false</Permanently_Locked>"
           "</ConstraintActivityPreferredStartingTime>";
}

// The warning line that names the constraints not imported, "" when there is none.
std::string notImportedLine(const FetImportResult& result) {
    // The importer writes several kinds of warning, so the line is found by its fixed wording and
    // not by its position.
    for (const auto& line : result.warnings)
        if (line.find("were not imported") != std::string::npos) return line;
    return "";
}

// Each case parses a small file and compares how 1A's Maths lessons are divided into lectures, the
// distance each lecture demands, and what became of every constraint. A constraint can be carried,
// named in the warning, or, when it demands nothing, appear in neither place.
TEST(FetImporterBuild, LessonsShareALectureOnlyWhereAMinDaysConstraintOf100KeepsEachPairApart) {
    // A lecture's sessions lie on different days, at its profile's distance when that is two days
    // or more; FET lets lessons share a day unless an active constraint of 100 % and at least one
    // day names both. Below 100 % FET may break it: it binds nothing and is named.
    const struct {
        const char* what;
        // Number of Maths activities, with ids from 1 up to it.
        int activities;
        std::string constraints;
        // In the order of 1A's group lectures. Whether lessons fit one lecture depends on the
        // week: n sessions d days apart need (n - 1) * d + 1 days. Three sessions two days apart
        // need 5 and fit the five days; three days apart they need 7, so only two share a lecture
        // and the third gets its own, {2, 1}.
        std::vector<std::size_t> sessionsPerLecture;
        // The profile distance of each group lecture (0: none).
        std::vector<std::int64_t> distances;
        // In the warning of constraints not imported ("" when none is).
        std::string notImported;
        // Numbers of the constraints that were carried. With {1, 2} and {2, 3}, lessons 1 and 2
        // form a lecture; 3 is not kept apart from 1 and gets its own. Constraint 0 lies inside
        // the first lecture and is carried, while constraint 1 spans two lectures and is named. At
        // weight 0, switched off or with zero days a constraint asks for nothing, so it is neither
        // carried nor named.
        std::vector<std::int64_t> carried;
    } cases[] = {
        {"no constraint", 2, "", {1, 1}, {0, 0}, "", {}},
        {"kept apart at 100 %", 2, minDays({1, 2}), {2}, {0}, "", {0}},
        {"kept apart at 95 %", 2, minDays({1, 2}, "95"), {1, 1}, {0, 0}, "MinDaysBetweenActivities below 100% (1)", {}},
        {"two days apart, weight missing",
         2,
         "<ConstraintMinDaysBetweenActivities><Activity_Id>1</Activity_Id><Activity_Id>2</Activity_Id><MinDays>2"
         "</MinDays></ConstraintMinDaysBetweenActivities>",
         {2},
         {2},
         "",
         {0}},
        {"weight 0", 2, minDays({1, 2}, "0"), {1, 1}, {0, 0}, "", {}},
        {"inactive", 2, minDays({1, 2}, "100", "1", "false"), {1, 1}, {0, 0}, "", {}},
        {"zero days", 2, minDays({1, 2}, "100", "0"), {1, 1}, {0, 0}, "", {}},
        {"all three apart", 3, minDays({1, 2, 3}), {3}, {0}, "", {0}},
        {"three, two days apart, fit a week of five", 3, minDays({1, 2, 3}, "100", "2"), {3}, {2}, "", {0}},
        {"three, three days apart, do not",
         3,
         minDays({1, 2, 3}, "100", "3"),
         {2, 1},
         {3, 0},
         "MinDaysBetweenActivities (1)",
         {}},
        {"pairs in two constraints", 3, minDays({1, 2}) + minDays({1, 3}) + minDays({2, 3}), {3}, {0}, "", {0, 1, 2}},
        {"the larger distance of a pair counts",
         2,
         minDays({1, 2}) + minDays({1, 2}, "100", "2"),
         {2},
         {2},
         "",
         {0, 1}},
        {"3 apart from 2 only",
         3,
         minDays({1, 2}) + minDays({2, 3}),
         {2, 1},
         {0, 0},
         "MinDaysBetweenActivities (1)",
         {0}},
        {"3 apart from 1 only",
         3,
         minDays({1, 2}) + minDays({1, 3}),
         {2, 1},
         {0, 0},
         "MinDaysBetweenActivities (1)",
         {0}},
        {"1 free, 2 and 3 apart", 3, minDays({2, 3}), {1, 2}, {0, 0}, "", {0}},
        // A saved timetable pins each lesson to its start, so each is a lecture of its own; days
        // pinned far enough apart keep the rule.
        {"pinned apart by their starting times",
         2,
         startAt(1, "Mon") + startAt(2, "Wed") + minDays({1, 2}, "100", "2"),
         {1, 1},
         {0, 0},
         "",
         {0, 1, 2}},
        {"pinned too close",
         2,
         startAt(1, "Mon") + startAt(2, "Tue") + minDays({1, 2}, "100", "2"),
         {1, 1},
         {0, 0},
         "MinDaysBetweenActivities (1)",
         {0, 1}},
        {"another distance is another lecture",
         3,
         minDays({1, 2}, "100", "2") + minDays({1, 3}) + minDays({2, 3}),
         {2, 1},
         {2, 0},
         "MinDaysBetweenActivities (2)",
         {0}},
    };
    for (const auto& c : cases) {
        // Goes through the parser on purpose: the case without a weight and without an Active
        // element relies on the parser reading it as 100 % and switched on.
        const FetData data = FetXmlParser::parse(mathsOf1A(c.activities, c.constraints));
        const FetImportResult result = FetImporter().build(data, "School");
        const Json& school = result.school.get();
        const Json& course = school["courses"][0];
        std::vector<std::size_t> sizes;
        std::vector<std::int64_t> distances;
        for (const auto& lecture : course["studentGroups"][0]["groupLectures"]) {
            sizes.push_back(lecture["sessionIDs"].size());
            // Stays 0 when the lecture has no profile, and also when its profile id matches no
            // record; the check for more than 1 then fails in the second case.
            std::int64_t distance = 0;
            // Sessions of a lecture already lie on different days, so a distance of one day needs
            // no profile. The list of profiles is read only behind this check, since operator[] on
            // a const JSON object must not be given a key that is absent.
            if (lecture.contains("lectureProfileID")) {
                for (const auto& profile : school["lectureProfiles"]) {
                    if (profile["id"].dump() != lecture["lectureProfileID"]) continue;
                    // Both flags have to be set along with the value: the distance stands for a
                    // constraint of 100 % and has to bind, not just be a wish.
                    EXPECT_EQ(profile["minDaysBetweenSessions_must"], true) << c.what;
                    EXPECT_EQ(profile["minDaysBetweenSessions_enabled"], true) << c.what;
                    distance = profile["minDaysBetweenSessions_value"].get<std::int64_t>();
                }
                EXPECT_GT(distance, 1) << c.what << ": a profile only for two days or more";
            }
            distances.push_back(distance);
        }
        EXPECT_EQ(sizes, c.sessionsPerLecture) << c.what;
        EXPECT_EQ(distances, c.distances) << c.what;
        // With a single class, the lectures it has are all the lectures of the school, so the
        // total equals the number of expected sizes.
        EXPECT_EQ(result.lectureCount, static_cast<std::int64_t>(c.sessionsPerLecture.size())) << c.what;
        for (const auto& lecture : course["courseLectures"]) {
            EXPECT_EQ(lecture["name"], "Maths") << c.what << ": the lectures of a subject keep its name";
            // A lecture is optional only when some class leaves it out, and 1A is the only class
            // here.
            EXPECT_EQ(lecture["optional"], false) << c.what;
        }
        const std::string line = notImportedLine(result);
        // An empty expectation means that the whole warning must be absent. It needs its own
        // branch because every string contains the empty one, so a substring match would accept
        // any line.
        if (c.notImported.empty())
            EXPECT_EQ(line, "") << c.what;
        else
            EXPECT_THAT(line, ::testing::HasSubstr(c.notImported)) << c.what;
        EXPECT_EQ(result.carriedConstraints, c.carried) << c.what;
    }
}

TEST(FetImporterBuild, MinDaysTyingALessonOfSeveralGroupsAreCarriedOnlyWhereTheSolversKeepThem) {
    // 1A is taught as a whole in activities 1 and 2, its subgroup 1A2 alone in 3 and 1A1 alone in
    // 4, and 1A1's three lessons are kept apart (the first constraint). A lesson of both subgroups
    // is one multi-session, which the solvers keep apart from the sessions of one lecture only
    // (1A1's, written first): from 2 and 4, not from 3.
    const struct {
        std::string constraints;
        // Number 0 is the constraint over 1, 2 and 4 that the loop puts before each case's own, so
        // the case's constraints start at 1. In the last case {1, 2} is therefore 1 and {1, 2, 3}
        // is 2.
        std::vector<std::int64_t> carried;
        std::string notImported;
    } cases[] = {
        {minDays({1, 2}), {0, 1}, ""},
        {minDays({1, 2, 3}), {0}, "MinDaysBetweenActivities (1)"},
        {minDays({1, 2}) + minDays({1, 2, 3}), {0, 1}, "MinDaysBetweenActivities (1)"},
    };
    for (const auto& c : cases) {
        std::string text = mathsOf1A(4, minDays({1, 2, 4}) + c.constraints);
        // 30 is the length of the group element being replaced. Splitting 1A into two subgroups
        // turns the lessons of the whole class into multi-sessions, because lessons 3 and 4 are
        // then given to one subgroup each.
        text.replace(text.find("<Group><Name>1A</Name></Group>"), 30,
                     "<Group><Name>1A</Name><Subgroup><Name>1A1</Name></Subgroup><Subgroup><Name>1A2</Name></Subgroup>"
                     "</Group>");
        // In each activity the students come before the id, so the first students element after
        // the id of activity 2 belongs to activity 3. 23 is the length of the replaced element.
        const auto third = text.find("<Students>1A</Students>", text.find("<Id>2</Id>"));
        text.replace(third, 23, "<Students>1A2</Students>");
        // Starts behind the id of activity 3 for the same reason, and so reaches activity 4.
        const auto fourth = text.find("<Students>1A</Students>", text.find("<Id>3</Id>"));
        text.replace(fourth, 23, "<Students>1A1</Students>");
        const FetImportResult result = FetImporter().build(FetXmlParser::parse(text), "School");
        EXPECT_EQ(result.carriedConstraints, c.carried) << c.constraints;
        if (c.notImported.empty())
            EXPECT_EQ(notImportedLine(result), "") << c.constraints;
        else
            EXPECT_THAT(notImportedLine(result), ::testing::HasSubstr(c.notImported)) << c.constraints;
    }
}

TEST(FetImporterBuild, MinDaysBetweenTeachersDutiesAreNamed) {
    // Activities without students are meetings, which keep no distance between days.
    std::string text = mathsOf1A(0, minDays({7, 8}));
    const std::string duties =
        "<Activity><Teacher>Ana</Teacher><Subject>Duty</Subject><Id>7</Id></Activity>"
        "<Activity><Teacher>Ana</Teacher><Subject>Duty</Subject><Id>8</Id></Activity>";
    // Has to happen before parsing. The closing tag occurs once in the file, so the duties land
    // inside the list of activities.
    text.insert(text.find("</Activities_List>"), duties);
    const FetImportResult result = FetImporter().build(FetXmlParser::parse(text), "School");
    EXPECT_EQ(result.meetingCount, 2);
    EXPECT_THAT(notImportedLine(result), ::testing::HasSubstr("MinDaysBetweenActivities (1)"));
    // A constraint that ties only meetings must not be claimed as carried, since nothing in the
    // school would enforce it.
    EXPECT_TRUE(result.carriedConstraints.empty());
}

// The profile distance of each of the first class's group lectures (0: none).
std::vector<std::int64_t> lectureDistances(const Json& school) {
    std::vector<std::int64_t> distances;
    for (const auto& lecture : school["courses"][0]["studentGroups"][0]["groupLectures"]) {
        std::int64_t distance = 0;
        // The key can be absent when no lecture needs a distance. value() then gives an empty
        // array and each distance stays 0, where operator[] on the const object would not be
        // allowed.
        for (const auto& profile : school.value("lectureProfiles", Json::array())) {
            if (lecture.contains("lectureProfileID") && profile["id"].dump() == lecture["lectureProfileID"])
                distance = profile["minDaysBetweenSessions_value"].get<std::int64_t>();
        }
        distances.push_back(distance);
    }
    return distances;
}

// A mornings-afternoons file of the given half days ("Mon AM", "Mon PM", …) and two hours, Ana's
// Maths for 1A in activities 1 and 2 (an exclusive teacher: no morning and its afternoon), Art in
// activity 3 (a double lesson), and the given constraints.
std::string halfDaysOf1A(const std::vector<std::string>& halfDays, const std::string& constraints) {
    // The mode element makes the importer read the days as halves: two consecutive entries are the
    // morning and the afternoon of one real day.
    std::string text = R"(<fet version="6.9.0"><Mode>Mornings_Afternoons</Mode><Days_List>)";
    for (const auto& day : halfDays) text += "<Day><Name>" + day + "</Name></Day>";
    text += R"(</Days_List><Hours_List><Hour><Name>08:00</Name></Hour><Hour><Name>09:00</Name></Hour></Hours_List>
      <Teachers_List><Teacher><Name>Ana</Name><Mornings_Afternoons_Behavior>Exclusive</Mornings_Afternoons_Behavior>
      </Teacher></Teachers_List>
      <Students_List><Year><Name>1</Name><Group><Name>1A</Name></Group></Year></Students_List><Activities_List>)";
    // Activities 1 and 2 are single Maths lessons, 3 is an Art lesson of two hours, the one that
    // can run over the end of a half day.
    for (int id = 1; id <= 3; ++id) {
        text += "<Activity><Teacher>Ana</Teacher><Subject>" + std::string(id < 3 ? "Maths" : "Art") +
                "</Subject><Students>1A</Students><Duration>" + (id < 3 ? "1" : "2") + "</Duration><Id>" +
                std::to_string(id) + "</Id><Active>true</Active></Activity>";
    }
    return text + "</Activities_List><Time_Constraints_List>" + constraints + "</Time_Constraints_List></fet>";
}

// With two hours in each half, a joined day has five slots: 0 and 1 in the morning, 2 the break, 3
// and 4 in the afternoon. Every day and hour of the constraints has to be translated to these
// positions.
TEST(FetImporterBuild, InMorningsAfternoonsModeAMorningAndItsAfternoonAreOneDayOfTheGrid) {
    // A real day is one day of the grid, its afternoon after a break slot: "MinDays" counts real
    // days, and no lesson runs from a morning into its afternoon.
    const std::string text = halfDaysOf1A(
        {"Mon AM", "Mon PM", "Tue AM", "Tue PM"},
        minDays({1, 2}) +
            "<ConstraintTeacherNotAvailableTimes><Teacher>Ana</Teacher><Weight_Percentage>100</Weight_Percentage>"
            "<Not_Available_Time><Day>Mon PM</Day><Hour>08:00</Hour></Not_Available_Time>"
            "</ConstraintTeacherNotAvailableTimes>"
            "<ConstraintActivityPreferredStartingTime><Weight_Percentage>100</Weight_Percentage><Activity_Id>1"
            "</Activity_Id><Preferred_Day>Tue PM</Preferred_Day><Preferred_Hour>09:00</Preferred_Hour>"
            "<Permanently_Locked>true</Permanently_Locked></ConstraintActivityPreferredStartingTime>"
            "<ConstraintActivityPreferredStartingTime><Weight_Percentage>100</Weight_Percentage><Activity_Id>3"
            "</Activity_Id><Preferred_Day>Mon AM</Preferred_Day><Preferred_Hour>09:00</Preferred_Hour>"
            "</ConstraintActivityPreferredStartingTime>");
    const FetImportResult result = FetImporter().build(FetXmlParser::parse(text), "School");
    const Json& school = result.school.get();
    const Json& collection = school["timeCollections"][0];
    EXPECT_EQ(collection["days"], 2);
    // The 1 in the middle marks the break slot of each day.
    EXPECT_EQ(collection["slotTypes"], Json({{0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}}));
    // "Mon PM" at 08:00 is the first hour of Monday's second half, so the 2 stands in day 0 at
    // slot 3.
    EXPECT_EQ(school["professors"][0]["wisher"]["wishes"], Json({{0, 0, 0, 2, 0}, {0, 0, 0, 0, 0}}));
    // Maths keeps its two lessons on different real days: one lecture, no profile.
    EXPECT_EQ(lectureDistances(school), (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(school["courses"][0]["studentGroups"][0]["groupLectures"][0]["sessionIDs"].size(), 2u);
    // Finds the session of an activity through lessonActivities, which pairs session ids with
    // FET's activity ids. The return type is written out so that the lambda hands back a reference
    // into the school and not a copy of the record.
    const auto sessionOf = [&](std::int64_t activity) -> const Json& {
        for (const auto& [session, from] : result.lessonActivities) {
            if (from != activity) continue;
            for (const auto& record : school["sessions"])
                if (record["id"] == session) return record;
        }
        return school;
    };
    // "Tue PM" at 09:00: the fourth half day is the afternoon of day 1, and its second hour is
    // slot 3 + 1 = 4.
    EXPECT_EQ(sessionOf(1)["day"], 1);
    EXPECT_EQ(sessionOf(1)["hour"], 4);
    // A double lesson from a morning's last hour would end in its afternoon: FET has no such start.
    EXPECT_EQ(sessionOf(3)["day"], -1);
    // In the order of the file: the min-days constraint, Ana's unavailable time and the start of
    // activity 1. Number 3, the start of activity 3, cannot be kept and is named below; day -1
    // above means that the lesson was left without a place.
    EXPECT_EQ(result.carriedConstraints, (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_THAT(notImportedLine(result), ::testing::HasSubstr("ActivityPreferredStartingTime (1)"));
    EXPECT_THAT(notImportedLine(result), ::testing::HasSubstr("Mornings_Afternoons_Behavior (1)"));
    EXPECT_THAT(result.warnings, ::testing::Not(::testing::Contains(::testing::HasSubstr("break time"))));
    EXPECT_THAT(result.warnings,
                ::testing::Contains("FET's 4 mornings and afternoons were joined into 2 days, each afternoon after a "
                                    "break slot."));
}

// Checks the conversion alone, without an import. Each listed time is converted in both
// directions, so the two functions have to stay exact inverses of each other.
TEST(FetWeekLayout, MapsHalfDaysToTheGridAndBack) {
    const struct {
        std::vector<std::string> days;
        bool morningsAfternoons;
        // In mornings-afternoons mode two halves make a day, and an odd last half still takes a
        // whole one: 3 halves give 2 days. The hours become 2 * 2 + 1 = 5. Without the mode both
        // numbers are FET's own.
        std::int64_t gridDays, gridHours;
        // FET's day and hour → the grid's.
        std::vector<std::array<std::int64_t, 4>> times;
        // Grid cells that are no time of FET's.
        std::vector<std::pair<std::int64_t, std::int64_t>> breaks;
    } cases[] = {
        {{"Mon", "Tue", "Wed"}, false, 3, 2, {{2, 1, 2, 1}}, {}},
        {{"Mon AM", "Mon PM", "Tue AM", "Tue PM"}, true, 2, 5, {{0, 1, 0, 1}, {1, 0, 0, 3}, {3, 1, 1, 4}}, {{0, 2}}},
        // A last morning without its afternoon.
        {{"Mon AM", "Mon PM", "Tue AM"}, true, 2, 5, {{2, 1, 1, 1}}, {{1, 2}, {1, 3}, {1, 4}}},
    };
    for (const auto& c : cases) {
        FetData data;
        data.days = c.days;
        // The hours have names only, so the layout has to work from their positions in the list
        // and not from clock times.
        data.hours = {FetHour{"1", std::nullopt, std::nullopt}, FetHour{"2", std::nullopt, std::nullopt}};
        data.morningsAfternoons = c.morningsAfternoons;
        const FetWeekLayout layout(data);
        EXPECT_EQ(layout.gridDays(), c.gridDays) << c.days.size();
        EXPECT_EQ(layout.gridHours(), c.gridHours) << c.days.size();
        for (const auto& [fetDay, fetHour, day, hour] : c.times) {
            // For example half day 3, hour 1: 3 / 2 gives day 1, and as the half is an afternoon
            // the hour becomes 2 + 1 + 1 = 4.
            EXPECT_EQ(layout.gridTimeOf(fetDay, fetHour), std::pair(day, hour));
            EXPECT_EQ(layout.fetTimeOf(day, hour), std::optional(std::pair(fetDay, fetHour)));
        }
        // A lone last morning leaves its afternoon slots empty in the grid. They must map to no
        // FET time, just like the break, or a lesson could be written back to a half day that the
        // file lacks.
        for (const auto& [day, hour] : c.breaks) EXPECT_EQ(layout.fetTimeOf(day, hour), std::nullopt) << day << hour;
        // A double lesson fits each half, never across the break.
        EXPECT_TRUE(layout.fits(0, 2));
        // Fails for a different reason in each mode: slots 1 and 2 run over the end of a day of
        // two hours, and in the joined day slot 2 is the break.
        EXPECT_FALSE(layout.fits(1, 2));
        // Slots 3 and 4 are the afternoon of a joined day; a plain day has only slots 0 and 1.
        EXPECT_EQ(layout.fits(3, 2), c.morningsAfternoons);
    }
}

// Two rules in one file: times of a switched-off constraint are imported in a weaker form, and
// names are compared exactly as written, so "1" and " 1" are two years.
TEST(FetImporterBuild, SwitchedOffUnavailabilityIsDiscouragedAndYearsOfNamesAsWrittenStayApart) {
    std::string text = mathsOf1A(
        1,
        "<ConstraintTeacherNotAvailableTimes><Teacher>Ana</Teacher><Active>false</Active>"
        "<Not_Available_Time><Day>Mon</Day><Hour>08:00</Hour></Not_Available_Time></ConstraintTeacherNotAvailableTimes>"
        "<ConstraintStudentsSetNotAvailableTimes><Students>1</Students>"
        "<Not_Available_Time><Day>Tue</Day><Hour>09:00</Hour></Not_Available_Time>"
        "</ConstraintStudentsSetNotAvailableTimes>");
    // The leading blank is the only difference from the first year's name. Trimming would merge
    // the two years and give 1B the unavailable time of 1A.
    text.insert(text.find("</Students_List>"), "<Year><Name> 1</Name><Group><Name>1B</Name></Group></Year>");
    text.insert(text.find("</Activities_List>"),
                "<Activity><Teacher>Ana</Teacher><Subject>Art</Subject><Students> 1</Students><Id>9</Id></Activity>");
    const FetImportResult result = FetImporter().build(FetXmlParser::parse(text), "School");
    const Json& school = result.school.get();
    // FET ignores the switched-off constraint; its times stay the school's, as discouraged.
    EXPECT_EQ(school["professors"][0]["wisher"]["wishes"][0], Json({1, 0}));
    EXPECT_THAT(result.warnings,
                ::testing::Contains("1 FET not-available time constraint(s) are switched off in the file; their "
                                    "times were imported as discouraged, not as unavailable."));
    // Year "1" keeps its own unavailability and its Maths; " 1" has Art and is free on Tuesday.
    ASSERT_EQ(school["courses"].size(), 2u);
    const Json& first = school["courses"][0]["studentGroups"][0];
    const Json& second = school["courses"][1]["studentGroups"][0];
    EXPECT_EQ(first["name"], "1A");
    EXPECT_EQ(first["wisher"]["wishes"][1], Json({0, 2}));
    EXPECT_EQ(first["groupLectures"][0]["name"], "Maths");
    EXPECT_EQ(second["name"], "1B");
    EXPECT_EQ(second["wisher"]["wishes"][1], Json({0, 0}));
    EXPECT_EQ(second["groupLectures"][0]["name"], "Art");
}

// Ana's Maths for 1A (activities 1 and 2, kept apart) and Ben's Art for 1A (3, a double lesson),
// on two days of three hours, with the given constraints.
std::string keptToTimes(const std::string& constraints) {
    // The constraint that keeps Ana's two lessons apart comes first and is number 0, so the one a
    // case adds is number 1. It also holds both Maths lessons in one lecture, which leaves one set
    // of wishes to compare. The tag Lab and the duration of 2 let filters pick out Art.
    return R"(<fet version="6.9.0"><Days_List><Day><Name>Mon</Name></Day><Day><Name>Tue</Name></Day></Days_List>
      <Hours_List><Hour><Name>h1</Name></Hour><Hour><Name>h2</Name></Hour><Hour><Name>h3</Name></Hour></Hours_List>
      <Teachers_List><Teacher><Name>Ana</Name></Teacher><Teacher><Name>Ben</Name></Teacher></Teachers_List>
      <Students_List><Year><Name>1</Name><Group><Name>1A</Name></Group></Year></Students_List><Activities_List>
      <Activity><Teacher>Ana</Teacher><Subject>Maths</Subject><Students>1A</Students><Id>1</Id></Activity>
      <Activity><Teacher>Ana</Teacher><Subject>Maths</Subject><Students>1A</Students><Id>2</Id></Activity>
      <Activity><Teacher>Ben</Teacher><Subject>Art</Subject><Activity_Tag>Lab</Activity_Tag><Students>1A</Students>
        <Duration>2</Duration><Id>3</Id></Activity>
      </Activities_List><Time_Constraints_List>)" +
           minDays({1, 2}) + constraints + "</Time_Constraints_List></fet>";
}

// Builds a preferred-times constraint of any of the kinds tested. The selection is raw XML that
// says which lessons are meant, by teacher, subject, students, tag, duration or activity id.
std::string timesOf(const char* kind, const std::string& selection, const char* weight,
                    const std::vector<std::pair<const char*, const char*>>& times) {
    // The kinds ending in "StartingTimes" list starts and the others list slots, each with element
    // names of its own. With the wrong set the parser would not find the times.
    const bool starts = std::string(kind).ends_with("StartingTimes");
    std::string text = "<" + std::string(kind) + "><Weight_Percentage>" + weight + "</Weight_Percentage>" + selection;
    for (const auto& [day, hour] : times) {
        text += starts ? "<Preferred_Starting_Time><Preferred_Starting_Day>" + std::string(day) +
                             "</Preferred_Starting_Day><Preferred_Starting_Hour>" + hour +
                             "</Preferred_Starting_Hour></Preferred_Starting_Time>"
                       : "<Preferred_Time_Slot><Preferred_Day>" + std::string(day) +
                             "</Preferred_Day><Preferred_Hour>" + hour + "</Preferred_Hour></Preferred_Time_Slot>";
    }
    return text + "<Active>true</Active></" + kind + ">";
}

// A preferred time of 100 % is turned round: whatever the lesson may not use becomes a forbidden
// cell of its lecture. This is carried only if the remaining free cells allow exactly the same
// placements.
TEST(FetImporterBuild, PreferredTimesOf100BecomeForbiddenSlotsWhereTheGridHoldsThemExactly) {
    using Cells = std::vector<std::vector<std::int64_t>>;
    // One row for each day and one column for each hour.
    const Cells free = {{0, 0, 0}, {0, 0, 0}};
    const Cells lastHour = {{2, 2, 0}, {2, 2, 0}};
    const struct {
        const char* what;
        // Slots and starts differ for a double lesson. The slots Mon h2, Mon h3 and Tue h1 leave
        // only Monday h2 to h3, since Tue h1 stays free but has no second hour. The single start
        // Tue h1 frees Tue h1 and h2 and forbids all the rest, giving {{2, 2, 2}, {0, 0, 2}}.
        std::string constraint;
        // The wishes of Maths's and of Art's lecture ({} for none).
        Cells maths, art;
        std::string notImported;
        // A constraint that selects no lesson, or forbids nothing, still counts as carried,
        // because the school satisfies it as it stands. One that lists a day the file lacks is
        // left out as a whole, its valid times included.
        std::vector<std::int64_t> carried;
    } cases[] = {
        {"a teacher's slots",
         timesOf("ConstraintActivitiesPreferredTimeSlots", "<Teacher_Name>Ana</Teacher_Name>", "100",
                 {{"Mon", "h3"}, {"Tue", "h3"}}),
         lastHour,
         {},
         "",
         {0, 1}},
        {"a teacher's slots at 80 %",
         timesOf("ConstraintActivitiesPreferredTimeSlots", "<Teacher_Name>Ana</Teacher_Name>", "80",
                 {{"Mon", "h3"}, {"Tue", "h3"}}),
         {},
         {},
         "ActivitiesPreferredTimeSlots below 100% (1)",
         {0}},
        {"one activity's slots: the double lesson must lie wholly inside",
         timesOf("ConstraintActivityPreferredTimeSlots", "<Activity_Id>3</Activity_Id>", "100",
                 {{"Mon", "h2"}, {"Mon", "h3"}, {"Tue", "h1"}}),
         {},
         {{2, 0, 0}, {0, 2, 2}},
         "",
         {0, 1}},
        {"starts of one-hour lessons by subject",
         timesOf("ConstraintActivitiesPreferredStartingTimes", "<Subject_Name>Maths</Subject_Name>", "100",
                 {{"Mon", "h3"}, {"Tue", "h3"}}),
         lastHour,
         {},
         "",
         {0, 1}},
        {"the one start of a double lesson, by tag",
         timesOf("ConstraintActivitiesPreferredStartingTimes", "<Activity_Tag_Name>Lab</Activity_Tag_Name>", "100",
                 {{"Tue", "h1"}}),
         {},
         {{2, 2, 2}, {0, 0, 2}},
         "",
         {0, 1}},
        {"every start of a double lesson: nothing forbidden",
         timesOf("ConstraintActivityPreferredStartingTimes", "<Activity_Id>3</Activity_Id>", "100",
                 {{"Mon", "h1"}, {"Mon", "h2"}, {"Tue", "h1"}, {"Tue", "h2"}}),
         {},
         {},
         "",
         {0, 1}},
        {"starts of the lessons of two hours",
         timesOf("ConstraintActivitiesPreferredStartingTimes", "<Duration>2</Duration>", "100",
                 {{"Mon", "h1"}, {"Tue", "h1"}, {"Tue", "h2"}}),
         {},
         {{0, 0, 2}, {0, 0, 0}},
         "",
         {0, 1}},
        // On days of three hours every set of starts of a double lesson is exact; the file with
        // days of four hours (double_starts.fet) has one that is not.
        {"a time the file does not have",
         timesOf("ConstraintActivitiesPreferredTimeSlots", "<Students_Name>1A</Students_Name>", "100",
                 {{"Sun", "h1"}, {"Mon", "h1"}}),
         {},
         {},
         "ActivitiesPreferredTimeSlots (1)",
         {0}},
        {"a subject of blanks is a subject of its own",
         timesOf("ConstraintActivitiesPreferredTimeSlots", "<Subject_Name>   </Subject_Name>", "100", {{"Mon", "h1"}}),
         {},
         {},
         "",
         {0, 1}},
        {"a filter that selects nothing",
         timesOf("ConstraintActivitiesPreferredTimeSlots", "<Teacher_Name>Cy</Teacher_Name>", "100", {{"Mon", "h1"}}),
         {},
         {},
         "",
         {0, 1}},
    };
    for (const auto& c : cases) {
        const FetImportResult result = FetImporter().build(FetXmlParser::parse(keptToTimes(c.constraint)), "School");
        const Json& school = result.school.get();
        // Joins the rows of every lecture whose name starts with the prefix. Each subject has one
        // lecture here, so the result has two rows, one for each day.
        const auto wishesOf = [&](const std::string& prefix) {
            Cells cells;
            for (const auto& lecture : school["courses"][0]["courseLectures"]) {
                if (!lecture["name"].get<std::string>().starts_with(prefix)) continue;
                for (const auto& row : lecture["wisher"]["wishes"])
                    cells.push_back(row.get<std::vector<std::int64_t>>());
            }
            // A grid without any forbidden cell is treated like no wishes, so that cases can write
            // {} for both.
            return cells == free ? Cells{} : cells;
        };
        EXPECT_EQ(wishesOf("Maths"), c.maths) << c.what;
        EXPECT_EQ(wishesOf("Art"), c.art) << c.what;
        const std::string line = notImportedLine(result);
        if (c.notImported.empty())
            EXPECT_EQ(line, "") << c.what;
        else
            EXPECT_THAT(line, ::testing::HasSubstr(c.notImported)) << c.what;
        EXPECT_EQ(result.carriedConstraints, c.carried) << c.what;
        // Whatever becomes of the constraint, no lesson may get lost over it.
        EXPECT_EQ(result.lessonCount, 3) << c.what;
    }
}

// The year "Spanish" has no students of its own, only subgroups of years 1 and 2. These stay in
// the courses of their classes, and a course for "Spanish" would have no group.
TEST(FetImporterBuild, AnOptionYearDrawnFromClassYearsLeavesNoEmptyCourse) {
    FetData data;
    data.days = {"Mon", "Tue"};
    data.hours = {FetHour{"08:00", 480}, FetHour{"09:00", 540}};
    data.teachers = {"Ana", "Cy"};
    data.years = {FetYear{"1", {FetGroup{"1A", {"1A-es", "1A-fr"}}}},
                  FetYear{"2", {FetGroup{"2A", {"2A-es", "2A-fr"}}}},
                  FetYear{"Spanish", {FetGroup{"Es", {"1A-es", "2A-es"}}}}};
    data.activities.push_back(activity(1, "Maths", {"1A"}));
    data.activities.push_back(activity(2, "Maths", {"2A"}));
    data.activities.push_back(activity(3, "Spanish", {"Es"}));
    const FetImportResult result = FetImporter().build(data, "School");
    const Json& courses = result.school.get()["courses"];
    std::vector<std::string> names;
    for (const auto& course : courses) {
        names.push_back(course["name"]);
        EXPECT_FALSE(course["studentGroups"].empty()) << course["name"];
    }
    // The Spanish lesson is still imported: it reaches 1A-es and 2A-es through the courses "1" and
    // "2", which is why all three lessons are counted below.
    EXPECT_EQ(names, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(result.yearCount, 2);
    EXPECT_EQ(result.lessonCount, 3);
}

// Students who attend exactly the same lessons need no separate groups. 1A-x and 1A-y both have
// only activity 1 and become one group under the name 1A; 1B-x has activities 2 and 3 but 1B-y
// only 2, so they stay two. Year "2", which has no groups, becomes a group itself.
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
    // Includes the duty without students, which is also the one meeting counted below.
    EXPECT_EQ(result.lessonCount, 5);
    EXPECT_EQ(result.meetingCount, 1);
    std::size_t multis = 0;
    for (const auto& session : school["sessions"]) multis += session["type"] == "MultiSession" ? 1 : 0;
    EXPECT_EQ(multis, 1u) << "1B's Maths";
    // Ana is referred to by her id as text, not by name.
    EXPECT_EQ(school["meetings"][0]["professorIDs"], Json({"2"}));
    EXPECT_EQ(school["isUseRooms"], false) << "no lesson asks for a room";
}

// A lesson of several groups is stored as one child session for each group and one multi-session
// that binds them. The multi-session holds the time, so the children cannot be moved apart.
TEST(FetImporterBuild, ALessonOfTwoGroupsBecomesOneMultiSession) {
    FetData data;
    data.days = {"Mon"};
    data.hours = {FetHour{"08:00", 480}, FetHour{"09:00", 540}};
    data.teachers = {"Ana"};
    data.years = {FetYear{"1", {FetGroup{"1A", {}}, FetGroup{"1B", {}}}}};
    data.activities.push_back(activity(1, "PE", {"1"}));
    data.activities.push_back(activity(2, "Maths", {"1A"}));  // so that 1A and 1B are told apart
    data.activities.push_back(activity(3, "Maths", {"1B"}));
    // Monday at 09:00 is day 0, hour 1 in the grid, the position expected on the multi-session.
    data.preferredTimes.set(1, FetPreferredTime{"Mon", "09:00", true});

    const FetImportResult result = FetImporter().build(data, "School");
    // Counts lessons, not records: one activity has a start, although three records stand for it.
    EXPECT_EQ(result.placedCount, 1) << "one lesson";
    EXPECT_EQ(result.lessonCount, 3);
    const Json& school = result.school.get();
    const Json& sessions = school["sessions"];
    // PE gives two children, at 0 and 1, the two Maths lessons give one record each, and the
    // multi-session comes last, at 4.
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
        // The group's lecture refers to the multi-session and not to the group's own child.
        EXPECT_EQ(groupLecture["sessionIDs"], Json({multi["id"].dump()}));
        EXPECT_EQ(groupLecture["professorIDs"], Json({"2"}));
    }
}

// The size has to be worked out before any record is made, so that a small file cannot make the
// importer build a huge document first.
TEST(FetImporterBuild, AYearWhoseClassesTimesLecturesExceedADocumentIsRefusedBeforeBuilding) {
    // 700 classes and 800 subjects each taught to one class: a small file, but every class would
    // get a group lecture of every subject (over half a million records).
    FetData data;
    data.days = {"Mon"};
    data.hours = {FetHour{"08:00", 480}};
    data.teachers = {"Ana"};
    FetYear year{"1", {}};
    // 700 classes times 800 subjects make 560000 group lectures, above the limit of 500000.
    for (int c = 0; c < 700; ++c) year.groups.push_back(FetGroup{"1-" + std::to_string(c), {}});
    data.years = {year};
    for (std::int64_t id = 1; id <= 800; ++id) {
        // The remainder runs from 0 to 699 and so always names a class that exists. Subjects 1 to
        // 700 reach each class once, and 701 to 800 go to classes 1 to 100 again.
        data.activities.push_back(activity(id, "S" + std::to_string(id), {"1-" + std::to_string(id % 700)}));
    }
    EXPECT_THAT(
        [&] { (void)FetImporter().build(data, "School"); },
        ::testing::ThrowsMessage<FormatError>(::testing::HasSubstr("records; a document holds at most 500000")));
}

// Names that the file does not define are dropped, but each loss has to show up in a warning.
TEST(FetImporterBuild, NamesWhatItLeavesOutOfActivitiesAndUnavailableTimes) {
    FetData data;
    data.days = {"Mon", "Tue"};
    data.hours = {FetHour{"08:00", 480}, FetHour{"09:00", 540}};
    data.teachers = {"Ana"};
    data.years = {FetYear{"1", {FetGroup{"1A", {}}}}};
    data.activities.push_back(activity(1, "Maths", {"1A"}));
    data.activities.back().teachers = {"Ana", "Zed"};  // Zed is nobody the file defines
    // Keeps its lesson for 1A and loses only the unknown set. The next activity names nothing but
    // the unknown set, so no lesson remains: together the 2 activities of the warning, 1 left out
    // and 1 kept in part.
    data.activities.push_back(activity(2, "Art", {"1A", "9Z"}));
    data.activities.push_back(activity(3, "Music", {"9Z"}));
    // The sets of times are empty because only the name matters: each entry with an unknown name
    // counts once, which gives the 2 of the warning.
    data.teacherNotAvailable.set("Nobody", OrderedSet{});
    data.studentsNotAvailable.set("9Z", OrderedSet{});
    data.inactiveConstraints = 3;

    const FetImportResult result = FetImporter().build(data, "School");
    EXPECT_EQ(result.lessonCount, 2) << "Music reaches no set the file defines";
    // Compares whole lines, so the counts and the quoted names are checked along with the wording.
    const auto has = [&](const std::string& line) {
        return std::find(result.warnings.begin(), result.warnings.end(), line) != result.warnings.end();
    };
    for (const std::string line :
         {"1 activity(ies) name 1 teacher(s) that the file does not define (\"Zed\"); they were imported without "
          "them.",
          "2 activity(ies) name 1 students set(s) that the file does not define (\"9Z\"): 1 of them were not "
          "imported, 1 imported for their other sets only.",
          "2 FET not-available time constraint(s) name a teacher or students set that the file does not define; "
          "they were not imported.",
          "3 FET constraint(s) are switched off in the file and were left out, as FET leaves them out."}) {
        // Prints all the warnings on failure, since a line that differs in one number would
        // otherwise only show as absent.
        EXPECT_TRUE(has(line)) << line << "\n" << ::testing::PrintToString(result.warnings);
    }
}

}  // namespace
}  // namespace morvalen
