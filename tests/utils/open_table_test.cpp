/*
 * Runs one scenario on OpenTable with two hash functions: one that passes the key through and one
 * that sends every key to the same slot. Each run inserts 1000 keys, looks them up again and
 * clears the table.
 */
#include "utils/open_table.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace morvalen {
namespace {

// Every key to 0: all keys probe from the same slot, so finding one depends on the probing alone.
struct SameSlot {
    std::uint64_t operator()(std::int64_t) const { return 0; }
};
struct Plain {
    std::uint64_t operator()(std::int64_t key) const { return static_cast<std::uint64_t>(key); }
};

template <typename Mix>
void keepsEveryKeyThroughGrowingAndClearing() {
    OpenTable<std::int64_t, int, Mix> table;
    EXPECT_EQ(table.find(7), nullptr);
    for (std::int64_t key = -500; key < 500; ++key) {
        // Here value is a reference into the table, so the assignment below changes the stored
        // entry despite the const.
        const auto [value, added] = table.tryEmplace(key * 3);
        ASSERT_TRUE(added) << key;
        EXPECT_EQ(value, 0);
        value = static_cast<int>(key);
    }
    EXPECT_EQ(table.size(), 1000u);
    // This is the first key inserted, -500 times 3; finding it again must not reset its value.
    const auto [again, added] = table.tryEmplace(-1500);
    EXPECT_FALSE(added);
    EXPECT_EQ(again, -500);
    for (std::int64_t key = -500; key < 500; ++key) {
        ASSERT_NE(table.find(key * 3), nullptr) << key;
        EXPECT_EQ(*table.find(key * 3), key);
        // Stored keys are multiples of three, so this one is absent and the search has to end
        // without a match.
        EXPECT_EQ(table.find(key * 3 + 1), nullptr);
    }
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(0), nullptr);
    // Key 0 was present before clearing, so being added anew shows that it is gone.
    EXPECT_TRUE(table.tryEmplace(0).second);
}

TEST(OpenTable, KeepsEveryKeyThroughGrowingAndClearing) {
    keepsEveryKeyThroughGrowingAndClearing<Plain>();
    keepsEveryKeyThroughGrowingAndClearing<SameSlot>();
}

}  // namespace
}  // namespace morvalen
