/*
 * Checks that SeededRandomSource repeats its sequence for a given seed and stays within the bound,
 * and that ScopedRandomSource swaps the process default for the length of a block. The default is
 * reached through a static function, so the scope tests compare addresses as well as drawn
 * numbers.
 */
#include "utils/random_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "exceptions/errors.h"

namespace morvalen {

TEST(RandomSource, SameSeedGivesTheSameSequenceWithinBounds) {
    SeededRandomSource a(42);
    SeededRandomSource b(42);
    SeededRandomSource other(43);
    std::vector<int> fromA, fromB, fromOther;
    std::vector<int> counts(7, 0);
    for (int i = 0; i < 700; ++i) {
        const int value = a.nextInt(7);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 7);
        ++counts[value];
        fromA.push_back(value);
        fromB.push_back(b.nextInt(7));
        fromOther.push_back(other.nextInt(7));
        const double real = a.nextDouble();
        ASSERT_GE(real, 0.0);
        ASSERT_LT(real, 1.0);
        // The doubles are drawn from these sources too, so that all three have made the same calls
        // before the next integer.
        b.nextDouble();
        other.nextDouble();
    }
    EXPECT_EQ(fromA, fromB);
    EXPECT_NE(fromA, fromOther);
    // With 700 draws over seven values about 100 fall on each, which leaves a wide margin above
    // 50.
    for (int count : counts) EXPECT_GT(count, 50);  // every value turns up, none is starved
    EXPECT_EQ(a.nextInt(1), 0);
}

TEST(RandomSource, RejectsABoundThatIsNotPositive) {
    SeededRandomSource source(1);
    EXPECT_THROW(source.nextInt(0), ArgumentError);
    EXPECT_THROW(source.nextInt(-3), ArgumentError);
}

TEST(RandomSource, ScopedSourceReplacesTheProcessDefaultAndPutsItBack) {
    RandomSource& before = RandomSource::processDefault();
    std::vector<int> first, second;
    {
        ScopedRandomSource seeded(7);
        EXPECT_EQ(&RandomSource::processDefault(), &seeded.source());
        for (int i = 0; i < 5; ++i) first.push_back(RandomSource::processDefault().nextInt(1000));
    }
    EXPECT_EQ(&RandomSource::processDefault(), &before);
    {
        // This constructor takes a ready source instead of a seed; with the same seed 7 it must
        // give the same five numbers.
        ScopedRandomSource seeded(std::make_shared<SeededRandomSource>(7));
        for (int i = 0; i < 5; ++i) second.push_back(RandomSource::processDefault().nextInt(1000));
    }
    EXPECT_EQ(first, second);
    EXPECT_THROW(ScopedRandomSource(std::shared_ptr<RandomSource>()), ArgumentError);
}

}  // namespace morvalen
