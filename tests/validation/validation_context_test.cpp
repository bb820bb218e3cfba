#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "objects/combined_wisher.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "support/validation_testing.h"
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
                if (expected == CombinedWisher::taken) ++taken;
            }
        }
    }
    EXPECT_GT(taken, 100) << "the school holds resources in many cells";
}

TEST(ValidationContextTest, SessionListsAreReadOncePerContext) {
    const auto school = contextPlacedDemo();
    ValidationContext context(school);
    const auto teacher = school->professors().front();
    const auto& first = context.sessionsOf(*teacher);
    EXPECT_EQ(&first, &context.sessionsOf(*teacher));
    EXPECT_EQ(first, teacher->getSessions());
    EXPECT_EQ(context.school(), school);
    struct Counter {
        int builds = 0;
    };
    int made = 0;
    auto& one = context.shared<Counter>([&] { return Counter{++made}; });
    auto& again = context.shared<Counter>([&] { return Counter{++made}; });
    EXPECT_EQ(&one, &again);
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace morvalen
