/*
 * Tests the way from a folder of Untis GPU text files to a timetable document: finding and
 * decoding the files, building the school, writing it, then opening, validating and solving the
 * result. One test calls the parser and importer on texts in memory and checks the JSON, warnings
 * and counts. The fixture's tests write small folders to a temporary directory and run the
 * conversion on an executor they drive by hand. They share one output path, so known text is put
 * there first where a failed conversion must leave it alone.
 */
#include "services/untis_gpu_converter_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "solver_cpsat/cpsat_engine.h"
#include "solver_cpsat/ffi_executor.h"
#include "support/document_testing.h"
#include "support/import_solving.h"
#include "support/import_testing.h"
#include "support/validation_testing.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Runs the parser and the importer without a folder or an output file. The warnings and the school
// are taken out before the result is moved into counts, since a moved-from result cannot be relied
// on. A warnings vector used twice holds the second run's list, because it is assigned and not
// appended to.
Json untisSchoolOf(const UntisGpuTexts& texts, std::vector<std::string>* warnings = nullptr,
                   UntisImportResult* counts = nullptr) {
    UntisGpuImporter importer;
    UntisImportResult result = importer.build(UntisGpuParser::parse(texts), "School");
    if (warnings) *warnings = result.warnings;
    Json school = result.school.get();
    if (counts) *counts = std::move(result);
    return school;
}

// The sessions that the group lecture of `subject` in the class `classCode` lists.
std::vector<Json> untisSessionsOf(const Json& school, const std::string& classCode, const std::string& subject) {
    std::vector<Json> found;
    for (const auto& course : school["courses"]) {
        for (const auto& group : course["studentGroups"]) {
            if (group["classCode"] != classCode) continue;
            for (const auto& lecture : group["groupLectures"]) {
                if (lecture["name"] != subject) continue;
                for (const auto& id : lecture["sessionIDs"]) {
                    for (const auto& session : school["sessions"]) {
                        // Lectures list session ids as strings while the sessions carry integers,
                        // so the number becomes text before the comparison: 12 matches "12".
                        if (std::to_string(session["id"].get<std::int64_t>()) == id) found.push_back(session);
                    }
                }
            }
        }
    }
    return found;
}

// Gives a test its own temporary directory, registry and executor. The member order matters:
// output is built from directory.path(), so directory has to be declared before it.
struct UntisConversion : ::testing::Test {
    validation_testing::TemporaryDirectory directory;
    validation_testing::CleanRegistry registry;
    ManualExecutor executor;
    std::string output = (directory.path() / "imported.mvx").string();

    UntisConversion() { ValidationSetup::configure(*registry); }

    // A folder of GPU files made here.
    std::string folder(const std::string& name, const std::map<std::string, std::string>& files) {
        const fs::path path = directory.path() / name;
        fs::create_directories(path);
        for (const auto& [file, content] : files) document_testing::writeAll((path / file).string(), content);
        return path.string();
    }
    import_testing::Converted<UntisConversionResult> convert(const std::string& path) {
        return import_testing::runConversion(executor, UntisGpuConverterService::convertFile(executor, path, output));
    }
};

