/*
 * Takes TimeTabler CSV exports from text to a saved document and checks each stage: the parsed
 * rows, the school JSON with its ids and warnings, and the written file. The early tests work in
 * memory through the parser or convertBytes. Those on the fixture write a source file, run
 * convertFile on a manually driven executor and then read or open the output. The stress tests put
 * the Additio converter through the same steps. They fill the output with known text before each
 * run, so that a failed conversion can be shown to have left it alone.
 */
#include "services/timetabler_converter_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "import_export/timetabler/timetabler_csv_parser.h"
#include "import_export/timetabler/timetabler_importer.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "services/additio_converter_service.h"
#include "support/document_testing.h"
#include "support/import_solving.h"
#include "support/import_testing.h"
#include "support/validation_testing.h"
#include "utils/log_sink.h"
#include "validation/validation_setup.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

const std::string timetablerFixture = std::string(MV_TEST_DATA_DIR) + "/timetabler/northfield.csv";

// A lesson row: day, period, length, marker, class, alternative class, teacher, subject, group
// suffix, room, unused, year, group prefix.
std::string timetablerLessonRow(const std::string& day, int period, const std::string& classCode,
                                const std::string& teacher, const std::string& subject, int length = 1,
                                const std::string& room = "", const std::string& year = "") {
    // The row has thirteen cells; the comma before the line break supplies the last, empty one for
    // the group prefix. The commas must be kept, since a row of eleven cells is not taken as a
    // lesson.
    return day + "," + std::to_string(period) + "," + std::to_string(length) + ",C," + classCode + ",," + teacher +
           "," + subject + ",," + room + ",," + year + ",\n";
}

Json timetablerSchoolOf(const std::string& text, std::vector<std::string>* warnings = nullptr,
                        TimetablerImportResult* counts = nullptr) {
    Json envelope;
    TimetablerImportResult result = TimetablerConverterService::convertBytes(text, "school.csv", envelope);
    // The results are assigned, not appended, so a test can pass the same variables to several
    // conversions and see only the latest one.
    if (warnings) *warnings = result.warnings;
    if (counts) *counts = result;
    return envelope["school"];
}

std::vector<Json> timetablerSessionsOfType(const Json& school, const std::string& type) {
    std::vector<Json> found;
    for (const auto& session : school["sessions"])
        if (session["type"] == type) found.push_back(session);
    return found;
}

TEST(TimetablerCsvParser, RowsCellsAndTeachers) {
    // The text begins with a UTF-8 byte order mark, which must not hide the first TC tag. Tags are
    // also matched in lower case, and the TC row with an empty code adds no teacher. The Monday
    // row has the full thirteen cells, so only its day name disqualifies it.
    const std::string text =
        "\xEF\xBB\xBFTC,ABC,Alice Brown\n"
        "te,ABC\n"
        "TC,,Nobody\n"
        "Mon A\t1,2,x\t3,c,9X,,XYZ,Maths,1,R1,,,S\n"
        "TC,XYZ,Xavier Young\n"
        "Monday,1,1,C,9X,,ABC,Art,,,,,\n"
        "Tue,1,1,C,9X,,ABC,Art,,,\n"
        "SB\n";
    const TimetablerData data = TimetablerCsvParser::parse(text);
    ASSERT_EQ(data.teachers.size(), 2u);
    EXPECT_EQ(*data.teachers.find("ABC"), "ABC") << "a later row renames; a row without cell 2 names the code";
    EXPECT_EQ(*data.teachers.find("XYZ"), "Xavier Young") << "named by its lesson first, renamed by its row";
    ASSERT_EQ(data.lessons.size(), 1u) << "Monday and an 11-cell row are no lessons";
    const TimetablerLesson& lesson = data.lessons[0];
    // Split at commas, the first cell is "Mon A" with a tab and a 1, which yields day Mon and week
    // A. The period is the second cell, 2, and not the 1 after the tab.
    EXPECT_EQ(lesson.day, "Mon") << "a tab line with a comma splits at the commas";
    EXPECT_EQ(lesson.week, "A");
    EXPECT_EQ(lesson.period, 2);
    EXPECT_EQ(lesson.length, 1) << "\"x\\t3\" is not a number";
    EXPECT_EQ(lesson.classCode, "9X");
    EXPECT_TRUE(data.twoWeek);
    // Art appears only in the two rejected rows and the bare SB row names nothing, so Maths is the
    // one subject collected.
    EXPECT_EQ(data.subjects.items(), std::vector<std::string>{"Maths"});
    EXPECT_TRUE(TimetablerCsvParser::looksLikeTimetabler("\n  SB\n")) << "a lone SB is recognised";
    EXPECT_TRUE(TimetablerCsvParser::parse("SB\n").subjects.empty());
    // A line with thirteen or so cells is not enough: neither the header nor a row with the day
    // written out counts as TimeTabler data.
    EXPECT_FALSE(TimetablerCsvParser::looksLikeTimetabler("Day,Period\nMonday,1,1,C,a,b,c,d,e,f,g,h\n"));
}

