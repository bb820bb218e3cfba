#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "utils/base64.h"

namespace morvalen::testing {

// base64url without padding, as tokens carry it.
inline std::string base64Url(const std::string& bytes) {
    std::string text = base64Encode(bytes);
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    for (char& c : text) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return text;
}

// An unsigned-looking token with these claims (the client never checks signatures).
inline std::string makeJwt(const nlohmann::ordered_json& claims) {
    return base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64Url(claims.dump()) + ".c2lnbmF0dXJl";
}

inline long long epochSeconds(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace morvalen::testing
