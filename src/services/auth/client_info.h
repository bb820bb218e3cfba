#pragma once

#include <string>

#include "interfaces/task.h"

namespace morvalen {

// The client version every back-end request announces ("X-Client-Version").
class ClientInfo {
public:
    // Empty until init has run; then the application's version, "+" and its build number.
    static std::string version();
    // Reads the version of this build. Start-up does not wait for it.
    static Task<void> init();
    // Tests: set or clear the announced version.
    static void setVersionForTesting(std::string version);
};

}  // namespace morvalen
