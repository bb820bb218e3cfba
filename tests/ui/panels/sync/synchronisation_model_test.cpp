/*
 * Drives a SynchronisationModel against a small in-memory school and checks both what the model
 * reports and what it leaves in the school. Control runs one way: selected lectures go in,
 * loadLectures builds the rows, taps fill the selection, canSync and canDesync judge it, and
 * synchronize or desynchronize rewrites the sessions. Loading comes before tapping. The model and
 * the assertions work on the same lecture and session objects, so a change made through one model
 * is there for the next one built on that school.
 */
#include "ui/panels/sync/synchronisation_model.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/text.h"

#include "environment/data_environment.h"
#include "objects/group_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/school.h"
#include "objects/sessions/multi_lecture_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "support/document_testing.h"
#include "support/sync_school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

struct SynchronisationModelTest : ::testing::Test {
    testing::SyncSchool s;
    LogCapture quiet;

    // Returns a model that has already loaded, with the lectures handed over in the order given.
    // It works on the fixture's environment, so a later call sees whatever an earlier model joined
    // or took apart.
    SynchronisationModel modelOf(std::initializer_list<std::int64_t> lectureIds) {
        auto given = std::make_shared<SelectedEntities>();
        for (const auto id : lectureIds) given->push_back(s.lecture(id));
        SynchronisationModel model(s.environment, given);
        model.loadLectures();
        return model;
    }
    // Finds both objects by id in the fixture's school. Tests that hold a multi-session made while
    // they run, or that use a school of their own, call onSessionTap directly instead.
    void tap(SynchronisationModel& model, std::int64_t lectureId, std::int64_t sessionId) {
        model.onSessionTap(*s.lecture(lectureId), *s.session(sessionId));
    }
    // Keeps the model's row order, so comparing the result checks the order of the rows as well as
    // their membership.
    std::vector<std::int64_t> shownIds(const SynchronisationModel& model) {
        std::vector<std::int64_t> ids;
        for (const auto& lecture : model.lectures()) ids.push_back(lecture->id);
        return ids;
    }
    // The plain multi-sessions of the school.
    std::vector<std::shared_ptr<MultiSession>> multiSessions() {
        std::vector<std::shared_ptr<MultiSession>> found;
        for (const auto& session : s.school->sessions()) {
            // The cast below is unchecked and relies on this test to let through nothing but real
            // MultiSession objects.
            if (SynchronisationModel::isPlainMultiSession(*session)) {
                found.push_back(std::static_pointer_cast<MultiSession>(session));
            }
        }
        return found;
    }
    // Joins the sessions through the panel: each one picked in its lecture's row, then "Synchronize".
    std::shared_ptr<MultiSession> join(const std::vector<std::pair<std::int64_t, std::int64_t>>& picks) {
        auto given = std::make_shared<SelectedEntities>();
        for (const auto& pick : picks) given->push_back(s.lecture(pick.first));
        SynchronisationModel model(s.environment, given);
        model.loadLectures();
        for (const auto& [lectureId, sessionId] : picks) tap(model, lectureId, sessionId);
        // EXPECT is used here because the function returns a value, and GoogleTest's ASSERT macros
        // need a void function.
        EXPECT_TRUE(model.canSync());
        model.synchronize();
        EXPECT_EQ(model.refusal(), std::nullopt);
        // The new multi-session is taken to be the last in the school's session list, so ones
        // joined earlier in a test do not get in the way. Null means that the school has none,
        // which is why callers assert on the result before using it.
        const auto all = multiSessions();
        return all.empty() ? nullptr : all.back();
    }
};

