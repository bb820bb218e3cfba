/*
 * Checks how a session total is split into lists of lengths, and how such lists are read from and
 * written to text like "1+1+2". Generation yields non-decreasing lengths, with more sessions
 * first, and is bounded in both the total and the number of results. Parsing throws FormatError on
 * bad syntax but accepts zero and negative lengths; formatting refuses those with ArgumentError.
 */
#include "utils/distribution_generator.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "exceptions/errors.h"
#include "utils/text.h"

namespace morvalen {
namespace {

using Texts = std::vector<std::string>;

// Returns the message of the expected exception type, so a test can compare the exact text.
// Another exception type passes through and fails the test; a call that throws nothing gives a
// marker that matches no expected message.
template <typename Error, typename Call>
std::string errorOf(Call call) {
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(DistributionGenerator, ListsPartitionsMostSessionsFirst) {
    EXPECT_EQ(DistributionGenerator::generateDistributions(5),
              (Texts{"1+1+1+1+1", "1+1+1+2", "1+1+3", "1+2+2", "1+4", "2+3", "5"}));
    EXPECT_EQ(DistributionGenerator::generateDistributions(4), (Texts{"1+1+1+1", "1+1+2", "1+3", "2+2", "4"}));
    EXPECT_EQ(DistributionGenerator::generateDistributions(2), (Texts{"1+1", "2"}));
    EXPECT_EQ(DistributionGenerator::generateDistributions(1), (Texts{"1"}));
    // Totals below 1 give an empty list, not an error.
    EXPECT_TRUE(DistributionGenerator::generateDistributions(0).empty());
    EXPECT_TRUE(DistributionGenerator::generateDistributions(-3).empty());
    // Ascending by the first differing length within one number of sessions, not by text:
    // "1+1+10" must come after "1+1+2+..." groups and "1+2+9" after "1+1+10".
    const Texts twelve = DistributionGenerator::generateDistributions(12);
    EXPECT_EQ(twelve.size(), 77u);
    // Counted from the end, where the shortest entries are: 12 has 1 partition of one part, 6 of
    // two parts and 12 of three, so this slice holds exactly the three-part group.
    const Texts threeParts(twelve.end() - 12 - 6 - 1, twelve.end() - 6 - 1);
    EXPECT_EQ(threeParts.front(), "1+1+10");
    EXPECT_EQ(threeParts[1], "1+2+9");
    EXPECT_EQ(threeParts.back(), "4+4+4");
}

TEST(DistributionGenerator, EveryEntryIsANonDecreasingPartitionForRealisticTotals) {
    // Partition numbers: the full lists for every total a week grid plausibly holds.
    const std::pair<int, std::size_t> counts[] = {{7, 15}, {8, 22}, {20, 627}, {30, 5604}, {32, 8349}};
    for (const auto& [total, count] : counts) {
        const Texts all = DistributionGenerator::generateDistributions(total);
        ASSERT_EQ(all.size(), count) << total;
        // One more than the longest possible entry, which is all ones, so the first comparison
        // passes.
        std::size_t previousParts = static_cast<std::size_t>(total) + 1;
        for (const std::string& entry : all) {
            const std::vector<int> lengths = DistributionGenerator::parseDistribution(entry);
            EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), 0), total) << entry;
            EXPECT_TRUE(std::is_sorted(lengths.begin(), lengths.end())) << entry;
            // The number of parts may stay equal or fall from one entry to the next, but must not
            // rise.
            EXPECT_LE(lengths.size(), previousParts) << entry;
            previousParts = lengths.size();
        }
    }
}

TEST(DistributionGenerator, HugeTotalsFromFilesAreBounded) {
    // The largest accepted total still returns a list, cut at maxResults; one above it returns
    // nothing at all.
    const Texts many = DistributionGenerator::generateDistributions(DistributionGenerator::maxTotal);
    EXPECT_EQ(many.size(), DistributionGenerator::maxResults);
    EXPECT_EQ(many.front(), text::join(Texts(DistributionGenerator::maxTotal, "1"), "+"));
    // The cut keeps the leading entries of the full order.
    const Texts forty = DistributionGenerator::generateDistributions(40);
    EXPECT_EQ(forty.size(), DistributionGenerator::maxResults);
    // Second in the full order: 38 ones and a 2 make 40, in 39 parts.
    EXPECT_EQ(forty[1], text::join(Texts(38, "1"), "+") + "+2");
    EXPECT_TRUE(DistributionGenerator::generateDistributions(DistributionGenerator::maxTotal + 1).empty());
    EXPECT_TRUE(DistributionGenerator::generateDistributions(2000000000).empty());
}

TEST(DistributionGenerator, ParsesPiecesAsSignedIntegers) {
    EXPECT_EQ(DistributionGenerator::parseDistribution(" 2 + 1 "), (std::vector<int>{2, 1}));
    EXPECT_EQ(DistributionGenerator::parseDistribution("3"), (std::vector<int>{3}));
    // Values are not checked here; the lecture decides what it accepts.
    EXPECT_EQ(DistributionGenerator::parseDistribution("0+-2"), (std::vector<int>{0, -2}));
}

TEST(DistributionGenerator, ParseRefusals) {
    EXPECT_EQ(errorOf<FormatError>([] { DistributionGenerator::parseDistribution(""); }),
              "Distribution string cannot be empty");
    // A lone space is not the empty string, so it gets the format message. "1++2", "+1" and "1+"
    // each leave an empty piece, and the last text exceeds the range of int.
    for (const char* text : {" ", "1+x", "1++2", "+1", "1+", "1.5", "99999999999"}) {
        EXPECT_EQ(errorOf<FormatError>([&] { DistributionGenerator::parseDistribution(text); }),
                  std::string("Invalid distribution format: \"") + text + "\". Expected format: \"1+1+2\"")
            << text;
    }
}

TEST(DistributionGenerator, Format) {
    EXPECT_EQ(DistributionGenerator::formatDistribution({2, 1}), "2+1");
    EXPECT_EQ(DistributionGenerator::formatDistribution({4}), "4");
    EXPECT_EQ(errorOf<ArgumentError>([] { DistributionGenerator::formatDistribution({}); }),
              "Distribution array cannot be empty");
    // One bad value refuses the whole list, and the message prints the list in full, not just the
    // zero.
    EXPECT_EQ(errorOf<ArgumentError>([] {
                  DistributionGenerator::formatDistribution({1, 0, 2});
              }),
              "Distribution values must be positive, got: [1, 0, 2]");
    EXPECT_EQ(errorOf<ArgumentError>([] { DistributionGenerator::formatDistribution({-1}); }),
              "Distribution values must be positive, got: [-1]");
}

}  // namespace
}  // namespace morvalen
