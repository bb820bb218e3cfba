#include <gtest/gtest.h>

#include "objects/course.h"
#include "objects/course_simple_lecture.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school.h"
#include "objects/wisher.h"
#include "services/copy/copy_wishes_service.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

TEST(CopyWishesService, CopiesOnlyOntoGoodCellsAndCountsTheRest) {
    auto school = School::create("S");
    auto from = school->addProfessor(std::make_shared<Professor>("Ada"));
    auto to = school->addProfessor(std::make_shared<Professor>("Bo"));
    from->getWisher()->setWish(0, 0, 2);  // onto 0: copied
    from->getWisher()->setWish(0, 1, 2);  // onto 1: skipped
    from->getWisher()->setWish(1, 3, 1);  // onto 0: copied
    to->getWisher()->setWish(0, 1, 1);
    to->getWisher()->setWish(2, 2, 2);  // source 0 here: untouched, not counted
    const CopyWishesResult result = CopyWishesService::copy(from, to);
    EXPECT_EQ(result.copied, 2);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(to->getWisher()->getWish(0, 0), 2);
    EXPECT_EQ(to->getWisher()->getWish(0, 1), 1);
    EXPECT_EQ(to->getWisher()->getWish(1, 3), 1);
    EXPECT_EQ(to->getWisher()->getWish(2, 2), 2);
    EXPECT_FALSE(result.profileCopied);  // the source has no profile
}

TEST(CopyWishesService, SourceCellsBeyondTheTargetGridAreSkipped) {
    auto school = School::create("S");
    auto from = school->addProfessor(std::make_shared<Professor>("Ada"));
    auto small = std::make_shared<TimeCollection>("Small");
    small->initialize(1);
    from->getWisher()->setWish(4, 7, 2);
    from->getWisher()->setWish(0, 0, 1);
    // A target bound to a one-day grid has no cell (4, 7).
    auto lecture = std::make_shared<CourseSimpleLecture>("Maths");
    lecture->getWisher()->setTimeCollection(small);
    const CopyWishesResult result = CopyWishesService::copy(from, lecture);
    EXPECT_EQ(result.copied, 1);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_FALSE(result.profileCopied);
}

TEST(CopyWishesService, TeacherProfileGoesWithTheWishes) {
    auto school = School::create("S");
    auto from = school->addProfessor(std::make_shared<Professor>("Ada"));
    auto to = school->addProfessor(std::make_shared<Professor>("Bo"));
    auto profile = school->addProfessorProfile(std::make_shared<ProfessorProfile>("Compact"));
    from->setProfile(profile);
    const CopyWishesResult result = CopyWishesService::copy(from, to);
    EXPECT_TRUE(result.profileCopied);
    EXPECT_EQ(to->getProfile(), profile);
    EXPECT_FALSE(CopyWishesService::copy(to, to).profileCopied);
}

}  // namespace
}  // namespace morvalen
