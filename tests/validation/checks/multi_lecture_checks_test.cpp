#include "validation/checks/multi_lecture_checks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "validation/checks/check_test_support.h"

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
    std::vector<std::shared_ptr<RoomInstance>> getRooms() override { return ownRooms; }
};

TEST_F(MultiLectureChecks, RoomsGivenToSeveralBranchesAreReportedPerRoom) {
    auto first = std::make_shared<RoomedBranch>("Choir", 51);
    auto second = std::make_shared<RoomedBranch>("Band", 52);
    auto multi = s.addMultiLecture({first, second});
    auto anyRoom = std::make_shared<RoomInstance>("Any");
    anyRoom->id = School::anyRoomId;
    first->ownRooms = {s.lab, s.hall, anyRoom};
    second->ownRooms = {anyRoom, s.lab, s.hall};
    DuplicateRoomInMultiLectureCheck check;
    const auto problems = run(check, multi);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(titlesOf(problems), (std::vector<std::string>{"Duplicate room assignment in multi-lecture",
                                                            "Duplicate room assignment in multi-lecture"}));
    ASSERT_TRUE(problems[0].metadata());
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

    s.school->isUseRooms = false;
    EXPECT_TRUE(run(check, multi).empty());
}

TEST_F(MultiLectureChecks, BranchesNotPerformedAtAll) {
    auto first = std::make_shared<TestSubLecture>("Choir", 51);
    auto second = std::make_shared<TestSubLecture>("Band", 52);
    auto multi = s.addMultiLecture({first, second});
    first->setDoOptional(false);
    second->setDoOptional(false);
    MinimumSublecturePerformanceCheck check;
    const auto problems = run(check, multi);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "No active sublectures");
    EXPECT_EQ((*problems[0].metadata())["numSubLectures"], 2);
    second->setDoOptional(true);
    EXPECT_TRUE(run(check, multi).empty());
    EXPECT_TRUE(run(check, s.mathsA).empty()) << "not a multi-lecture";
}

}  // namespace
}  // namespace morvalen
