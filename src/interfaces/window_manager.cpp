/*
 * Maps lifecycle states to fixed texts; the results are string literals, so callers need not free
 * them.
 */
#include "interfaces/window_manager.h"

namespace morvalen {

const char* nameOf(LifecycleState state) {
    switch (state) {
        case LifecycleState::resumed:
            return "AppLifecycleState.resumed";
        case LifecycleState::inactive:
            return "AppLifecycleState.inactive";
        case LifecycleState::hidden:
            return "AppLifecycleState.hidden";
        case LifecycleState::paused:
            return "AppLifecycleState.paused";
        case LifecycleState::detached:
            return "AppLifecycleState.detached";
    }
    // Reached only for a value outside the enumerators, as the cases above cover them all.
    return "AppLifecycleState.resumed";
}

}  // namespace morvalen
