#pragma once

#include <optional>
#include <string>

#include "interfaces/executor.h"
#include "interfaces/http_client.h"

namespace morvalen {

// The certificates a client trusts.
struct TlsTrust {
    // PEM certificates; none means the operating system's store.
    std::optional<std::string> certificates;
    // Refuse plain http:// (tokens never travel in the clear).
    bool httpsOnly = true;

    static TlsTrust only(std::string pem) { return TlsTrust{std::move(pem), true}; }
    static TlsTrust system() { return TlsTrust{std::nullopt, true}; }
    // The operating system's store and these certificates besides; the system store alone when
    // its bundle cannot be read.
    static TlsTrust systemAnd(const std::string& pem);
};

// The libcurl client. Each request runs on a worker thread of its own and resumes on the
// executor; peer and host name are always verified, redirects are not followed.
class CurlHttpClient : public HttpClient {
public:
    CurlHttpClient(Executor& executor, TlsTrust trust);

    Task<HttpOutcome> send(HttpRequest request) override;

    // The blocking transfer behind send.
    static HttpOutcome perform(const HttpRequest& request, const TlsTrust& trust);

private:
    Executor& _executor;
    TlsTrust _trust;
};

}  // namespace morvalen
