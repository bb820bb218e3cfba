#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morvalen {

class S;

// What the sessions-per-week picker offers: the counts 1 to the maximum and, when the current
// count lies outside them (a lecture of 0 slots, or more than the grid holds), that count as one
// extra entry so the picker still shows the stored value.
class SessionCountPickerModel {
public:
    SessionCountPickerModel(int count, int maximum);

    const std::vector<int>& counts() const noexcept { return _counts; }
    int selectedIndex() const noexcept { return _selected; }
    // "1 session", "3 sessions", … in the texts' language.
    static std::string label(const S& texts, int count);

private:
    std::vector<int> _counts;
    int _selected = 0;
};

// What the distribution drop-down shows for a count and the current distribution text.
class DistributionDropdownModel {
public:
    // Above this many sessions no choice is offered (the standard distribution is enforced).
    static constexpr int maxChoiceCount = 7;

    DistributionDropdownModel(int count, std::string distribution);

    int count() const noexcept { return _count; }
    const std::string& distribution() const noexcept { return _distribution; }
    // The fixed form: eight sessions or more.
    bool fixedForm() const noexcept { return _count > maxChoiceCount; }
    // Every distribution of the count, more sessions first.
    const std::vector<std::string>& choices() const noexcept { return _choices; }
    // The entry shown: the current text when it is a choice, else the choice with the same
    // lengths in order (2+1 shows 1+2), else the first choice, else "1".
    std::string shown() const;
    // The fixed form's text: the distribution, or the count's ones when it is empty.
    std::string fixedText() const;
    // The error under the drop-down; none in the fixed form and for a count below 1.
    std::optional<std::string> error(const S& texts) const;

    // "Invalid distribution format: …" when the text does not parse, the sum mismatch when its
    // lengths do not add up to the count, else none.
    static std::optional<std::string> _validateDistribution(const S& texts, int count, const std::string& distribution);

private:
    int _count;
    std::string _distribution;
    std::vector<std::string> _choices;
};

}  // namespace morvalen
