/*
 * Exercises School as the owner of teachers, courses, rooms, profiles, sessions and time
 * collections. Each test builds its own school, adds entities through the add methods and then
 * checks the returned object, its id, the stored list and, where it matters, the id counter,
 * because a refusal often shows only in the last two. The cases cover how ids are drawn, how names
 * are compared, how lookups by text resolve, and who is told of a change. Tests that count
 * notifications or read log text attach the listener or the capture before the call under test.
 */
#include "objects/school.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "events/school_event.h"
#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "objects/relations/always_after_relation.h"
#include "objects/relations/always_before_relation.h"
#include "objects/room.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/stand_by_session.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

// The default id 0 stands for "no id yet": the school then gives the teacher the next one from its
// counter. Any other value is a wish that the school may accept or refuse.
std::shared_ptr<Professor> teacher(const std::string& name, std::int64_t id = 0) {
    auto professor = std::make_shared<Professor>(name);
    professor->id = id;
    return professor;
}

// StandBySession serves as a plain carrier here, since these tests care only about the id. With 0
// the school assigns an id, as it does for teachers.
std::shared_ptr<Session> sessionWithId(std::int64_t id) {
    auto session = std::make_shared<StandBySession>();
    session->id = id;
    return session;
}

// Keeps the order of the list, so a comparison with the result also checks the sorting.
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<Professor>>& list) {
    std::vector<std::string> names;
    for (const auto& element : list) names.push_back(element->getName());
    return names;
}

// While the edits notifier tells of an edit, the school names the edited object, an edit made
// by a listener names its own object until it is told, and nothing is named afterwards.
TEST(School, TheEditsNotifierNamesTheObjectItTellsOf) {
    auto school = School::create();
    const auto ada = school->addProfessor(teacher("Ada", 1));
    const auto bob = school->addProfessor(teacher("Bob", 2));
    std::vector<const MVObject*> named;
    // Limits the echo to one: the flag is set before the nested edit, so a later notification
    // about Bob could not start another.
    bool echoed = false;
    const auto connection = school->objectEdits().addListener([&] {
        // Runs once per notification, nested ones included. The edit of Ada records Ada. The edit
        // of Bob records Bob, then the nested setName calls this listener again and records Ada,
        // and after its return the name is Bob once more. That gives Ada, Bob, Ada, Bob.
        named.push_back(school->editedObject());
        if (school->editedObject() == bob.get() && !echoed) {
            echoed = true;
            ada->setName("Ada Echo");
            // Read after the nested notification has ended: the school must have restored Bob, not
            // cleared the name or left Ada in place.
            named.push_back(school->editedObject());
        }
    });
    ada->setName("Ada Lovelace");
    bob->setName("Bob Babbage");
    EXPECT_EQ(named, (std::vector<const MVObject*>{ada.get(), bob.get(), ada.get(), bob.get()}));
    EXPECT_EQ(school->editedObject(), nullptr);
}

// A school made without arguments comes with one collection of five days with eight slots each.
// Other tests lean on this grid, for instance for the 40 Break slots of a course.
TEST(School, NewSchoolHasTheStandardWeekAsItsMainCollection) {
    auto school = School::create();
    auto main = school->getTimeCollection();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(school->timeCollections().size(), 1u);
    EXPECT_EQ(main->getName(), "Standard Week");
    ASSERT_EQ(main->getDays(), 5);
    for (int day = 0; day < 5; ++day) EXPECT_EQ(main->getNumSlots(day), 8) << day;
    EXPECT_EQ(main->getInterval(0, 0)->getStartMinutes(), 480);
    // The collection must know its school, which the default creation has to set up just as a
    // later addition would.
    EXPECT_EQ(main->getSchool().get(), school.get());
    EXPECT_EQ(school->toString(), "School: ");

    // With true as second argument the school starts without any main collection, so callers of
    // getTimeCollection have to expect null.
    EXPECT_EQ(School::create("Empty", true)->getTimeCollection(), nullptr);
}

