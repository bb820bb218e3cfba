/*
 * Works out what two drop-downs offer, show and report, without touching a widget. The
 * distribution model makes its choices once, when built; shown and error then judge the stored
 * text separately, so an entry can stand in for a text that error still reports.
 */
#include "ui/widgets/small_pickers_model.h"

#include <algorithm>
#include <numeric>

#include <exception>
#include "generated/s.h"
#include "utils/distribution_generator.h"

namespace morvalen {

// With a maximum of 3, count 2 gives 1, 2, 3 with index 1 selected; count 0 gives 0, 1, 2, 3 with
// index 0; count 5 gives 1, 2, 3, 5 with index 3.
SessionCountPickerModel::SessionCountPickerModel(int count, int maximum) {
    for (int value = 1; value <= maximum; ++value) _counts.push_back(value);
    if (count < 1) {
        _counts.insert(_counts.begin(), count);
        _selected = 0;
    } else if (count > maximum) {
        _counts.push_back(count);
        _selected = static_cast<int>(_counts.size()) - 1;
    } else {
        _selected = count - 1;
    }
}

std::string SessionCountPickerModel::label(const S& texts, int count) {
    return texts.sessionCountPickerSessions(count);
}

DistributionDropdownModel::DistributionDropdownModel(int count, std::string distribution)
    : _count(count), _distribution(std::move(distribution)) {
    if (!fixedForm()) _choices = DistributionGenerator::generateDistributions(count);
}

std::string DistributionDropdownModel::shown() const {
    if (std::find(_choices.begin(), _choices.end(), _distribution) != _choices.end()) return _distribution;
    try {
        auto lengths = DistributionGenerator::parseDistribution(_distribution);
        std::sort(lengths.begin(), lengths.end());
        // After sorting, the front is the smallest length, so this one test rules out zero and
        // negative lengths.
        if (!lengths.empty() && lengths.front() >= 1) {
            const std::string sorted = DistributionGenerator::formatDistribution(lengths);
            if (std::find(_choices.begin(), _choices.end(), sorted) != _choices.end()) return sorted;
        }
    } catch (const std::exception&) {
        // Not a distribution: the first choice stands in.
    }
    return _choices.empty() ? std::string("1") : _choices.front();
}

std::string DistributionDropdownModel::fixedText() const {
    if (!_distribution.empty()) return _distribution;
    std::string ones;
    // A count of 3 gives "1+1+1"; a count of 0 or less gives an empty text.
    for (int index = 0; index < _count; ++index) ones += index == 0 ? "1" : "+1";
    return ones;
}

std::optional<std::string> DistributionDropdownModel::error(const S& texts) const {
    if (fixedForm() || _count < 1) return std::nullopt;
    return _validateDistribution(texts, _count, _distribution);
}

std::optional<std::string> DistributionDropdownModel::_validateDistribution(const S& texts, int count,
                                                                            const std::string& distribution) {
    std::vector<int> lengths;
    try {
        lengths = DistributionGenerator::parseDistribution(distribution);
    } catch (const std::exception&) {
        return texts.distributionDropdownInvalidFormat(distribution);
    }
    // The 0LL makes the sum a long long, so large lengths typed in the text do not overflow an
    // int. For a count of 3, "2+2" reports 4 against 3.
    const long long sum = std::accumulate(lengths.begin(), lengths.end(), 0LL);
    if (sum != count) return texts.distributionDropdownSumMismatch(sum, count);
    return std::nullopt;
}

}  // namespace morvalen
