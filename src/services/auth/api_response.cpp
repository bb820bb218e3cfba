/*
 * Holds a call's status with its JSON object; the constructor rejects any other JSON type, so
 * readers can look up keys without checking.
 */
#include "services/auth/api_response.h"

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {

ApiResponse::ApiResponse(int statusCode, const nlohmann::ordered_json& body) : _statusCode(statusCode), _body(body) {
    if (!body.is_object()) {
        throw ArgumentError("An API response body must be a JSON object");
    }
}

ApiResponse ApiResponse::failure(const std::string& message) {
    return ApiResponse(0, nlohmann::ordered_json{{"error", message}});
}

std::string ApiResponse::toString() const {
    // The default dump() is strict and throws if a string holds invalid UTF-8.
    return "ApiResponse(statusCode: " + std::to_string(_statusCode) + ", body: " + _body.get().dump() + ")";
}

}  // namespace morvalen
