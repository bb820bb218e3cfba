#include "interfaces/yield_hook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace morvalen {
namespace {

// A long computation in the shape of the solver's passes: a yield point after every row.
int sumRows(int rows, const YieldHook& yield) {
    int total = 0;
    for (int row = 1; row <= rows; ++row) {
        total += row;
        yield();
    }
    return total;
}

}  // namespace

TEST(YieldHook, DefaultDoesNothingAndATestHookCountsOrCancels) {
    YieldHook none;
    EXPECT_TRUE(none.doesNothing());
    EXPECT_EQ(sumRows(10, none), 55);

    int calls = 0;
    EXPECT_EQ(sumRows(10, YieldHook([&] { ++calls; })), 55);
    EXPECT_EQ(calls, 10);

    calls = 0;
    const YieldHook cancelAtThird([&] {
        if (++calls == 3) throw OperationCancelled();
    });
    EXPECT_THAT([&] { sumRows(10, cancelAtThird); },
                ::testing::ThrowsMessage<OperationCancelled>(::testing::StrEq("Operation cancelled")));
    EXPECT_EQ(calls, 3);
}

}  // namespace morvalen
