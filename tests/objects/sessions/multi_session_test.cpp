/*
 * Exercises a session that bundles the sessions of several lectures and stands in for them in
 * those lectures' lists. Adding, removing and merging are checked from both ends: the
 * multi-session's child lists, and the child's getMultiSession together with its lecture's
 * sessionIDs and numSynchronisations. Loading has two steps: fromJson only parks child ids, and
 * resolveChildSessions later turns them into pointers with the school's help. Two child lists
 * exist, and evenOdd decides whether a selector picks between them or always gets the first. Each
 * test builds its own data, so no state passes from one to the next.
 */
#include "objects/sessions/multi_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/sessions/stand_by_session.h"
#include "support/session_school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using sessions_testing::idsOf;
using sessions_testing::Json;
using sessions_testing::makeSessionSchool;
using sessions_testing::SessionSchool;
using Sessions = std::vector<std::shared_ptr<Session>>;

// ---- Adding children ----

TEST(MultiSessionAdd, FirstChildSetsLengthAndCollectionLaterOnesMustMatch) {
    auto s = makeSessionSchool();
    auto multi = s.addMulti();
    auto first = s.addSession(s.mathsA, 3);
    auto shorter = s.addSession(s.mathsB, 2);
    // Same length as the first child (3), so the length check lets it through and only the
    // differing time collection can cause the refusal.
    auto elsewhere = s.addSession(nullptr, 3);
    const auto week = sessions_testing::shortWeek();
    elsewhere->setTimeCollection(week);

    EXPECT_TRUE(multi->addSession(first));
    EXPECT_EQ(multi->getLength(), 3);
    EXPECT_EQ(multi->getTimeCollection(), s.school->getTimeCollection());

    // Capturing starts after the successful add, just ahead of the calls whose warnings are read.
    LogCapture capture;
    EXPECT_FALSE(multi->addSession(shorter));
    EXPECT_TRUE(capture.contains("WARNING: MultiSession " + std::to_string(multi->id) + ": Cannot add session " +
                                 std::to_string(shorter->id) + " - length mismatch (2 vs 3)"));
    EXPECT_FALSE(multi->addSession(elsewhere));
    EXPECT_TRUE(capture.contains("WARNING: MultiSession " + std::to_string(multi->id) + ": Cannot add session " +
                                 std::to_string(elsewhere->id) + " - TimeCollection mismatch"));
    // Refusals change nothing.
    EXPECT_EQ(multi->getChildSessions(2), (Sessions{first}));
    // A refusal has to come before any linking: a back pointer or a raised count left behind would
    // tie mathsB to a multi-session that does not hold its session.
    EXPECT_EQ(shorter->getMultiSession(), nullptr);
    EXPECT_EQ(s.mathsB->numSynchronisations, 0);
}

TEST(MultiSessionAdd, ChildTakesTheLecturesPlaceOnceOnly) {
    auto s = makeSessionSchool();
    auto multi = s.addMulti();
    auto child = s.addSession(s.mathsA);
    // A second session of the same lecture that is never added. It shows that the swap is
    // positional: [child, other] becomes [multi, other], with other untouched.
    auto other = s.addSession(s.mathsA);
    const std::string childId = std::to_string(child->id);
    const std::string multiId = std::to_string(multi->id);
    // Starts as fixed so that the reset to free by addSession becomes visible.
    multi->status = SessionStatus::fixed;

    ASSERT_TRUE(multi->addSession(child));
    EXPECT_EQ(s.mathsA->sessionIDs(), (std::vector<std::string>{multiId, std::to_string(other->id)}));
    EXPECT_EQ(s.mathsA->numSynchronisations, 1);
    EXPECT_EQ(child->getMultiSession(), multi);
    EXPECT_EQ(multi->status, SessionStatus::free);
    // The second list is optional. addSession creates it and puts the child in both lists, even
    // though evenOdd was not switched on here.
    ASSERT_TRUE(multi->childSessions2().has_value());
    EXPECT_EQ(*multi->childSessions2(), (Sessions{child}));

    // Again: only the multi-session's status is set back to free.
    multi->status = SessionStatus::locked;
    // Repeating the add still reports success. A second entry in either list, or a count of 2 for
    // mathsA, would mean the duplicate was treated as a new child.
    EXPECT_TRUE(multi->addSession(child));
    EXPECT_EQ(multi->childSessions(), (Sessions{child}));
    EXPECT_EQ(*multi->childSessions2(), (Sessions{child}));
    EXPECT_EQ(s.mathsA->sessionIDs(), (std::vector<std::string>{multiId, std::to_string(other->id)}));
    EXPECT_EQ(s.mathsA->numSynchronisations, 1);
    EXPECT_EQ(multi->status, SessionStatus::free);
    // The child's own status is its own.
    EXPECT_EQ(child->status, SessionStatus::free);
}

