#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/http_client.h"
#include "support/gate.h"

namespace morvalen::testing {

// An HTTP client that answers from a handler on the caller's thread, records every request and,
// while a gate is set, holds the answers until it opens.
class FakeHttpClient : public HttpClient {
public:
    using Handler = std::function<HttpOutcome(const HttpRequest&)>;

    std::vector<HttpRequest> requests;
    Handler handler = [](const HttpRequest&) { return HttpOutcome::of(HttpReply{200, "{}"}); };
    std::shared_ptr<Gate> gate;

    // Every request answered with status and body.
    void answer(int status, std::string body) {
        handler = [status, body](const HttpRequest&) { return HttpOutcome::of(HttpReply{status, body}); };
    }
    void fail(HttpFailureKind kind, std::string message) {
        handler = [kind, message](const HttpRequest&) { return HttpOutcome::failed(kind, message); };
    }

    Task<HttpOutcome> send(HttpRequest request) override {
        requests.push_back(request);
        std::shared_ptr<Gate> held = gate;
        if (held) {
            auto waiting = held->wait();
            co_await waiting;
        }
        co_return handler(request);
    }

    // The value of header name in request i; none when it was not sent.
    std::optional<std::string> header(std::size_t i, const std::string& name) const {
        for (const auto& [key, value] : requests.at(i).headers) {
            if (key == name) {
                return value;
            }
        }
        return std::nullopt;
    }
};

}  // namespace morvalen::testing