TEST_F(SynchronisationModelTest, LoadingKeepsGroupLecturesAndAddsTheirSynchronisedOnes) {
    // One lecture takes the singular in the header; zero and two, further down, take the plural.
    // With nothing picked, neither action is open.
    auto single = modelOf({12});
    EXPECT_EQ(single.headerText(), "Synchronisation \u2014 1 lecture");
    EXPECT_EQ(single.bannerMessage(), std::nullopt);
    EXPECT_FALSE(single.canSync());
    EXPECT_FALSE(single.canDesync());

    // Lunch and an inactive lecture are left out; a course lecture is no group lecture.
    auto given = std::make_shared<SelectedEntities>(
        SelectedEntities{s.lecture(14), s.lecture(22), s.courseLecture(5), s.lecture(21)});
    SynchronisationModel filtered(s.environment, given);
    filtered.loadLectures();
    EXPECT_EQ(shownIds(filtered), (std::vector<std::int64_t>{21}));

    // Both entities are dropped by the filter, which leaves a loaded model with no rows rather
    // than an error.
    auto none = std::make_shared<SelectedEntities>(SelectedEntities{s.courseLecture(5), s.lecture(14)});
    SynchronisationModel empty(s.environment, none);
    empty.loadLectures();
    EXPECT_TRUE(empty.lectures().empty());
    EXPECT_EQ(empty.headerText(), "Synchronisation \u2014 0 lectures");

    // Lunch reached through a synchronisation with Maths is shown after it.
    auto multi = std::make_shared<MultiSession>();
    s.school->addSession(multi);
    ASSERT_TRUE(multi->addSession(s.session(101)));
    ASSERT_TRUE(multi->addSession(s.session(104)));
    // Lecture 14 is given first but is filtered out as lunch, then comes back through its link
    // with 12. That is why it stands second in spite of the order given.
    auto reached = modelOf({14, 12});
    EXPECT_EQ(shownIds(reached), (std::vector<std::int64_t>{12, 14}));
    EXPECT_EQ(reached.headerText(), "Synchronisation \u2014 2 lectures");
}

TEST_F(SynchronisationModelTest, AnotherWeekGridBlocksSynchronisingAlsoAfterDismiss) {
    auto model = modelOf({12, 62});
    // The first lecture sets the grid to match, so the message names 62, the one that differs from
    // it, and not 12.
    const std::string expected = "All lectures must share the same TimeCollection. \"" +
                                 s.lecture(62)->getDescription() + "\" has a different one.";
    EXPECT_EQ(model.bannerMessage(), expected);
    // Both rows get a pick, so that a false canSync below comes from the grid and not from a
    // missing pick.
    tap(model, 12, 101);
    tap(model, 62, 601);
    EXPECT_FALSE(model.canSync());
    // Dismissing clears the message but not the mismatch behind it. A refusal behaves otherwise:
    // there, dismissing opens canSync again.
    model.dismissBanner();
    EXPECT_EQ(model.bannerMessage(), std::nullopt);
    EXPECT_FALSE(model.canSync());
    // Called although canSync is false: the model itself has to turn the call down, not just the
    // button in front of it.
    model.synchronize();
    EXPECT_TRUE(multiSessions().empty());
    // The next load finds the mismatch again and shows it.
    model.loadLectures();
    EXPECT_EQ(model.bannerMessage(), expected);
}

TEST_F(SynchronisationModelTest, TapsPickMoveAndUnpickAndAMultiBoxPicksInEveryRow) {
    auto model = modelOf({12, 21});
    tap(model, 12, 101);
    EXPECT_TRUE(model.isSessionSelected(*s.lecture(12), *s.session(101)));
    // A second tap on the picked session takes the pick back.
    tap(model, 12, 101);
    EXPECT_TRUE(model.selection().empty());
    tap(model, 12, 101);
    tap(model, 21, 201);
    // Row 12 already holds 101, so this tap moves its pick to 102 instead of adding one. The
    // result still lists 12 before 21, though 12 was tapped last.
    tap(model, 12, 102);
    EXPECT_EQ(model.selection(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{12, 102}, {21, 201}}));

    const auto multi = join({{12, 101}, {31, 301}});
    ASSERT_NE(multi, nullptr);
    // Lecture 31 was not asked for. It is pulled in by its link with 12 and placed right after it,
    // ahead of 21.
    auto joined = modelOf({12, 21});
    EXPECT_EQ(shownIds(joined), (std::vector<std::int64_t>{12, 31, 21}));
    // One tap in row 12 picks the joined session in rows 12 and 31, since it stands in both; row
    // 21 stays without a pick.
    joined.onSessionTap(*s.lecture(12), *multi);
    EXPECT_EQ(joined.selection(),
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{12, multi->id}, {31, multi->id}}));
    EXPECT_TRUE(joined.canDesync());
    // The picks now mix a free session with a joined one, and joined picks rule out synchronising.
    tap(joined, 21, 201);
    EXPECT_FALSE(joined.canSync());
    // The tap comes from the other row of the pair, yet it clears both rows. What remains is the
    // pick of 21, which is not joined, so there is nothing to take apart.
    joined.onSessionTap(*s.lecture(31), *multi);
    EXPECT_EQ(joined.selection(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{21, 201}}));
    EXPECT_FALSE(joined.canDesync());
}

