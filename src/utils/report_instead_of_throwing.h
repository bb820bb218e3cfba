#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace morvalen {

// The one way the core catches on purpose. Some failures must become a message, a problem or a log
// line instead of ending the operation around them: one damaged object of a document must not keep
// the others from loading, the other side of a link failing must not undo this side, a courtesy
// clean-up must not fail the save it follows. `step` runs; a std::exception it throws is handed to
// `report`, whose answer stands in for the step's. Anything else passes through, and code that
// cannot fail is called without it.
template <typename Step, typename Report>
std::invoke_result_t<Step&> reportInsteadOfThrowing(Step&& step, Report&& report) {
    try {
        return step();
    } catch (const std::exception& failure) {
        return report(failure);
    }
}

}  // namespace morvalen
