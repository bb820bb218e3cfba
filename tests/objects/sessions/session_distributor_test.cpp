/*
 * Pins down a value type around a list of integers: construction throws for an empty list but
 * takes zero and negative entries, and the list is written both as a JSON object and as a line of
 * text.
 */
#include "objects/sessions/session_distributor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

TEST(SessionDistributor, RefusesAnEmptyDistributionOnly) {
    EXPECT_THAT([&] { SessionDistributor distributor(std::vector<std::int64_t>{}); },
                ::testing::ThrowsMessage<ArgumentError>(::testing::StrEq("Distribution array cannot be empty")));
    // The values themselves are not checked.
    EXPECT_EQ(SessionDistributor({0}).distribution, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(SessionDistributor({-1, 3}).distribution, (std::vector<std::int64_t>{-1, 3}));
}

// Order and length both count: {2, 1} differs from {1, 2}, from the longer {2, 1, 1} that starts
// with it, and from its own first part {2}.
TEST(SessionDistributor, EqualByEntriesInOrder) {
    const SessionDistributor twoOne({2, 1});
    EXPECT_TRUE(twoOne == twoOne);
    EXPECT_TRUE(twoOne == SessionDistributor({2, 1}));
    EXPECT_FALSE(twoOne == SessionDistributor({1, 2}));
    EXPECT_FALSE(twoOne == SessionDistributor({2, 1, 1}));
    EXPECT_FALSE(twoOne == SessionDistributor({2}));
}

TEST(SessionDistributor, JsonAndText) {
    EXPECT_EQ(SessionDistributor({2, 2}).toJson(), nlohmann::ordered_json::parse(R"({"distribution": [2, 2]})"));
    EXPECT_EQ(SessionDistributor({2, 1, 1}).toString(), "SessionDistributor(distribution: [2, 1, 1])");
    EXPECT_EQ(SessionDistributor({4}).toString(), "SessionDistributor(distribution: [4])");
}

}  // namespace
}  // namespace morvalen