TEST_F(SynchronisationModelTest, SynchroniseNeedsTwoFreePicksOfTwoLectures) {
    auto model = modelOf({12, 21});
    tap(model, 12, 101);
    EXPECT_FALSE(model.canSync());
    tap(model, 21, 201);
    EXPECT_TRUE(model.canSync());
    // 202 is locked.
    tap(model, 21, 202);
    EXPECT_FALSE(model.canSync());
}

TEST_F(SynchronisationModelTest, BoxesFollowLengthStatusAndChildren) {
    auto model = modelOf({21, 31});
    // Height grows with length: 202 carries the badge for 3 and is 3 x 70 = 210 high, while 302
    // below has no badge and is 70 high.
    const auto locked = model.box(*s.lecture(21), s.session(202));
    EXPECT_EQ(locked.kind, SyncSessionBox::Kind::regular);
    EXPECT_EQ(locked.width, 130);
    EXPECT_EQ(locked.height, 210);
    EXPECT_EQ(locked.badge, "\u00D73");
    EXPECT_EQ(locked.statusIcon, SessionStatusIcon::padlock);
    const auto empty = model.box(*s.lecture(31), s.session(302));
    EXPECT_EQ(empty.height, 70);
    EXPECT_EQ(empty.badge, std::nullopt);
    // The expected tones come from the same fromBase call, so this checks which base colour the
    // box starts from, not how the tones are worked out.
    const auto tones = SessionTones::fromBase(0xFF43A047);
    EXPECT_EQ(empty.background, tones.background);
    EXPECT_EQ(empty.accent, tones.accent);

    // Without children there are no lectures to take colours from, so the box falls back to one
    // grey stripe and a plain background. The box is asked for directly, so the session need not
    // belong to lecture 21.
    auto lonely = std::make_shared<MultiSession>();
    s.school->addSession(lonely);
    const auto bare = model.box(*s.lecture(21), lonely);
    EXPECT_EQ(bare.kind, SyncSessionBox::Kind::multi);
    EXPECT_EQ(bare.text, "Synced\n0 lectures");
    EXPECT_EQ(bare.stripes, (std::vector<std::uint32_t>{0xFF9AA2AD}));
    EXPECT_EQ(bare.background, 0xFFEAEDF1u);

    auto crowded = std::make_shared<MultiSession>();
    s.school->addSession(crowded);
    // Eight children go past the limit of six stripes. They have no lecture either, so the tooltip
    // can name them by session id alone.
    for (int i = 0; i < 8; ++i) {
        auto child = std::make_shared<Session>();
        s.school->addSession(child);
        ASSERT_TRUE(crowded->addSession(child));
    }
    const auto full = model.box(*s.lecture(21), crowded);
    EXPECT_EQ(full.stripes.size(), 6u);
    EXPECT_EQ(full.stripes.front(), SessionTones::fromBase(0xFF1E88E5).accent);
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // that the text begins with this prefix. The other prefix checks in these tests work the same
    // way.
    EXPECT_EQ(full.tooltip.rfind("Synchronized Sessions (8):\n\n", 0), 0u);
    // The last child is looked up in the tooltip to show that the limit on stripes does not
    // shorten the list of names.
    const auto children = crowded->getChildSessions(2);
    EXPECT_NE(full.tooltip.find("Session " + std::to_string(children.back()->id)), std::string::npos);
    // The heading brings 2 line breaks, and the 7 gaps between 8 one-line entries bring 2 each: 2
    // + 14 = 16, the value of this sum.
    EXPECT_EQ(std::count(full.tooltip.begin(), full.tooltip.end(), '\n'), 2 + 8 + 7 - 1);

    // A box of synchronised lectures names each with its teachers and rooms, under "Synced".
    auto joint = std::make_shared<MultiSession>();
    s.school->addSession(joint);
    ASSERT_TRUE(joint->addSession(s.session(101)));
    ASSERT_TRUE(joint->addSession(s.session(201)));
    const auto synced = model.box(*s.lecture(21), joint);
    const auto lines = text::split(synced.text, '\n');
    // One line for the heading and one for each of the two lectures. The check stops the test
    // before the lines are indexed.
    ASSERT_EQ(lines.size(), 3u) << synced.text;
    EXPECT_EQ(lines[0], "Synced");
    EXPECT_EQ(lines[1].rfind("Maths (Ana", 0), 0u) << synced.text;
}

