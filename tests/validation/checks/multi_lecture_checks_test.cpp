/*
 * Checks three rules for lectures split into branches: no room on two branches, at least one
 * branch performed, and no required branch skipped or absent. The first tests build a group
 * multi-lecture by hand inside the session school. The later ones load a course with several
 * groups from JSON, because whether a branch is required is decided by the course's sub-lectures.
 * Tests then switch branches on or off, or make them optional, and run the same check again to see
 * problems appear or vanish.
 */
#include "validation/checks/multi_lecture_checks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/multi_lecture_school.h"
#include "validation/checks/check_test_support.h"
#include "validation/validation_context.h"

namespace morvalen {
namespace {

using check_testing::CheckTest;
using check_testing::titlesOf;
using sessions_testing::TestSubLecture;
using Json = nlohmann::ordered_json;

using MultiLectureChecks = CheckTest;

// A branch whose rooms are set directly: documents can hold the same room on two branches, which
// the editing setters refuse.
class RoomedBranch : public TestSubLecture {
public:
    using TestSubLecture::TestSubLecture;
    // Hands out the list exactly as the test assigned it, so two branches can name the same room.
    std::vector<std::shared_ptr<RoomInstance>> getRooms() override { return ownRooms; }
};

TEST_F(MultiLectureChecks, RoomsGivenToSeveralBranchesAreReportedPerRoom) {
    auto first = std::make_shared<RoomedBranch>("Choir", 51);
    auto second = std::make_shared<RoomedBranch>("Band", 52);
    auto multi = s.addMultiLecture({first, second});
    auto anyRoom = std::make_shared<RoomInstance>("Any");
    // With this id the room is the any-room placeholder. Both branches hold it, and sharing it
    // must not count as a duplicate.
    anyRoom->id = School::anyRoomId;
    first->ownRooms = {s.lab, s.hall, anyRoom};
    // The placeholder stands at a different place in each list, so rooms must be matched by
    // identity and not by position.
    second->ownRooms = {anyRoom, s.lab, s.hall};
    DuplicateRoomInMultiLectureCheck check;
    const auto problems = run(check, multi);
    // Three rooms are shared but two problems are expected, Lab before Hall as in both lists. The
    // assertion stops the test here because the lines below index into the result.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(titlesOf(problems), (std::vector<std::string>{"Duplicate room assignment in multi-lecture",
                                                            "Duplicate room assignment in multi-lecture"}));
    ASSERT_TRUE(problems[0].metadata());
    // Counts the branches that hold the room, here Choir and Band.
    EXPECT_EQ((*problems[0].metadata())["numConflicts"], 2);
    EXPECT_EQ((*problems[0].metadata())["roomName"], "Lab");
    EXPECT_EQ((*problems[0].metadata())["subLectureNames"], Json::parse(R"(["Choir", "Band"])"));
    EXPECT_EQ((*problems[1].metadata())["roomName"], "Hall");
    EXPECT_EQ((*problems[1].metadata())["numConflicts"], 2);
    EXPECT_EQ(problems[0].description(),
              "Room \"Lab\" is assigned to multiple sublectures (\"Choir\", \"Band\") in "
              "multi-lecture \"" +
                  multi->getDescription() + "\" for group \"A\". Each sublecture must have a unique room.");
    EXPECT_EQ(problems[0].entityType(), "GroupMultiLecture");

    // The branches keep their duplicate rooms; turning off room use in the school is enough to
    // silence the check.
    s.school->isUseRooms = false;
    EXPECT_TRUE(run(check, multi).empty());
}

TEST_F(MultiLectureChecks, BranchesNotPerformedAtAll) {
    auto first = std::make_shared<TestSubLecture>("Choir", 51);
    auto second = std::make_shared<TestSubLecture>("Band", 52);
    auto multi = s.addMultiLecture({first, second});
    // False means that the group does not perform this branch.
    first->setDoOptional(false);
    second->setDoOptional(false);
    MinimumSublecturePerformanceCheck check;
    const auto problems = run(check, multi);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "No active sublectures");
    EXPECT_EQ((*problems[0].metadata())["numSubLectures"], 2);
    // One performed branch satisfies the rule, even though Choir is still skipped.
    second->setDoOptional(true);
    EXPECT_TRUE(run(check, multi).empty());
    EXPECT_TRUE(run(check, s.mathsA).empty()) << "not a multi-lecture";
}

// The course multi-lecture "Languages" of the multi-lecture school: English (6) and French (7),
// both required unless made optional; groups A, B and C take both branches.
struct RequiredBranchChecks : ::testing::Test {
    // Tests edit this JSON before calling load; later edits do not reach a school that is already
    // built.
    Json body = testing::multiLectureBody();
    std::unique_ptr<testing::MultiLectureSchool> m;
    std::unique_ptr<ValidationContext> context;

