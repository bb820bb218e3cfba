#include "objects/dense_numbers.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/mv_object.h"

namespace morvalen {
namespace {

// A number given in one pass is none in the next and in the other user's pass, and a pass's
// entries stay where they are while later objects are numbered.
TEST(DenseNumbersTest, NumbersBelongToTheirPassAndUserAndEntriesStayPut) {
    std::vector<std::shared_ptr<MVObject>> objects;
    for (int i = 0; i < 3; ++i) objects.push_back(std::make_shared<MVObject>("object " + std::to_string(i)));

    DenseNumbers first(DenseNumbers::User::validation);
    DenseNumbers lookups(DenseNumbers::User::schoolLookups);
    EXPECT_EQ(first.numberOf(*objects[2]), 0u);
    EXPECT_EQ(first.numberOf(*objects[0]), 1u);
    EXPECT_EQ(first.numberOf(*objects[2]), 0u);
    EXPECT_FALSE(first.knownNumber(*objects[1]).has_value());
    // The other user numbers the same objects without disturbing the first's numbers.
    EXPECT_EQ(lookups.numberOf(*objects[0]), 0u);
    EXPECT_EQ(first.knownNumber(*objects[0]), 1u);

    DenseTable<std::string> table(first);
    const std::string& kept = table.put(*objects[2], "two");
    EXPECT_EQ(table.put(*objects[2], "again"), "two") << "the first value stands";
    for (int i = 0; i < 2000; ++i) table.put(*std::make_shared<MVObject>(), "more");
    EXPECT_EQ(&kept, table.find(*objects[2]));
    EXPECT_EQ(table.find(*objects[0]), nullptr);

    // A later pass of the same user knows none of the earlier numbers.
    DenseNumbers second(DenseNumbers::User::validation);
    EXPECT_FALSE(second.knownNumber(*objects[0]).has_value());
    EXPECT_EQ(second.numberOf(*objects[0]), 0u);
    EXPECT_FALSE(first.knownNumber(*objects[0]).has_value()) << "the earlier pass's number was replaced";
    DenseTable<std::string> secondTable(second);
    EXPECT_EQ(secondTable.find(*objects[2]), nullptr);
}

// A table holds just the entries put, in blocks that numbers far apart leave empty between
// them: each entry is let go of once, on clear as when the table goes, and none that was not put.
TEST(DenseNumbersTest, TablesLetGoOfEachEntryPutOnce) {
    DenseNumbers numbers(DenseNumbers::User::validation);
    std::vector<std::shared_ptr<MVObject>> objects;
    for (int i = 0; i < 1000; ++i) objects.push_back(std::make_shared<MVObject>());
    const auto held = std::make_shared<int>(0);
    {
        DenseTable<std::shared_ptr<int>> table(numbers);
        for (const auto& object : objects) numbers.numberOf(*object);
        // Numbers 900, 0, 300 and 600: one entry in each of four blocks, the blocks between none.
        for (const std::size_t at : {900, 0, 300, 600}) table.put(*objects[at], held);
        EXPECT_EQ(held.use_count(), 5);
        EXPECT_EQ(table.find(*objects[1]), nullptr);
        EXPECT_EQ(table.find(*objects[999]), nullptr);
        ASSERT_NE(table.find(*objects[600]), nullptr);
        EXPECT_EQ(*table.find(*objects[600]), held);
        DenseTable<std::shared_ptr<int>> moved(std::move(table));
        EXPECT_EQ(held.use_count(), 5);
        moved.clear();
        EXPECT_EQ(held.use_count(), 1);
        EXPECT_EQ(moved.find(*objects[600]), nullptr);
        moved.put(*objects[999], held);
        EXPECT_EQ(held.use_count(), 2);
    }
    EXPECT_EQ(held.use_count(), 1) << "the table let go of what was put after clearing";
}

}  // namespace
}  // namespace morvalen
