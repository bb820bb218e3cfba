// Documents made to hurt, through the real load path: ids shared by two objects of one kind,
// numbers at and past the 64-bit edges, dates the clock cannot hold, files of nothing but lists. And saving where the
// file system works against us: links, read-only files, temporaries a killed process left behind. The sanitizer run
// goes through all of them.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "objects/school.h"
#include "persistence/atomic_file.h"
#include "persistence/document_file.h"
#include "solver_cpsat/cpsat_engine.h"
#include "support/document_testing.h"
#include "support/session_school.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using document_testing::readAll;
using document_testing::runToEnd;
using document_testing::ScratchDirectory;
using document_testing::writeAll;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Parses the file afresh on each call, so a test may spoil its copy without touching another's.
Json demoDocument() {
    return Json::parse(
        readAll((std::filesystem::path(MV_SOURCE_DIR) / "assets" / "data" / "demo_school.mvx").string()));
}

struct HostileDocumentTest : ::testing::Test {
    // Declared first, so it is in place before the environment is built and goes only after the
    // environment is gone.
    SolverEngineSelector::ScopedExecutor noEngine{SolverEngineSelector::instance(), nullptr};
    ScratchDirectory directory;
    ManualExecutor executor;
    std::string path = directory.file("hostile.mvx");
    // Starts from a school made of an empty object. The file at the path does not exist until
    // load() writes it.
    std::unique_ptr<DataEnvironment> environment =
        std::make_unique<DataEnvironment>(executor, path, School::fromJson(Json::object()));

    // The destructor body runs before any member is destroyed, so the executor and the directory
    // still exist while the environment is disposed.
    ~HostileDocumentTest() override { environment->dispose(); }

    // Goes through text on disk rather than handing the Json over, so the reader's own checks on
    // the raw file run too. A refusal shows both in the outcome and as a new last problem.
    TaskOutcome<void> load(const Json& document) {
        writeAll(path, document.dump());
        return runToEnd(executor, environment->loadFromFile());
    }
    // Needs at least one recorded problem, so call it only after a load that was refused.
    TimetableProblem lastProblem() const { return environment->problems().back(); }
};

TEST_F(HostileDocumentTest, TwoObjectsOfOneKindWithOneIdAreRefusedNotLinkedWrongly) {
    struct Case {
        const char* list;
        const char* kind;
    };
    // The first name is the key in the document, the second the word the message uses. They differ
    // only for professors, which are reported as teachers.
    for (const auto& c : {Case{"professors", "teachers"}, Case{"rooms", "rooms"}, Case{"courses", "courses"},
                          Case{"sessions", "sessions"}}) {
        Json document = demoDocument();
        auto& list = document["school"][c.list];
        ASSERT_GE(list.size(), 2u) << c.list;
        const auto id = list[0]["id"].get<std::int64_t>();
        // The second object takes the first one's id and nothing else changes, so the duplicate is
        // the only reason to refuse the file.
        list[1]["id"] = id;
        // Taken before the load, so the last check can show that the environment still hands out
        // the same school.
        const auto before = environment->school();
        const auto outcome = load(document);
        EXPECT_FALSE(outcome.ok()) << c.list;
        EXPECT_EQ(lastProblem().title(), "File Format Error") << c.list;
        EXPECT_EQ(lastProblem().description(), "Invalid school data: Two " + std::string(c.kind) + " have the id " +
                                                   std::to_string(id) + " (\"" + c.list +
                                                   "\"): links to them would be ambiguous");
        EXPECT_EQ(environment->school(), before) << "a refused file replaces nothing";
    }
}