TEST_F(SynchronisationModelTest, LabelsAndTooltipsNameLectureGroupTeachersAndRooms) {
    EXPECT_EQ(SynchronisationModel::sessionLabel(*s.lecture(12), *s.session(101)).rfind("Maths\n1A\nAna", 0), 0u);
    // An alias of blanks counts as no alias, so the lecture's own name stays in the label. A real
    // alias, set next, takes its place.
    s.lecture(12)->setAlias("  ");
    EXPECT_EQ(SynchronisationModel::sessionLabel(*s.lecture(12), *s.session(101)).rfind("Maths\n", 0), 0u);
    s.lecture(12)->setAlias("Algebra");
    EXPECT_EQ(SynchronisationModel::sessionLabel(*s.lecture(12), *s.session(101)).rfind("Algebra\n1A", 0), 0u);

    // Neither object belongs to a school, so the id is set by hand. With no name, group or teacher
    // to show, the label falls back to the session id and the colour to grey.
    const auto nameless = std::make_shared<GroupSimpleLecture>();
    const auto session = std::make_shared<Session>();
    session->id = 57;
    EXPECT_EQ(SynchronisationModel::sessionLabel(*nameless, *session), "Session 57");
    EXPECT_EQ(SynchronisationModel::lectureColor(*nameless), 0xFF9E9E9Eu);
    EXPECT_EQ(SynchronisationModel::lectureColor(*s.lecture(13)), 0xFFE53935u);

    // Both lectures are taught by Ana but belong to different years, and the join goes through.
    // The next test has the same teacher on two lectures of group 1A, which is refused.
    const auto multi = join({{13, 103}, {31, 301}});
    ASSERT_NE(multi, nullptr);
    const std::string tooltip = SynchronisationModel::multiSessionTooltip(multi->getChildSessions(2));
    // Cuts out the first entry to compare it in full. Were the second entry missing, find would
    // return npos, substr would keep the whole text and the comparison would show it.
    EXPECT_EQ(tooltip.substr(0, tooltip.find("\n\nHistory")),
              "Synchronized Sessions (2):\n\nArt\n Group: Year 1: 1A\n Prof: Ana");
    EXPECT_NE(tooltip.find("\n\nHistory\n Group: Year 2: 2A\n Prof: Ana"), std::string::npos);
}

TEST_F(SynchronisationModelTest, SharedTeacherOfOneCourseIsRefusedAndChangesNothing) {
    const auto before = s.school->sessions().size();
    auto model = modelOf({12, 13});
    tap(model, 12, 101);
    tap(model, 13, 103);
    // canSync looks at the picks and not at teachers or rooms. Those are tested inside
    // synchronize, so the clash comes to light there.
    ASSERT_TRUE(model.canSync());
    model.synchronize();
    EXPECT_EQ(model.refusal(),
              "Cannot synchronize: lectures share professor \"Ana\". Synchronized lectures run at the same time, so "
              "they cannot share a professor.");
    EXPECT_EQ(model.bannerMessage(), model.refusal());
    // A standing refusal blocks another try. The picks are kept, though, so dismissing the banner
    // below is enough to make canSync true again without new taps.
    EXPECT_FALSE(model.canSync());
    EXPECT_EQ(s.school->sessions().size(), before);
    EXPECT_EQ(s.lecture(12)->sessionIDs(), (std::vector<std::string>{"101", "102"}));
    model.dismissBanner();
    EXPECT_TRUE(model.canSync());
}

TEST_F(SynchronisationModelTest, SharedRoomOfOneGroupIsRefused) {
    // Gives Art the room that Maths uses and takes the teacher they share away, since that teacher
    // would bring a refusal of its own and hide the one about the room.
    s.lecture(13)->addRoomID("1");
    s.lecture(13)->removeProfessorID("1");
    auto model = modelOf({12, 13});
    tap(model, 12, 101);
    tap(model, 13, 103);
    model.synchronize();
    EXPECT_EQ(model.refusal(),
              "Cannot synchronize: lectures share room \"R1\". Synchronized lectures run at the same time, so they "
              "cannot share a room.");
    EXPECT_TRUE(multiSessions().empty());
}