TEST(TimetablerImporter, GridsUnitsGroupsAndWarnings) {
    std::vector<std::string> warnings;
    TimetablerImportResult counts;
    // Basic data alone, with no lesson row, still gives a school with teachers, rooms and a
    // default week, but no courses or sessions.
    Json school =
        timetablerSchoolOf("TC,ZZ,Zed\nTC,AA,Ann\nRM,R9\nRM,R1\nSB,Maths\nSB,Art\nSB,PE\n", &warnings, &counts);
    EXPECT_EQ(school["workingDays"], 5);
    EXPECT_EQ(school["timeCollections"][0]["slotsPerDay"], Json::array({8, 8, 8, 8, 8}));
    // The eighth slot starts seven slots of 45 minutes after 8:00, at minute 795, which is 13:15.
    EXPECT_EQ(school["timeCollections"][0]["intervals"][0][7]["startMinutes"], 480 + 7 * 45);
    EXPECT_EQ(school["courses"], Json::array());
    EXPECT_EQ(school["sessions"], Json::array());
    // Ann's code AA sorts before ZZ although ZZ comes first in the text. Her id of 2 shows that
    // the sorting happens before ids are handed out.
    EXPECT_EQ(school["professors"][0]["name"], "Ann") << "teachers in code order";
    EXPECT_EQ(school["professors"][0]["id"], 2);
    EXPECT_EQ(school["rooms"][0]["name"], "R1") << "rooms in name order";
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"3 subjects were read but need lessons to appear \xE2\x80\x94 import a "
                                        "timetable export (with the grid) to populate them.",
                                        "TimeTabler exports no clock times: a week of 5 day(s) of 8 slot(s) of 45 "
                                        "minutes from 8:00 was assumed. Check the week in the time collection "
                                        "settings before solving."}));

    // Each row has its own purpose: Saturday and a long late lesson stretch the week, 10B and 10C
    // share a year but no subject, Mon A and Mon B are one lesson in alternating weeks, Q1 has no
    // leading year number, and the last row fills the group suffix and prefix.
    school = timetablerSchoolOf(timetablerLessonRow("Sat", 9, "10B", "T", "Maths", 3) +
                                    timetablerLessonRow("Mon", 1, "10C", "T", "Art") +
                                    timetablerLessonRow("Mon A", 4, "10B", "U", "Maths") +
                                    timetablerLessonRow("Mon B", 4, "10B", "U", "Maths") +
                                    timetablerLessonRow("Tue", 1, "Q1", "V", "PE") + "Wed,1,1,C,9X,,W,Art,1,,,,S\n",
                                &warnings, &counts);
    // The single Saturday lesson adds a sixth working day.
    EXPECT_EQ(school["workingDays"], 6);
    // A lesson of three slots from period 9 ends in period 11, so 9 + 3 - 1 = 11 slots are needed.
    // Day 0 gets the same length although the lesson is on Saturday.
    EXPECT_EQ(school["timeCollections"][0]["slotsPerDay"][0], 11) << "period 9 of length 3";
    // Classes are gathered by the number that starts their code, so 10B and 10C form course 10.
    // Courses stand in the order their first lesson appears: 10, then the one for Q1, then the one
    // for 9X.
    const Json& ten = school["courses"][0];
    EXPECT_EQ(ten["name"], "10");
    EXPECT_EQ(ten["studentGroups"].size(), 2u);
    EXPECT_EQ(ten["courseLectures"][0]["sessionsPerWeek"], 2) << "Sat 9 and the folded Mon 4";
    // Maths is taught to 10B and not to 10C, which makes the course lecture optional.
    EXPECT_EQ(ten["courseLectures"][0]["optional"], true);
    // 10C still gets a group lecture for Maths, but it is marked as not taken and has no sessions.
    EXPECT_EQ(ten["studentGroups"][1]["groupLectures"][0]["doOptional"], false);
    EXPECT_EQ(ten["studentGroups"][1]["groupLectures"][0]["sessionIDs"], Json::array());
    // Q1 gives no year to read, so its group goes into a catch-all course.
    EXPECT_EQ(school["courses"][1]["name"], "Imported");
    // The name is the class code followed by the prefix S and the suffix 1, although the suffix
    // comes first in the row.
    EXPECT_EQ(school["courses"][2]["studentGroups"][0]["name"], "9X S1");
    // Six rows give five placements, because Mon A 4 and Mon B 4 fold into one.
    EXPECT_EQ(counts.placedCount, 5) << "weeks A and B of a unit in one slot are one session";
    // The two optional subjects are Maths, which only 10B has, and Art, which only 10C has.
    // Courses with a single group add none, as their subjects reach the whole year.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "A two-week (A/B) timetable was detected; week letters were stripped and both weeks "
                  "mapped onto one week \xE2\x80\x94 review overlapping lessons.",
                  "2 subject(s) are taught to only some groups of their year; imported as optional lectures.",
                  "TimeTabler exports no clock times: a week of 6 day(s) of 11 slot(s) of 45 minutes from 8:00 was "
                  "assumed. Check the week in the time collection settings before solving."}));

    // Ids follow the order of building: the grid, teachers, rooms, then per year the course, its
    // groups, and per subject the course lecture, then per group its lecture and sessions.
    school = timetablerSchoolOf("RM,R1\n" + timetablerLessonRow("Mon", 1, "7A", "T", "Art", 1, "R1") +
                                timetablerLessonRow("Tue", 1, "7B", "T", "Art"));
    // With the teacher at 2, the room takes 3, the course 4, the groups 5 and 6 and the shared
    // course lecture 7. Then 7A's lecture and session take 8 and 9, and 7B's take 10 and 11. A
    // change in building order shifts these numbers, and with them the references between objects.
    const Json& seven = school["courses"][0];
    EXPECT_EQ(school["professors"][0]["id"], 2);
    EXPECT_EQ(school["rooms"][0]["id"], 3);
    EXPECT_EQ(seven["id"], 4);
    EXPECT_EQ(seven["studentGroups"][0]["id"], 5);
    EXPECT_EQ(seven["studentGroups"][1]["id"], 6);
    EXPECT_EQ(seven["courseLectures"][0]["id"], 7);
    EXPECT_EQ(seven["studentGroups"][0]["groupLectures"][0]["id"], 8);
    EXPECT_EQ(school["sessions"][0]["id"], 9);
    // References hold the id as text, so the room with the number 3 is referred to as "3".
    EXPECT_EQ(school["sessions"][0]["roomID"], "3");
    EXPECT_EQ(seven["studentGroups"][1]["groupLectures"][0]["id"], 10);
    EXPECT_EQ(school["sessions"][1]["id"], 11);
    // The second row names no room, so the key is left out instead of being stored empty.
    EXPECT_FALSE(school["sessions"][1].contains("roomID"));
}