TEST(MultiSessionAdd, AnotherMultiSessionHandsOverItsChildren) {
    auto s = makeSessionSchool();
    auto from = s.addMulti();
    auto into = s.addMulti();
    auto a = s.addSession(s.mathsA);
    auto b = s.addSession(s.mathsB);
    ASSERT_TRUE(from->addSession(a));
    ASSERT_TRUE(from->addSession(b));
    // Pins the count before the hand-over, so the 1 expected afterwards proves that moving a child
    // between multi-sessions does not count its lecture twice.
    ASSERT_EQ(s.mathsA->numSynchronisations, 1);

    // The argument is itself a multi-session: its children are added one by one, and from does not
    // become a child of into.
    ASSERT_TRUE(into->addSession(from));
    EXPECT_EQ(into->getChildSessions(2), (Sessions{a, b}));
    // After the hand-over the child's back pointer names into, although from still lists the
    // child. To find a child's current holder, ask the child and not a list.
    EXPECT_EQ(a->getMultiSession(), into);
    EXPECT_EQ(s.mathsA->sessionIDs(), (std::vector<std::string>{std::to_string(into->id)}));
    EXPECT_EQ(s.mathsB->sessionIDs(), (std::vector<std::string>{std::to_string(into->id)}));
    EXPECT_EQ(s.mathsA->numSynchronisations, 1);
    EXPECT_EQ(s.mathsB->numSynchronisations, 1);
    // The other multi-session is left as it was.
    EXPECT_EQ(from->getChildSessions(2), (Sessions{a, b}));
}

// ---- Removing children ----

TEST(MultiSessionDelete, RemovingOneOfTwoChildrenReleasesBoth) {
    auto s = makeSessionSchool();
    auto multi = s.addMulti();
    auto a = s.addSession(s.mathsA);
    auto b = s.addSession(s.mathsB);
    ASSERT_TRUE(multi->addSession(a));
    ASSERT_TRUE(multi->addSession(b));
    // The status and locations set here give the release something to undo on both children.
    a->setStatus(SessionStatus::fixed);
    a->setLocation(1, 2);
    b->setLocation(1, 2);
    // The listener is attached after the setup, so the changes made above are not in the count.
    int notifiedB = 0;
    auto connection = b->addListener([&] { ++notifiedB; });

    // Removing a would leave a single child, and one child is no longer a synchronisation, so b is
    // released by the same call. Both lose their location, status and back pointer.
    EXPECT_TRUE(multi->_deleteSessionInstance(a));
    for (const auto& child : {a, b}) {
        EXPECT_EQ(child->status, SessionStatus::free);
        EXPECT_FALSE(child->isScheduled());
        EXPECT_EQ(child->getMultiSession(), nullptr);
    }
    // Each lecture gets its own session's id back in the place that the multi-session's id had
    // taken.
    EXPECT_EQ(s.mathsA->sessionIDs(), (std::vector<std::string>{std::to_string(a->id)}));
    EXPECT_EQ(s.mathsB->sessionIDs(), (std::vector<std::string>{std::to_string(b->id)}));
    EXPECT_EQ(s.mathsA->numSynchronisations, 0);
    EXPECT_EQ(s.mathsB->numSynchronisations, 0);
    // Released once: one status and one location notification.
    EXPECT_EQ(notifiedB, 2);
    // Only the children leave. The emptied multi-session remains registered in the school and can
    // still be found by id.
    EXPECT_TRUE(multi->getChildSessions(2).empty());
    EXPECT_NE(s.school->findSessionById(std::to_string(multi->id)), nullptr);

    // By now a is no longer a child, so a repeated removal answers false.
    EXPECT_FALSE(multi->_deleteSessionInstance(a));
}

TEST(MultiSessionDelete, ThreeChildrenKeepTwo) {
    auto s = makeSessionSchool();
    auto multi = s.addMulti();
    auto a = s.addSession(s.mathsA);
    auto b = s.addSession(s.mathsB);
    auto c = s.addSession(s.artA);
    for (const auto& child : {a, b, c}) ASSERT_TRUE(multi->addSession(child));
    // Three minus one leaves two children, enough to stay synchronised, so only b and its lecture
    // are released while a and c keep their link.
    EXPECT_TRUE(multi->_deleteSessionInstance(b));
    EXPECT_EQ(multi->getChildSessions(2), (Sessions{a, c}));
    EXPECT_EQ(a->getMultiSession(), multi);
    EXPECT_EQ(b->getMultiSession(), nullptr);
    EXPECT_EQ(s.mathsB->numSynchronisations, 0);
    EXPECT_EQ(s.artA->numSynchronisations, 1);
}

