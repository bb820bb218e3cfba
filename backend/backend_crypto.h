#pragma once

// Small cryptographic helpers of the stand-in back end, all on OpenSSL's libcrypto.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvalen::backend {

// Bytes from the operating system's secure generator; throws std::runtime_error when it fails.
std::string randomBytes(std::size_t count);

std::string base64UrlEncode(std::string_view bytes);  // without "=" padding
std::optional<std::string> base64UrlDecode(std::string_view text);
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

// RFC 4648 base32 (upper-case, no padding), as authenticator apps take their keys.
std::string base32Encode(std::string_view bytes);
// Accepts lower case, blanks and missing padding, as people type keys by hand.
std::optional<std::string> base32Decode(std::string_view text);

std::string hmacSha1(std::string_view key, std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);
std::string sha256Hex(std::string_view data);
bool constantTimeEquals(std::string_view a, std::string_view b);

// "scrypt$N$r$p$salt$hash" with a fresh 16-byte salt; salt and hash in base64.
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view password, std::string_view stored);

}  // namespace morvalen::backend
