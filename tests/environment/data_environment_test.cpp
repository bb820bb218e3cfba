/*
 * Pins how an open document reacts when its school changes. A record given to applyChange edits
 * the school, while broadcastChange takes a record about something already done; either way it
 * enters the history and is queued for the change subscribers, who hear it once the executor runs.
 * Plain listeners, the unsaved flag and the backup timer react within the call itself, so tests
 * check them before running the executor. Edits made directly on school objects reach the document
 * through notifications instead of records. The last tests take the change record and its stream
 * on their own, without a document.
 */
#include "environment/data_environment.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "objects/course_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/sessions/multi_session.h"
#include "objects/student_group.h"
#include "persistence/backup_service.h"
#include "support/document_testing.h"
#include "support/session_school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using document_testing::ScratchDirectory;
using sessions_testing::makeSessionSchool;
using sessions_testing::SessionSchool;

// Member order matters: the environment is built from the executor, the directory and the school,
// so these come first and outlive it. The session is added before the environment exists, so this
// setup does not count as an edit of the document.
struct DataEnvironmentTest : ::testing::Test {
    ScratchDirectory directory;
    ManualExecutor executor;
    SessionSchool s = makeSessionSchool();
    std::shared_ptr<SimpleLectureSession> session = s.addSession(s.mathsA);
    DataEnvironment environment{executor, directory.file("school.mvx"), s.school};
    std::vector<DataChange> delivered;
    ChangeSubscription subscription =
        environment.changes().subscribe([this](const DataChange& change) { delivered.push_back(change); });

    // Runs before any member is destroyed, so the executor and the school are still there when the
    // document closes. One test has already disposed by then, so a second call must do no harm.
    ~DataEnvironmentTest() override { environment.dispose(); }

    // Builds a record whose values are the new ones and which has no description. Passing no id
    // gives the record that cannot be applied.
    DataChange sessionChange(Json values, std::optional<std::string> id) {
        return DataChange(ChangeType::updated, "session", std::move(id), std::move(values), std::nullopt,
                          executor.clock());
    }
    std::string sessionId() const { return std::to_string(session->id); }
};

TEST_F(DataEnvironmentTest, NewEnvironmentHasOnlyTheChecklistProblemAndNoChanges) {
    const auto problems = environment.problems();
    // This entry is there from the start, so later tests count from one: a size of 2 means one new
    // problem.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Validation Checklist Incomplete");
    EXPECT_EQ(problems[0].description(),
              "The validation checks have not been run. Please verify the timetable before proceeding.");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    EXPECT_EQ(problems[0].problemType(), ProblemType::validationNotPerformed);
    EXPECT_EQ(problems[0].entityType(), "System");
    EXPECT_EQ(problems[0].source(), s.school);
    EXPECT_FALSE(environment.hasUnsavedChanges());
    EXPECT_TRUE(environment.changeHistory().empty());
    EXPECT_EQ(environment.metadata().fileName, "school.mvx");
    EXPECT_EQ(environment.metadata().filePath, directory.file("school.mvx"));
    EXPECT_EQ(environment.metadata().version, 1);
}

TEST_F(DataEnvironmentTest, SessionRecordsSetDayHourAndStatus) {
    // The starting status is fixed, not free, so the first case can show that an out-of-range
    // index really changes it.
    session->day = 1;
    session->hour = 2;
    session->status = SessionStatus::fixed;
    struct Case {
        Json values;
        std::int64_t day, hour;
        SessionStatus status;
    };
    // The cases run in order on one session and each expects what the earlier ones left behind.
    // Day 3 from the third case is still expected in the fourth, which changes only the hour to 5,
    // and the status set by index 2 stays until the last case sets all three fields.
    const std::vector<Case> cases = {
        {Json{{"status", 7}}, 1, 2, SessionStatus::free},                        // out of range reads as free
        {Json{{"status", 2}}, 1, 2, SessionStatus::autolocated},                 // by index
        {Json{{"day", 3}}, 3, 2, SessionStatus::autolocated},                    // only the day moves
        {Json{{"hour", 5}, {"status", "x"}}, 3, 5, SessionStatus::autolocated},  // a text status is ignored
        {Json{{"id", sessionId()}, {"day", 0}, {"hour", 1}, {"status", 0}}, 0, 1, SessionStatus::fixed},
    };
    for (const auto& c : cases) {
        environment.applyChange(sessionChange(c.values, sessionId()));
        EXPECT_EQ(session->day, c.day) << c.values.dump();
        EXPECT_EQ(session->hour, c.hour) << c.values.dump();
        EXPECT_EQ(session->status, c.status) << c.values.dump();
    }
    // Still only the checklist entry: neither the out-of-range index nor the text status counts as
    // a failure.
    EXPECT_EQ(environment.problems().size(), 1u);
    EXPECT_EQ(environment.changeHistory().size(), cases.size());
}

