/*
 * Checks which teachers and rooms a multi-lecture takes up, given what its branches store. Most
 * cases build a small school from JSON, fetch the multi-lecture with id 11 and compare the ids of
 * the returned objects in order. The last case builds a branch by hand with no school behind it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "services/resource_aggregator.h"
#include "support/multi_lecture_school.h"

namespace morvalen {
namespace {

using testing::Json;

template <typename List>
std::vector<std::int64_t> idsOf(const List& objects) {
    std::vector<std::int64_t> ids;
    for (const auto& object : objects) ids.push_back(object->id);
    return ids;
}

// Group A's branches English and French with the given stored teachers, rooms and flags.
testing::MultiLectureSchool schoolWithBranches(const Json& english, const Json& french) {
    // The body is a local copy and branches a reference into it, so the two updates change what
    // the school is built from. update replaces just the keys given, so a test that leaves out
    // doOptional keeps the body's own value.
    Json body = testing::multiLectureBody();
    Json& branches = body["courses"][0]["studentGroups"][0]["groupLectures"][0]["subLectures"];
    branches[0].update(english);
    branches[1].update(french);
    return testing::MultiLectureSchool(body);
}

TEST(ResourceAggregator, NoPerformedBranchGivesNothing) {
    auto fixture = schoolWithBranches(Json{{"professorIDs", {"1"}}, {"roomIDs", {"1"}}, {"doOptional", false}},
                                      Json{{"professorIDs", {"2"}}, {"roomIDs", {"2"}}, {"doOptional", false}});
    const auto multi = fixture.multiOf(11);
    EXPECT_TRUE(ResourceAggregator::getActiveRooms(*multi).empty());
    EXPECT_TRUE(ResourceAggregator::getActiveProfessors(*multi).empty());
}

TEST(ResourceAggregator, FirstTeacherOfEachBranchOnceAndEveryRoomOnce) {
    // Both branches put teacher 1 first, so the teacher list shrinks to one entry. Rooms keep the
    // order English then French: 2, 1, then 3.
    auto fixture = schoolWithBranches(Json{{"professorIDs", {"1", "2"}}, {"roomIDs", {"2", "1"}}},
                                      Json{{"professorIDs", {"1"}}, {"roomIDs", {"3", "2", "99"}}});
    const auto multi = fixture.multiOf(11);
    // The second teacher of English does not stand in the sessions.
    EXPECT_EQ(idsOf(ResourceAggregator::getActiveProfessors(*multi)), (std::vector<std::int64_t>{1}));
    // Room 2 once at its first place; the unknown room 99 is dropped.
    EXPECT_EQ(idsOf(ResourceAggregator::getActiveRooms(*multi)), (std::vector<std::int64_t>{2, 1, 3}));
}

TEST(ResourceAggregator, OnlyPerformedBranchesCount) {
    // English comes first but is switched off, so its teacher 1 and room 1 must not show up.
    auto fixture = schoolWithBranches(Json{{"professorIDs", {"1"}}, {"roomIDs", {"1"}}, {"doOptional", false}},
                                      Json{{"professorIDs", {"2"}}, {"roomIDs", {"3"}}});
    const auto multi = fixture.multiOf(11);
    EXPECT_EQ(idsOf(ResourceAggregator::getActiveProfessors(*multi)), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(idsOf(ResourceAggregator::getActiveRooms(*multi)), (std::vector<std::int64_t>{3}));
}

TEST(ResourceAggregator, BranchOutsideASchoolGivesNothing) {
    // Parent and branch are linked in both directions, so the empty result comes from the absent
    // school and not from a missing link.
    auto multi = std::make_shared<GroupMultiLecture>("Loose");
    auto branch = GroupSubLecture::fromJson(Json{{"name", "English"}, {"professorIDs", {"1"}}, {"roomIDs", {"1"}}});
    branch->setGroupMultiLecture(multi);
    multi->appendLoadedSubLecture(branch);
    EXPECT_TRUE(ResourceAggregator::getActiveRooms(*multi).empty());
    EXPECT_TRUE(ResourceAggregator::getActiveProfessors(*multi).empty());
}

}  // namespace
}  // namespace morvalen