// Each kind of entity counts for itself from 1, which is why the collection, the teacher and the
// course can all have id 1.
TEST(School, IdRuleOnAFreshSchool) {
    auto school = School::create();
    EXPECT_EQ(school->getTimeCollection()->id, 1);
    EXPECT_EQ(school->addProfessor(teacher("Ada"))->id, 1);
    EXPECT_EQ(school->addCourse(std::make_shared<Course>("First year"))->id, 1);

    school->addProfessor(teacher("Ben"));
    // The counter holds the next id to give, not the last one given: Ada took 1 and Ben 2, so it
    // stands at 3.
    ASSERT_EQ(school->idGenerator().counter(IdKind::professor), 3);
    // An id at or above the counter is kept, and the counter jumps just past it: 40 is accepted
    // and the next free id becomes 41. Without the jump a later automatic id could run into 40.
    auto high = teacher("Cleo", 40);
    EXPECT_EQ(school->addProfessor(high), high);
    EXPECT_EQ(high->id, 40);
    EXPECT_EQ(school->idGenerator().counter(IdKind::professor), 41);

    // Id 2 is below the counter and already taken: answered with the argument, not added.
    auto low = teacher("Dora", 2);
    // The returned pointer is the same whether the teacher was added or refused, so only the list
    // size and the counter tell the two apart.
    EXPECT_EQ(school->addProfessor(low), low);
    EXPECT_EQ(school->idGenerator().counter(IdKind::professor), 41);
    EXPECT_EQ(school->professors().size(), 3u);
    EXPECT_EQ(school->findProfessorById(2)->getName(), "Ben");
}

// Names are compared trimmed and without regard to case, so " Anna " meets "anna". The caller gets
// the stored teacher back and has to go on with that one, not with the argument.
TEST(School, TeacherNameRuleAnswersTheExistingTeacherBeforeAnyIdIsGiven) {
    auto school = School::create();
    auto anna = school->addProfessor(teacher("anna"));
    const auto counter = school->idGenerator().counter(IdKind::professor);

    auto twin = teacher(" Anna ");
    EXPECT_EQ(school->addProfessor(twin), anna);
    // The twin keeps id 0 and the counter stands still, which shows that the name is checked
    // before an id is drawn.
    EXPECT_EQ(twin->id, 0);
    EXPECT_EQ(school->idGenerator().counter(IdKind::professor), counter);

    // Blank teacher names do match each other: "" and "  " are both empty once trimmed, so the
    // second addition returns the first blank teacher. Courses behave differently.
    auto blank = school->addProfessor(teacher(""));
    EXPECT_EQ(school->addProfessor(teacher("  ")), blank);
    EXPECT_EQ(school->professors().size(), 2u);
}

// Unlike a teacher with a known name, a course with a known name is an error. The comparison also
// treats runs of blanks and tabs as a single space, so "FIRST\tYEAR A" clashes with "First  Year
// A".
TEST(School, CourseNameRuleFailsQuotingTheNameAsTyped) {
    auto school = School::create();
    school->addCourse(std::make_shared<Course>("First  Year A"));
    const auto counter = school->idGenerator().counter(IdKind::course);

    for (const std::string typed : {"first year a", " First Year   A", "FIRST\tYEAR A"}) {
        auto clash = std::make_shared<Course>(typed);
        // The message quotes the name of the rejected course, not that of the stored one and not
        // the normalised form, so the expected text is built from clash itself.
        EXPECT_THAT([&] { (void)school->addCourse(clash); },
                    ::testing::ThrowsMessage<ArgumentError>(
                        ::testing::StrEq("A course named \"" + clash->getName() + "\" already exists.")));
        // As with teachers, the check comes before the id is drawn: a rejected course stays at 0
        // and uses up no number.
        EXPECT_EQ(clash->id, 0);
    }
    EXPECT_EQ(school->idGenerator().counter(IdKind::course), counter);
    EXPECT_EQ(school->courses().size(), 1u);

    // Blank names never clash.
    school->addCourse(std::make_shared<Course>(""));
    school->addCourse(std::make_shared<Course>(" "));
    EXPECT_EQ(school->courses().size(), 3u);
}

TEST(School, UpdateCourseAppliesTheNameRuleOnlyToOtherCourses) {
    auto school = School::create();
    auto first = school->addCourse(std::make_shared<Course>("First"));
    school->addCourse(std::make_shared<Course>("Second"));

    // The name would clash as well, yet the answer is false and not an exception: an id that no
    // course holds ends the update before the name rule applies.
    auto unknown = std::make_shared<Course>("Second");
    unknown->id = 99;
    EXPECT_FALSE(school->updateCourse(unknown));

    // "first" equals the name of the very course being replaced, which the rule leaves out of the
    // comparison. The update swaps the stored object, so the lookup then returns sameName and no
    // longer first.
    auto sameName = std::make_shared<Course>("first");
    sameName->id = first->id;
    EXPECT_TRUE(school->updateCourse(sameName));
    EXPECT_EQ(school->findCourseById(first->id), sameName);

    auto clash = std::make_shared<Course>("second ");
    clash->id = first->id;
    // A failed update must leave the list as it was, so the course stored by the previous update
    // is still found.
    EXPECT_THROW(school->updateCourse(clash), ArgumentError);
    EXPECT_EQ(school->findCourseById(first->id), sameName);
}

