#pragma once

#include <string>
#include <vector>

namespace morvalen {
class CompiledModel;
}

namespace morvalen::bench {

// Whether a compiled model's solution hint is a solution: every hinted session's other candidates
// (and its not-placed literal) are set false, then clauses, at-most-ones, exactly-ones and the
// bounds of linear constraints are propagated to a fixed point. The constraints found violated
// on the way are described with their variables' names; sessions without a hinted candidate are
// listed by key.
struct HintCheck {
    int hintedSessions = 0;
    std::vector<std::string> unhintedSessions;
    std::vector<std::string> violated;  // at most a few, described
    int violatedCount = 0;
    int unassignedVariables = 0;  // left open by propagation (free to the search)
};

HintCheck checkHint(const CompiledModel& model);

}  // namespace morvalen::bench
