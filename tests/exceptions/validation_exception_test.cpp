/*
 * Checks that a validation exception returns its message unchanged from what(), while toString()
 * puts the class name before it.
 */
#include "exceptions/validation_exception.h"

#include <gtest/gtest.h>

namespace morvalen {
namespace {

TEST(ValidationException, MessageAndTextForm) {
    const ValidationException e("Distribution sum mismatch");
    EXPECT_STREQ(e.what(), "Distribution sum mismatch");
    EXPECT_EQ(e.toString(), "ValidationException: Distribution sum mismatch");
}

}  // namespace
}  // namespace morvalen
