#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvalen {

// Text forms of a lecture's distribution (the session lengths in slots, such as 1+1+2) and the
// list of every distribution of a weekly count that the distribution selector offers.
class DistributionGenerator {
public:
    // A weekly count above this is no week grid's; it gets no distributions at all.
    static constexpr int maxTotal = 256;
    // At most this many distributions are listed (every total up to 32 lists all of its own).
    static constexpr std::size_t maxResults = 10000;

    // Every non-decreasing list of lengths summing to total: more sessions first, then
    // ascending by the first length that differs. Empty below 1 and above maxTotal; cut
    // after maxResults entries, so a value read from a file never costs unbounded work.
    static std::vector<std::string> generateDistributions(int total);
    // The lengths the text names ("2 + 1" gives 2, 1). Values are not checked: callers decide.
    // Throws FormatError for an empty text or a piece that is no integer.
    static std::vector<int> parseDistribution(std::string_view text);
    // Lengths joined by "+". Throws ArgumentError for an empty list or a value below 1.
    static std::string formatDistribution(const std::vector<int>& lengths);
};

}  // namespace morvalen