TEST_F(UntisConversion, TheFolderAndItsFilesAreFound) {
    // The row reads as lesson 1, two periods a week, class 5a, teacher T, subject MA. Without a
    // timetable no period has a slot, hence 0 placed and 2 unplaced.
    const auto onlyLessons = folder("Lessons Only", {{"GPU002.TXT", "1;2;;;5a;T;MA\n"}});
    const auto converted = convert(onlyLessons);
    ASSERT_TRUE(converted.value) << converted.error;
    EXPECT_EQ(converted.value->result.placedCount, 0);
    EXPECT_EQ(converted.value->result.unplacedCount, 2);
    EXPECT_EQ(Json::parse(document_testing::readAll(output))["school"]["name"], "Lessons Only");

    // Any file of the folder stands for the folder; names match in any case; a folder is no file.
    const auto mixed = folder("mixed", {{"gpu002.txt", "1;1;;;5a;T;MA\n"},
                                        {"GPU005.TXT", "R1;Lab\n"},
                                        {"GPU2.TXT", "9;9;;;9z;X;XX\n"},
                                        {"GPU011.TXT", "ignored\n"}});
    fs::create_directory(fs::path(mixed) / "GPU003.TXT");
    // A link is judged by its own name: elsewhere.txt leads to a real GPU002.TXT and is still
    // passed over, so the lessons stay those of gpu002.txt. GPU006.TXT leads to the rooms file, so
    // the subjects text equals the rooms row.
    fs::create_symlink(fs::path(onlyLessons) / "GPU002.TXT", fs::path(mixed) / "elsewhere.txt");
    fs::create_symlink(fs::path(mixed) / "GPU005.TXT", fs::path(mixed) / "GPU006.TXT");
    UntisGpuFolder read = UntisGpuConverterService::readFolder((fs::path(mixed) / "GPU005.TXT").string());
    EXPECT_EQ(read.folder, mixed);
    EXPECT_EQ(read.texts.lessons, "1;1;;;5a;T;MA\n");
    EXPECT_EQ(read.texts.subjects, "R1;Lab\n") << "a link to a file counts as the file";
    EXPECT_FALSE(read.texts.classes) << "a folder named like a GPU file is not read";
    EXPECT_FALSE(read.texts.timetable);

    document_testing::writeAll(output, "previous document");
    const auto other = folder("other", {{"GPU2.TXT", "1;1;;;5a;T;MA\n"}, {"notes.txt", "x"}});
    EXPECT_EQ(convert(other).error,
              "This folder does not look like an Untis GPU export (no GPU001.TXT timetable or GPU002.TXT lessons "
              "found).");
    // A file path stands for its folder, so the error names the parent directory and not
    // GPU001.TXT.
    const auto missing = (directory.path() / "gone" / "GPU001.TXT").string();
    EXPECT_EQ(convert(missing).error, "Folder not found: " + (directory.path() / "gone").string());
    EXPECT_EQ(document_testing::readAll(output), "previous document");

    // Not UTF-8: each byte its Latin-1 character.
    const auto latin = folder("latin", {{"GPU002.TXT", "1;1;;;5a;MUE;MA\n"}, {"GPU004.TXT", "MUE;M\xE9ller\n"}});
    EXPECT_EQ(UntisGpuConverterService::readFolder(latin).texts.teachers, "MUE;M\xC3\xA9ller\n");
}

