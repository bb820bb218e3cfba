/*
 * Sends JSON requests to the back end and turns each reply or transport failure into an
 * ApiResponse. get(), post() and put() go through request(), which copies what the call needs into
 * the static coroutine _request(). That builds the headers and body, waits for the transport,
 * checks and decodes the reply, and reports a refused token to the hook. The hook is the one piece
 * of state shared by all clients, and it is read and replaced under hookMutex().
 */
#include "services/auth/api_client.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "config/api_config.h"
#include "services/auth/client_info.h"
#include "services/localization/app_strings.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

// A local static is built on first use, and the language makes that thread-safe, so the hook can
// be set during start-up in any order.
std::mutex& hookMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers must hold hookMutex() while they use the returned reference.
ApiClient::TokenRejectedHook& rejectionHook() {
    static ApiClient::TokenRejectedHook hook;
    return hook;
}

bool isValidUtf8(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t value = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if ((byte & 0xE0) == 0xC0) {
            extra = 1;
            value = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            extra = 2;
            value = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            extra = 3;
            value = byte & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the text is refused before it is read.
        if (i + extra >= n) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: C3 A9 starts with 3 and gives (3 << 6) | 0x29
            // = 0xE9.
            value = (value << 6) | (next & 0x3F);
        }
        // The smallest value that needs each length, indexed by the number of extra bytes. C0 80
        // decodes to 0, below 0x80, and is refused as overlong; ED A0 80 decodes to 0xD800, a
        // surrogate, and is refused too.
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (value < least[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// The detail goes to the log while the caller gets bodyText, which may be a more general message.
ApiResponse failed(const std::string& logTag, const std::string& detail, const std::string& bodyText) {
    LogSink::write("[ApiClient] " + logTag + ": " + detail);
    return ApiResponse::failure(bodyText);
}

}  // namespace

ApiClient::ApiClient(HttpClient& transport, std::optional<std::string> token)
    : _transport(transport), _token(std::move(token)) {}

Task<ApiResponse> ApiClient::get(std::string path) {
    return request("GET", std::move(path));
}

Task<ApiResponse> ApiClient::post(std::string path, const nlohmann::ordered_json& body) {
    return request("POST", std::move(path), OwnedJson(body));
}

Task<ApiResponse> ApiClient::put(std::string path, const nlohmann::ordered_json& body) {
    return request("PUT", std::move(path), OwnedJson(body));
}

Task<ApiResponse> ApiClient::request(std::string method, std::string path, OwnedJson body) {
    // Everything the call needs is copied into its frame: the client may be gone before it runs.
    return _request(&_transport, _token, std::move(method), std::move(path), std::move(body));
}

void ApiClient::setOnTokenRejected(TokenRejectedHook hook) {
    std::lock_guard lock(hookMutex());
    rejectionHook() = std::move(hook);
}

Task<ApiResponse> ApiClient::_request(HttpClient* transport, std::optional<std::string> token, std::string method,
                                      std::string path, OwnedJson body) {
    if (method != "GET" && method != "POST" && method != "PUT" && method != "DELETE") {
        co_return ApiResponse::failure("Unsupported HTTP method: " + method);
    }
    // An empty token counts as none: no Authorization header is sent and the hook is not called
    // for it.
    const bool tokened = token && !token->empty();

    HttpRequest request;
    request.method = method;
    request.url = apiBaseUrl() + path;
    request.connectTimeout = connectTimeout;
    request.idleTimeout = idleTimeout;
    request.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    if (tokened) {
        request.headers.emplace_back("Authorization", "Bearer " + *token);
    }
    request.headers.emplace_back("X-Client-Platform", "linux");
    if (const std::string version = ClientInfo::version(); !version.empty()) {
        request.headers.emplace_back("X-Client-Version", version);
    }
    request.headers.emplace_back("Accept-Language", appStrings().localeName());
    if (body) {
        // With the replace handler, invalid UTF-8 inside a string becomes U+FFFD; the default
        // handler would throw here.
        request.body = body.get().dump(-1, ' ', false, Json::error_handler_t::replace);
    }

    HttpOutcome outcome;
    try {
        auto sending = transport->send(std::move(request));
        outcome = co_await sending;
    } catch (const std::exception& error) {
        // Covers a transport that throws; failures it reports in the outcome are handled below.
        co_return failed("Unexpected error", error.what(), "Unexpected error: " + std::string(error.what()));
    }
    if (!outcome.received()) {
        const auto& failure = outcome.failure;
        switch (failure.kind) {
            case HttpFailureKind::socket:
                co_return failed("SocketException", failure.message, "Network error: unable to connect to server.");
            case HttpFailureKind::protocol:
                co_return failed("HttpException", failure.message, "HTTP error: " + failure.message);
            case HttpFailureKind::handshake:
                co_return failed("HandshakeException", failure.message, "SSL/TLS handshake failed.");
            case HttpFailureKind::other:
                break;
        }
        co_return failed("Unexpected error", failure.message, "Unexpected error: " + failure.message);
    }

    const HttpReply& reply = *outcome.reply;
    // Checked before decoding because a body that is not a JSON object is stored as text under
    // "raw", and a strict dump() of invalid UTF-8 would throw later.
    if (!isValidUtf8(reply.body)) {
        co_return failed("Unexpected error", "the response is not valid UTF-8",
                         "Unexpected error: FormatException: the response is not valid UTF-8");
    }
    // With exceptions off, bad JSON gives a discarded value, which is not an object. Both an empty
    // body and "[1,2]" therefore end up under "raw".
    Json decoded = Json::parse(reply.body, nullptr, false);
    Json object = decoded.is_object() ? std::move(decoded) : Json{{"raw", reply.body}};
    ApiResponse response(reply.status, object);

    if (tokened && isGatewayRejection(response)) {
        TokenRejectedHook hook;
        {
            std::lock_guard lock(hookMutex());
            // The hook is copied under the lock and called after its release, so it may itself
            // call setOnTokenRejected() without a deadlock.
            hook = rejectionHook();
        }
        if (hook) {
            hook(*token);
        }
    }
    co_return response;
}

bool isGatewayRejection(const ApiResponse& response) {
    // A 401 with a non-JSON body counts as well, since it arrives with only a "raw" key.
    return response.statusCode() == 401 && !response.body().contains("error");
}

}  // namespace morvalen
