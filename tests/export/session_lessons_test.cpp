/*
 * Checks how a session is turned into the lesson texts an export prints, and how many axis cells
 * it covers. Most tests build a new export school and take sessions from it by id, so what one
 * test changes cannot reach another. ownerLessons gives the label, group, teacher and room texts,
 * lessonParts orders them and drops the owner's own label, and sessionTimeRange with axisSpan
 * turns a place in the grid into minutes and then into a cell count. Reads that throw must end in
 * empty results, not in an exception.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "exceptions/errors.h"
#include "export/session_lessons.h"
#include "export/session_time_span.h"
#include "objects/group_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/student_group.h"
#include "support/export_school.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

// Reduces lessons to their labels in the given order, so that a case can compare both which
// lessons came back and their sequence.
std::vector<std::string> lectureLabels(const std::vector<SessionLesson>& lessons) {
    std::vector<std::string> labels;
    for (const auto& lesson : lessons) labels.push_back(lesson.lecture);
    return labels;
}

TEST(SessionLessons, LabelsTeachersRoomsAndChildrenForOwners) {
    const auto school = exportSchool();
    auto maths = sessionOf(*school, 1);
    auto multi = sessionOf(*school, 10);
    ASSERT_TRUE(maths && multi);
    const auto mathsLecture = std::dynamic_pointer_cast<GroupLecture>(lectureOf(*maths));
    ASSERT_TRUE(mathsLecture);
    // The alias holds nothing but spaces, so it must not win over the name; the name in turn loses
    // its outer spaces and reads "Maths".
    mathsLecture->setAlias(std::string("   "));
    mathsLecture->setName(" Maths ");

    struct Case {
        const char* what;
        std::shared_ptr<Session> session;
        const MVObject* owner;
        std::vector<std::string> labels;
    };
    // The cases below hold raw pointers taken from these shared pointers, so the locals have to
    // outlive the loop.
    const auto group1B = school->findStudentGroupById(12);
    const auto jones = school->findProfessorById(2);
    const auto r2 = school->findRoomById(2);
    // The owner narrows the lessons of a session with several children: 1B and Jones each leave
    // "Music" alone. R2 matches no child, and then both children are given instead of an empty
    // list.
    const std::vector<Case> cases = {
        {"blank alias falls back on the trimmed name", maths, nullptr, {"Maths"}},
        {"children distinct by label, first stays", multi, nullptr, {"Music", "Art"}},
        {"an owner matching one child", multi, group1B.get(), {"Music"}},
        {"a teacher matching one child", multi, jones.get(), {"Music"}},
        {"an owner matching no child gives all", multi, r2.get(), {"Music", "Art"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lectureLabels(ownerLessons(*c.session, c.owner)), c.labels) << c.what;
    }

    const auto lesson = ownerLessons(*maths).at(0);
    EXPECT_EQ(lesson.group, "Year 1: 1A");
    EXPECT_EQ(lesson.professor, "Smith, Jones");
    EXPECT_EQ(lesson.room, "R1");
    // The group of 1B's child names 1B.
    EXPECT_EQ(ownerLessons(*multi, group1B.get()).at(0).group, "Year 1: 1B");
}

TEST(SessionLessons, AnyRoomFallsBackOnAssignedRoomsAndSameRoomShowsOnce) {
    const auto school = exportSchool();
    auto music = sessionOf(*school, 2);
    // Without an assigned room the text is empty. After R2 is assigned twice it reads "R2", not
    // "R2, R2".
    EXPECT_EQ(ownerLessons(*music).at(0).room, "");
    const auto r2 = school->findRoomById(2);
    music->assignRoom(r2);
    music->assignRoom(r2);
    EXPECT_EQ(ownerLessons(*music).at(0).room, "R2");
}

TEST(SessionLessons, LessonPartsLeaveOutTheOwnerLabel) {
    // The fields are group, lecture, teacher and room. For owner "1A" the group is dropped and
    // "1A-" is cut from the lecture, leaving "Maths" and "Smith". With an empty owner nothing is
    // cut and the lecture comes before the group. The empty room gives no part in any of the
    // cases.
    const SessionLesson lesson{"1A", "1A-Maths", "Smith", ""};
    struct Case {
        std::string owner;
        std::vector<std::string> parts;
    };
    const std::vector<Case> cases = {
        {"1A", {"Maths", "Smith"}},
        {"", {"1A-Maths", "1A", "Smith"}},
        {"Smith", {"1A-Maths", "1A"}},
    };
    for (const auto& c : cases) EXPECT_EQ(lessonParts(lesson, c.owner), c.parts) << c.owner;
}

TEST(SessionLessons, BelongsToByResources) {
    const auto school = exportSchool();
    auto maths = sessionOf(*school, 1);
    // No owner means no restriction, so the session belongs. An object that is no teacher, group
    // or room of the session, such as the school below, does not match.
    EXPECT_TRUE(sessionBelongsTo(*maths, nullptr));
    EXPECT_TRUE(sessionBelongsTo(*maths, school->findProfessorById(1).get()));
    EXPECT_TRUE(sessionBelongsTo(*maths, school->findStudentGroupById(11).get()));
    EXPECT_FALSE(sessionBelongsTo(*maths, school->findStudentGroupById(12).get()));
    EXPECT_FALSE(sessionBelongsTo(*maths, school.get()));
}

// A lecture and a session whose every read fails.
class FailingLecture : public GroupSimpleLecture {
public:
    std::string getName() const override { throw StateError("no name"); }
    std::vector<std::shared_ptr<Professor>> professors() const override { throw StateError("no teachers"); }
    std::vector<std::shared_ptr<RoomInstance>> getRooms() override { throw StateError("no rooms"); }
};

// Fails one step earlier than a session with a FailingLecture: here the lecture itself cannot be
// fetched, while there it is found and its fields fail.
class FailingSession : public SimpleLectureSession {
public:
    std::shared_ptr<MVObject> getParentLecture() const override { throw StateError("no parent"); }
    std::shared_ptr<TimeCollection> getTimeCollection() const override { throw StateError("no grid"); }
};

TEST(SessionLessons, FailingReadsGiveEmptyResults) {
    // Without an alias the label needs getName, which throws, so no lesson is left. Once the alias
    // is set the label no longer depends on the name, and the failing teachers and rooms just
    // leave their texts empty.
    auto lecture = std::make_shared<FailingLecture>();
    SimpleLectureSession session;
    session.setParentLecture(lecture);
    EXPECT_TRUE(ownerLessons(session).empty());  // no label: no lesson
    lecture->setAlias(std::string("Chem"));
    std::vector<SessionLesson> lessons;
    EXPECT_NO_THROW(lessons = ownerLessons(session, lecture.get()));
    ASSERT_EQ(lessons.size(), 1u);
    EXPECT_EQ(lessons[0], (SessionLesson{"", "Chem", "", ""}));

    FailingSession failing;
    // A valid place rules out a missing hour as the cause, so the empty time range below comes
    // from the failing grid.
    failing.setLocation(0, 0);
    EXPECT_TRUE(ownerLessons(failing).empty());
    EXPECT_FALSE(sessionTimeRange(failing).has_value());
    EXPECT_TRUE(sessionBelongsTo(failing, nullptr));
}

TEST(SessionTimeSpan, RangesAndAxisSpans) {
    const auto school = exportSchool();
    auto maths = sessionOf(*school, 1);
    const auto grid = maths->getTimeCollection();
    ASSERT_TRUE(grid);
    const int slots = grid->getNumSlots(0);
    // Three slots let a session of length 3 fit at hour 0 and keep slots - 2 a valid index.
    ASSERT_GE(slots, 3);
    const auto last = grid->getInterval(0, slots - 1);
    const auto first = grid->getInterval(0, slots - 2);

    maths->setLength(3);
    // A length of 3 from the last slot but one runs one slot past the day. With 5 slots it would
    // cover 3, 4 and 5, so the range ends with slot 4.
    maths->setLocation(0, slots - 2);
    const auto range = sessionTimeRange(*maths);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->start, first->getStartMinutes());
    EXPECT_EQ(range->end, last->getStartMinutes() + last->getDurationMinutes());

    // Back at a valid place first, so that the negative hour is the one thing that takes the range
    // away.
    maths->setLocation(0, 0);
    maths->hour = -1;
    EXPECT_FALSE(sessionTimeRange(*maths).has_value());

    // Each cell is a day with its start and end in minutes: 480 is 8:00. Three cells follow one
    // another on day 0 and the fourth is on day 1.
    const std::vector<AxisCell> cells = {{0, 480, 540}, {0, 540, 600}, {0, 600, 660}, {1, 480, 540}};
    struct Case {
        long index;
        std::optional<SessionTimeRange> range;
        int span;
    };
    // A range is written here with its end first: {600, 480} runs from 480 to 600. From cell 0 it
    // takes the cells ending at 540 and 600, so the span is 2. An index outside the cells or a
    // missing range gives 1, never 0.
    const std::vector<Case> cases = {
        {0, SessionTimeRange{600, 480}, 2},  {0, SessionTimeRange{630, 480}, 2},  // the third cell ends after the range
        {2, SessionTimeRange{800, 600}, 1},                                       // the next cell is another day
        {4, SessionTimeRange{600, 480}, 1},                                       // index = count
        {-1, SessionTimeRange{600, 480}, 1}, {0, std::nullopt, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(axisSpan(cells, c.index, c.range), c.span) << c.index;
}

}  // namespace
}  // namespace morvalen
