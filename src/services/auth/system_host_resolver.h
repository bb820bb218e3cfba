#pragma once

#include "interfaces/executor.h"
#include "interfaces/host_resolver.h"

namespace morvalen {

// getaddrinfo on a worker thread, resuming on the executor.
class SystemHostResolver : public HostResolver {
public:
    explicit SystemHostResolver(Executor& executor) : _executor(executor) {}
    Task<std::vector<std::string>> resolve(std::string host) override;

    // The blocking look-up behind resolve.
    static std::vector<std::string> lookUp(const std::string& host);

private:
    Executor& _executor;
};

}  // namespace morvalen