TEST_F(DataEnvironmentTest, FailedApplicationBecomesOneProblemAndIsStillBroadcast) {
    LogCapture log;
    // The missing id is what fails here, since a bad status index alone is tolerated. The error
    // does not leave applyChange; it turns into a log line and a problem.
    environment.applyChange(sessionChange(Json{{"status", 4}}, std::nullopt));

    const auto problems = environment.problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[1].title(), "Change Application Error");
    EXPECT_EQ(problems[1].severity(), ProblemSeverity::error);
    EXPECT_EQ(problems[1].entityType(), "session");
    EXPECT_TRUE(problems[1].description().starts_with("Failed to apply change: "));
    EXPECT_TRUE(log.containsSubstring("Error applying change: "));
    // A failed record is still kept in the history and still marks the document, so the history
    // tells what was attempted, not only what took effect.
    EXPECT_EQ(environment.changeHistory().size(), 1u);
    EXPECT_TRUE(environment.hasUnsavedChanges());
    EXPECT_TRUE(delivered.empty()) << "delivery waits for the executor";
    executor.runUntilIdle();
    EXPECT_EQ(delivered.size(), 1u);

    // A value of the wrong type fails the same way and leaves the session alone.
    session->day = 2;
    // Unlike a text status, which is skipped, a text day is an error, even when the text holds a
    // number.
    environment.applyChange(sessionChange(Json{{"day", "3"}}, sessionId()));
    EXPECT_EQ(session->day, 2);
    // The checklist, the missing id and the wrong type make three: failures add up and do not
    // replace one another.
    EXPECT_EQ(environment.problems().size(), 3u);
}

