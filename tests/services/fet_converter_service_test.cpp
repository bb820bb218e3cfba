/*
 * Converts FET timetable files into Morvalen documents and judges each result by what the rest of
 * the program then makes of it. Every test goes through `convert`, which drives the task on a
 * manual executor and writes to one output path, so a later conversion in the same test replaces
 * the earlier document. The FetFaults tests continue through `open`, which loads that document
 * into a DataEnvironment and runs the check, leaving the school, its sessions and its problems to
 * be examined. Several tests then solve the school with the heuristic solver and, where the build
 * defines MV_SOLVER_LIBRARY, with CP-SAT, and hold both schedules to the same rules. The remaining
 * tests cover refusals, where the error text must match and an existing document must stay as it
 * was.
 */
#include "services/fet_converter_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "persistence/application_factory.h"
#include "persistence/atomic_file.h"
#include "persistence/document_file.h"
#include "solver_cpsat/cpsat_engine.h"
#include "solver_cpsat/ffi_executor.h"
#include "solver_v2/core/schedule.h"
#include "solver_v2/core/solver_config.h"
#include "solver_v2/core/solver_session.h"
#include "solver_v2/decomposition/session_decomposer.h"
#include "solver_v2/solvers/backtracking_solver.h"
#include "support/document_testing.h"
#include "support/import_solving.h"
#include "support/import_testing.h"
#include "support/validation_testing.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"
#include "validation/validation_setup.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using validation_testing::CleanRegistry;
using validation_testing::TemporaryDirectory;

// MV_TEST_DATA_DIR is a macro that has to come from the build as a path string. The counts and
// warnings in the first test were worked out for this one fixture, so a change to it means
// recounting them together.
const std::string fixture = std::string(MV_TEST_DATA_DIR) + "/fet/harbour_lane.fet";

using document_testing::readAll;
using document_testing::writeAll;
using import_solving::groupIdsOf;
using import_solving::lessonsOf;
using import_solving::solveHeuristically;

// A small file that declares a week far beyond any school's.
std::string hugeGrid(int days, int hours) {
    // The text grows with days + hours while the week it declares grows with days * hours: 300 by
    // 300 needs only 600 short elements but spans 90,000 slots. A limit on the size of the file
    // would therefore not notice it.
    std::string text = "<fet><Days_List>";
    for (int d = 0; d < days; ++d) text += "<Day><Name>d" + std::to_string(d) + "</Name></Day>";
    text += "</Days_List><Hours_List>";
    for (int h = 0; h < hours; ++h) text += "<Hour><Name>h" + std::to_string(h) + "</Name></Hour>";
    return text + "</Hours_List><Activities_List/></fet>";
}

// A week of 5 days of 8 hours, one teacher, one year and `count` equal one-hour activities.
std::string repeatedActivities(int count) {
    // The week has 5 * 8 = 40 slots for a single teacher and year, far fewer than the 400 or 5,000
    // lessons the tests ask for. The result is meant for converting and opening, not for solving.
    std::string text = "<fet><Days_List>";
    for (int d = 0; d < 5; ++d) text += "<Day><Name>d" + std::to_string(d) + "</Name></Day>";
    text += "</Days_List><Hours_List>";
    for (int h = 0; h < 8; ++h) text += "<Hour><Name>h" + std::to_string(h) + "</Name></Hour>";
    // The activities below refer to the subject, teacher and year by name, so Maths, T and Y must
    // be spelled the same in both places. Otherwise the activities would name things the file does
    // not define.
    text +=
        "</Hours_List><Subjects_List><Subject><Name>Maths</Name></Subject></Subjects_List>"
        "<Teachers_List><Teacher><Name>T</Name></Teacher></Teachers_List>"
        "<Students_List><Year><Name>Y</Name></Year></Students_List><Activities_List>";
    // Ids run from 1 to `count` and are the only difference between the activities. No constraint
    // list follows them, so nothing in the file asks for two of them to be on different days.
    for (int i = 1; i <= count; ++i) {
        text +=
            "<Activity><Teacher>T</Teacher><Subject>Maths</Subject><Students>Y</Students><Duration>1</Duration>"
            "<Total_Duration>1</Total_Duration><Id>" +
            std::to_string(i) + "</Id><Activity_Group_Id>0</Activity_Group_Id><Active>true</Active></Activity>";
    }
    return text + "</Activities_List></fet>";
}

// GoogleTest builds a new fixture object for each test, so the directory, the executor and the
// output path are not shared between tests, only between the conversions within one.
struct FetConversion : ::testing::Test {
    TemporaryDirectory directory;
    ManualExecutor executor;
    // Built from `directory`, and members are initialised in the order they are declared, so this
    // line has to stay below it.
    std::string output = (directory.path() / "imported.mvx").string();

    // Runs the conversion to its end; the outcome's value, or its error text in `error`.
    std::optional<FetConversionResult> convert(const std::string& source, std::string* error = nullptr) {
        // Stays empty until the callback runs, which keeps "never finished" apart from "finished
        // with an error". The callback refers to this local variable, so the executor has to be
        // driven to the end before the method returns.
        std::optional<TaskOutcome<FetConversionResult>> outcome;
        startTask(FetConverterService::convertFile(executor, source, output),
                  [&](TaskOutcome<FetConversionResult> done) { outcome.emplace(std::move(done)); });
        // An EXPECT and not an ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns one. The next line handles the empty case by hand.
        EXPECT_TRUE(executor.runUntil([&] { return outcome.has_value(); }));
        if (!outcome) return std::nullopt;
        // `error` is written only for a task that finished and failed. After a success or an
        // unfinished task it keeps what the caller had in it.
        if (!outcome->ok()) {
            if (error) *error = outcome->errorMessage();
            return std::nullopt;
        }
        return std::move(outcome->value());
    }
};

