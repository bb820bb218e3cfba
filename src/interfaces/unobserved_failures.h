#pragma once

#include <exception>
#include <functional>

namespace morvalen {

// Told of every failure of a started task that has no completion callback (after the log
// line); the crash reporter installs one. Empty removes it.
using UnobservedFailureHandler = std::function<void(const std::exception_ptr&)>;
void setUnobservedFailureHandler(UnobservedFailureHandler handler);

}  // namespace morvalen