// Lesson rows give number, weekly periods, class, teacher, subject and room; timetable rows give
// number, class, teacher, subject, room, day and period. Both are joined by class and subject:
// distinct slots become placed sessions, and weekly periods beyond them become unplaced ones. For
// 5a in MA, three slots against four periods make three placed sessions and one unplaced.
TEST(UntisConversionRules, SessionsCountsIdsAndWarnings) {
    UntisGpuTexts texts;
    texts.teachers = "T1;One\nT2;Two\nT3;Three\n";
    texts.rooms = "R1;Lab;;;;;;24\nR2\n";
    texts.classes = "5a;Class 5a\n5b\nIB1\n";
    texts.subjects = "MA;Maths\n";
    texts.lessons =
        "1;4;;;5a;T1;MA;R1\n"  // 3 placed below
        "2;4;;;5b;T2;MA\n"     // 5 placed below
        "3;2;;;5a;T3;EN\n"
        "4;3;;;5a;T3;EN\n"  // the larger weekly count wins
        "5;1;;;5b;T1;\n"    // no subject
        "6;1;;;;T1;PE\n"    // no class, none in the timetable
        "7;1;;;;T2;PE\n";
    // Lesson 1 has day 1, period 3 twice, with different teachers, and the two rows must merge.
    // Lesson 2 has five rows, one of them in period 0. Lesson 8 has no lesson row and still
    // becomes a class subject; its day 5 and period 8 set the size of the week.
    texts.timetable =
        "1;5a;T1;MA;;1;1\n1;5a;T1;MA;;1;2\n1;5a;T1;MA;R9;1;3\n1;5a;T2;MA;;1;3\n"
        "2;5b;T2;MA;;1;1\n2;5b;T2;MA;;2;1\n2;5b;T2;MA;;3;1\n2;5b;T2;MA;;4;1\n2;5b;T2;MA;;2;0\n"
        "8;IB1;T1;ART;;5;8\n";
    texts.students = "s1\ns2\n";
    std::vector<std::string> warnings;
    UntisImportResult counts;
    const Json school = untisSchoolOf(texts, &warnings, &counts);

    EXPECT_EQ(school["workingDays"], 5);
    EXPECT_EQ(school["timeCollections"][0]["slotsPerDay"][0], 8);
    // The first slot starts at 8:00, so the second one starts at 480 + 45 = 525 minutes.
    EXPECT_EQ(school["timeCollections"][0]["intervals"][0][1]["startMinutes"], 525);
    EXPECT_EQ(school["rooms"][0]["id"], 5) << "time collection 1, teachers 2 to 4";
    EXPECT_EQ(school["rooms"][1]["id"], 6);
    // The course id follows directly on rooms 5 and 6, so R9 has no id in that run. The check on
    // R9 below therefore reads its id from the school.
    EXPECT_EQ(school["courses"][0]["id"], 7);
    EXPECT_EQ(school["courses"][0]["name"], "5");
    EXPECT_EQ(school["courses"][0]["courseCode"], "5");
    EXPECT_EQ(school["courses"][0]["studentGroups"][0]["name"], "Class 5a");
    EXPECT_EQ(school["courses"][1]["name"], "IB1");

    const auto maths = untisSessionsOf(school, "5a", "Maths");
    ASSERT_EQ(maths.size(), 4u) << "two teachers in one slot give one session";
    // Days and periods count from 1 in the GPU files and from 0 in the document: day 1, periods 1
    // to 3 become day 0, hours 0 to 2.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(maths[i]["status"], 0);
        EXPECT_EQ(maths[i]["day"], 0);
        EXPECT_EQ(maths[i]["hour"], static_cast<int>(i));
    }
    // The timetable row for period 1 leaves the room empty, so R1 of the lesson row is used. The
    // row for period 3 names R9, which wins over R1.
    EXPECT_EQ(maths[0]["roomID"], "5") << "the lesson's room";
    EXPECT_EQ(maths[2]["roomID"], school["rooms"][2]["id"].dump()) << "a room GPU005 does not list is created";
    EXPECT_EQ(school["rooms"][2]["name"], "R9");
    EXPECT_EQ(maths[3]["status"], 4);
    EXPECT_EQ(maths[3]["day"], -1);
    const auto maths5b = untisSessionsOf(school, "5b", "Maths");
    ASSERT_EQ(maths5b.size(), 5u) << "more placed periods than weekly periods: all of them";
    // The row for period 0 keeps its day but gets no hour, since period 1 is already hour 0. It
    // therefore counts as unplaced.
    EXPECT_EQ(maths5b[4]["day"], 1) << "day 2, period 0";
    EXPECT_EQ(maths5b[4]["hour"], -1);
    EXPECT_EQ(maths5b[4]["status"], 4);
    EXPECT_EQ(untisSessionsOf(school, "5a", "EN").size(), 3u) << "rows of 2 and 3 give 3, not 5";

    // IB1 is the only class of its course, so ART is not optional there. In course 5 just 5a has
    // EN, which makes it optional; 5b still gets an entry, with doOptional false and no sessions
    // or teachers.
    const Json& art = school["courses"][1]["courseLectures"][0];
    EXPECT_EQ(art["name"], "ART");
    EXPECT_FALSE(art["optional"]);
    const Json& english = school["courses"][0]["courseLectures"][0];
    EXPECT_EQ(english["name"], "EN") << "subjects sorted by their short names";
    EXPECT_TRUE(english["optional"]);
    EXPECT_EQ(english["sessionsPerWeek"], 3);
    const Json& english5b = school["courses"][0]["studentGroups"][1]["groupLectures"][0];
    EXPECT_FALSE(english5b["doOptional"]);
    EXPECT_TRUE(english5b["sessionIDs"].empty());
    EXPECT_TRUE(english5b["professorIDs"].empty());

    EXPECT_EQ(counts.teacherCount, 3);
    EXPECT_EQ(counts.roomCount, 3);
    EXPECT_EQ(counts.courseCount, 2);
    EXPECT_EQ(counts.classCount, 3);
    EXPECT_EQ(counts.lectureCount, 3);
    // Counted by class: 3 for 5a, 4 for 5b without its period 0, and 1 for IB1.
    EXPECT_EQ(counts.placedCount, 3 + 4 + 1);
    EXPECT_EQ(counts.unplacedCount, 1 + 1 + 3);
    EXPECT_EQ(counts.studentsRead, 2);
    // The whole list is compared, so its order counts too. Lessons 6 and 7 both lack a class, yet
    // their warning appears once.
    EXPECT_EQ(
        warnings,
        (std::vector<std::string>{
            "Some lessons referenced no subject and were skipped.",
            "Some lessons had no class attached and were skipped (e.g. supervisions).",
            "2 students were read but not imported \xE2\x80\x94 Morvalen schedules classes, not "
            "individual pupils.",
            "The week has 5 day(s) of 8 slot(s), as GPU001 places the lessons; GPU files carry no clock times, so each "
            "slot was assumed to last 45 minutes from 8:00."}));

    // More sessions than days; a lesson without classes takes them from its timetable rows.
    UntisGpuTexts crowded;
    // The lesson row has no class, but the timetable row of lesson 1 carries 7c, so the six
    // periods go there. That single row also makes the week one day long, and 6 sessions against 1
    // day bring the first warning.
    crowded.lessons = "1;6;;;;T;MA\n";
    crowded.timetable = "1;7c;T;MA;;1;1\n";
    const Json full = untisSchoolOf(crowded, &warnings);
    EXPECT_EQ(untisSessionsOf(full, "7c", "MA").size(), 6u);
    EXPECT_EQ(full["workingDays"], 1);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "1 class subject(s) have more sessions a week than the week has days; they cannot all lie "
                            "on different days.",
                            "The week has 1 day(s) of 1 slot(s), as GPU001 places the lessons; GPU files carry no "
                            "clock times, so each slot was assumed to last 45 minutes from 8:00.",
                            "Not in the folder: GPU003 (classes), GPU004 (teachers), GPU005 (rooms), GPU006 "
                            "(subjects); the classes, teachers, rooms, subjects were named by the codes the lessons "
                            "use."}));
}

