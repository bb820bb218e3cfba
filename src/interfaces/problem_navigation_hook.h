#pragma once

namespace morvalen {

class TimetableProblem;

// What the application shell offers problem records: bring the active document window forward
// and select the problem's object in its school tree. The GUI environment implements it;
// headless runs have none.
class ProblemNavigationHook {
public:
    virtual ~ProblemNavigationHook() = default;
    virtual void handleProblemNavigation(const TimetableProblem& problem) = 0;
};

// The process-wide hook, or null when no GUI environment exists.
ProblemNavigationHook* problemNavigationHook();
// Installs the hook (null removes it); returns the previous one. The caller keeps it alive
// while installed.
ProblemNavigationHook* setProblemNavigationHook(ProblemNavigationHook* hook);

}  // namespace morvalen
