#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exceptions/errors.h"
#include "interfaces/host_resolver.h"
#include "support/gate.h"

namespace morvalen::testing {

// Answers look-ups from a list of addresses; with `failing` set it throws as a resolver without
// network does. A gate holds the answers.
class FakeHostResolver : public HostResolver {
public:
    std::vector<std::string> addresses;
    bool failing = true;
    int calls = 0;
    std::vector<std::string> hosts;
    std::shared_ptr<Gate> gate;

    Task<std::vector<std::string>> resolve(std::string host) override {
        ++calls;
        hosts.push_back(host);
        std::shared_ptr<Gate> held = gate;
        if (held) {
            auto waiting = held->wait();
            co_await waiting;
        }
        if (failing) {
            throw StateError("Host look-up failed: no network");
        }
        co_return addresses;
    }
};

}  // namespace morvalen::testing