TEST(TimetablerImporter, AJointLessonIsOneMultiSessionWithinOneWeek) {
    TimetablerImportResult counts;
    // The first two rows agree in teacher, subject and period and differ in class, which makes
    // them one joint lesson. The third row is for 10B alone and must stay a session of its own.
    Json school = timetablerSchoolOf(timetablerLessonRow("Mon", 2, "10A", "T", "PE", 1, "Gym") +
                                         timetablerLessonRow("Mon", 2, "10B", "T", "PE") +
                                         timetablerLessonRow("Mon", 3, "10B", "T", "PE"),
                                     nullptr, &counts);
    EXPECT_EQ(counts.placedCount, 3) << "the groups' sessions, counted as before";
    const auto multis = timetablerSessionsOfType(school, "MultiSession");
    ASSERT_EQ(multis.size(), 1u);
    // Day and hour count from zero, so Monday period 2 becomes day 0, hour 1.
    EXPECT_EQ(multis[0]["day"], 0);
    EXPECT_EQ(multis[0]["hour"], 1);
    EXPECT_EQ(multis[0]["status"], 0);
    // Only the row of 10A names the gym, and the joint session takes its room from there.
    EXPECT_EQ(multis[0]["roomID"], "3");
    ASSERT_EQ(multis[0]["childSessionIDs"].size(), 2u);
    const std::string multiId = std::to_string(multis[0]["id"].get<std::int64_t>());
    const Json& groups = school["courses"][0]["studentGroups"];
    // The group lectures point to the joint session and no longer to the child sessions, so the
    // lesson is not listed twice for a group.
    EXPECT_EQ(groups[0]["groupLectures"][0]["sessionIDs"], Json::array({multiId}));
    EXPECT_EQ(groups[1]["groupLectures"][0]["sessionIDs"][0], multiId);
    EXPECT_EQ(groups[1]["groupLectures"][0]["sessionIDs"].size(), 2u) << "its own Mon 3 stays";
    // The children remain in the session list, but only the joint session has a place in the week.
    // The day of -1 keeps them from occupying the slot a second time.
    for (const auto& child : multis[0]["childSessionIDs"]) {
        for (const auto& session : school["sessions"]) {
            if (std::to_string(session["id"].get<std::int64_t>()) != child) continue;
            EXPECT_EQ(session["day"], -1);
            EXPECT_EQ(session["status"], 4);
        }
    }

    // Once the week letters are stripped both rows fall on Monday period 2 with the same teacher
    // and subject. The groups meet in different weeks, though, so they must not be joined.
    school = timetablerSchoolOf(timetablerLessonRow("Mon A", 2, "7A", "T", "PE") +
                                timetablerLessonRow("Mon B", 2, "7B", "T", "PE"));
    EXPECT_TRUE(timetablerSessionsOfType(school, "MultiSession").empty()) << "weeks A and B do not join";
    EXPECT_EQ(timetablerSessionsOfType(school, "SimpleLectureSession").size(), 2u);
}