TEST_F(HostileDocumentTest, AListNamingASessionOfAnotherKindIsRefusedNotLinkedWrongly) {
    // Meeting sessions and lecture sessions share one id list; a lecture or meeting naming the
    // other kind's session would take it over.
    const Json demo = demoDocument();
    const auto& demoSessions = demo["school"]["sessions"];
    const auto firstOf = [&](const char* type) {
        for (const auto& session : demoSessions) {
            if (session["type"] == type) return session["id"].get<std::int64_t>();
        }
        // Zero means that no session of this type was found. The assertions below stop the test
        // then, before a case is built on a useless id.
        return std::int64_t{0};
    };
    const std::int64_t meetingSession = firstOf("MeetingSession");
    const std::int64_t lectureSession = firstOf("SimpleLectureSession");
    ASSERT_GT(meetingSession, 0);
    ASSERT_GT(lectureSession, 0);
    // The demo's next free id, so that the added multi-session does not collide with an existing
    // one and trip the duplicate check instead.
    const std::int64_t multiSession = demo["school"]["nextSessionId"].get<std::int64_t>();
    struct Case {
        const char* what;
        std::function<void(Json& school)> spoil;
        std::string message;
    };
    // The Json& return type matters: without it the lambda would return a copy, and the ids pushed
    // by the cases would never reach the document.
    const auto lectureOf = [](Json& school) -> Json& {
        return school["courses"][0]["studentGroups"][0]["groupLectures"][0];
    };
    // The ids are read from the unspoiled demo because the expected messages are put together
    // along with the table, before any case has run.
    const std::string lectureId =
        std::to_string(demo["school"]["courses"][0]["studentGroups"][0]["groupLectures"][0]["id"].get<std::int64_t>());
    const std::string meetingId = std::to_string(demo["school"]["meetings"][0]["id"].get<std::int64_t>());
    const std::vector<Case> cases = {
        {"a group lecture naming a meeting's session",
         [&](Json& school) { lectureOf(school)["sessionIDs"].push_back(std::to_string(meetingSession)); },
         "The group lecture " + lectureId + " names the session " + std::to_string(meetingSession) +
             " (\"sessionIDs\"), which is a meeting's session: the link would be wrong"},
        // The session look-up reads these forms as the plain number, so the check must too.
        {"a group lecture naming a meeting's session with a leading zero",
         [&](Json& school) { lectureOf(school)["sessionIDs"].push_back("0" + std::to_string(meetingSession)); },
         "The group lecture " + lectureId + " names the session " + std::to_string(meetingSession) +
             " (\"sessionIDs\"), which is a meeting's session: the link would be wrong"},
        {"a group lecture naming a meeting's session with a plus sign",
         [&](Json& school) { lectureOf(school)["sessionIDs"].push_back("+" + std::to_string(meetingSession)); },
         "The group lecture " + lectureId + " names the session " + std::to_string(meetingSession) +
             " (\"sessionIDs\"), which is a meeting's session: the link would be wrong"},
        {"a meeting naming a lecture's session (as a number)",
         [&](Json& school) { school["meetings"][0]["sessionIDs"].push_back(lectureSession); },
         "The meeting " + meetingId + " names the session " + std::to_string(lectureSession) +
             " (\"sessionIDs\"), which is a lecture's session: the link would be wrong"},
        {"a meeting naming a multi-session",
         [&](Json& school) {
             school["sessions"].push_back(
                 Json{{"id", multiSession}, {"type", "MultiSession"}, {"childSessionIDs", Json::array()}});
             // Both steps are needed: the session above must exist as a multi-session, and only
             // this entry makes the meeting name it.
             school["meetings"][0]["sessionIDs"].push_back(std::to_string(multiSession));
         },
         "The meeting " + meetingId + " names the session " + std::to_string(multiSession) +
             " (\"sessionIDs\"), which is a multi-session: the link would be wrong"},
    };
    for (const auto& c : cases) {
        // Each case spoils a fresh copy, so the damage of one does not leak into the next and
        // change which message comes first.
        Json document = demo;
        c.spoil(document["school"]);
        const auto before = environment->school();
        EXPECT_FALSE(load(document).ok()) << c.what;
        EXPECT_EQ(lastProblem().title(), "File Format Error") << c.what;
        EXPECT_EQ(lastProblem().description(), "Invalid school data: " + c.message) << c.what;
        EXPECT_EQ(environment->school(), before) << c.what;
    }
}

TEST_F(HostileDocumentTest, NumbersAndDatesPastWhatTheProgramHoldsAreNamedAndRefused) {
    struct Case {
        const char* key;
        Json value;
        std::string message;
    };
    // The number is 2^63, one more than the largest signed 64-bit value. The date lies past 2262,
    // the year in which a signed 64-bit count of nanoseconds from 1970 runs out.
    const std::vector<Case> cases = {
        {"workingDays", Json::parse("9223372036854775808"),
         "Invalid school data: Field \"workingDays\": the number 9223372036854775808 is outside the 64-bit integer "
         "range"},
        {"createdDate", "2300-01-01T00:00:00.000",
         "Invalid school data: Invalid date format: \"2300-01-01T00:00:00.000\""},
    };
    for (const auto& c : cases) {
        Json document = demoDocument();
        document["school"][c.key] = c.value;
        EXPECT_FALSE(load(document).ok()) << c.key;
        // Compares the whole text, so the message must name the offending field or quote the
        // offending value, not just report a failure.
        EXPECT_EQ(lastProblem().description(), c.message);
    }
}