TEST(School, NamedListsStaySortedByTrimmedLowerCaseName) {
    auto school = School::create();
    for (const char* name : {"beta", " Alpha", "Éclair", "gamma", "Zeta"}) school->addProfessor(teacher(name));
    // Code-unit order of the lower-cased names: no accent folding, so "é" sorts after "z".
    EXPECT_EQ(namesOf(school->professors()), (std::vector<std::string>{" Alpha", "beta", "gamma", "Zeta", "Éclair"}));

    // An update replaces in place and keeps the order until the next addition.
    auto renamed = teacher("aaa", school->professors().back()->id);
    ASSERT_TRUE(school->updateProfessor(renamed));
    EXPECT_EQ(school->professors().back()->getName(), "aaa");
    school->addProfessor(teacher("omega"));
    EXPECT_EQ(school->professors().front()->getName(), "aaa");
}

// What happens on a taken id depends on the kind: a room is not stored, while a lecture profile is
// stored all the same.
TEST(School, IdClashAndProfileRules) {
    auto school = School::create();
    auto room = school->addRoom(std::make_shared<RoomInstance>("Lab"));
    auto sameId = std::make_shared<RoomInstance>("Hall");
    sameId->id = room->id;
    EXPECT_EQ(school->addRoom(sameId), sameId);
    EXPECT_EQ(school->rooms().size(), 1u);
    EXPECT_EQ(room->getSchool(), school);

    auto profile = school->addProfessorProfile(std::make_shared<ProfessorProfile>("Full time"));
    // Professor profiles follow the teacher rule: an equal name returns the stored profile instead
    // of the argument.
    EXPECT_EQ(school->addProfessorProfile(std::make_shared<ProfessorProfile>("full time")), profile);

    auto lectureProfile = std::make_shared<LectureProfile>("Spread");
    EXPECT_TRUE(school->addLectureProfile(lectureProfile));
    // addLectureProfile answers with a bool, so an equal name shows up as false and the caller
    // gets no pointer to the stored profile.
    EXPECT_FALSE(school->addLectureProfile(std::make_shared<LectureProfile>(" SPREAD")));
    auto sameProfileId = std::make_shared<LectureProfile>("Other");
    sameProfileId->id = lectureProfile->id;
    // A different name is enough for acceptance even though the id was taken, so the list grows to
    // 2. Looking up id 2 must still lead to "Spread".
    EXPECT_TRUE(school->addLectureProfile(sameProfileId));
    EXPECT_EQ(school->lectureProfiles().size(), 2u);
    // Teacher and lecture profiles draw from one counter.
    EXPECT_EQ(profile->id, 1);
    EXPECT_EQ(lectureProfile->id, 2);
    EXPECT_EQ(school->findLectureProfileById(2), lectureProfile);
}

TEST(School, AnyRoomSentinelIsFreshOnEveryLookup) {
    auto school = School::create();
    // No room was added: the school makes the object for id -10 on the spot. Code that needs to
    // recognise it must compare by value or ask isSentinel, because two lookups give two different
    // pointers.
    auto first = school->findRoomById(-10);
    auto second = school->findRoomById(-10);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(*first, *second);
    EXPECT_TRUE(first->isSentinel());
    EXPECT_EQ(first->getName(), "Any Room");
    EXPECT_TRUE(school->rooms().empty());
    // The general lookup takes the id as text and reaches the same made-up room, even with an
    // empty room list.
    EXPECT_EQ(std::dynamic_pointer_cast<RoomInstance>(school->findObjectById("-10"))->id, -10);
}