// Each test gets its own directory, a registry filled with the validations and an executor that
// runs work only when driven. The output path is built from the directory, which therefore has to
// be declared before it.
struct TimetablerConversion : ::testing::Test {
    validation_testing::TemporaryDirectory directory;
    validation_testing::CleanRegistry registry;
    ManualExecutor executor;
    std::string output = (directory.path() / "imported.mvx").string();

    TimetablerConversion() { ValidationSetup::configure(*registry); }
    // The bytes are written as given, with no change of encoding, so a test can supply text that
    // is not valid UTF-8.
    std::string source(const std::string& name, const std::string& bytes) {
        const auto path = (directory.path() / name).string();
        document_testing::writeAll(path, bytes);
        return path;
    }
};

TEST_F(TimetablerConversion, AnExportConvertsOpensValidatesAndKeepsEveryLessonOnce) {
    // The capture has to exist before the conversion starts, because the summary line is logged
    // during it.
    LogCapture log;
    const auto converted = import_testing::runConversion(
        executor, TimetablerConverterService::convertFile(executor, timetablerFixture, output));
    // A conversion answers with either a value or an error, and the streamed error explains a
    // failure here. The assertion must stop the test, as the next line reads the value.
    ASSERT_TRUE(converted.value) << converted.error;
    const TimetablerImportResult& result = converted.value->result;
    EXPECT_EQ(result.teacherCount, 3);
    EXPECT_EQ(result.roomCount, 2);
    EXPECT_EQ(result.yearCount, 2);
    EXPECT_EQ(result.groupCount, 3);
    EXPECT_EQ(result.lectureCount, 4);
    EXPECT_EQ(result.optionalCount, 0);
    EXPECT_EQ(result.placedCount, 8);
    EXPECT_TRUE(
        log.contains("TimetablerConverterService: imported 3 teachers, 2 rooms, 2 years, 3 groups, 4 lectures "
                     "(0 optional, 8 placed) -> " +
                     output));
    const Json document = Json::parse(document_testing::readAll(output));
    EXPECT_EQ(document["metadata"]["source"], "timetabler-csv");
    // The school is named after the source file, northfield.csv, and not after the output, which
    // is imported.mvx.
    EXPECT_EQ(document["school"]["name"], "northfield");

    // The written file is opened and validated like any other document, which proves more than
    // reading its JSON would.
    const auto opened = import_testing::openAndValidate(executor, output);
    EXPECT_EQ(opened->errors, std::vector<std::string>{});
    const auto& school = opened->environment->school();
    const auto lessons = import_solving::lessonsOf(*school);
    EXPECT_EQ(lessons.size(), 7u) << "eight rows, the joint PE lesson once";
    std::size_t multis = 0;
    // The cast gives null for a lesson that is not joint, so this counts the joint ones.
    for (const auto& lesson : lessons) multis += std::dynamic_pointer_cast<MultiSession>(lesson) ? 1 : 0;
    EXPECT_EQ(multis, 1u);
    // The solver helper reports through this variable how many lessons it had to place. Imported
    // lessons already have their day and hour, so none are left for it.
    std::size_t total = 0;
    const auto schedule = import_solving::solveHeuristically(school, total);
    ASSERT_TRUE(schedule);
    EXPECT_EQ(total, 0u) << "every lesson arrives fixed";
    import_solving::expectPlacedOnceWithoutDoubleBooking(*school, *schedule);
}