TEST_F(HostileDocumentTest, EndlessSessionsSaturateTheCapacityAndWorkloadSums) {
    // Two sessions each as long as a 64-bit number allows: the capacity and workload sums must
    // stop at the edge instead of overflowing (the sanitizer run catches an overflow).
    Json document = demoDocument();
    auto& sessions = document["school"]["sessions"];
    ASSERT_GE(sessions.size(), 2u);
    const std::string room = std::to_string(document["school"]["rooms"][0]["id"].get<std::int64_t>());
    // Both sessions go into the same room so that their lengths meet in one sum: the first already
    // fills the 64-bit range, and a plain addition of the second would overflow.
    for (int i = 0; i < 2; ++i) {
        sessions[i]["roomID"] = room;
        sessions[i]["length"] = std::numeric_limits<std::int64_t>::max();
    }
    // The lengths fit the number type, so the file itself must load. The validation afterwards has
    // to cope with them.
    ASSERT_TRUE(load(document).ok());
    EXPECT_TRUE(runToEnd(executor, environment->validateTimetable()).ok());
}

// Every "sessionIDs" entry `from` of the tree named `to` instead.
void renameSessionReferences(Json& value, const std::string& from, const std::string& to) {
    // Recurses through objects and arrays and edits in place. Plain values end the recursion, and
    // a "sessionIDs" member that is not a list is walked like any other.
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if (key == "sessionIDs" && member.is_array()) {
                for (auto& id : member) {
                    // Compares with a string, so an id stored as a number is left alone: "7"
                    // matches from = "7", but 7 does not.
                    if (id == from) id = to;
                }
            } else {
                renameSessionReferences(member, from, to);
            }
        }
    } else if (value.is_array()) {
        for (auto& member : value) renameSessionReferences(member, from, to);
    }
}

TEST_F(HostileDocumentTest, IdsAndMinutesAtTheEdgeNeitherOverflowNorWrap) {
    // The largest id there is: the counter stops there (exhausted) instead of wrapping past it.
    Json document = demoDocument();
    auto& session = document["school"]["sessions"][0];
    // Must be read before the id is overwritten, since session refers into the document and the
    // rename below needs the old value.
    const std::string oldId = std::to_string(session["id"].get<std::int64_t>());
    const std::int64_t edge = std::numeric_limits<std::int64_t>::max();
    session["id"] = edge;
    // Keeps the courses' links whole: without it their lists would go on naming an id that no
    // session has any more.
    renameSessionReferences(document["school"]["courses"], oldId, std::to_string(edge));
    // The description is read only when the assertion fails, so a clean load with no problem on
    // record does not touch lastProblem().
    ASSERT_TRUE(load(document).ok()) << lastProblem().description();
    // The usual step to one past the largest id in use would overflow here, so the counter must
    // equal the id itself.
    EXPECT_EQ(environment->school()->idGenerator().counter(IdKind::session), edge);
    EXPECT_TRUE(runToEnd(executor, environment->validateTimetable()).ok());

    // A slot of endless minutes is refused by name; the collection keeps a grid it can count.
    document = demoDocument();
    document["school"]["timeCollections"][0]["intervals"][0][0]["durationMinutes"] = edge;
    // Has to exist before the load, because the refusal of the slot is looked for in the log and
    // not in the load's outcome.
    LogCapture log;
    // Unlike an oversized "workingDays", a bad slot length does not cost the whole file: the load
    // succeeds.
    ASSERT_TRUE(load(document).ok()) << lastProblem().description();
    EXPECT_TRUE(
        log.containsSubstring("Field \"durationMinutes\": the number 9223372036854775807 is outside the "
                              "range -1000000 to 1000000"));
    for (const auto& collection : environment->school()->getTimeCollections()) {
        for (int day = 0; day < collection->getDays(); ++day) {
            for (int slot = 0; slot < collection->getNumSlots(day); ++slot) {
                // The bound is the upper end of the range named in the log message. Every slot of
                // every day is checked, so the refused length cannot survive elsewhere in the
                // grid.
                EXPECT_LE(collection->getInterval(day, slot)->getDurationMinutes(), 1000000);
            }
        }
    }
    EXPECT_TRUE(runToEnd(executor, environment->validateTimetable()).ok());
}

