/*
 * Checks that surrounding spaces and a sign are accepted, while text that is not entirely a
 * decimal 64-bit integer gives 0 instead of throwing, even at one above INT64_MAX.
 */
#include "utils/conversion_utilities.h"

#include <gtest/gtest.h>

namespace morvalen {
namespace {

TEST(ConversionUtilities, StringToInt) {
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {" 42 ", 42},
        {"-7", -7},
        {"+3", 3},
        {"4.5", 0},
        {"", 0},
        {"abc", 0},
        {"12a", 0},
        {"0x1F", 0},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", 0},
        {"-", 0},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(ConversionUtilities::stringToInt(in), out) << '"' << in << '"';
    }
}

}  // namespace
}  // namespace morvalen