// Follows one school through the whole chain: the converter's own counts, the raw JSON, the opened
// and checked school, then the schedules. The later numbers rest on the earlier ones, for example
// the 30 sessions to solve on the 31 lessons less the locked one.
TEST_F(FetConversion, SchoolFileConvertsOpensValidatesAndSolves) {
    // Has to exist before the conversion starts, since the log line looked for further down is
    // written while it runs.
    LogCapture log;
    const auto converted = convert(fixture);
    ASSERT_TRUE(converted);
    const FetImportResult& result = converted->result;
    EXPECT_EQ(converted->outputPath, output);
    EXPECT_EQ(result.teacherCount, 5);
    EXPECT_EQ(result.roomCount, 6);
    EXPECT_EQ(result.yearCount, 2);
    EXPECT_EQ(result.classCount, 4) << "1A's Art is for 1A-x alone: 1A comes in as its two subgroups";
    EXPECT_EQ(result.lectureCount, 24) << "lessons share a lecture only where FET must keep them on different "
                                          "days: 1A's Maths 1 to 3 are apart at 95 % only";
    EXPECT_EQ(result.optionalCount, 3) << "1A-x's Art, and the lectures of 1B's further lessons";
    EXPECT_EQ(result.lessonCount, 31) << "the 31 active activities that reach a class";
    EXPECT_EQ(result.placedCount, 2) << "the locked Music lesson and the weight-100 start of English";
    // Placed and unplaced lessons add up to the lesson count: 2 + 29 = 31.
    EXPECT_EQ(result.unplacedCount, 29);
    // The whole list is compared, so the order, the wording and the number of lines all count, and
    // an additional warning fails the test too.
    EXPECT_EQ(
        result.warnings,
        (std::vector<std::string>{
            "Mapped constraints: 1 teacher + 1 student availability blocks, 7 preferred rooms, 1 locked placements.",
            "1 subject(s) are taught to only some classes of their year; imported as optional lectures.",
            "4 FET constraint(s) of 3 type(s) were not imported and need review in Morvalen: "
            "TeacherMaxGapsPerWeek (2), RoomNotAvailableTimes (1), MinDaysBetweenActivities below 100% (1).",
            "2 FET starting time(s) of weight 100% were carried as placements: 1 locked (fixed), 1 placed but "
            "free to move.",
            "1 activity(ies) name 1 students set(s) that the file does not define (\"3C\"): 1 of them were not "
            "imported, 0 imported for their other sets only."}));
    EXPECT_TRUE(
        log.contains("FetConverterService: imported 5 teachers, 6 rooms, 2 years, 4 classes, 24 lectures "
                     "(3 optional, 2 placed, 29 unplaced) -> " +
                     output));

    // Read straight from disk before any environment opens the file, so these two fields are what
    // the converter wrote and not what a loader filled in.
    const Json written = Json::parse(readAll(output));
    EXPECT_EQ(written["metadata"]["version"], 1);
    EXPECT_EQ(written["metadata"]["source"], "fet-xml");

    CleanRegistry registry;
    ValidationSetup::configure(*registry);
    // The default school is only a starting value. Loading puts the school from `output` in its
    // place, which is why `school()` is not read until the load has succeeded.
    DataEnvironment environment(executor, output, ApplicationFactory::createDefaultSchool());
    std::optional<bool> loaded;
    startTask(environment.loadFromFile(), [&](TaskOutcome<void> outcome) { loaded = outcome.ok(); });
    ASSERT_TRUE(executor.runUntil([&] { return loaded.has_value(); }));
    ASSERT_TRUE(*loaded);
    EXPECT_EQ(environment.metadata().version, 1) << "the converted metadata is adopted";
    std::optional<bool> checked;
    startTask(environment.validateTimetable(), [&](TaskOutcome<void> outcome) { checked = outcome.ok(); });
    ASSERT_TRUE(executor.runUntil([&] { return checked.has_value(); }));
    // Warnings are allowed here; only a problem of error severity fails the test.
    for (const auto& problem : environment.problems()) {
        EXPECT_NE(problem.severity(), ProblemSeverity::error) << problem.title() << ": " << problem.description();
    }

    // One FET lesson for 1A and 1B: one multi-session that the group lectures of 1A-x, 1A-y and 1B
    // list, charged once to David.
    const auto& school = environment.school();
    // Collects the sessions lecture by lecture and keeps repeats on purpose: three group lectures
    // that each list the same two sessions give six entries with two distinct ids.
    std::vector<std::shared_ptr<Session>> peSessions;
    for (const auto& lecture : school->getGroupLectures()) {
        if (lecture->getName() != "PE") continue;
        for (const auto& session : lecture->getSessions()) {
            EXPECT_TRUE(std::dynamic_pointer_cast<MultiSession>(session)) << lecture->getDescription();
            peSessions.push_back(session);
        }
    }
    ASSERT_EQ(peSessions.size(), 6u);
    // The first two entries are the reference. Entries 2 and 4 must have the id of entry 0, and 3
    // and 5 that of entry 1, so this also expects each lecture to list the two sessions in the
    // same order.
    for (std::size_t i = 2; i < peSessions.size(); ++i) EXPECT_EQ(peSessions[i]->id, peSessions[i % 2]->id);
    const auto david = school->professors()[3];
    ASSERT_EQ(david->getName(), "David");
    // Tells shared sessions from copies: 2 PE + 3 Geometry gives 5 slots, whereas charging PE once
    // for each of the three group lectures would give 6 + 3 = 9.
    std::int64_t davidSlots = 0;
    for (const auto& session : david->getSessions()) davidSlots += session->length();
    EXPECT_EQ(davidSlots, 5) << "2 shared PE lessons and 3 of Geometry, as in the source";

    std::size_t total = 0;
    // `total` is filled in by the call with the number of sessions to be placed. It is 31 lessons
    // less the locked Music one, so 30; the English lesson counts among them because its start was
    // carried as free to move.
    const auto schedule = solveHeuristically(school, total);
    ASSERT_TRUE(schedule) << "every cluster solves";
    EXPECT_EQ(total, 30u);
    EXPECT_EQ(schedule->assignedCount(), total + 1) << "every movable session and the locked Music lesson";
    // Schedules are looked up by the session id written as decimal text, here and in the other
    // tests.
    for (const auto& session : peSessions) EXPECT_TRUE(schedule->contains(std::to_string(session->id)));

#ifdef MV_SOLVER_LIBRARY
    // The CP-SAT path places the same school completely, the shared lessons as one session each.
    CpSatEngine engine(FfiCpSatExecutor::tryCreate(MV_SOLVER_LIBRARY));
    // Can be empty after the task for two reasons: the task failed, or it succeeded without a
    // result. `error` has text only in the first case, and the assertion on `solved` catches both.
    std::optional<CpSatOutcome> solved;
    std::string error;
    auto solving =
        startTask(engine.solve(
                      executor, school, [](const std::string&) {}, [] { return false; }, [] { return false; }),
                  [&](TaskOutcome<std::optional<CpSatOutcome>> outcome) {
                      if (outcome.ok())
                          solved = std::move(outcome.value());
                      else
                          error = outcome.errorMessage();
                  });
    // Waits on the task itself and not on `solved`, because a run that ends without a result
    // leaves `solved` empty and would look as if it were still going until the 60 seconds were up.
    ASSERT_TRUE(executor.runUntil([&] { return solving.isDone(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(solved) << error;
    EXPECT_FALSE(solved->relaxed);
    EXPECT_EQ(solved->placed, solved->total);
    // Both solvers must agree on how many sessions there are to place, so a shared lesson counted
    // once by one and once per class by the other would show here.
    EXPECT_EQ(static_cast<std::size_t>(solved->total), total);
    for (const auto& session : peSessions) EXPECT_TRUE(solved->schedule.contains(std::to_string(session->id)));
#endif
    environment.dispose();
}

// A converted document, opened and checked as the import wizard leaves it.
struct OpenedFetSchool {
    // Null when the conversion failed, and then `result` has only its default values. Callers
    // therefore assert on this pointer before they touch anything else.
    std::unique_ptr<DataEnvironment> environment;
    FetImportResult result;
};

std::string faultFixture(const std::string& name) {
    return std::string(MV_TEST_DATA_DIR) + "/fet/faults/" + name;
}

// Inherits the single output path, so each call of `open` overwrites the document of the call
// before. Tests that loop over fixtures dispose of one environment before they open the next.
struct FetFaults : FetConversion {
    CleanRegistry registry;

    // Converts, loads and checks in that order, each step driven to its end before the next
    // begins. Problems on the way are recorded as test failures, but the method goes on after a
    // failed load or check; only a failed conversion makes it return early.
    OpenedFetSchool open(const std::string& fixtureName) {
        ValidationSetup::configure(*registry);
        OpenedFetSchool opened;
        const auto converted = convert(faultFixture(fixtureName));
        EXPECT_TRUE(converted) << fixtureName;
        if (!converted) return opened;
        opened.result = converted->result;
        opened.environment =
            std::make_unique<DataEnvironment>(executor, output, ApplicationFactory::createDefaultSchool());
        std::optional<bool> loaded;
        startTask(opened.environment->loadFromFile(), [&](TaskOutcome<void> outcome) { loaded = outcome.ok(); });
        EXPECT_TRUE(executor.runUntil([&] { return loaded.has_value(); }));
        // The first half guards the second: if the executor gave up before the load finished,
        // `loaded` is empty and must not be dereferenced.
        EXPECT_TRUE(loaded && *loaded) << fixtureName;
        std::optional<bool> checked;
        startTask(opened.environment->validateTimetable(), [&](TaskOutcome<void> outcome) { checked = outcome.ok(); });
        // Expects only that the check ends, not that it finds nothing wrong. Some fixtures hold
        // errors on purpose, and it is up to each caller to say which problems it accepts.
        EXPECT_TRUE(executor.runUntil([&] { return checked.has_value(); }));
        return opened;
    }
};

// One row per fixture, and the columns are not equally strict. `errors` is the complete list, so
// an empty one means that no error may appear. `warnings` and `charges` name only what must be
// there, so an empty list in either checks nothing, and additional warnings or teachers go
// unnoticed.
TEST_F(FetFaults, EveryActivityIsOneLessonChargedOnceWithNoErrorsOfOurOwn) {
    const struct {
        const char* fixture;
        // A lesson held for several groups or by several teachers counts once, which is why the
        // teachers' charges may add up to a different number.
        std::int64_t lessons;
        // Teacher name → number of distinct sessions in that teacher's week.
        std::vector<std::pair<std::string, std::size_t>> charges;
        // Each must appear in one warning line.
        std::vector<std::string> warnings;
        // The error-severity problems of a Check, sorted.
        std::vector<std::string> errors;
    } cases[] = {
        {"year_without_groups.fet", 2, {{"Ana", 2}}, {}, {}},
        {"teacher_duty.fet",
         2,
         {{"Ben", 2}},
         {"1 activity(ies) without students were imported as meetings of their teachers.",
          "1 FET starting time(s) of weight 100% were carried as placements: 1 locked (fixed), 0 placed but free to "
          "move."},
         {}},
        {"subgroups_one_lesson.fet", 3, {{"Ana", 2}, {"Ben", 1}}, {}, {}},
        {"overlapping_subgroups.fet",
         4,
         {{"En", 1}, {"Fr", 1}, {"Rone", 1}, {"Rtwo", 1}},
         {"1 year(s) have groups that share FET subgroups; their student groups are the subgroups that the lessons "
          "tell apart, so lessons of overlapping groups never run at the same time."},
         {}},
        {"students_not_available.fet", 1, {{"Ana", 1}}, {"1 student availability blocks"}, {}},
        {"teachers_apart.fet", 2, {{"Ana", 1}, {"Ben", 1}}, {}, {}},
        {"preferred_starts.fet",
         3,
         {{"Ana", 3}},
         {"2 FET starting time(s) of weight 100% were carried as placements: 1 locked (fixed), 1 placed but free to "
          "move."},
         {}},
        {"collisions.fet",
         4,
         {{"Ana", 1}, {"Ben", 1}, {"Cy", 2}},
         {},
         // Both pairs, and the single lessons lie where a fixed lesson already holds their group or teacher.
         {"Scheduling Conflict", "Scheduling Conflict", "Scheduling Conflict", "Scheduling Conflict",
          "Session placed on a forbidden slot", "Session placed on a forbidden slot",
          "Session placed on a forbidden slot"}},
        {"bad_numbers.fet",
         3,
         {{"Ana", 3}},
         {"An activity with the id \"1e400\" could not be read and was not imported.",
          "An activity with the id \"9223372036854775808\" could not be read and was not imported.",
          "Activity 1: the duration \"-5\" is not a number of hours; imported as 1 hour.",
          "Activity 2: the duration \"1e400\" is not a number of hours; imported as 1 hour.",
          "Activity 3: the duration \"9223372036854775808\" is not a number of hours; imported as 1 hour.",
          "Activity 4 lasts 1000000 hours, longer than a day of 3 hours; it was not imported.",
          "Activity 5 lasts 9223372036854775807 hours, longer than a day of 3 hours; it was not imported."},
         {}},
        {"joint_lessons.fet", 3, {{"Ana", 1}, {"Ben", 2}}, {}, {}},
        // Only the lesson whose teacher the file never defines lost something on the way in.
        {"teacherless_lessons.fet", 4, {{"Ana", 1}}, {}, {"No Professor Assigned"}},
        // A school planned without any teacher is told so, but not kept from solving.
        {"block_plan.fet", 2, {}, {}, {}},
        // Activities of no one hold a time (and often a room) for others: one lesson each.
        {"placeholder_activities.fet",
         2,
         {{"Ana", 1}},
         {"1 activity(ies) name neither students nor teachers; imported as meetings without participants: 2.",
          "1 FET starting time(s) of weight 100% were carried as placements: 0 locked (fixed), 1 placed but free to "
          "move."},
         {}},
        // A room of a subject and tag is for the tagged lessons only; a room preferred below 100 % is
        // not required.
        {"tagged_rooms.fet",
         5,
         {{"Ana", 2}, {"Ben", 2}, {"Cy", 1}},
         {"Mapped constraints: 0 teacher + 0 student availability blocks, 1 preferred rooms",
          "1 FET constraint(s) of 1 type(s) were not imported and need review in Morvalen: SubjectPreferredRoom (1)."},
         {}},
        // Break times are break slots, and a time inside an hour's name never makes hours overlap
        // (two lessons of one teacher in consecutive hours are no conflict).
        {"break_times.fet",
         3,
         {{"Ana", 3}},
         {"3 FET break time(s) were imported as break slots of the week grid."},
         {}},
        // Lessons that can only meet on the one day without breaks are not one lecture.
        {"break_day.fet", 2, {{"Ana", 2}}, {"2 FET break time(s) were imported as break slots"}, {}},
        // A joint lesson books its room once, and lessons and duties FET gives no room book none.
        {"room_demand.fet", 3, {{"Ana", 1}, {"Ben", 1}, {"Cy", 1}}, {}, {}},
        // A teacher busy in every half-hour period is not twice as busy as the week allows.
        {"short_periods.fet", 3, {{"Ana", 3}}, {}, {}},
        // A school of teachers' duties alone is a week to plan, not an empty school.
        {"meetings_only.fet",
         2,
         {{"Ben", 2}},
         {"2 activity(ies) without students were imported as meetings of their teachers."},
         {}},
        // An option year drawn from two class years' subgroups: its lessons are in their classes,
        // and no course is left without a group.
        {"option_year.fet", 4, {{"Ana", 1}, {"Ben", 1}, {"Cy", 2}}, {}, {}},
        // FET placed a 95 % two-days-apart pair on neighbouring days: a preference it broke, not an error.
        {"min_days_soft_placed.fet",
         2,
         {{"Ana", 2}},
         {"1 FET constraint(s) of 1 type(s) were not imported and need review in Morvalen: "
          "MinDaysBetweenActivities below 100% (1)."},
         {}},
        {"min_days_two.fet",
         2,
         {{"Ana", 2}},
         {"1 FET constraint(s) of weight 100% were carried as rules: 1 min-days (1 of them two or more days apart), 0 "
          "preferred times as forbidden slots of their lessons."},
         {}},
        {"teacher_slots_soft.fet",
         6,
         {{"Ana", 3}, {"Ben", 3}},
         {"1 FET constraint(s) of 1 type(s) were not imported and need review in Morvalen: "
          "ActivitiesPreferredTimeSlots below 100% (1)."},
         {}},
        // Starting times of a double lesson that forbidden slots cannot keep to exactly.
        {"double_starts.fet",
         2,
         {{"Ana", 2}},
         {"1 FET constraint(s) of 1 type(s) were not imported and need review in Morvalen: "
          "ActivitiesPreferredStartingTimes (1)."},
         {}},
    };
    // An ASSERT that fails ends the whole test, so the rows after it are not run, while a failed
    // EXPECT lets the loop go on. The trace adds the fixture's name to each failure inside the
    // loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto opened = open(c.fixture);
        ASSERT_TRUE(opened.environment);
        const auto& school = opened.environment->school();
        // Two separate counts of the same lessons: the converter's own tally, then what is found
        // in the school after writing and loading. A lesson lost or doubled in the document fails
        // the second even if the first is right.
        EXPECT_EQ(opened.result.lessonCount, c.lessons);
        EXPECT_EQ(static_cast<std::int64_t>(lessonsOf(*school).size()), c.lessons) << "lessons in the opened school";
        for (const auto& [name, sessions] : c.charges) {
            std::shared_ptr<Professor> teacher;
            // Finds the teacher by name, not by position, as the order of teachers differs from
            // fixture to fixture. The assertion after the loop keeps a missing name from being
            // dereferenced.
            for (const auto& professor : school->professors())
                if (professor->getName() == name) teacher = professor;
            ASSERT_TRUE(teacher) << name;
            // Counts sessions, not hours, so a double lesson adds one here. The first test is the
            // one that adds up lengths.
            EXPECT_EQ(teacher->getSessions().size(), sessions) << name;
        }
        for (const auto& line : c.warnings) {
            bool found = false;
            // Looks for a part of a line, since some rows give only the piece that matters: "1
            // student availability blocks" stands in the middle of the longer line about mapped
            // constraints.
            for (const auto& warning : opened.result.warnings) found = found || warning.find(line) != std::string::npos;
            EXPECT_TRUE(found) << line;
        }
        for (const auto& course : school->courses())
            EXPECT_FALSE(course->studentGroups().empty()) << course->getName() << " has no group";
        // Holds one title per problem, repeats included, and is sorted so that the order in which
        // the check reports them does not matter. A row must list its titles sorted as well: for
        // collisions.fet four "Scheduling Conflict" come before three "Session placed on a
        // forbidden slot", seven in all.
        std::vector<std::string> errors;
        for (const auto& problem : opened.environment->problems())
            if (problem.severity() == ProblemSeverity::error) errors.push_back(problem.title() + "");
        std::sort(errors.begin(), errors.end());
        EXPECT_EQ(errors, c.errors);
        // Done before the next pass, whose conversion writes to the same path this environment was
        // opened on.
        opened.environment->dispose();
    }
}

// Compares the week grid slot by slot. The break_times.fet row has one break slot on its first day
// and two on its second, which agrees with the three break times that the warning for this fixture
// reports.
TEST_F(FetFaults, WeekGridFollowsTheHourNamesInOrderWithItsBreaks) {
    struct Slot {
        // Both in minutes, with the start counted from midnight: 480 is 8:00 and 510 is 8:30.
        std::int64_t start, minutes;
        // The slot type as a number: 0 in the rows for an hour that can hold lessons, 1 for a
        // break.
        int type;
        bool operator==(const Slot&) const = default;
    };
    const struct {
        const char* fixture;
        std::vector<std::vector<Slot>> days;
    } cases[] = {
        {"break_times.fet",
         {{{480, 60, 0}, {540, 60, 0}, {600, 60, 0}, {660, 60, 1}, {720, 60, 0}},
          {{480, 60, 0}, {540, 60, 0}, {600, 60, 1}, {660, 60, 1}, {720, 60, 0}}}},
        {"short_periods.fet", {{{480, 30, 0}, {510, 30, 0}, {540, 30, 0}, {570, 30, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto opened = open(c.fixture);
        ASSERT_TRUE(opened.environment);
        const auto collection = opened.environment->school()->getTimeCollection();
        ASSERT_TRUE(collection);
        std::vector<std::vector<Slot>> days;
        // Goes only as far as the days written in the row, so the single day given for
        // short_periods.fet checks the first day and says nothing about later ones.
        for (int day = 0; day < static_cast<int>(c.days.size()); ++day) {
            // A reference into `days`. It stays valid because nothing more is added to the outer
            // list until the next pass.
            auto& slots = days.emplace_back();
            // Takes every slot the grid has for the day, so a day with one slot too many or too
            // few makes the lists differ in length and fails the comparison.
            for (int slot = 0; slot < collection->getNumSlots(day); ++slot) {
                const auto interval = collection->getInterval(day, slot);
                ASSERT_TRUE(interval);
                slots.push_back({interval->getStartMinutes(), interval->getDurationMinutes(),
                                 static_cast<int>(collection->getSlotType(day, slot))});
            }
        }
        EXPECT_TRUE(days == c.days);
        opened.environment->dispose();
    }
}

// Checks the rule pair by pair on the finished schedules and does not compare them with an
// expected timetable, since the solvers may find different valid ones.
TEST_F(FetFaults, LessonsOfOverlappingGroupsNeverShareASlotInEitherSolver) {
    const auto opened = open("overlapping_subgroups.fet");
    ASSERT_TRUE(opened.environment);
    const auto& school = opened.environment->school();
    const auto lessons = lessonsOf(*school);
    ASSERT_EQ(lessons.size(), 4u);
    // Used for both schedules. It compares each of the 4 lessons with those after it, 6 pairs in
    // all, and so never a lesson with itself.
    const auto keptApart = [&](const solver::Schedule& schedule) {
        for (std::size_t i = 0; i < lessons.size(); ++i) {
            for (std::size_t j = i + 1; j < lessons.size(); ++j) {
                const auto a = schedule.slotOf(std::to_string(lessons[i]->id));
                const auto b = schedule.slotOf(std::to_string(lessons[j]->id));
                // Both lessons must be placed before their slots are compared. Inside a lambda a
                // failed ASSERT leaves only the lambda, so the test itself goes on with the next
                // solver.
                ASSERT_TRUE(a && b);
                std::vector<std::int64_t> shared;
                // std::set_intersection works only on ranges sorted the same way, so `groupIdsOf`
                // has to return its ids in ascending order. With unsorted ids a shared group could
                // be missed and the pair passed over without a word.
                const auto groupsA = groupIdsOf(*lessons[i]);
                const auto groupsB = groupIdsOf(*lessons[j]);
                std::set_intersection(groupsA.begin(), groupsA.end(), groupsB.begin(), groupsB.end(),
                                      std::back_inserter(shared));
                // Lessons with no group in common may overlap, and that is not checked; a single
                // shared id is enough to forbid it.
                if (!shared.empty()) {
                    EXPECT_FALSE(a->overlaps(*b)) << lessons[i]->id << " and " << lessons[j]->id;
                }
            }
        }
    };
    std::size_t total = 0;
    const auto schedule = solveHeuristically(school, total);
    ASSERT_TRUE(schedule);
    // All four lessons are still to be placed, as the fixture has no fixed one that would be left
    // out of the count.
    EXPECT_EQ(total, 4u);
    keptApart(*schedule);
#ifdef MV_SOLVER_LIBRARY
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
    EXPECT_EQ(solved->placed, 4);
    keptApart(solved->schedule);
#endif
    opened.environment->dispose();
}

// Where each solver puts the lessons of one teacher: day and slot on the day, in session order.
std::vector<std::pair<int, std::int64_t>> fetPlacesOf(School& school, const solver::Schedule& schedule,
                                                      const std::string& teacherName) {
    // Turns a schedule, which knows a day and a start minute, into pairs of day and slot index
    // that can be compared with the grid. Break slots count in the index, so the first slot after
    // a break in slot 1 has index 2.
    std::vector<std::pair<int, std::int64_t>> places;
    const auto collection = school.getTimeCollection();
    for (const auto& teacher : school.professors()) {
        if (teacher->getName() != teacherName) continue;
        for (const auto& session : teacher->getSessions()) {
            const auto slot = schedule.slotOf(std::to_string(session->id));
            // A lesson the solver did not place is left out, so the list comes back shorter and
            // the caller's comparison of places or of their number fails.
            if (!slot) continue;
            // Remains -1 when no slot of the day begins at the scheduled minute. Such a lesson is
            // still listed, and its index then matches no expected slot.
            std::int64_t index = -1;
            for (int s = 0; s < collection->getNumSlots(slot->dayOfWeek()); ++s) {
                // In a day with slots starting at 480, 540 and 600, a lesson starting at minute
                // 540 gets index 1.
                if (collection->getInterval(slot->dayOfWeek(), s)->getStartMinutes() == slot->startMinute()) index = s;
            }
            places.emplace_back(slot->dayOfWeek(), index);
        }
    }
    // Sorted by day and then by slot, so the expected places can be written in week order
    // whichever of two equal lessons the solver put first.
    std::sort(places.begin(), places.end());
    return places;
}

// Each fixture leaves so little room that its rules settle where Ana's lessons go, or at least in
// which slot, so both solvers can be held to the same expectation.
TEST_F(FetFaults, BothSolversKeepTheMinDaysAndTimeSlotsCarriedFromFet) {
    using Places = std::vector<std::pair<int, std::int64_t>>;
    const struct {
        const char* fixture;
        // All the lessons to be placed in the school, not only Ana's: teacher_slots.fet has 6, of
        // which 3 are hers.
        std::size_t lessons;
        // Where Ana's lessons must be, or, with `slotOfAll`, the one slot of every one of them.
        Places places;
        // -1 means that the row is judged by `places`. Only teacher_slots.fet sets it, with
        // `places` empty: its days are left to the solver and the slot must be 2 on each of them.
        std::int64_t slotOfAll = -1;
    } cases[] = {
        // Two days apart with Thursday and Friday away: only Monday and Wednesday.
        {"min_days_two.fet", 2, {{0, 0}, {2, 0}}},
        // At 95 % with the class there on Monday and Tuesday only, both lessons are placed, a day apart.
        {"min_days_soft.fet", 2, {{0, 0}, {1, 0}}},
        // Mornings and afternoons: Monday afternoon (after the break slot) and Tuesday morning are
        // different real days; the two half days between them are not needed.
        {"min_days_half_days.fet", 2, {{0, 2}, {1, 0}}},
        // Ana teaches in the last hour of a day only; her Maths on two days.
        {"teacher_slots.fet", 6, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto opened = open(c.fixture);
        ASSERT_TRUE(opened.environment);
        const auto& school = opened.environment->school();
        const auto expectKept = [&](const solver::Schedule& schedule, const char* solverName) {
            const auto places = fetPlacesOf(*school, schedule, "Ana");
            // With exact places given, one comparison settles the row; the rest of the lambda is
            // for the row that fixes the slot only.
            if (c.slotOfAll < 0) {
                EXPECT_EQ(places, c.places) << solverName;
                return;
            }
            EXPECT_EQ(places.size(), 3u) << solverName;
            // A set, so several lessons on one day count as one day. All three on the same day
            // would leave a size of 1 and fail the check below.
            std::set<int> days;
            for (const auto& [day, slot] : places) {
                EXPECT_EQ(slot, c.slotOfAll) << solverName << " day " << day;
                days.insert(day);
            }
            EXPECT_GE(days.size(), 2u) << solverName << ": Maths on two days";
        };
        std::size_t total = 0;
        const auto schedule = solveHeuristically(school, total);
        ASSERT_TRUE(schedule);
        EXPECT_EQ(total, c.lessons);
        // Equal to the total here because none of these fixtures has a locked lesson. In the first
        // test, the locked one makes the schedule hold one session more than there were to place.
        EXPECT_EQ(schedule->assignedCount(), c.lessons) << "every lesson placed";
        expectKept(*schedule, "heuristic");
#ifdef MV_SOLVER_LIBRARY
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
        EXPECT_FALSE(solved->relaxed);
        EXPECT_EQ(solved->placed, static_cast<int>(c.lessons));
        expectKept(solved->schedule, "cp-sat");
#endif
        opened.environment->dispose();
    }
}

// Solves the school, looks up every slot a lesson covers and not just its first, then writes the
// places back into the school and has them checked. The schedule must satisfy both the solver's
// view of the grid and the check's.
TEST_F(FetFaults, JointLessonsLeaveTheOnlyStartOfADoubleBeforeTheBreakFree) {
    const auto opened = open("mid_day_break.fet");
    ASSERT_TRUE(opened.environment);
    auto& environment = *opened.environment;
    const auto& school = environment.school();
    const auto collection = school->getTimeCollection();
    ASSERT_TRUE(collection);
    std::size_t total = 0;
    const auto schedule = solveHeuristically(school, total);
    ASSERT_TRUE(schedule) << "every cluster solves";
    EXPECT_EQ(total, 6u);
    const auto lessons = lessonsOf(*school);
    ASSERT_EQ(lessons.size(), 6u);
    for (const auto& lesson : lessons) {
        const auto slot = schedule->slotOf(std::to_string(lesson->id));
        ASSERT_TRUE(slot) << lesson->id;
        // The slot index where the lesson begins. It stays -1 if its start minute is not the start
        // of any slot, and the assertion after the loop stops the test before that index is used.
        int first = -1;
        for (int s = 0; s < collection->getNumSlots(slot->dayOfWeek()); ++s) {
            if (collection->getInterval(slot->dayOfWeek(), s)->getStartMinutes() == slot->startMinute()) first = s;
        }
        ASSERT_GE(first, 0) << lesson->id;
        // A length below 1 is treated as one slot, so that the loop below tests at least the slot
        // the lesson starts in. A lesson of length 2 that starts in slot 2 has slots 2 and 3
        // tested.
        const int length = static_cast<int>(std::max<std::int64_t>(1, lesson->getLength()));
        for (int s = first; s < first + length; ++s) {
            EXPECT_EQ(collection->getSlotType(slot->dayOfWeek(), s), slotTypeLective)
                << lesson->id << " covers hour " << s << " of day " << slot->dayOfWeek();
        }
        // Takes the slot index, not the start minute. Without these two calls the schedule would
        // stay apart from the school, and the check below would judge the sessions as the import
        // left them, not as they were solved.
        lesson->setLocation(slot->dayOfWeek(), first);
        lesson->setStatus(SessionStatus::autolocated);
    }
    // What the check makes of the placed week: nothing it would refuse.
    std::optional<bool> checked;
    // `open` already ran a check, but before anything was solved. Its problems describe the
    // unplaced week, so the check has to run again before they are read.
    startTask(environment.validateTimetable(), [&](TaskOutcome<void> outcome) { checked = outcome.ok(); });
    ASSERT_TRUE(executor.runUntil([&] { return checked.has_value(); }));
    for (const auto& problem : environment.problems()) {
        EXPECT_NE(problem.severity(), ProblemSeverity::error) << problem.title() << ": " << problem.description();
    }
    environment.dispose();
}

// Problems of one title come in two severities here: a warning where the file gives a lesson no
// teacher, an error where it names one that it does not define. Only the error may block solving.
TEST_F(FetFaults, LessonsTheFileGivesNoTeacherAreShownWithoutKeepingSolveDisabled) {
    const auto opened = open("teacherless_lessons.fet");
    ASSERT_TRUE(opened.environment);
    auto& environment = *opened.environment;
    std::vector<std::string> warned;
    std::shared_ptr<GroupLecture> lost;
    for (const auto& problem : environment.problems()) {
        if (problem.title() != "No Professor Assigned") continue;
        // The problem's source has to be the lecture itself, because the test goes on to repair
        // that very lecture. The cast gives null for a source of another kind.
        auto lecture = std::dynamic_pointer_cast<GroupLecture>(problem.source());
        ASSERT_TRUE(lecture);
        if (problem.severity() == ProblemSeverity::warning) {
            warned.push_back(lecture->getDescription());
            // The lecture comes from the opened document, so this entry has been through writing
            // and loading already.
            EXPECT_EQ(lecture->toJson()["importParameters"], Json({{"professors", "none"}}))
                << "saved with the lecture";
        } else {
            lost = lecture;
        }
    }
    // Study of 1A, and the joint project of 1A and 1B in both groups.
    EXPECT_EQ(warned.size(), 3u);
    ASSERT_TRUE(lost) << "a teacher the file names but never defines stays an error";
    // The same question is asked again after the lecture in `lost` has been given the first
    // teacher of the school. That teacher is the only thing that changes between the two answers;
    // which one is chosen does not matter.
    EXPECT_TRUE(environment.hasFatalErrors());

    // Once that lesson has its teacher, nothing of the import keeps the solver from running.
    lost->addProfessorID(std::to_string(environment.school()->professors().front()->id));
    // The problems so far come from the check inside `open`, before the teacher was added, so a
    // new one has to finish before the question is asked again.
    std::optional<bool> checked;
    startTask(environment.validateTimetable(), [&](TaskOutcome<void> outcome) { checked = outcome.ok(); });
    ASSERT_TRUE(executor.runUntil([&] { return checked.has_value(); }));
    EXPECT_FALSE(environment.hasFatalErrors());
    environment.dispose();
}

TEST_F(FetFaults, StudentsKeepTheirUnavailableTimesThroughSaveAndOpen) {
    const auto opened = open("students_not_available.fet");
    ASSERT_TRUE(opened.environment);
    const auto& school = opened.environment->school();
    const auto group = school->studentGroups().front();
    // One day of two hours: 2 marks the first, when the class is away, and 0 leaves the second
    // free. The school was read back from the document, so the mark has been saved and loaded.
    EXPECT_EQ(group->getWisher()->getWishes(), (std::vector<std::vector<std::int64_t>>{{2, 0}}));
    std::size_t total = 0;
    const auto schedule = solveHeuristically(school, total);
    ASSERT_TRUE(schedule);
    const auto slot = schedule->slotOf(std::to_string(lessonsOf(*school).front()->id));
    ASSERT_TRUE(slot);
    // The schedule counts minutes from midnight, so 9 * 60 = 540 is 9:00, the one hour left to the
    // class.
    EXPECT_EQ(slot->startMinute(), 9 * 60) << "not in the hour the class is away";
    opened.environment->dispose();
}

// A conversion reports success only for a document the readers' caps let open: with the caps
// lowered to fit a file of many activities, a document at 95 % of a cap is written and opens, and
// one at 105 % is refused with the reason and nothing written.
TEST_F(FetConversion, AConversionPastTheDocumentCapsFailsAndWritesNothing) {
    const auto source = (directory.path() / "many.fet").string();
    writeAll(source, repeatedActivities(400));
    // Converted once under the normal limits, only to count the elements of the finished document.
    // Both lowered limits are worked out from that count, so they follow along if the document
    // format grows.
    ASSERT_TRUE(convert(source));
    const std::string written = readAll(output);
    const std::size_t elements = document_testing::documentElementsIn(written);
    {
        DocumentLimits near;
        // Dividing by 0.95 puts the limit a little above the document: 10,000 elements would give
        // 10,526. Dividing by 1.05 further down puts it below, at 9,523.
        near.elements = static_cast<std::size_t>(static_cast<double>(elements) / 0.95);
        // In force until the end of this block. The block makes sure that it is gone before the
        // second limit is set.
        const ScopedDocumentLimits lowered(near);
        // Takes away the document of the first conversion, so the one opened below can only come
        // from the conversion under the lowered limit.
        std::filesystem::remove(output);
        ASSERT_TRUE(convert(source));
        // Starts with an unrelated school, so the 400 sessions counted below must have come from
        // the file.
        DataEnvironment opened(executor, output, School::create("other"));
        EXPECT_TRUE(document_testing::runToEnd(executor, opened.loadFromFile()).ok());
        EXPECT_EQ(opened.school()->sessions().size(), 400u);
        opened.dispose();
    }
    DocumentLimits past;
    past.elements = static_cast<std::size_t>(static_cast<double>(elements) / 1.05);
    const ScopedDocumentLimits lowered(past);
    // A known text in place of the document: if it is still there afterwards, the refused
    // conversion neither replaced nor removed the file.
    writeAll(output, "previous document");
    std::string error;
    EXPECT_FALSE(convert(source, &error));
    // The number in the message is the limit, not the count of elements in the document.
    EXPECT_EQ(error, "The converted document would not open: more than " + std::to_string(past.elements) + " elements");
    EXPECT_EQ(readAll(output), "previous document");
}

// Thousands of equal activities: each opens its own lecture without trying every one before it.
TEST_F(FetConversion, ManyRepeatedActivitiesBecomeOneLessonEach) {
    const auto source = (directory.path() / "repeated.fet").string();
    writeAll(source, repeatedActivities(5000));
    const auto converted = convert(source);
    ASSERT_TRUE(converted);
    // Only the sum is checked, so the test does not depend on whether a lesson without a fixed
    // time counts as placed.
    EXPECT_EQ(converted->result.placedCount + converted->result.unplacedCount, 5000);
    const Json school = Json::parse(readAll(output))["school"];
    EXPECT_EQ(school["sessions"].size(), 5000u);
    // One subject taught to one year gives one course, so all the lectures are found under the
    // first. If equal activities shared lectures, the sessions would still number 5,000 but the
    // lectures fewer.
    EXPECT_EQ(school["courses"][0]["courseLectures"].size(), 5000u)
        << "FET lets lessons without a min-days constraint share a day: each is a lecture of its own";
}

// The output path holds a known text from the start, and after each refusal it is read again, so
// the first conversion to touch the file is caught at its own case.
TEST_F(FetConversion, FailuresWriteNothingAndKeepAnExistingFile) {
    writeAll(output, "previous document");
    // Writes the text to a file and returns its path, so a case can be given by its contents. The
    // calls run while the table is built, so all the files exist before the first conversion.
    const auto source = [&](const std::string& name, const std::string& text) {
        const auto path = (directory.path() / name).string();
        writeAll(path, text);
        return path;
    };
    // Only the path is made; nothing is ever written there.
    const std::string missing = (directory.path() / "missing.fet").string();
    // A FIFO would block a reader that waits for its writer.
    const std::string fifo = (directory.path() / "fifo.fet").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Each of the 500 elements declares 250 namespaces. That is under the limit of 512 attributes
    // but over the 32 allowed for namespaces, so the refusal must come from the second rule. The
    // prefixes differ within an element, as a repeated one would not be well-formed XML.
    std::string namespaceFlood = "<fet><Days_List/>";
    for (int e = 0; e < 500; ++e) {
        namespaceFlood += "<Comments";
        for (int n = 0; n < 250; ++n)
            namespaceFlood += " xmlns:n" + std::to_string(n) + "=\"urn:" + std::to_string(n) + "\"";
        namespaceFlood += "/>";
    }
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {missing, "File not found: " + missing},
        {source("plain.fet", "<timetable><Days_List/></timetable>"), FetConverterService::notFetMessage},
        {source("broken.fet", "<fet><Days_List>\n</fet>"), "XML parse error at line 2: "},
        {source("entities.fet", "<?xml version=\"1.0\"?><!DOCTYPE fet [<!ENTITY x \"y\">]><fet><Days_List/>&x;</fet>"),
         "XML documents that declare entities are not accepted"},
        {source("attributes.fet",
                "<fet><Days_List/>" + import_testing::attributeFlood("Comments", 100000) + "</Comments></fet>"),
         "element <Comments> has more than 512 attributes"},
        {source("doctype.fet", "<!DOCTYPE fet SYSTEM \"x><!--\"><fet><Days_List/>" +
                                   import_testing::attributeFlood("Comments", 40000) + "</Comments></fet>"),
         "element <Comments> has more than 512 attributes"},
        {source("namespaces.fet", namespaceFlood + "</fet>"),
         "element <Comments> has more than 32 namespace declarations"},
        {fifo, "Cannot read file " + fifo + ": not a regular file"},
        {source("grid.fet", hugeGrid(300, 300)),
         "This FET file declares 300 days and 300 hours a day; FET allows at most 35 days and 60 hours a day."},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(convert(c.path, &error));
        // Also covers a conversion that never finished. That gives no value either, but leaves
        // `error` empty, so the expected text is not found.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(readAll(output), "previous document");
    }

    // A file of 1 GB (sparse: no disk used) is refused from its size before any byte is read.
    const auto huge = (directory.path() / "huge.fet").string();
    {
        const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // Extends the file without writing any data. The 1 has type off_t so that the shift is
        // done in that type: 2 to the power of 30 is 1,073,741,824 bytes.
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
        ::close(fd);
    }
    std::string error;
    EXPECT_FALSE(convert(huge, &error));
    // Gives both the size of the file and the limit, which is 64 * 1,048,576 = 67,108,864 bytes, a
    // sixteenth of this file.
    EXPECT_EQ(error, "File is too large: 1073741824 bytes (max 67108864)");
    EXPECT_EQ(readAll(output), "previous document");
}

}  // namespace
}  // namespace morvalen