// Every pick is tested before one is freed: a refused one would stay out, unplaced, and a
// multi-session of one child would count as a synchronisation.
TEST_F(SynchronisationModelTest, LengthAndWeekGridOfThePicksAreTestedBeforeAnythingChanges) {
    // One row of the table below. The refusal is left empty for the grid case, because that
    // message contains a lecture description that is not known until the case's school has been
    // built.
    struct Case {
        std::int64_t firstLecture, firstSession, secondLecture, secondSession;
        bool otherGrid;
        std::string refusal;
    };
    const std::string sameDuration = "Sessions must have the same duration to synchronize.";
    for (const Case& c : {Case{12, 102, 21, 201, false, sameDuration}, Case{31, 302, 21, 201, false, sameDuration},
                          Case{12, 101, 21, 201, true, ""}}) {
        // Each case changes a session, so each gets a school of its own and cannot disturb the
        // next.
        testing::SyncSchool fresh;
        auto second = fresh.session(c.secondSession);
        // The session gets the other grid, not its lecture. Loading therefore finds no mismatch
        // and canSync stays true, which leaves the discovery to synchronize.
        if (c.otherGrid) second->setTimeCollection(fresh.school->timeCollections().at(1));
        // Placed and fixed beforehand, so that freeing it would show: a joined session ends with
        // day -1 and status free.
        second->day = 2;
        second->hour = 3;
        second->status = SessionStatus::fixed;
        auto given = std::make_shared<SelectedEntities>(
            SelectedEntities{fresh.lecture(c.firstLecture), fresh.lecture(c.secondLecture)});
        SynchronisationModel model(fresh.environment, given);
        model.loadLectures();
        model.onSessionTap(*fresh.lecture(c.firstLecture), *fresh.session(c.firstSession));
        model.onSessionTap(*fresh.lecture(c.secondLecture), *second);
        ASSERT_TRUE(model.canSync());
        const auto before = fresh.school->sessions().size();
        model.synchronize();
        const std::string expected = c.otherGrid ? "All lectures must share the same TimeCollection. \"" +
                                                       fresh.lecture(c.secondLecture)->getDescription() +
                                                       "\" has a different one."
                                                 : c.refusal;
        EXPECT_EQ(model.refusal(), expected);
        EXPECT_EQ(fresh.school->sessions().size(), before);
        EXPECT_EQ(second->day, 2);
        EXPECT_EQ(second->status, SessionStatus::fixed);
        EXPECT_EQ(second->getMultiSession(), nullptr);
        EXPECT_EQ(fresh.lecture(c.firstLecture)->numSynchronisations, 0);
    }
}

TEST_F(SynchronisationModelTest, SynchroniseJoinsThePicksIntoOneNewMultiSession) {
    // Validating first gives a clean start: the count of re-check problems is 0 here, so the 1
    // found after the join must come from the join.
    ASSERT_TRUE(document_testing::runToEnd(s.executor, s.environment->validateTimetable()).ok());
    const auto recheck = [&] {
        // Held in a local so that begin and end below belong to the same list.
        const auto problems = s.environment->problems();
        return std::count_if(problems.begin(), problems.end(),
                             [](const auto& problem) { return problem.title() == "Re-check Required"; });
    };
    EXPECT_EQ(recheck(), 0);
    // A place and a fixed status are set so that the checks after the join can show both being
    // cleared.
    s.session(101)->setLocation(1, 2);
    s.session(101)->status = SessionStatus::fixed;
    const auto before = s.school->sessions().size();
    auto model = modelOf({12, 31});
    tap(model, 12, 101);
    tap(model, 31, 301);
    model.synchronize();
    // The school grows by exactly one: the two joined sessions stay in its list as children of the
    // new one.
    ASSERT_EQ(s.school->sessions().size(), before + 1);
    const auto multi = multiSessions().back();
    EXPECT_EQ(multi->getChildSessions(2), (std::vector<std::shared_ptr<Session>>{s.session(101), s.session(301)}));
    EXPECT_EQ(s.session(101)->day, -1);
    EXPECT_EQ(s.session(101)->status, SessionStatus::free);
    const std::string multiId = std::to_string(multi->id);
    // The new id takes the position of 101, so 102 remains second. Desynchronising relies on the
    // same idea to restore the old order.
    EXPECT_EQ(s.lecture(12)->sessionIDs(), (std::vector<std::string>{multiId, "102"}));
    EXPECT_EQ(s.lecture(31)->sessionIDs(), (std::vector<std::string>{multiId, "302"}));
    EXPECT_EQ(s.lecture(12)->numSynchronisations, 1);
    EXPECT_EQ(s.lecture(31)->numSynchronisations, 1);
    EXPECT_TRUE(model.selection().empty());
    EXPECT_EQ(model.refusal(), std::nullopt);
    EXPECT_EQ(recheck(), 1);

    // The test does not load again, so the rows show that synchronize has refreshed the model by
    // itself.
    const auto rows = model.rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        const auto multis = std::count_if(row.boxes.begin(), row.boxes.end(),
                                          [](const auto& box) { return box.kind == SyncSessionBox::Kind::multi; });
        EXPECT_EQ(multis, 1);
        EXPECT_EQ(row.syncedChip, "1 synced");
    }
}

