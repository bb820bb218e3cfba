#include "utils/distribution_generator.h"

#include <limits>

#include "exceptions/errors.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// Lists the non-decreasing lists of exactly `parts` lengths summing to the remainder, in
// ascending order. Every branch it takes ends in a result (the next length never exceeds an
// even share of what is left), so the work is proportional to what it emits.
class PartitionLister {
public:
    PartitionLister(std::vector<std::string>& out, std::size_t limit) : _out(out), _limit(limit) {}

    void list(int remaining, int parts, int smallest) {
        if (_out.size() >= _limit) {
            return;
        }
        if (parts == 1) {
            _current.push_back(remaining);
            emit();
            _current.pop_back();
            return;
        }
        for (int length = smallest; length <= remaining / parts && _out.size() < _limit; ++length) {
            _current.push_back(length);
            list(remaining - length, parts - 1, length);
            _current.pop_back();
        }
    }

private:
    void emit() { _out.push_back(DistributionGenerator::formatDistribution(_current)); }

    std::vector<std::string>& _out;
    std::size_t _limit;
    std::vector<int> _current;
};

}  // namespace

std::vector<std::string> DistributionGenerator::generateDistributions(int total) {
    std::vector<std::string> result;
    if (total < 1 || total > maxTotal) {
        return result;
    }
    // Producing the lists directly in their final order (by number of sessions, most first;
    // each group in ascending order) lets the cut keep exactly the leading entries.
    PartitionLister lister(result, maxResults);
    for (int parts = total; parts >= 1 && result.size() < maxResults; --parts) {
        lister.list(total, parts, 1);
    }
    return result;
}

std::vector<int> DistributionGenerator::parseDistribution(std::string_view text) {
    if (text.empty()) {
        throw FormatError("Distribution string cannot be empty");
    }
    std::vector<int> lengths;
    for (const std::string& piece : text::split(text, '+')) {
        auto value = text::parseDecimalTrimmed(piece);
        if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
            throw FormatError("Invalid distribution format: \"" + std::string(text) + "\". Expected format: \"1+1+2\"");
        }
        lengths.push_back(static_cast<int>(*value));
    }
    return lengths;
}

std::string DistributionGenerator::formatDistribution(const std::vector<int>& lengths) {
    if (lengths.empty()) {
        throw ArgumentError("Distribution array cannot be empty");
    }
    std::vector<std::string> pieces;
    pieces.reserve(lengths.size());
    bool allPositive = true;
    for (int length : lengths) {
        allPositive = allPositive && length >= 1;
        pieces.push_back(std::to_string(length));
    }
    if (!allPositive) {
        throw ArgumentError("Distribution values must be positive, got: [" + text::join(pieces, ", ") + "]");
    }
    return text::join(pieces, "+");
}

}  // namespace morvalen
