/*
 * Checks that ValidationContext, which reads a school's session lists and held slots once and
 * answers from those, gives the same answers as the school's own objects. The reference answers
 * come from wishers without a context and from heldByAnotherAsListed, which walks a resource's
 * sessions afresh on each call. The later tests edit the school behind the context's back: until
 * countChange is called the context goes on answering from what it read, and afterwards it must
 * read again. Each test builds its own school, so these edits stay within the test.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bench/support/validation_schools.h"
#include "objects/combined_wisher.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/sessions/session_status.h"
#include "objects/student_group.h"
#include "support/validation_testing.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "validation/validation_context.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

std::shared_ptr<School> contextPlacedDemo() {
    return School::fromJson(validation_testing::placedDemoBody());
}

// The context's prepared lists answer every cell of every session's wish grid as the resources'
// own look-ups do.
TEST(ValidationContextTest, HeldResourcesAnswerAsTheResourcesThemselves) {
    // Two pairs of wishers per session: one of each pair works from the school alone, the other is
    // given the context through setResourceUsage. The first pair is compared on resource wishes
    // only, the second on the whole wish, so a difference in the resource part shows up
    // separately.
    const auto school = contextPlacedDemo();
    const auto collection = school->getTimeCollection();
    ASSERT_NE(collection, nullptr);
    ValidationContext context(school);
    int taken = 0;
    for (const auto& session : school->sessions()) {
        const CombinedWisher plain(session, collection, school);
        CombinedWisher prepared(session, collection, school);
        prepared.setResourceUsage(&context);
        // With the profile matrices too, which the context keeps per teacher.
        const CombinedWisher plainWithProfiles(session, collection, school);
        CombinedWisher preparedWithProfiles(session, collection, school);
        preparedWithProfiles.setResourceUsage(&context);
        for (int day = 0; day < collection->getDays(); ++day) {
            for (int slot = 0; slot < collection->getNumSlots(day); ++slot) {
                const auto expected = plain.getResourceWish(day, slot);
                ASSERT_EQ(prepared.getResourceWish(day, slot), expected)
                    << "session " << session->id << " day " << day << " slot " << slot;
                ASSERT_EQ(preparedWithProfiles.getWish(day, slot), plainWithProfiles.getWish(day, slot))
                    << "session " << session->id << " day " << day << " slot " << slot;
                // Counted so that the test cannot pass on a school where nothing is held and both
                // sides trivially agree.
                if (expected == CombinedWisher::taken) ++taken;
            }
        }
    }
    EXPECT_GT(taken, 100) << "the school holds resources in many cells";
}

Json shippedDemoBody() {
    std::ifstream in(std::filesystem::path(MV_SOURCE_DIR) / "assets" / "data" / "demo_school.mvx", std::ios::binary);
    // Only the document's "school" object is handed back, copied out before the temporary document
    // goes. A missing file reads as empty text, on which the parse throws.
    return Json::parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()))["school"];
}

// The resource's own answer, from the sessions it lists itself: another session in place that
// holds its resources overlaps the interval; a room's even/odd sessions of the other week do not
// count, and a session whose place cannot be read ends the look.
bool heldByAnotherAsListed(const std::vector<std::shared_ptr<Session>>& listed, bool room, const MVInterval& interval,
                           std::int64_t ownSessionId) {
    for (const auto& session : listed) {
        if (!session) continue;
        // Only these three statuses hold resources; a session in another status is passed over
        // even when it has a day and hour.
        const auto status = session->getStatus();
        if (status != SessionStatus::fixed && status != SessionStatus::locked && status != SessionStatus::autolocated)
            continue;
        std::optional<MVInterval> own;
        try {
            own = session->getInterval();
        } catch (const std::exception&) {
            // The order of the list matters here: an overlap found earlier has already answered
            // true, while sessions after the unreadable one are not looked at.
            return false;
        }
        // A negative day means the session has no place in the week, so it can hold nothing.
        if (!own || own->getDay() < 0 || own->getDay() != interval.getDay()) continue;
        const auto* multi = dynamic_cast<const MultiSession*>(session.get());
        // Only rooms make this exception; for teachers and groups an even/odd session counts
        // whatever its week pattern. For a room, patterns 0 and 2 count and others are skipped.
        if (room && multi && multi->isEvenOdd() && multi->getWeekPattern() != 0 && multi->getWeekPattern() != 2)
            continue;
        // Both comparisons are strict, so sessions that merely touch do not collide: 480 to 540
        // against 540 to 600 gives 480 < 600 but not 540 < 540. Callers pass -1 as ownSessionId to
        // leave no session out.
        if (session->id != ownSessionId && own->getStartMinutes() < interval.getEndMinutes() &&
            interval.getStartMinutes() < own->getEndMinutes())
            return true;
    }
    return false;
}

// A group has its sessions through its lectures, so they are joined here in lecture order, leaving
// out lectures for which isDoOptional is false. The order is kept because heldByAnotherAsListed
// stops at an unreadable session.
std::vector<std::shared_ptr<Session>> groupListed(StudentGroup& group) {
    std::vector<std::shared_ptr<Session>> listed;
    for (const auto& lecture : group.getLectures()) {
        if (!lecture->isDoOptional()) continue;
        const auto own = lecture->getSessions();
        listed.insert(listed.end(), own.begin(), own.end());
    }
    return listed;
}

// The school is made by a function rather than stored, so each one is built only when the loop
// reaches it.
struct HeldSchool {
    std::string name;
    std::function<std::shared_ptr<School>()> make;
};

// For every teacher, room and group of each school, at every cell of the week, asked apart from
// nothing and apart from the first session the resource lists, the run's held slots answer as
// the sessions the resource lists itself; asked as the walk asks, inside the school's look-up scope.
TEST(ValidationContextTest, HeldSlotsOfEveryResourceAnswerAsItsOwnSessions) {
    const auto bench = [](const std::string& name) {
        for (const auto& shape : bench::validationSchoolShapes()) {
            if (shape.name == name) return School::fromJson(bench::validationSchoolBody(shape));
        }
        // ADD_FAILURE does not stop the test, so a null school is returned and the ASSERT_NE on it
        // in the loop ends the run.
        ADD_FAILURE() << "no bench school " << name;
        return std::shared_ptr<School>{};
    };
    const std::vector<HeldSchool> schools{
        {"demo", [] { return School::fromJson(shippedDemoBody()); }},
        {"placed demo", contextPlacedDemo},
        {"513-unplaced", [&] { return bench("513-unplaced"); }},
        {"513-placed", [&] { return bench("513-placed"); }},
        {"999-placed", [&] { return bench("999-placed"); }},
    };
    for (const auto& each : schools) {
        SCOPED_TRACE(each.name);
        const auto school = each.make();
        ASSERT_NE(school, nullptr);
        const auto collection = school->getTimeCollection();
        ASSERT_NE(collection, nullptr);
        // Declared before the context, so it is still in force when the context is destroyed, and
        // it covers the sessions listed for the comparison as well.
        const SchoolLookupScope scope(*school);
        ValidationContext context(school);
        int held = 0;
        // A failed ASSERT leaves only this lambda, so the remaining resources are still compared.
        const auto compare = [&](MVObject& resource, const std::vector<std::shared_ptr<Session>>& listed, bool room) {
            // With an empty list, or a null first entry, this is -1 and the same question is
            // simply asked twice.
            const std::int64_t firstListed = listed.empty() || !listed.front() ? -1 : listed.front()->id;
            for (int day = 0; day < collection->getDays(); ++day) {
                for (int slot = 0; slot < collection->getNumSlots(day); ++slot) {
                    const auto interval = collection->getInterval(day, slot);
                    ASSERT_NE(interval, nullptr);
                    // Leaving out the first session shows that a session does not block itself: a
                    // cell held by session 7 alone is held when asked with -1, but free when asked
                    // with 7.
                    for (const auto own : {std::int64_t{-1}, firstListed}) {
                        const bool expected = heldByAnotherAsListed(listed, room, *interval, own);
                        ASSERT_EQ(context.isHeldByAnother(resource, *interval, own), expected)
                            << resource.className() << " " << resource.id << " day " << day << " slot " << slot
                            << " apart from " << own;
                        if (expected) ++held;
                    }
                }
            }
        };
        for (const auto& teacher : school->professors()) compare(*teacher, teacher->getSessions(), false);
        for (const auto& room : school->rooms()) compare(*room, room->getSessions(), true);
        for (const auto& group : school->studentGroups()) compare(*group, groupListed(*group), false);
        // The two schools named here need not reach the minimum. The count is of questions
        // answered true, so one cell can add two.
        if (each.name != "demo" && each.name != "513-unplaced") {
            EXPECT_GT(held, 100) << "resources held in many cells";
        }
    }
}

// The run's list of a teacher's sessions does not hold them: once the document may have
// changed it is read again, so a session removed meanwhile is never read through it.
TEST(ValidationContextTest, TeacherSessionsAreReadAgainOnceTheDocumentMayHaveChanged) {
    const auto school = contextPlacedDemo();
    ValidationContext context(school);
    std::shared_ptr<Professor> teacher;
    for (const auto& each : school->professors()) {
        // More than one session, so that the list is not empty after the removal: two become one.
        if (each->getSessions().size() > 1) {
            teacher = each;
            break;
        }
    }
    ASSERT_TRUE(teacher);
    // This first call also makes the context read the list, which the check before countChange
    // relies on.
    const auto listedBefore = context.sessionsOf(*teacher).size();
    // Holding the session keeps it alive after the school drops it, so its address cannot pass to
    // another object before the final search compares pointers.
    const auto removed = teacher->getSessions().front();
    ASSERT_TRUE(school->removeSession(std::to_string(removed->id)));
    ASSERT_EQ(teacher->getSessions().size(), listedBefore - 1);
    // Only the size is taken from the outdated list; its plain pointers are not followed.
    EXPECT_EQ(context.sessionsOf(*teacher).size(), listedBefore) << "read once while nothing changed";
    context.countChange();
    const auto& after = context.sessionsOf(*teacher);
    EXPECT_EQ(after.size(), listedBefore - 1);
    EXPECT_EQ(std::find(after.begin(), after.end(), removed.get()), after.end());
}

// Where resources are held is read once per run, and again once the document may have changed:
// a session the window moved meanwhile holds its teacher where it stands now. Asked with the
// spans kept from before, as the wish checks ask, and without.
TEST(ValidationContextTest, HeldResourcesAreReadAgainOnceTheDocumentMayHaveChanged) {
    const auto school = contextPlacedDemo();
    const auto collection = school->getTimeCollection();
    ASSERT_NE(collection, nullptr);
    // A teacher with a session holding them, and a cell where nothing holds them yet.
    for (const auto& teacher : school->professors()) {
        const auto listed = teacher->getSessions();
        std::shared_ptr<Session> moved;
        for (const auto& session : listed) {
            const auto status = session->getStatus();
            // A length of one makes the cell at the session's day and hour its whole place. There
            // is no break, so the last match is taken.
            if (session->isScheduled() && session->getLength() == 1 &&
                (status == SessionStatus::fixed || status == SessionStatus::locked))
                moved = session;
        }
        if (!moved) continue;
        std::shared_ptr<MVInterval> free;
        int freeDay = -1, freeSlot = -1;
        for (int day = 0; day < collection->getDays() && !free; ++day) {
            for (int slot = 0; slot < collection->getNumSlots(day) && !free; ++slot) {
                const auto interval = collection->getInterval(day, slot);
                if (interval && !heldByAnotherAsListed(listed, false, *interval, -1)) {
                    free = interval;
                    freeDay = day;
                    freeSlot = slot;
                }
            }
        }
        if (!free) continue;
        // Looked up before the move, since the day and hour it comes from are overwritten below.
        const auto stoodAt = collection->getInterval(static_cast<int>(moved->day), static_cast<int>(moved->hour));
        ASSERT_NE(stoodAt, nullptr);

        ValidationContext context(school);
        // The same pointer goes into the calls before and after the change, so spans kept from the
        // first reading must not outlive countChange.
        const ValidationContext::DaySpans* kept = nullptr;
        ASSERT_FALSE(context.isHeldByAnother(*teacher, *free, -1, kept));
        ASSERT_TRUE(context.isHeldByAnother(*teacher, *stoodAt, -1, kept));
        moved->day = freeDay;
        moved->hour = freeSlot;
        EXPECT_FALSE(context.isHeldByAnother(*teacher, *free, -1, kept)) << "read once while nothing changed";
        context.countChange();
        // Another session of the teacher may also stand in the old cell, so the expected answer is
        // worked out again instead of being taken as false.
        const auto stillHeld = heldByAnotherAsListed(listed, false, *stoodAt, -1);
        EXPECT_TRUE(context.isHeldByAnother(*teacher, *free, -1, kept));
        EXPECT_EQ(context.isHeldByAnother(*teacher, *stoodAt, -1, kept), stillHeld);
        const ValidationContext::DaySpans* none = nullptr;
        EXPECT_TRUE(context.isHeldByAnother(*teacher, *free, -1, none));
        EXPECT_TRUE(context.isHeldByAnother(*teacher, *free, -1)) << "the plain question, read again too";
        // One suitable teacher is enough; the failure below is reached only when none qualifies.
        return;
    }
    FAIL() << "no teacher with a fixed session and a free cell in the placed demo";
}

TEST(ValidationContextTest, SessionListsAreReadOncePerContext) {
    const auto school = contextPlacedDemo();
    ValidationContext context(school);
    const auto teacher = school->professors().front();
    const auto& first = context.sessionsOf(*teacher);
    // Equal addresses show that the second call hands back the very same list, not an equal copy.
    EXPECT_EQ(&first, &context.sessionsOf(*teacher));
    std::vector<Session*> listed;
    for (const auto& session : teacher->getSessions()) listed.push_back(session.get());
    EXPECT_EQ(first, listed);
    EXPECT_EQ(context.school(), school);
    struct Counter {
        int builds = 0;
    };
    int made = 0;
    // The second call passes a different function for the same type; it must not run, so made
    // stays at 1 and both references name one object.
    auto& one = context.shared<Counter>([&] { return Counter{++made}; });
    auto& again = context.shared<Counter>([&] { return Counter{++made}; });
    EXPECT_EQ(&one, &again);
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace morvalen