TEST_F(SynchronisationModelTest, AGroupMultiLectureJoinsAsItsMultiLectureSession) {
    const auto multiLectureSession = std::dynamic_pointer_cast<MultiLectureSession>(s.session(303));
    ASSERT_NE(multiLectureSession, nullptr);
    const auto multi = join({{12, 101}, {32, 303}});
    ASSERT_NE(multi, nullptr);
    // The multi-lecture session goes in as one child, without being split into its parts. Lecture
    // 32 has no other session, so its list shrinks to the new id.
    EXPECT_EQ(multi->getChildSessions(2), (std::vector<std::shared_ptr<Session>>{s.session(101), multiLectureSession}));
    EXPECT_EQ(multiLectureSession->getMultiSession(), multi);
    EXPECT_EQ(s.lecture(32)->sessionIDs(), (std::vector<std::string>{std::to_string(multi->id)}));
    EXPECT_EQ(s.lecture(32)->numSynchronisations, 1);

    // Taking the multi-lecture out gives it its own session back.
    auto model = modelOf({32});
    // Loading 32 brings in 12 through the link, and the tap picks in both rows, so both leave and
    // nothing is left to hold together.
    model.onSessionTap(*s.lecture(32), *multi);
    model.desynchronize();
    EXPECT_EQ(s.lecture(32)->sessionIDs(), (std::vector<std::string>{"303"}));
    EXPECT_EQ(s.lecture(32)->numSynchronisations, 0);
    EXPECT_EQ(multiLectureSession->getMultiSession(), nullptr);
}

TEST_F(SynchronisationModelTest, DesynchroniseOneOfThreeKeepsTwoAndOneOfTwoDissolvesAndRemovesIt) {
    const auto three = join({{12, 101}, {21, 201}, {31, 301}});
    ASSERT_NE(three, nullptr);
    ASSERT_EQ(three->getNumChildSessions(), 3u);
    auto model = modelOf({12});
    // Although 12 alone was given, the rows of 21 and 31 are loaded too, and this tap picks the
    // joined session in all three.
    model.onSessionTap(*s.lecture(12), *three);
    // The other two rows move their picks to sessions of their own, so only Maths leaves.
    tap(model, 21, 202);
    tap(model, 31, 302);
    model.desynchronize();
    EXPECT_EQ(three->getChildSessions(2), (std::vector<std::shared_ptr<Session>>{s.session(201), s.session(301)}));
    EXPECT_EQ(s.lecture(12)->numSynchronisations, 0);
    EXPECT_EQ(s.lecture(12)->sessionIDs(), (std::vector<std::string>{"101", "102"}));
    // The rows are built again from the lecture given at the start. Now that 12 is linked to
    // nothing, 21 and 31 drop out of view.
    EXPECT_EQ(shownIds(model), (std::vector<std::int64_t>{12}));

    auto pair = modelOf({21});
    // Picks the session in the row of 31 as well, so both remaining children go. Each lecture gets
    // its session back in its old position, and the emptied multi-session is removed from the
    // school.
    pair.onSessionTap(*s.lecture(21), *three);
    pair.desynchronize();
    EXPECT_EQ(s.lecture(21)->numSynchronisations, 0);
    EXPECT_EQ(s.lecture(31)->numSynchronisations, 0);
    EXPECT_EQ(s.lecture(21)->sessionIDs(), (std::vector<std::string>{"201", "202"}));
    EXPECT_EQ(s.lecture(31)->sessionIDs(), (std::vector<std::string>{"301", "302"}));
    EXPECT_EQ(s.school->findSessionById(std::to_string(three->id)), nullptr);
    EXPECT_TRUE(multiSessions().empty());
}

}  // namespace
}  // namespace morvalen
