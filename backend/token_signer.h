#pragma once

// HS256 JSON Web Tokens: the only algorithm this back end issues or accepts.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace morvalen::backend {

class TokenSigner {
public:
    explicit TokenSigner(std::string secret);

    std::string sign(const nlohmann::ordered_json& claims) const;

    // The claims of a token this signer made whose "exp" is an integer later than `nowSeconds`; nothing for a
    // malformed, forged, differently signed ("alg" other than HS256, "none" included) or expired token.
    std::optional<nlohmann::ordered_json> verify(const std::string& token, std::int64_t nowSeconds) const;

private:
    std::string _secret;
};

}  // namespace morvalen::backend