// What the export did not say (the week's times) and what of it was not carried (rows without a
// subject or a period, subjects without lessons, lines of no kind) is each one warning with its count.
TEST_F(TimetablerConversion, WhatWasAssumedOrLeftIsNamedWithCounts) {
    // Only the Monday row is a complete lesson. Xyz is no day, so that row counts as unread
    // despite its thirteen cells, and period 0 counts as no period. The last two rows lack a
    // subject, the final one a teacher as well.
    const auto path = source(
        "export.csv",
        "Day,Period,Length\nSB,Maths\nSB,Latin\nSB,Greek\nXX,1\n" + timetablerLessonRow("Mon", 1, "7A", "T", "Maths") +
            timetablerLessonRow("Xyz", 2, "7A", "T", "Maths") + timetablerLessonRow("Tue", 0, "7A", "T", "Maths") +
            timetablerLessonRow("Tue", 3, "7A", "T", "") + timetablerLessonRow("Wed", 3, "7A", "", ""));
    const auto converted =
        import_testing::runConversion(executor, TimetablerConverterService::convertFile(executor, path, output));
    ASSERT_TRUE(converted.value) << converted.error;
    // The warnings are compared as a whole list, so their order and the examples they name matter
    // too. Maths is missing from the unused subjects because it has lessons.
    EXPECT_EQ(converted.value->result.warnings,
              (std::vector<std::string>{
                  "TimeTabler exports no clock times: a week of 5 day(s) of 8 slot(s) of 45 minutes from 8:00 was "
                  "assumed. Check the week in the time collection settings before solving.",
                  "2 lesson row(s) name no subject and were not imported.",
                  "1 lesson row(s) name no period; their lesson was imported without that placement: Tue 0.",
                  "2 subject(s) of the basic data have no lesson and were not imported: Latin, Greek.",
                  "3 line(s) are neither basic data (TC, SB, RM) nor lesson rows and were not read: Day, XX, Xyz."}));
    // Monday period 1 is the one placement. The Tuesday lesson with period 0 was imported but has
    // no slot.
    EXPECT_EQ(converted.value->result.placedCount, 1);
}