TEST(School, FindObjectByIdTriesTheKindsInOrder) {
    auto school = School::create();
    auto ada = school->addProfessor(teacher("Ada", 5));
    auto lab = std::make_shared<RoomInstance>("Lab");
    // Ada and the lab can share id 5 because each kind has its own counter. The general lookup
    // therefore depends on its order, and teachers come before rooms.
    lab->id = 5;
    school->addRoom(lab);
    EXPECT_EQ(school->findObjectById("5"), ada);
    EXPECT_EQ(school->findObjectById("6"), nullptr);

    // The text -11 names no entity of the integer kinds, so it reaches the first course's Break.
    school->addCourse(std::make_shared<Course>("First"));
    auto second = school->addCourse(std::make_shared<Course>("Second"));
    auto breakLecture = std::dynamic_pointer_cast<CourseLecture>(school->findObjectById("-11"));
    ASSERT_NE(breakLecture, nullptr);
    EXPECT_EQ(breakLecture->getName(), "Break");
    EXPECT_EQ(breakLecture->getCourse()->getName(), "First");
    // Both courses were set up alike, so an equal lecture here would mean that the search had not
    // stopped at the first course.
    EXPECT_NE(breakLecture, second->getLecture(-11));
}

// The session lookup turns the whole text into a number. Leading zeros and a plus sign are fine,
// while an empty text, letters or a blank at either end give null instead of an error.
TEST(School, SessionLookupReadsTheValueWhileLectureLookupsCompareTheText) {
    auto school = School::create();
    school->addCourse(std::make_shared<Course>("First"));
    school->addSession(sessionWithId(7));
    auto seven = school->findSessionById("007");
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->id, 7);
    EXPECT_EQ(school->findSessionById("+7"), seven);
    EXPECT_EQ(school->findCourseLectureById("007"), nullptr);
    EXPECT_EQ(school->findLectureById("007"), nullptr);
    // The course never had a lecture added by the test. Id -10 is the Lunch pseudo-lecture that
    // comes with adding it.
    EXPECT_NE(school->findCourseLectureById("-10"), nullptr);
    EXPECT_EQ(school->findCourseLectureById(" -10"), nullptr);
    for (const char* text : {"", "seven", " 7", "7 "}) EXPECT_EQ(school->findSessionById(text), nullptr) << text;
}

TEST(School, SessionIndexFollowsAdditionsAndStaleIds) {
    auto school = School::create();
    // Id 0 asks the school for an id, and the new session must be findable under it at once.
    auto first = school->addSession(sessionWithId(0));
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(school->findSessionById("1"), first);
    auto second = school->addSession(std::make_shared<MeetingSession>());
    EXPECT_EQ(school->findSessionById("2"), second);

    // An id changed behind the index's back is found by the scan.
    first->id = 9;
    EXPECT_EQ(school->findSessionById("9"), first);
    // The index may still hold an entry under 1, but a hit counts only if the session really has
    // that id. Returning it unchecked would hand out a session that now calls itself 9.
    EXPECT_EQ(school->findSessionById("1"), nullptr);

    // Two sessions with one id: the first in list order, by index and by scan alike.
    second->id = 9;
    EXPECT_EQ(school->findSessionById("9"), first);
    EXPECT_EQ(school->findObjectById("9"), first);
}

// The list develops as 1,2,3, then 1,3 after the removal, 1,3,4 after the append and finally
// 1,3,4,2. The second session 4 is refused although it comes back as the return value.
TEST(School, AddSessionRefusesHeldIdsAcrossRemovalsAndStaleEntries) {
    auto school = School::create();
    for (std::int64_t id : {1, 2, 3}) school->addSession(sessionWithId(id));
    ASSERT_NE(school->findSessionById("3"), nullptr);

    // A removal followed by an append leaves the count where it was: the refusals follow the ids.
    ASSERT_TRUE(school->removeSession("2"));
    auto fourth = school->addSession(sessionWithId(4));
    auto again = sessionWithId(4);
    EXPECT_EQ(school->addSession(again), again);
    auto two = sessionWithId(2);
    school->addSession(two);
    // The list is a copy, but its pointers are shared with the school. Changing the id of held[1]
    // below therefore changes the stored session, without the school being told.
    const auto held = school->sessions();
    ASSERT_EQ(held.size(), 4u);
    EXPECT_EQ(held[2], fourth);
    EXPECT_EQ(held[3], two);

    // An entry whose session took another id: its old id is free, and the scan that finds this
    // rebuilds the index, which then refuses the new id.
    held[1]->id = 7;
    school->addSession(sessionWithId(3));
    school->addSession(sessionWithId(7));
    ASSERT_EQ(school->sessions().size(), 5u);
    EXPECT_EQ(school->sessions()[4]->id, 3);
}