TEST_F(DataEnvironmentTest, RecordsWithoutModelEffectAreDeliveredAndMarkTheDocument) {
    LogCapture log;
    // Neither this record nor the next finds anything to change, one for its type and one for its
    // id. Each leaves a log line, and both still count as changes to the document.
    environment.applyChange(DataChange(ChangeType::updated, "room", "4", {}, "Removed room Lab", executor.clock()));
    EXPECT_TRUE(log.contains("Unknown entity type: room"));
    environment.applyChange(sessionChange(Json{{"day", 1}}, "999"));
    EXPECT_TRUE(log.contains("Warning: Session 999 not found for update"));
    EXPECT_EQ(environment.problems().size(), 1u) << "a missing session is no failure";
    EXPECT_TRUE(environment.hasUnsavedChanges());
    EXPECT_TRUE(environment.backupService().hasPendingTimer());
    executor.runUntilIdle();
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(DataEnvironmentTest, SchoolRecordRenamesTheSchool) {
    // A school record is applied without an entity id, whereas a session record without one fails.
    environment.applyChange(
        DataChange(ChangeType::updated, "school", std::nullopt, Json{{"name", "New name"}}, {}, executor.clock()));
    EXPECT_EQ(s.school->getName(), "New name");
}

TEST_F(DataEnvironmentTest, LoadedAndSavedRecordsMarkNothingButAreDeliveredAndNotify) {
    int notified = 0;
    const auto listening = environment.addListener([&] { ++notified; });
    for (const auto type : {ChangeType::loaded, ChangeType::saved}) {
        environment.broadcastChange(DataChange(type, "document", std::nullopt, {}, {}, executor.clock()));
    }
    // A save that raised the flag would leave the document unsaved straight after saving.
    EXPECT_FALSE(environment.hasUnsavedChanges());
    EXPECT_FALSE(environment.backupService().hasPendingTimer());
    // Both notifications have arrived before the executor runs, while the subscribers still wait
    // for their two records.
    EXPECT_EQ(notified, 2);
    executor.runUntilIdle();
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(DataEnvironmentTest, ProblemsIsACopy) {
    const auto before = environment.problems();
    environment.addProblem(TimetableProblem("Later", "added later", s.school));
    EXPECT_EQ(before.size(), 1u);
    EXPECT_EQ(environment.problems().size(), 2u);
}

TEST_F(DataEnvironmentTest, AfterDisposeBroadcastOnlyAppendsToTheHistory) {
    environment.dispose();
    LogCapture log;
    // On a closed document the record is logged and kept in the history, but no exception reaches
    // the caller, although the bare stream throws when it is closed.
    environment.broadcastChange(DataChange(ChangeType::updated, "course", "1", {}, {}, executor.clock()));
    EXPECT_TRUE(log.contains("Warning: Attempted to broadcast change on closed stream"));
    EXPECT_EQ(environment.changeHistory().size(), 1u);
    EXPECT_FALSE(environment.hasUnsavedChanges());
    executor.runUntilIdle();
    EXPECT_TRUE(delivered.empty());
}

TEST_F(DataEnvironmentTest, SchoolNotificationsMarkTheDocumentChanged) {
    int notified = 0;
    const auto listening = environment.addListener([&] { ++notified; });
    // No record is involved here: the school's own notification is enough to set the flag, start
    // the backup timer and reach the document's listeners once.
    s.school->notifyListeners();
    EXPECT_TRUE(environment.hasUnsavedChanges());
    EXPECT_TRUE(environment.backupService().hasPendingTimer());
    EXPECT_EQ(notified, 1);
}

TEST_F(DataEnvironmentTest, WindowRegistrationNotifiesEvenWithoutChange) {
    int notified = 0;
    const auto listening = environment.addListener([&] { ++notified; });
    environment.registerWindow("w1");
    environment.registerWindow("w1");
    environment.unregisterWindow("w2");
    // Three calls give three notifications, though the second repeats a known id and the third
    // removes one that was never registered. The set still holds w1 once.
    EXPECT_EQ(notified, 3);
    EXPECT_EQ(environment.registeredWindowIds(), std::set<std::string>{"w1"});
}

TEST_F(DataEnvironmentTest, ExportHoldsSchoolMetadataAndProblems) {
    const Json exported = environment.exportToJson();
    std::vector<std::string> keys;
    // The ordered JSON type keeps insertion order, so comparing this list fixes the order of the
    // keys as well as their names.
    for (const auto& [key, value] : exported.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"school", "metadata", "problems"}));
    EXPECT_EQ(exported["problems"].size(), 1u);
    EXPECT_EQ(exported["metadata"]["version"], 1);
}

TEST_F(DataEnvironmentTest, LocalizedBreakAndLunchNamesRenameThePseudoLecturesQuietly) {
    environment.applyLocalizedBreakLunchNames("Pausa", "Dinar");
    std::map<std::int64_t, std::string> names;
    // The pseudo-lectures are found by their fixed ids among the course's ordinary lectures, so
    // the check does not depend on their position.
    for (const auto& lecture : s.course->courseLectures()) names[lecture->id] = lecture->getName();
    EXPECT_EQ(names[School::breakLectureId], "Pausa");
    EXPECT_EQ(names[School::lunchLectureId], "Dinar");
    // The names follow the interface language and are no edit by the user, so opening a document
    // in another language must not make it look changed.
    EXPECT_TRUE(environment.changeHistory().empty());
    EXPECT_FALSE(environment.hasUnsavedChanges());
}