// Files far larger than any school: a conversion either fails with its reason and writes nothing,
// or writes a document that opens.
TEST_F(TimetablerConversion, HundredThousandGroupsOrTeachersGiveADocumentThatOpensOrNone) {
    std::string groups;
    // Three lines make one Additio group: its name, the column heading and a single pupil.
    for (int i = 0; i < 100'000; ++i) groups += "Grup:;G" + std::to_string(i) + "\nNom\nA\n";
    std::string teachers;
    for (int i = 0; i < 100'000; ++i) teachers += "TC,T" + std::to_string(i) + ",Teacher " + std::to_string(i) + "\n";
    // One lesson after the teachers gives the file a course, a group and a session besides its
    // basic data.
    teachers += "Mon,1,1,C,10A,,T0,Ma\n";
    const std::string previous = "previous document";
    for (const bool additio : {true, false}) {
        SCOPED_TRACE(additio ? "Additio" : "TimeTabler");
        // The known text is written afresh for each converter, otherwise the second run would be
        // compared with whatever the first one left.
        document_testing::writeAll(output, previous);
        const std::string path = source(additio ? "groups.csv" : "teachers.csv", additio ? groups : teachers);
        const std::string error =
            additio
                ? import_testing::runConversion(executor, AdditioConverterService::convertFile(executor, path, output))
                      .error
                : import_testing::runConversion(executor,
                                                TimetablerConverterService::convertFile(executor, path, output))
                      .error;
        // Either outcome is accepted, but a refusal must leave the earlier document untouched.
        if (!error.empty()) {
            EXPECT_EQ(document_testing::readAll(output), previous) << error;
            continue;
        }
        // The environment starts with a default school, and the load then has to take the school
        // from the converted file.
        DataEnvironment opened(executor, output, ApplicationFactory::createDefaultSchool());
        const auto loaded = document_testing::runToEnd(executor, opened.loadFromFile());
        EXPECT_TRUE(loaded.ok()) << loaded.errorMessage();
        // Disposed while the executor it was given is still there.
        opened.dispose();
    }
}

// Hostile inputs to both CSV converters: each gives its reader's outcome or a clear error, and
// nothing is written on an error.
TEST_F(TimetablerConversion, HostileCsvFilesGiveTheReadersOutcomeOrAClearError) {
    const std::string previous = "previous document";
    // The error is searched for as part of the message, so it may be shorter than the full text.
    // The first two cases form a pair: a lesson row cut off after eight cells is tolerated beside
    // a TC row, but a cut row alone is not recognised as an export. The size cases go just past
    // their limit, for example 1,000,001 separators against 1,000,000 cells.
    const struct {
        const char* name;
        bool additio;
        std::string bytes;
        std::string error;  // "" for a conversion that succeeds
    } cases[] = {
        {"truncated.csv", false, "TC,AB,Alice\nMon,1,1,C,10A,,AB,Ma", ""},
        {"truncated-only.csv", false, "Mon,1,1,C,10A", TimetablerConverterService::notTimetablerMessage},
        {"latin1.csv", false, "TC,JM,Jos\xE9 Mu\xF1oz\n", ""},
        {"latin1.csv", true, "Grup:;1A\nNom\nJos\xE9\n", ""},
        {"unclosed.csv", true, "Grup:;1A\nNom;Cognoms\n\"Ana;Puig\nPau;Roca\n", ""},
        {"period.csv", false, timetablerLessonRow("Mon", 1'000'000'000, "10A", "T", "Art"),
         "The file's days have 1000000000 slots; at most 288 a day are imported."},
        {"huge-numbers.csv", false, "Mon,9223372036854775807,9223372036854775807,C,1A,,T,Art,,,,,\n",
         "The file's days have 9223372036854775806 slots; at most 288 a day are imported."},
        {"cells.csv", true, "Nom;x\n" + std::string(1'000'001, ';'), "This CSV file has more than 1000000 cells"},
        {"rows.csv", false,
         [] {
             std::string rows;
             // Counting from 0 up to and including 300,000 gives 300,001 rows, one more than the
             // reader accepts.
             for (int i = 0; i <= 300'000; ++i) rows += "SB,s\n";
             return rows;
         }(),
         "This TimeTabler file has more than 300000 rows of lessons and basic data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document_testing::writeAll(output, previous);
        const std::string path = source(c.name, c.bytes);
        std::string error;
        // Stays null when the conversion fails. The name checks further down read it only for
        // cases that are expected to succeed.
        Json school;
        if (c.additio) {
            const auto converted =
                import_testing::runConversion(executor, AdditioConverterService::convertFile(executor, path, output));
            error = converted.error;
            // The school is taken from the result in memory, so the checks below do not depend on
            // reading the output again.
            if (converted.value) school = converted.value->result.school.get();
        } else {
            const auto converted = import_testing::runConversion(
                executor, TimetablerConverterService::convertFile(executor, path, output));
            error = converted.error;
            if (converted.value) school = converted.value->result.school.get();
        }
        if (c.error.empty()) {
            EXPECT_EQ(error, "");
            // Success has to replace the known text; an empty error alone would not show that
            // anything was written.
            EXPECT_NE(document_testing::readAll(output), previous);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(document_testing::readAll(output), previous);
        }
        // Two cases carry this name, one for each converter, so the flag is needed to pick the one
        // with teachers.
        if (std::string(c.name) == "latin1.csv" && !c.additio) {
            // The single bytes E9 and F1 are not valid UTF-8 where they stand. They are read as
            // Latin-1 and come out as the two-byte forms C3 A9 and C3 B1.
            EXPECT_EQ(school["professors"][0]["name"], "Jos\xC3\xA9 Mu\xC3\xB1oz");
        }
        if (std::string(c.name) == "unclosed.csv") {
            // The opening quote before Ana is never closed, so the separators and line breaks
            // after it belong to the cell. Pau's line is swallowed, and one student is counted
            // instead of two.
            EXPECT_EQ(school["courses"][0]["studentGroups"][0]["studentCount"], 1) << "one cell to the end";
        }
    }

    // Over the file cap (sparse: no disk used): refused from its size before any byte is read.
    const auto huge = (directory.path() / "huge.csv").string();
    const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Extending the empty file sets its size to 2^30, or 1073741824 bytes, without writing data.
    // The messages below quote exactly this number against the cap of 67108864, which is 64 MiB.
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
    ::close(fd);
    document_testing::writeAll(output, previous);
    const auto additio =
        import_testing::runConversion(executor, AdditioConverterService::convertFile(executor, huge, output));
    EXPECT_EQ(additio.error, "File is too large: 1073741824 bytes (max 67108864)");
    const auto timetabler =
        import_testing::runConversion(executor, TimetablerConverterService::convertFile(executor, huge, output));
    EXPECT_EQ(timetabler.error, "File is too large: 1073741824 bytes (max 67108864)");
    // One check after both conversions is enough, as neither may have touched the output.
    EXPECT_EQ(document_testing::readAll(output), previous);
}

}  // namespace
}  // namespace morvalen