TEST(School, CountsAndViewsOfPseudoLectureOnlyCourses) {
    auto school = School::create();
    auto course = school->addCourse(std::make_shared<Course>("First"));
    // The two pseudo-lectures, Lunch and Break, are left out of the lecture count but do appear in
    // courseLectures.
    EXPECT_EQ(school->getNumLectures(), 0);
    EXPECT_EQ(school->courseLectures().size(), 2u);
    EXPECT_EQ(school->getNumGroups(), 0);

    // A week without lunch or break slots: Lunch gets a slot a day, Break every slot.
    auto lunch = course->getLecture(-10);
    auto breakLecture = course->getLecture(-11);
    ASSERT_NE(lunch, nullptr);
    ASSERT_NE(breakLecture, nullptr);
    // One slot on each of the five days, hence a distribution of five ones.
    EXPECT_EQ(lunch->sessionsPerWeek(), 5);
    EXPECT_EQ(lunch->getDistribution(), std::vector<std::int64_t>(5, 1));
    EXPECT_EQ(lunch->getColor(), "#424242");
    // Five days with eight slots each make 40.
    EXPECT_EQ(breakLecture->sessionsPerWeek(), 40);
    EXPECT_EQ(breakLecture->getColor(), "#BDBDBD");
    // The course refers to its collection by id, held as text: "1" is the main collection of the
    // new school.
    EXPECT_EQ(course->timeCollectionID, std::optional<std::string>("1"));

    // The views are copies.
    auto copy = school->professors();
    copy.push_back(teacher("Ghost"));
    EXPECT_TRUE(school->professors().empty());
}

// Only the lunch switch is turned off here, and it alone governs id -10. Break, id -11, is still
// made.
TEST(School, CourseWithoutLunchAndBreakSettingsGetsNoPseudoLectures) {
    auto school = School::create();
    // Has to come before addCourse, so that the setting is already in force when the course enters
    // the school.
    school->generateLunchSessions = false;
    auto course = school->addCourse(std::make_shared<Course>("First"));
    EXPECT_EQ(course->getLecture(-10), nullptr);
    EXPECT_NE(course->getLecture(-11), nullptr);
}

TEST(School, RoomQueries) {
    // The query is static and takes a pointer so that it can be asked without a school. Null
    // answers false, meaning that rooms are not switched off.
    EXPECT_FALSE(School::roomsOff(nullptr));
    auto school = School::create();
    EXPECT_FALSE(School::roomsOff(school.get()));
    school->isUseRooms = false;
    EXPECT_TRUE(School::roomsOff(school.get()));
    // A session without lecture and children cannot tell: rooms count.
    EXPECT_TRUE(School::roomsInPlayFor(StandBySession()));
}

// The group is returned and even gets an id, yet the school lists no group. A caller sees the
// failure only in the log or in studentGroups.
TEST(School, AddStudentGroupWithoutCourseStoresNothing) {
    auto school = School::create();
    auto group = std::make_shared<StudentGroup>("1A");
    LogCapture capture;
    EXPECT_EQ(school->addStudentGroup(group), group);
    EXPECT_TRUE(capture.contains("Warning: StudentGroup 1A has no parent Course"));
    EXPECT_EQ(group->id, 1);
    EXPECT_TRUE(school->studentGroups().empty());
}

// The lecture is a local object passed by reference, and the school does not keep it. The call
// only draws an id and moves the counter on to 2.
TEST(School, AddGroupLectureOnlyGivesTheId) {
    auto school = School::create();
    GroupSimpleLecture lecture("Maths");
    EXPECT_TRUE(school->addGroupLecture(lecture));
    EXPECT_EQ(lecture.id, 1);
    EXPECT_EQ(school->idGenerator().counter(IdKind::groupLecture), 2);
    EXPECT_TRUE(school->getGroupLectures().empty());
}

TEST(School, EqualLectureRelationIsRefusedSilently) {
    auto school = School::create();
    int notified = 0;
    auto connection = school->addListener([&] { ++notified; });
    // Sets both ids on the relation and hands it back. The auto parameter keeps the concrete
    // pointer type, so one helper serves both relation classes.
    const auto relation = [](auto made, const char* first, const char* second) {
        made->lecture1ID = first;
        made->lecture2ID = second;
        return made;
    };
    auto before = relation(std::make_shared<AlwaysBeforeRelation>(), "3", "7");
    school->addLectureRelation(before);
    EXPECT_EQ(before->getSchool(), school);
    // Same class and same ids in the same order make a relation equal. It is dropped without a
    // notification, so the count stays at 1.
    school->addLectureRelation(relation(std::make_shared<AlwaysBeforeRelation>(), "3", "7"));
    EXPECT_EQ(notified, 1);
    // Another class or swapped ids make a different relation. Both are stored and each notifies
    // once, which leads to three relations and three notifications.
    school->addLectureRelation(relation(std::make_shared<AlwaysAfterRelation>(), "3", "7"));
    school->addLectureRelation(relation(std::make_shared<AlwaysBeforeRelation>(), "7", "3"));
    EXPECT_EQ(school->lectureRelations().size(), 3u);
    EXPECT_EQ(notified, 3);
}

