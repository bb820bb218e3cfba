#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/task.h"

namespace morvalen {

// One HTTP request as the platform's client sends it.
struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // Sent in this order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    // Time allowed to open the connection, TLS handshake included.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    // Once connected, a request that receives nothing for this long ends as a time-out; zero
    // means no limit.
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(30)};
    // An answer body longer than this ends the request as a failure; zero means no limit.
    std::size_t maxResponseBytes = 0;
};

// Why no response arrived.
enum class HttpFailureKind {
    socket,     // host not found, refused, unreachable, connection time-out
    protocol,   // the peer broke the HTTP exchange, or went silent after connecting
    handshake,  // TLS failed: no trusted chain, a certificate for another name, no common cipher
    other,      // an address that does not parse, anything else
};

struct HttpFailure {
    HttpFailureKind kind = HttpFailureKind::other;
    std::string message;
};

struct HttpReply {
    int status = 0;
    std::string body;
};

// What one request came to: a reply (of any status) or a failure.
struct HttpOutcome {
    std::optional<HttpReply> reply;
    HttpFailure failure;

    bool received() const { return reply.has_value(); }
    static HttpOutcome of(HttpReply reply) { return HttpOutcome{std::move(reply), {}}; }
    static HttpOutcome failed(HttpFailureKind kind, std::string message) {
        return HttpOutcome{std::nullopt, HttpFailure{kind, std::move(message)}};
    }
};

// The platform's HTTP(S) client. send never throws for anything that happens on the wire; the
// task resumes on the executor the client was made for. Calls may overlap.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual Task<HttpOutcome> send(HttpRequest request) = 0;
};

}  // namespace morvalen
