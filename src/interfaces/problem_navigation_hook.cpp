/*
 * Holds one process-wide, non-owning hook pointer; setting it hands back the previous one, so a
 * caller can restore it later.
 */
#include "interfaces/problem_navigation_hook.h"

namespace morvalen {
namespace {

ProblemNavigationHook* installedHook = nullptr;

}  // namespace

ProblemNavigationHook* problemNavigationHook() {
    return installedHook;
}

ProblemNavigationHook* setProblemNavigationHook(ProblemNavigationHook* hook) {
    ProblemNavigationHook* previous = installedHook;
    installedHook = hook;
    return previous;
}

}  // namespace morvalen