// Model operations notify only their own object; the document hears every one of them.
TEST(DataEnvironmentObjectEdits, AnEditOfAnyObjectOfTheSchoolMarksTheDocumentAndShowsAtOnce) {
    using Step = std::function<void(SessionSchool&, const std::shared_ptr<Session>&)>;
    struct Edit {
        std::string name;
        Step edit;
        Step before = nullptr;  // made before the document is opened
    };
    // Three sessions joined: the one of Maths A, one of Maths B and one of Art A.
    const Step joinThree = [](SessionSchool& s, const std::shared_ptr<Session>& session) {
        // Three children are needed so that taking one out still leaves a pair, which the edit
        // itself checks.
        const auto multi = s.addMulti();
        multi->addSession(session);
        multi->addSession(s.addSession(s.mathsB));
        multi->addSession(s.addSession(s.artA));
    };
    // Each edit calls a model object and never the environment, so the flag can rise only if the
    // document listens to that object.
    const std::vector<Edit> edits = {
        {"a teacher renamed", [](SessionSchool& s, const auto&) { s.ada->setName("Ada King"); }},
        {"a room renamed", [](SessionSchool& s, const auto&) { s.lab->setName("Big Lab"); }},
        {"a course renamed", [](SessionSchool& s, const auto&) { s.course->setName("Year Eight"); }},
        {"a group's tutor set", [](SessionSchool& s, const auto&) { s.groupA->setTutor(s.cleo); }},
        {"a lecture's teacher removed",
         [](SessionSchool& s, const auto&) { s.mathsA->removeProfessorID(std::to_string(s.ben->id)); }},
        {"a lecture renamed", [](SessionSchool& s, const auto&) { s.artA->setName("Drawing"); }},
        {"a session moved", [](SessionSchool&, const auto& session) { session->setLocation(1, 2); }},
        {"a session taken out of a synchronisation of three",
         [](SessionSchool&, const auto& session) {
             const auto multi = session->getMultiSession();
             // A failed assertion here leaves only this lambda; the checks in the loop below still
             // run.
             ASSERT_NE(multi, nullptr);
             ASSERT_EQ(multi->getNumChildSessions(), 3u);
             multi->_deleteSessionInstance(session);
             EXPECT_EQ(multi->getNumChildSessions(), 2u);
         },
         joinThree},
        {"a slot of the week made a break",
         [](SessionSchool& s, const auto&) { s.school->getTimeCollection()->setSlotType(0, 1, slotTypeBreak); }},
    };
    // School, executor and document are built anew for each edit, so a flag raised by one cannot
    // hide that the next went unheard.
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        ScratchDirectory directory;
        ManualExecutor executor;
        SessionSchool s = makeSessionSchool();
        const std::shared_ptr<Session> session = s.addSession(s.mathsA);
        // Joining the sessions is itself a change, so it has to happen before the document starts
        // listening.
        if (edit.before) edit.before(s, session);
        DataEnvironment environment{executor, directory.file("school.mvx"), s.school};
        int notified = 0;
        const auto listening = environment.addListener([&] { ++notified; });
        edit.edit(s, session);
        EXPECT_TRUE(environment.hasUnsavedChanges());
        EXPECT_TRUE(environment.backupService().hasPendingTimer());
        // The title's listeners hear the first edit.
        EXPECT_GE(notified, 1);
        environment.dispose();
    }
}

