#pragma once

#include <optional>
#include <string>

#include "interfaces/task.h"

namespace morvalen {

// Where a Google ID token comes from: the desktop sign-in through the browser. None when the
// user abandoned it; its own failures (no client configured, no browser, a time-out) throw.
class GoogleIdTokenSource {
public:
    virtual ~GoogleIdTokenSource() = default;
    virtual Task<std::optional<std::string>> obtainIdToken() = 0;
};

}  // namespace morvalen