    // Must run before the run helper or any access to m, which is null until then. The context is
    // built on the new school, so the school comes first.
    void load() {
        m = std::make_unique<testing::MultiLectureSchool>(body);
        context = std::make_unique<ValidationContext>(m->school);
    }
    // Unlike the helper of CheckTest, this one keeps the context made by load and does not begin a
    // new run. Tests that change branches after loading therefore expect the check to notice
    // within the same context.
    std::vector<TimetableProblem> run(ValidationCheck& check, std::int64_t groupId) {
        return check.check(m->multiOf(groupId), *context);
    }
};

TEST_F(RequiredBranchChecks, ARequiredBranchSkippedOrMissingIsReportedPerBranch) {
    // Group C's French branch belongs to no course sub-lecture: French is missing there.
    body["courses"][0]["studentGroups"][2]["groupLectures"][0]["subLectures"][1]["courseSubLectureID"] = "99";
    load();
    // The first argument is the group's id (11 to 13 for A to C), the second the position of the
    // branch, with English at 0 and French at 1.
    m->branch(12, 0)->setDoOptional(false);  // B skips English
    NonOptionalSublectureCheck check;
    EXPECT_TRUE(run(check, 11).empty()) << "A performs both";

    const auto skipped = run(check, 12);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].title(), "Required sublecture not performed");
    EXPECT_EQ(skipped[0].description(), "Group \"B\" must perform the required sublecture \"English\" from \"" +
                                            m->multiOf(12)->getDescription() +
                                            "\". This sublecture is not marked as optional.");
    EXPECT_EQ(skipped[0].problemType(), ProblemType::noSublecturesAssigned);
    EXPECT_EQ(skipped[0].severity(), ProblemSeverity::error);
    EXPECT_EQ(skipped[0].entityType(), "GroupMultiLecture");
    // The problem is attached to the multi-lecture of group B, while the branch at fault is named
    // only in the metadata below.
    EXPECT_EQ(skipped[0].entityId(), "31");
    EXPECT_EQ((*skipped[0].metadata())["subLectureName"], "English");
    // This is the id of the course's English sub-lecture, written as text.
    EXPECT_EQ((*skipped[0].metadata())["subLectureId"], "6");
    EXPECT_EQ((*skipped[0].metadata())["groupName"], "B");

    const auto missing = run(check, 13);
    ASSERT_EQ(missing.size(), 1u);
    // Group C still has two branches, but none matches the course's French, so the title differs
    // from that of a branch that is present and skipped.
    EXPECT_EQ(missing[0].title(), "Required sublecture missing");
    EXPECT_EQ(missing[0].description(), "Group \"C\" is missing the required sublecture \"French\" from \"" +
                                            m->multiOf(13)->getDescription() + "\".");

    // Both branches skipped: one problem for each, in the course lecture's order.
    m->branch(12, 1)->setDoOptional(false);
    EXPECT_EQ(titlesOf(run(check, 12)),
              (std::vector<std::string>{"Required sublecture not performed", "Required sublecture not performed"}));
    // English made optional: only French is still required.
    m->languages->subLectures().at(0)->optional = true;
    // English is still skipped for B, but an optional branch may be, so the two problems shrink to
    // one.
    const auto frenchOnly = run(check, 12);
    ASSERT_EQ(frenchOnly.size(), 1u);
    EXPECT_EQ((*frenchOnly[0].metadata())["subLectureName"], "French");
}

TEST_F(RequiredBranchChecks, NoBranchPerformedIsFineOnlyWhereEveryBranchIsOptional) {
    load();
    // Group A now performs neither English nor French, while both are still required.
    for (std::size_t branch : {0u, 1u}) m->branch(11, branch)->setDoOptional(false);
    MinimumSublecturePerformanceCheck minimum;
    NonOptionalSublectureCheck required;
    EXPECT_EQ(titlesOf(run(minimum, 11)), std::vector<std::string>{"No active sublectures"});
    // The same state gives one problem per required branch here, against a single one for the
    // whole multi-lecture from the minimum check.
    EXPECT_EQ(run(required, 11).size(), 2u);
    // Changing the course's sub-lectures is enough to quiet both checks, although group A still
    // performs nothing.
    for (const auto& course : m->languages->subLectures()) course->optional = true;
    EXPECT_TRUE(run(minimum, 11).empty());
    EXPECT_TRUE(run(required, 11).empty());
}

}  // namespace
}  // namespace morvalen
