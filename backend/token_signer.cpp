/*
 * Issues and checks tokens made of three base64url parts joined by dots: header, claims and
 * signature. Both directions compute the HMAC over the encoded first two parts, so checking a
 * token never depends on serialising its JSON again. Verification goes from shape to signature,
 * then algorithm, then expiry, and a failed check gives an empty optional.
 */
#include "token_signer.h"

#include "backend_crypto.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace morvalen::backend {

using Json = nlohmann::ordered_json;

TokenSigner::TokenSigner(std::string secret) : _secret(std::move(secret)) {
    // Reads the member because the parameter has already been moved from.
    if (_secret.size() < 32) throw std::invalid_argument("the signing secret must hold at least 32 bytes");
}

std::string TokenSigner::sign(const Json& claims) const {
    // The ordered JSON type keeps insertion order, so the encoded header is the same text for
    // every token.
    const Json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const std::string signingInput = base64UrlEncode(header.dump()) + "." + base64UrlEncode(claims.dump());
    return signingInput + "." + base64UrlEncode(hmacSha256(_secret, signingInput));
}

std::optional<Json> TokenSigner::verify(const std::string& token, std::int64_t nowSeconds) const {
    const auto firstDot = token.find('.');
    if (firstDot == std::string::npos) return std::nullopt;
    const auto secondDot = token.find('.', firstDot + 1);
    if (secondDot == std::string::npos || token.find('.', secondDot + 1) != std::string::npos) return std::nullopt;
    const std::string signingInput = token.substr(0, secondDot);
    const auto signature = base64UrlDecode(std::string_view(token).substr(secondDot + 1));
    // Comes before any JSON parsing, so only text signed with this secret reaches the parser.
    if (!signature || !constantTimeEquals(*signature, hmacSha256(_secret, signingInput))) return std::nullopt;

    const auto headerText = base64UrlDecode(std::string_view(token).substr(0, firstDot));
    const auto payloadText = base64UrlDecode(std::string_view(token).substr(firstDot + 1, secondDot - firstDot - 1));
    if (!headerText || !payloadText) return std::nullopt;
    // With exceptions turned off, bad text gives a discarded value, which the is_object() test
    // then refuses.
    const Json header = Json::parse(*headerText, nullptr, false);
    // contains() must come first, since operator[] on a const object requires the key to exist.
    if (!header.is_object() || !header.contains("alg") || header["alg"] != "HS256") return std::nullopt;
    Json claims = Json::parse(*payloadText, nullptr, false);
    if (!claims.is_object()) return std::nullopt;
    const auto exp = claims.find("exp");
    // A fractional "exp" such as 1000.5 is refused, not truncated, and one equal to the current
    // second already counts as expired.
    if (exp == claims.end() || !exp->is_number_integer() || exp->get<std::int64_t>() <= nowSeconds) return std::nullopt;
    return claims;
}

}  // namespace morvalen::backend