TEST(DataEnvironmentObjectEdits, WhatIsNoEditLeavesTheDocumentUnchanged) {
    ScratchDirectory directory;
    ManualExecutor executor;
    SessionSchool s = makeSessionSchool();
    DataEnvironment environment{executor, directory.file("school.mvx"), s.school};
    // A cached list worked out again, a teacher that belongs to no school, the interface language's
    // names of the pseudo-lectures, work the school is told to keep quiet about.
    s.groupA->refreshSessions();
    const auto stranger = std::make_shared<Professor>("Stranger");
    stranger->setName("Still a stranger");
    environment.applyLocalizedBreakLunchNames("Pausa", "Dinar");
    {
        // The silence lasts as long as this object lives, hence the block around it.
        const School::QuietEdits quiet(*s.school);
        s.ada->setName("Ada Quiet");
    }
    // Checked after the quiet block has ended, so it also shows that silenced edits are not
    // reported late.
    EXPECT_FALSE(environment.hasUnsavedChanges());
    // The same setter on the same teacher is heard now, which proves that the silence came from
    // the guard and not from a teacher nobody watches.
    s.ada->setName("Ada Heard");
    EXPECT_TRUE(environment.hasUnsavedChanges());
    environment.dispose();

    // A closed document hears nothing more.
    ManualExecutor again;
    SessionSchool t = makeSessionSchool();
    DataEnvironment closed{again, directory.file("other.mvx"), t.school};
    closed.dispose();
    t.ada->setName("After closing");
    EXPECT_FALSE(closed.hasUnsavedChanges());
}

TEST(DataChangeTest, IdsFollowTheMillisecondAndTheFormIsFixed) {
    ManualExecutor executor;
    const DataChange first(ChangeType::created, "professor", "7", Json{{"id", "7"}, {"name", "Ada"}},
                           "Professor created: Ada", executor.clock());
    const DataChange second(ChangeType::updated, "profile", std::nullopt, {}, std::nullopt, executor.clock());
    // The manual clock stands still until it is advanced, so two records of different type and
    // entity share an id. Ids therefore do not tell apart records made within one millisecond.
    EXPECT_EQ(first.id(), second.id());
    executor.advance(std::chrono::milliseconds(1));
    const DataChange third(ChangeType::updated, "profile", std::nullopt, {}, std::nullopt, executor.clock());
    EXPECT_NE(first.id(), third.id());

    const Json json = first.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "timestamp", "changeType", "entityType", "entityId", "oldValue",
                                              "newValue", "description"}));
    EXPECT_EQ(json["changeType"], "created");
    // Absent values are written as null and their keys stay, so a reader finds the same eight keys
    // in each record.
    EXPECT_TRUE(json["oldValue"].is_null());
    EXPECT_TRUE(second.toJson()["entityId"].is_null());
    // The text form carries the type name as a prefix, while the JSON form holds the bare word.
    EXPECT_EQ(toString(ChangeType::saved), "ChangeType.saved");
    EXPECT_TRUE(first.toString().starts_with("DataChange(id: " + first.id() +
                                             ", type: ChangeType.created, entity: professor, entityId: 7, time: "));
}

TEST(ChangeStreamTest, DeliversLaterInOrderToSubscribersOfTheMoment) {
    ManualExecutor executor;
    ChangeStream stream(executor);
    std::vector<std::string> seen;
    auto early = stream.subscribe([&](const DataChange& change) { seen.push_back("early " + change.entityType()); });
    stream.add(DataChange(ChangeType::updated, "a", {}, {}, {}, executor.clock()));
    auto late = stream.subscribe([&](const DataChange& change) { seen.push_back("late " + change.entityType()); });
    stream.add(DataChange(ChangeType::updated, "b", {}, {}, {}, executor.clock()));
    auto cancelled = stream.subscribe([&](const DataChange&) { seen.push_back("cancelled"); });
    stream.add(DataChange(ChangeType::updated, "c", {}, {}, {}, executor.clock()));
    // Cancelled after c was added but before delivery, and still it hears nothing: a queued record
    // is withheld from a subscriber that has left in the meantime.
    cancelled.cancel();
    EXPECT_TRUE(seen.empty());
    executor.runUntilIdle();
    // The late subscriber misses a, which was added before it joined, even though delivery comes
    // afterwards. Records go out in the order added, and each reaches its subscribers in the order
    // they joined.
    EXPECT_EQ(seen, (std::vector<std::string>{"early a", "early b", "late b", "early c", "late c"}));

    stream.close();
    EXPECT_THROW(stream.add(DataChange(ChangeType::updated, "d", {}, {}, {}, executor.clock())), StateError);
}

}  // namespace
}  // namespace morvalen
