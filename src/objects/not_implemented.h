#pragma once

#include <string>
#include <string_view>

#include "exceptions/errors.h"

namespace morvalen {

// Marks a member whose behaviour is not built yet: it fails loudly instead of answering a
// plausible but wrong result.
[[noreturn]] inline void notImplementedYet(std::string_view member) {
    throw StateError("Not implemented yet: " + std::string(member));
}

}  // namespace morvalen