// Lesson 12 names two classes in one row. In the document each class has its own sessions, 2
// placed and 1 unplaced, which gives 4 placed and 2 unplaced; the extra placed one is lesson 99,
// known from the timetable alone. Once opened, the classes' sessions form one lesson per period,
// so the teacher is booked 3 times and not 6.
TEST_F(UntisConversion, AJointLessonIsTaughtOnceAndSolvedTogether) {
    const auto path = folder("joint", {{"GPU004.TXT", "T;Teacher\n"},
                                       {"GPU002.TXT", "12;3;;;5a~5b;T;PE\n"},
                                       {"GPU001.TXT",
                                        "12;5a;T;PE;;1;1\n12;5b;T;PE;;1;1\n12;5a;T;PE;;2;3\n"
                                        "12;5b;T;PE;;2;3\n99;5a;U;XX;;3;4\n"}});
    const auto converted = convert(path);
    ASSERT_TRUE(converted.value) << converted.error;
    EXPECT_EQ(converted.value->result.placedCount, 4 + 1) << "the classes' sessions, counted as written";
    EXPECT_EQ(converted.value->result.unplacedCount, 2);
    const auto opened = import_testing::openAndValidate(executor, output);
    EXPECT_EQ(opened->errors, std::vector<std::string>{});
    const auto& school = opened->environment->school();
    const auto teacher = school->professors().at(0);
    EXPECT_EQ(teacher->getSessions().size(), 3u) << "the teacher's load is the lesson's, not twice it";
    std::size_t joint = 0;
    for (const auto& lesson : import_solving::lessonsOf(*school)) {
        if (!import_solving::teacherIdsOf(*lesson).contains(teacher->id)) continue;
        EXPECT_EQ(import_solving::groupIdsOf(*lesson).size(), 2u) << "one lesson holds both classes";
        ++joint;
    }
    EXPECT_EQ(joint, 3u);
    std::size_t total = 0;
    const auto schedule = import_solving::solveHeuristically(school, total);
    ASSERT_TRUE(schedule);
    // Of four lessons, three have their slot already: two joint ones and lesson 99. The third
    // joint period is left to place.
    EXPECT_EQ(total, 1u) << "the fill-up; the placed periods stay fixed";
    import_solving::expectPlacedOnceWithoutDoubleBooking(*school, *schedule);
#ifdef MV_SOLVER_LIBRARY
    // Built only when a solver library is configured. A failed solve leaves solved empty, which
    // the ASSERT after the wait reports.
    CpSatEngine engine(FfiCpSatExecutor::tryCreate(MV_SOLVER_LIBRARY));
    std::optional<CpSatOutcome> solved;
    auto solving =
        startTask(engine.solve(
                      executor, school, [](const std::string&) {}, [] { return false; }, [] { return false; }),
                  [&](TaskOutcome<std::optional<CpSatOutcome>> outcome) {
                      if (outcome.ok()) solved = std::move(outcome.value());
                  });
    ASSERT_TRUE(executor.runUntil([&] { return solving.isDone(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(solved);
    EXPECT_EQ(solved->placed, solved->total);
    import_solving::expectPlacedOnceWithoutDoubleBooking(*school, solved->schedule);
#endif
}

// One lesson that thousands of classes take together: one multi-session, whose check of shared
// rooms and teachers passes the classes of one lesson without pairing them.
TEST_F(UntisConversion, ALessonOfTenThousandClassesConvertsOpensAndValidates) {
    // The lesson row joins its classes with ~, and the timetable has one row per class for the
    // same slot, teacher and room. Compared in pairs, 10,000 classes would need about 50 million
    // checks.
    std::string classes;
    std::string periods;
    for (int c = 0; c < 10'000; ++c) {
        const std::string name = "c" + std::to_string(c);
        classes += (c ? "~" : "") + name;
        periods += "1;" + name + ";T;PE;GYM;1;1\n";
    }
    const auto path = folder("assembly", {{"GPU004.TXT", "T;Teacher\n"},
                                          {"GPU005.TXT", "GYM;Gym\n"},
                                          {"GPU002.TXT", "1;1;;;" + classes + ";T;PE;GYM\n"},
                                          {"GPU001.TXT", periods}});
    const auto converted = convert(path);
    ASSERT_TRUE(converted.value) << converted.error;
    const auto opened = import_testing::openAndValidate(executor, output);
    for (const auto& error : opened->errors) EXPECT_EQ(error.find("synchronized lectures"), std::string::npos) << error;
    std::size_t children = 0;
    for (const auto& session : opened->environment->school()->sessions()) {
        // Children are summed over the multi-sessions, so a class that was dropped or taken in
        // twice changes the total.
        if (const auto multi = std::dynamic_pointer_cast<MultiSession>(session))
            children += multi->getChildSessions(2).size();
    }
    EXPECT_EQ(children, 10'000u);
}

TEST_F(UntisConversion, AnExportConvertsOpensValidatesAndSolves) {
    // Has to exist before the conversion, which logs the summary searched for below.
    LogCapture log;
    const auto path =
        folder("Hillside",
               {{"GPU003.TXT", "5a;Class 5a\n5b;Class 5b\n6a;Class 6a\n"},
                {"GPU004.TXT", "AN;Novak;;;;;;;;;;;;;;;;;;;;;;;;;;;Ana;;;;ana@example.org\nBO;Bohm\nCY;Cyr\nDU;Dunn\n"},
                {"GPU005.TXT", "R1;Room 1;;;;;;30\nGYM;Gym;;;;;;60\n"},
                {"GPU006.TXT", "MA;Maths\nEN;English\nPE;Sport\nMU;Music\n"},
                {"GPU002.TXT",
                 "1;4;;;5a;AN;MA;R1\n2;4;;;5b;AN;MA;R1\n3;3;;;5a;BO;EN\n4;3;;;5b;BO;EN\n5;2;;;5a~5b;CY;PE;GYM\n"
                 "6;4;;;6a;DU;MA\n7;2;;;6a;BO;EN\n8;1;;;6a;CY;MU\n"},
                {"GPU001.TXT",
                 "1;5a;AN;MA;R1;1;1\n1;5a;AN;MA;R1;3;2\n2;5b;AN;MA;R1;1;2\n5;5a;CY;PE;GYM;2;4\n"
                 "5;5b;CY;PE;GYM;2;4\n6;6a;DU;MA;;4;5\n"},
                {"GPU010.TXT", "Kim\nLee\nMo\n"}});
    const auto converted = convert(path);
    ASSERT_TRUE(converted.value) << converted.error;
    const UntisImportResult& result = converted.value->result;
    EXPECT_EQ(result.teacherCount, 4);
    EXPECT_EQ(result.classCount, 3);
    EXPECT_EQ(result.lectureCount, 6);
    // The placed and unplaced numbers are taken from the result, so this shows that log and result
    // agree, not what the numbers are.
    EXPECT_TRUE(log.contains("UntisGpuConverterService: imported 4 teachers, 2 rooms, 3 classes, 6 lectures (" +
                             std::to_string(result.placedCount) + " placed, " + std::to_string(result.unplacedCount) +
                             " unplaced), 3 students read -> " + output));
    const Json written = Json::parse(document_testing::readAll(output));
    EXPECT_FALSE(written["metadata"].contains("source"));
    EXPECT_EQ(written["school"]["professors"][0]["name"], "Ana Novak");
    EXPECT_EQ(written["school"]["professors"][0]["email"], "ana@example.org");
    // The students left behind, and the slot times no GPU file gives.
    EXPECT_EQ(converted.value->result.warnings.size(), 2u);

    const auto opened = import_testing::openAndValidate(executor, output);
    EXPECT_EQ(opened->errors, std::vector<std::string>{});
    const auto& school = opened->environment->school();
    // 4 + 4 + 3 + 3 + 2 (joint) + 4 + 2 + 1 lessons.
    EXPECT_EQ(import_solving::lessonsOf(*school).size(), 23u);
    std::size_t total = 0;
    const auto schedule = import_solving::solveHeuristically(school, total);
    ASSERT_TRUE(schedule);
    // Five lessons come placed: two periods of lesson 1, one each of lessons 2 and 6, and the
    // joint PE period, which counts once here despite its two timetable rows.
    EXPECT_EQ(total, 23u - 5u);
    import_solving::expectPlacedOnceWithoutDoubleBooking(*school, *schedule);
}

// A folder without its timetable gets an assumed week, and the import says so, and names the GPU
// files it did not read, so nobody takes Check's errors on that week for faults of the school.
TEST_F(UntisConversion, AFolderWithoutItsTimetableSaysWhatWasAssumedAndWhatWasNotRead) {
    const auto path = folder("no-timetable", {{"GPU002.TXT", "1;6;;;5a;T;MA\n2;4;;;5a;T;EN\n"},
                                              {"GPU004.TXT", "T;Teacher\n"},
                                              {"GPU009.TXT", "x\n"},
                                              {"gpu014.txt", "y\n"},
                                              {"notes.txt", "z\n"}});
    const auto converted = convert(path);
    ASSERT_TRUE(converted.value) << converted.error;
    const auto& warnings = converted.value->result.warnings;
    const auto has = [&warnings](const std::string& text) {
        return std::find(warnings.begin(), warnings.end(), text) != warnings.end();
    };
    EXPECT_TRUE(
        has("GPU001 (the timetable) is not in the folder: a week of 5 day(s) of 6 slot(s) of 45 minutes from "
            "8:00 was assumed, and no lesson is placed. Check the week in the time collection settings "
            "before solving."))
        << text::join(warnings, "\n");
    // gpu014.txt is reported in upper case and without its ending, while notes.txt is no GPU file
    // and stays out of the count.
    EXPECT_TRUE(has("2 GPU file(s) of the folder were not read and nothing of them was imported: GPU009, GPU014."))
        << text::join(warnings, "\n");
    EXPECT_TRUE(
        has("Not in the folder: GPU003 (classes), GPU005 (rooms), GPU006 (subjects); the classes, rooms, "
            "subjects were named by the codes the lessons use."))
        << text::join(warnings, "\n");
    const Json& school = converted.value->result.school.get();
    EXPECT_EQ(school["workingDays"], 5);
    EXPECT_EQ(school["timeCollections"][0]["slotsPerDay"][0], 6);
}

TEST_F(UntisConversion, HostileFoldersFailClearlyAndWriteNothing) {
    document_testing::writeAll(output, "previous document");
    // Each case goes past one limit and gives the exact error. The period is the largest signed
    // 64-bit number, so the limit must hold before anything is added to it. In the last case
    // neither lesson is too large alone, but 60,000 + 60,000 sessions exceed 100,000 together.
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
        std::string error;
    } cases[] = {
        {"days",
         {{"GPU001.TXT", "1;5a;T;MA;;1000000000;1\n"}},
         "The file's week has 1000000000 days; at most 1000 are imported."},
        {"periods",
         {{"GPU001.TXT", "1;5a;T;MA;;1;9223372036854775807\n"}},
         "The file's days have 9223372036854775807 slots; at most 288 a day are imported."},
        {"weekly",
         {{"GPU002.TXT", "1;200000;;;5a;T;MA\n"}, {"GPU001.TXT", "1;5a;T;MA;;1;1\n"}},
         "The file asks for 200000 sessions a week in one subject; at most 100000 are imported."},
        {"sessions",
         {{"GPU002.TXT", "1;60000;;;5a;T;MA\n2;60000;;;5b;T;MA\n"}, {"GPU001.TXT", "1;5a;T;MA;;1;1\n"}},
         "The file would make more than 100000 entries in \"sessions\"; a document holds at most 100000."},
    };
    for (const auto& c : cases) {
        const auto converted = convert(folder(c.name, c.files));
        EXPECT_FALSE(converted.value) << c.name;
        EXPECT_EQ(converted.error, c.error) << c.name;
        EXPECT_EQ(document_testing::readAll(output), "previous document") << c.name;
    }

    // An unclosed quote ends with its line.
    const auto quoted = convert(folder("quote", {{"GPU002.TXT", "1;2;;;\"5a;T;MA\n2;1;;;5b;T;MA\n"}}));
    // The open quote takes in the separators up to the line's end, so the class is 5a;T;MA and the
    // row is left without a subject.
    ASSERT_TRUE(quoted.value) << quoted.error;
    EXPECT_EQ(quoted.value->result.school.get()["courses"][0]["studentGroups"][0]["classCode"], "5a;T;MA")
        << "the first row's class column is quoted to the line's end";
    EXPECT_EQ(quoted.value->result.warnings.front(), "Some lessons referenced no subject and were skipped.");

    // The conversion above succeeded and replaced the document, so the known text has to be
    // written again.
    document_testing::writeAll(output, "previous document");
    const auto big = folder("big", {{"GPU002.TXT", "1;1;;;5a;T;MA\n"}});
    const auto huge = (fs::path(big) / "GPU001.TXT").string();
    // ftruncate sets the length without writing data, so a file of 1 << 30 = 1073741824 bytes is
    // made quickly. The folder's GPU002.TXT is valid by itself; one oversized file is enough to
    // stop the conversion.
    const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
    ::close(fd);
    EXPECT_EQ(convert(big).error, "File is too large: 1073741824 bytes (max 67108864)");
    EXPECT_EQ(document_testing::readAll(output), "previous document");
}

}  // namespace
}  // namespace morvalen