// The call can be repeated without harm: the first one creates, links and logs, the later ones
// find the session through the meeting and return it.
TEST(School, EnsureSessionForMeetingMakesOneSessionOnce) {
    auto school = School::create();
    auto meeting = school->addMeeting(std::make_shared<Meeting>("Staff"));
    LogCapture capture;
    auto session = school->ensureSessionForMeeting(meeting);
    ASSERT_NE(std::dynamic_pointer_cast<MeetingSession>(session), nullptr);
    EXPECT_EQ(session->id, 1);
    EXPECT_EQ(session->getStatus(), SessionStatus::free);
    EXPECT_EQ(session->getLength(), 1);
    EXPECT_FALSE(session->isScheduled());
    EXPECT_EQ(session->getParentLecture(), meeting);
    // The link runs both ways: the meeting lists the session id as text, and the session names the
    // meeting as its parent lecture.
    EXPECT_EQ(meeting->sessionIDs(), std::vector<std::string>{"1"});
    EXPECT_TRUE(capture.contains("INFO: Meeting 1 (\"Staff\") had no session; created session 1"));

    EXPECT_EQ(school->ensureSessionForMeeting(meeting), session);
    EXPECT_EQ(school->sessions().size(), 1u);

    // Removing the session takes its id out of the meeting as well.
    EXPECT_FALSE(school->removeSession("01"));
    EXPECT_TRUE(school->removeSession("1"));
    EXPECT_TRUE(meeting->sessionIDs().empty());
    EXPECT_EQ(school->findSessionById("1"), nullptr);
}

TEST(School, AddTimeCollectionWithATakenIdChangesNothing) {
    auto school = School::create();
    auto other = std::make_shared<TimeCollection>("Other");
    other->initialize(5);
    // Id 1 already belongs to the standard week. The refused collection is returned, but it must
    // not be tied to the school.
    other->id = 1;
    EXPECT_EQ(school->addTimeCollection(other), other);
    EXPECT_EQ(school->timeCollections().size(), 1u);
    EXPECT_EQ(other->getSchool(), nullptr);

    auto second = std::make_shared<TimeCollection>("Second");
    second->initialize(5);
    school->addTimeCollection(second);
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(school->findTimeCollectionById(2), second);
    // The main collection stays the first one. Adding another does not change what
    // getTimeCollection returns.
    EXPECT_EQ(school->getTimeCollection()->getName(), "Standard Week");
}

// Stores the text of each event instead of the event, so the expectation can compare plain strings
// and does not depend on how long the event lives.
class RecordingListener : public SchoolEventListener {
public:
    void onSchoolEvent(const SchoolEvent& event) override { seen.push_back(event.toString()); }
    std::vector<std::string> seen;
};

TEST(School, CreateEventsReachListenersOutsideLoading) {
    auto school = School::create();
    RecordingListener listener;
    school->addSchoolEventListener(&listener);
    school->addProfessor(teacher("Ada"));
    // Adding a StandBy raises no create event, so the expected list below holds the professor
    // alone.
    school->addStandBy(std::make_shared<StandBy>("Yard"));
    school->setLoading(true);
    EXPECT_TRUE(school->schoolLoading());
    // Ben is added while the school is loading and stays unreported. Ending the loading does not
    // deliver the event later either.
    school->addProfessor(teacher("Ben"));
    school->setLoading(false);
    EXPECT_EQ(listener.seen,
              std::vector<std::string>{"SchoolEvent(type: SchoolEventType.create, entity: Professor(Ada))"});
    // The school was given a bare pointer, and the listener, declared after the school, is
    // destroyed first. Taking it out here keeps the school from holding a dangling pointer.
    school->removeSchoolEventListener(&listener);
}

TEST(School, RemovingAnUnknownTeacherIsRefused) {
    // An id that nobody holds is an ordinary false, not an exception.
    auto school = School::create();
    EXPECT_FALSE(school->removeProfessor(1));
}

}  // namespace
}  // namespace morvalen