TEST_F(HostileDocumentTest, AFileOfNothingButEmptyListsIsRefusedBeforeTheParserBuildsIt) {
    // Cheap to write and dear to hold (a few bytes each, a whole value each once parsed): the
    // elements are counted while reading, so the refusal comes before anything is built. The
    // fixture stays a few megabytes; only the count matters, not the file's size.
    std::string lists;
    // Each "[]," takes three bytes. For a limit of 1000 the loop writes 501 of them, 1503 bytes,
    // and the reserve of 1508 holds them without growing.
    lists.reserve(maxDocumentElements * 3 / 2 + 8);
    // Only about half as many lists as the limit allows elements, yet a refusal is expected: an
    // empty list has to weigh more than one in the count.
    for (std::size_t i = 0; i < maxDocumentElements / 2 + 1; ++i) lists += "[],";
    // Drops the last comma. With it the text would not be valid JSON, and a syntax error could
    // stand in for the element count.
    lists.pop_back();
    const auto before = environment->school();
    writeAll(path, R"({"metadata": {"version": 1}, "school": {"name": "Lists", "extra": [)" + lists + "]}}");
    EXPECT_FALSE(runToEnd(executor, environment->loadFromFile()).ok());
    EXPECT_EQ(lastProblem().title(), "File Format Error");
    EXPECT_EQ(lastProblem().description(),
              "Invalid JSON format: more than " + std::to_string(maxDocumentElements) + " elements");
    EXPECT_EQ(environment->school(), before);
}

// ---- Saving under faults ----

struct FaultySaveTest : ::testing::Test {
    ScratchDirectory directory;
    ManualExecutor executor;
    sessions_testing::SessionSchool s = sessions_testing::makeSessionSchool();

    // The tests build their own environment, since each needs its path or files prepared first,
    // and so they also dispose of it themselves.
    TaskOutcome<void> saveAt(DataEnvironment& environment) { return runToEnd(executor, environment.saveToFile()); }
};

TEST_F(FaultySaveTest, ALinkedDocumentIsWrittenThroughToItsTarget) {
    std::filesystem::create_directory(directory.path() / "real");
    const std::string target = directory.file("real/school.mvx");
    const std::string link = directory.file("school.mvx");
    writeAll(target, "old");
    // The link's target is relative, so it resolves against the directory holding the link and not
    // against the working directory of the test.
    std::filesystem::create_symlink("real/school.mvx", link);
    DataEnvironment environment(executor, link, s.school);
    ASSERT_TRUE(saveAt(environment).ok());
    // A save that renamed its new file over the link would leave a plain file here and "old" in
    // the target. The checks on both ends rule that out.
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
    EXPECT_NE(readAll(target), "old");
    EXPECT_EQ(Json::parse(readAll(target))["school"]["name"], s.school->getName());
    environment.dispose();
}

TEST_F(FaultySaveTest, AReadOnlyDocumentIsRefusedWithThePermissionMessage) {
    const std::string path = directory.file("school.mvx");
    writeAll(path, "protected");
    ::chmod(path.c_str(), 0444);
    DataEnvironment environment(executor, path, s.school);
    // Set before the save, so that the flag still being there afterwards shows that a failed save
    // does not count the changes as stored.
    environment.markAsChanged();
    // Replacing a file by rename needs write permission on its directory only, so a read-only file
    // has to be checked for in its own right to be refused.
    EXPECT_EQ(saveAt(environment).errorMessage(), "Permission denied: Cannot write to file. Check file permissions.");
    EXPECT_TRUE(environment.hasUnsavedChanges());
    EXPECT_EQ(readAll(path), "protected");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"school.mvx"}) << "no temporary file stays behind";
    environment.dispose();
}

TEST_F(FaultySaveTest, TemporariesAKilledProcessLeftGoOnTheNextOpenOrSave) {
    const std::string path = directory.file("school.mvx");
    // Leaves one temporary of the document, one of its back-up and one of a different document.
    // The last has the same suffix as the first, so only the name in front tells them apart.
    const auto leaveTemporaries = [&] {
        writeAll(directory.file(".school.mvx.tmp-a1B2c3"), "half a document");
        writeAll(directory.file(".school.mvx.bak.tmp-Zz9yX8"), "half a back-up");
        writeAll(directory.file(".other.mvx.tmp-a1B2c3"), "another document's");
    };
    DataEnvironment environment(executor, path, s.school);
    leaveTemporaries();
    ASSERT_TRUE(saveAt(environment).ok());
    EXPECT_THAT(directory.entries(), ::testing::Contains(".school.mvx.bak.tmp-Zz9yX8"))
        << "a save replaces the document, its back-up's leftovers wait for the next open";
    EXPECT_THAT(directory.entries(), ::testing::Not(::testing::Contains(".school.mvx.tmp-a1B2c3")));

    // Lays the files out again, since the save has removed one of them and the open must be seen
    // to clear both kinds.
    leaveTemporaries();
    ASSERT_TRUE(runToEnd(executor, environment.loadFromFile()).ok());
    // The full listing shows that the open removes the document's own leftovers, spares the other
    // document's and leaves nothing new behind.
    EXPECT_EQ(directory.entries(), (std::vector<std::string>{".other.mvx.tmp-a1B2c3", "school.mvx"}));
    environment.dispose();
}

}  // namespace
}  // namespace morvalen
