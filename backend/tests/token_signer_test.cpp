/*
 * Round-trips tokens through signing and verification with one fixed secret and a clock value
 * passed in as a number, so no result depends on the real time. The first test covers the accepted
 * path and the expiry boundary. The second derives broken tokens, several of them from one good
 * token, and expects no claims from any of them.
 */
#include "token_signer.h"

#include "backend_crypto.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace morvalen::backend {
namespace {

using SignerJson = nlohmann::ordered_json;

// Exactly 32 bytes, the shortest secret the constructor accepts.
const std::string signerSecret(32, 'k');

TEST(TokenSigner, VerifiesItsOwnTokensUntilTheyExpire) {
    const TokenSigner signer(signerSecret);
    const std::string token = signer.sign(SignerJson{{"sub", "cus_1"}, {"exp", 1000}, {"type", "access"}});
    const auto claims = signer.verify(token, 999);
    ASSERT_TRUE(claims);
    EXPECT_EQ((*claims)["sub"], "cus_1");
    // Expiry is exclusive: with "exp" 1000 the token passes at 999 and fails at 1000.
    EXPECT_FALSE(signer.verify(token, 1000));
    EXPECT_EQ(base64UrlDecode(token.substr(0, token.find('.'))), R"({"alg":"HS256","typ":"JWT"})");
}

TEST(TokenSigner, RefusesForgedMalformedAndUnsignedTokens) {
    const TokenSigner signer(signerSecret);
    const TokenSigner other(std::string(32, 'x'));
    const std::string good = signer.sign(SignerJson{{"sub", "cus_1"}, {"exp", 1000}});
    const std::string header = good.substr(0, good.find('.'));
    const std::string signature = good.substr(good.rfind('.') + 1);
    // Pairs a changed payload with the good token's signature. Shape and header stay valid, so the
    // HMAC comparison has to refuse it.
    const std::string raised =
        header + "." + base64UrlEncode(R"({"sub":"cus_1","exp":1000,"role":"admin"})") + "." + signature;
    const std::string noneHeader = base64UrlEncode(R"({"alg":"none","typ":"JWT"})");
    // The trailing dot keeps the count at two, so the token is refused for its empty signature and
    // not for its shape.
    const std::string unsignedToken = noneHeader + "." + base64UrlEncode(R"({"sub":"cus_1","exp":1000})") + ".";
    // An "alg":"none" header with a valid HMAC over it is still refused.
    const std::string noneInput = noneHeader + "." + base64UrlEncode(R"({"sub":"cus_1","exp":1000})");
    const std::string noneSigned = noneInput + "." + base64UrlEncode(hmacSha256(signerSecret, noneInput));
    // This token and the next are correctly signed, so they pass the HMAC check and must fail on
    // "exp" itself.
    const std::string decimalExp = signer.sign(SignerJson{{"sub", "cus_1"}, {"exp", 1000.5}});
    const std::string noExp = signer.sign(SignerJson{{"sub", "cus_1"}});
    for (const std::string& token :
         {other.sign(SignerJson{{"sub", "cus_1"}, {"exp", 1000}}), raised, unsignedToken, noneSigned, decimalExp, noExp,
          good + ".x", good.substr(0, good.rfind('.')), std::string(""), std::string("..")}) {
        // Time 10 is far before 1000, so no refusal here can be put down to expiry.
        EXPECT_FALSE(signer.verify(token, 10)) << token;
    }
    EXPECT_THROW(TokenSigner("short"), std::invalid_argument);
}

}  // namespace
}  // namespace morvalen::backend
