#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/http_client.h"
#include "interfaces/task.h"
#include "services/auth/api_response.h"
#include "utils/owned_json.h"

namespace morvalen {

// The JSON client of the back end. One instance per call; it never throws for anything on the
// wire: every outcome is an ApiResponse, transport failures status 0 with an "error" entry.
// transport is the pinned client (CertificatePinning::createClient) and must outlive the call.
class ApiClient {
public:
    using TokenRejectedHook = std::function<void(const std::string& token)>;

    static constexpr std::chrono::seconds connectTimeout{10};
    // A call that receives nothing for this long ends as a time-out, so a server that accepts
    // and stalls cannot hold the caller for ever.
    static constexpr std::chrono::seconds idleTimeout{30};

    explicit ApiClient(HttpClient& transport, std::optional<std::string> token = std::nullopt);

    Task<ApiResponse> get(std::string path);
    Task<ApiResponse> post(std::string path, const nlohmann::ordered_json& body);
    Task<ApiResponse> put(std::string path, const nlohmann::ordered_json& body);
    // method is one of "GET", "POST", "PUT", "DELETE"; any other answers status 0 at once.
    Task<ApiResponse> request(std::string method, std::string path, OwnedJson body = {});

    // The process-wide hook told of every token the gateway refused (a 401 without "error" to a
    // call that carried a token). Start-up points it at AuthState::rejectToken; empty removes it.
    static void setOnTokenRejected(TokenRejectedHook hook);

private:
    static Task<ApiResponse> _request(HttpClient* transport, std::optional<std::string> token, std::string method,
                                      std::string path, OwnedJson body);

    HttpClient& _transport;
    std::optional<std::string> _token;
};

// A 401 whose body has no "error" key: the gateway no longer accepts the token.
bool isGatewayRejection(const ApiResponse& response);

}  // namespace morvalen
