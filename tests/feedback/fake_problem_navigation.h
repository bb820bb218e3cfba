/*
 * Stands in for the navigation hook in tests: it puts itself in place on construction, keeps a
 * copy of each problem passed to it, and can be told to throw instead.
 */
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "feedback/timetable_problem.h"
#include "interfaces/problem_navigation_hook.h"

namespace morvalen::testing {

// Records the problems it is asked to show; installed for its lifetime.
class FakeProblemNavigation : public ProblemNavigationHook {
public:
    FakeProblemNavigation() : _previous(setProblemNavigationHook(this)) {}
    // Puts the earlier hook back, so nested fakes must end in reverse order of creation.
    ~FakeProblemNavigation() override { setProblemNavigationHook(_previous); }
    FakeProblemNavigation(const FakeProblemNavigation&) = delete;
    FakeProblemNavigation& operator=(const FakeProblemNavigation&) = delete;

    void handleProblemNavigation(const TimetableProblem& problem) override {
        // Throws before recording, so a failed call leaves shown as it was.
        if (failWith) throw std::runtime_error(*failWith);
        shown.push_back(problem);
    }

    std::vector<TimetableProblem> shown;
    std::optional<std::string> failWith;

private:
    ProblemNavigationHook* _previous;
};

}  // namespace morvalen::testing