// ---- Child lists ----

TEST(MultiSessionChildren, SelectorsOfTheTwoLists) {
    auto s = makeSessionSchool();
    auto a = s.addSession(s.mathsA);
    auto b = s.addSession(s.mathsB);
    auto c = s.addSession(s.artA);
    auto multi = s.addMulti();
    const auto text = [](const auto& session) { return std::to_string(session->id); };
    // Loaded as JSON because addSession fills both lists alike, whereas this test needs them to
    // differ. They overlap in b, so that merging has a duplicate to drop.
    multi->fromJson(Json{{"evenOdd", true},
                         {"childSessionIDs", Json::array({text(a), text(b)})},
                         {"childSession2IDs", Json::array({text(b), text(c)})}});
    multi->resolveChildSessions(*s.school);

    // Selector 2 merges both lists: {a, b} and {b, c} give three sessions, not four. Selector 0
    // reads the second list, 1 reads the first, and an unknown selector such as 3 gets nothing.
    EXPECT_EQ(multi->getChildSessions(2), (Sessions{a, b, c}));
    EXPECT_EQ(multi->getChildSessions(0), (Sessions{b, c}));
    EXPECT_EQ(multi->getChildSessions(1), (Sessions{a, b}));
    EXPECT_TRUE(multi->getChildSessions(3).empty());
    EXPECT_EQ(multi->getNumChildSessions(), 3u);

    // Read together, the first list serves every selector.
    multi->evenOdd = false;
    // With evenOdd off the selector is ignored, so even 3, which was empty above, returns the
    // first list. Session c is only in the second list and drops out of view.
    EXPECT_EQ(multi->getChildSessions(0), (Sessions{a, b}));
    EXPECT_EQ(multi->getChildSessions(3), (Sessions{a, b}));
}

TEST(MultiSessionChildren, SessionsFallBackToTheMultiSessionItself) {
    MultiSession multi;
    // Without children the answer is a shared_ptr to the object itself, so this one has to be
    // owned by a shared_ptr; the stack object above is only asked for its multi-lectures.
    auto owned = std::make_shared<MultiSession>();
    EXPECT_EQ(owned->getSessions(2), (Sessions{owned}));
    EXPECT_EQ(owned->getSession(), owned);
    EXPECT_TRUE(multi.getMultiLectures().empty());
}

TEST(MultiSessionChildren, GroupsOfAllChildrenOnce) {
    auto s = makeSessionSchool();
    auto multi = s.addMulti();
    EXPECT_TRUE(multi->getGroups().empty());
    // mathsA and artA both belong to groupA, so three children yield two groups, in the order they
    // are first met.
    for (const auto& lecture : {s.mathsA, s.artA, s.mathsB}) ASSERT_TRUE(multi->addSession(s.addSession(lecture)));
    EXPECT_EQ(multi->getGroups(), (std::vector<std::shared_ptr<StudentGroup>>{s.groupA, s.groupB}));
    // Passing a teacher does not narrow the result.
    EXPECT_EQ(multi->getGroups(s.ada), multi->getGroups());
}

// ---- Resolution of stored children ----

TEST(MultiSessionResolve, FindsChildrenRestoresParentsAndWarnsForUnknownIds) {
    auto s = makeSessionSchool();
    // Built directly instead of through the helper, so it has a lectureID but no parent lecture
    // yet. Resolution has to look up "23", which is mathsB.
    auto orphan = std::make_shared<SimpleLectureSession>();
    s.school->addSession(orphan);
    orphan->lectureID = "23";
    auto placed = s.addSession(s.mathsA);
    auto multi = s.addMulti();
    // Child ids may be strings or plain numbers: placed->id goes in unconverted. No session has
    // the ids 999 and 998.
    multi->fromJson(Json{{"id", multi->id},
                         {"childSessionIDs", Json::array({std::to_string(orphan->id), "999", placed->id})},
                         {"childSession2IDs", Json::array({"998"})}});
    ASSERT_TRUE(multi->pendingChildSessionIDs().has_value());

    LogCapture capture;
    multi->resolveChildSessions(*s.school);
    const std::string self = "WARNING: MultiSession " + std::to_string(multi->id);
    EXPECT_TRUE(capture.contains(self + ": Child session 999 not found during resolution"));
    EXPECT_TRUE(capture.contains(self + ": Child session2 998 not found during resolution"));
    // Unknown ids are skipped without leaving a null entry, and the remaining children keep their
    // stored order.
    EXPECT_EQ(multi->childSessions(), (Sessions{orphan, placed}));
    ASSERT_TRUE(multi->childSessions2().has_value());
    // Present but empty is a different state from absent: the second list was stored, yet none of
    // its ids could be found.
    EXPECT_TRUE(multi->childSessions2()->empty());
    // The pending ids are dropped even when some were not found, so a later resolution has nothing
    // left to retry.
    EXPECT_FALSE(multi->pendingChildSessionIDs().has_value());
    EXPECT_FALSE(multi->pendingChildSession2IDs().has_value());
    EXPECT_EQ(orphan->getMultiSession(), multi);
    EXPECT_EQ(orphan->getParentLecture(), s.mathsB);
    EXPECT_EQ(placed->getParentLecture(), s.mathsA);
    // Resolution does not touch the lectures' lists or counts.
    EXPECT_EQ(s.mathsB->numSynchronisations, 0);
}

