#pragma once

#include <string>
#include <vector>

#include "interfaces/task.h"

namespace morvalen {

// The platform's DNS look-up. resolve gives the numeric addresses of host (any family) in the
// resolver's order, and throws when the look-up fails; the task resumes on the caller's executor.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    virtual Task<std::vector<std::string>> resolve(std::string host) = 0;
};

}  // namespace morvalen
