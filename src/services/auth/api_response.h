#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "utils/owned_json.h"

namespace morvalen {

// The outcome of one back-end call: the HTTP status (0 when no response was received or the
// request was never sent) and the decoded JSON object, which is never absent. A body that is
// not a JSON object arrives as {"raw": text}; a transport failure as {"error": message}.
class ApiResponse {
public:
    // body must be a JSON object.
    ApiResponse(int statusCode, const nlohmann::ordered_json& body);
    // Status 0 with {"error": message}.
    static ApiResponse failure(const std::string& message);

    int statusCode() const noexcept { return _statusCode; }
    const nlohmann::ordered_json& body() const { return _body.get(); }
    bool isSuccess() const { return _statusCode >= 200 && _statusCode <= 299; }

    // "ApiResponse(statusCode: 200, body: {...})". Holds the whole body: never log it.
    std::string toString() const;

private:
    int _statusCode;
    OwnedJson _body;
};

}  // namespace morvalen
