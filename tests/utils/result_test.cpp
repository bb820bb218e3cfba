/*
 * Checks that a successful Result yields its value, and that a failed one tests false, keeps its
 * kind and throws StateError with the failure text when asked for a value.
 */
#include "utils/result.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace morvalen {
namespace {

TEST(ResultValue, SuccessHoldsItsValueAndAFailureRefusesToAnswerOne) {
    auto ok = Result<std::string>::ok("saved");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok.value(), "saved");
    EXPECT_EQ(std::move(ok).value(), "saved");

    const auto failed = Result<std::string>::fail("disk full", "io");
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.kind(), "io");
    EXPECT_THAT([&] { (void)failed.value(); }, ::testing::ThrowsMessage<StateError>(::testing::HasSubstr("disk full")));
}

}  // namespace
}  // namespace morvalen
