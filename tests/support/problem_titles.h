#pragma once

#include <string>
#include <vector>

#include "feedback/timetable_problem.h"

namespace morvalen::testing {

// The titles of a problem list in order: what most problem tests compare.
inline std::vector<std::string> titlesOf(const std::vector<TimetableProblem>& problems) {
    std::vector<std::string> titles;
    for (const auto& problem : problems) titles.push_back(problem.title());
    return titles;
}

}  // namespace morvalen::testing