// ---- Stored form and description ----

TEST(MultiSessionJson, EmptyChildListRoundTripsWithoutTheSecondList) {
    const auto session = Session::createFromJson(
        Json::parse(R"({"type": "MultiSession", "id": 40, "status": 4, "childSessionIDs": [], "roomID": "2"})"));
    // The factory picks the class from the "type" key and returns a base pointer; the cast gives
    // null if it built another kind.
    auto multi = std::dynamic_pointer_cast<MultiSession>(session);
    ASSERT_NE(multi, nullptr);
    // Missing keys fall back to defaults: weekPattern 2 and evenOdd false. An empty id array
    // leaves nothing pending.
    EXPECT_EQ(multi->weekPattern, 2);
    EXPECT_FALSE(multi->evenOdd);
    EXPECT_FALSE(multi->pendingChildSessionIDs().has_value());

    const Json stored = multi->toJson();
    EXPECT_EQ(stored["type"], "MultiSession");
    EXPECT_EQ(stored["weekPattern"], 2);
    EXPECT_EQ(stored["evenOdd"], false);
    EXPECT_EQ(stored["childSessionIDs"], Json::array());
    // The second list is written only when it exists, so a document without it does not gain an
    // empty one on saving.
    EXPECT_FALSE(stored.contains("childSession2IDs"));
    EXPECT_EQ(stored["roomID"], "2");
}

TEST(MultiSessionJson, WritesBothListsAfterTheSessionKeys) {
    auto s = makeSessionSchool();
    auto multi = s.addMulti();
    auto a = s.addSession(s.mathsA);
    auto b = s.addSession(s.mathsB);
    multi->addSession(a);
    multi->addSession(b);
    multi->weekPattern = 1;
    const Json stored = multi->toJson();
    // Key order is part of the stored form here. The expected tail is not alphabetical, so Json
    // has to keep insertion order, unlike nlohmann's default json type, which sorts its keys.
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored.items()) keys.push_back(key);
    const std::vector<std::string> tail(keys.end() - 5, keys.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"type", "weekPattern", "evenOdd", "childSessionIDs", "childSession2IDs"}));
    EXPECT_EQ(keys[7], "day");
    // Two plain strings in braces become an array; nlohmann builds an object only when every
    // element is itself a pair starting with a string.
    const Json ids = {std::to_string(a->id), std::to_string(b->id)};
    EXPECT_EQ(stored["childSessionIDs"], ids);
    EXPECT_EQ(stored["childSession2IDs"], ids);
    EXPECT_EQ(stored["weekPattern"], 1);
}

TEST(MultiSessionDescription, NamesTheWeekPattern) {
    MultiSession multi;
    multi.setName("Options");
    // Pattern 5 lies outside 0 to 2 and yields the bare name without a suffix.
    const std::pair<int, const char*> cases[] = {
        {0, "Options (Even weeks)"}, {1, "Options (Odd weeks)"}, {2, "Options (Every week)"}, {5, "Options"}};
    for (const auto& [pattern, text] : cases) {
        multi.weekPattern = pattern;
        EXPECT_EQ(multi.getDescription(), text);
    }
    auto room = std::make_shared<RoomInstance>("Lab");
    room->id = 4;
    // No room is assigned at any point here, so the later match rests on roomID alone: the text
    // "4" against the numeric id 4.
    EXPECT_FALSE(multi.hasRoom(room));
    multi.roomID = "4";
    EXPECT_TRUE(multi.hasRoom(room));
}

}  // namespace
}  // namespace morvalen
