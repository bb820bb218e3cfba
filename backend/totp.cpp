/*
 * Turns a Unix time into a step number, the step into an HMAC-SHA-1 message, and the digest into a
 * short decimal code. Matching recomputes the codes of the neighbouring steps and returns the step
 * that fits. Nothing is stored here, so replay protection depends on the caller keeping that step
 * and passing it back as the last used one.
 */
#include "totp.h"

#include "backend_crypto.h"

#include <algorithm>
#include <array>

namespace morvalen::backend {
namespace {

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes. A colon in the text
// is escaped too, which leaves the label's separator as its only literal colon.
std::string percentEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would index outside the hex table. '+' is 0x2B and gives
    // "%2B".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '@') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::int64_t totpStepAt(std::int64_t unixSeconds) {
    // Integer division truncates toward zero, so negative times are shifted first to round down:
    // -1 gives (-1 - 29) / 30 = -1, not 0.
    return unixSeconds >= 0 ? unixSeconds / totpStepSeconds : (unixSeconds - totpStepSeconds + 1) / totpStepSeconds;
}

std::string totpCode(std::string_view secret, std::int64_t step, int digits) {
    std::array<char, 8> counter{};
    auto value = static_cast<std::uint64_t>(step);
    // Fills the counter from its last byte backwards, giving big-endian order: step 1 is seven
    // zero bytes and then 1.
    for (int i = 7; i >= 0; --i) {
        counter[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    const std::string mac = hmacSha1(secret, std::string_view(counter.data(), counter.size()));
    // The low four bits give an offset of 0 to 15, so the four bytes read from there end at index
    // 18 at most, inside a 20-byte SHA-1 digest.
    const auto offset = static_cast<std::size_t>(static_cast<unsigned char>(mac.back()) & 0x0F);
    // The 0x7F mask drops the top bit, leaving a 31-bit value, and the unsigned casts prevent sign
    // extension from spilling into the higher bytes.
    const std::uint32_t binary = ((static_cast<unsigned char>(mac[offset]) & 0x7Fu) << 24) |
                                 (static_cast<unsigned char>(mac[offset + 1]) << 16) |
                                 (static_cast<unsigned char>(mac[offset + 2]) << 8) |
                                 static_cast<unsigned char>(mac[offset + 3]);
    std::uint32_t modulus = 1;
    // Ten to the ninth is the largest power that fits in 32 bits, so `digits` must not exceed 9.
    for (int i = 0; i < digits; ++i) modulus *= 10;
    // The conversion loses leading zeros, so 7081804 at eight digits is padded back to "07081804".
    std::string code = std::to_string(binary % modulus);
    if (code.size() < static_cast<std::size_t>(digits))
        code.insert(0, static_cast<std::size_t>(digits) - code.size(), '0');
    return code;
}

std::optional<std::int64_t> matchTotp(std::string_view secret, std::string_view code, std::int64_t unixSeconds,
                                      std::optional<std::int64_t> lastUsedStep) {
    if (code.size() != 6 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const std::int64_t now = totpStepAt(unixSeconds);
    // Goes from the earliest step to the latest. If the current step is 100 and 100 was the last
    // used, only 101 is tried.
    for (std::int64_t step = now - 1; step <= now + 1; ++step) {
        if (lastUsedStep && step <= *lastUsedStep) continue;
        if (constantTimeEquals(totpCode(secret, step), code)) return step;
    }
    return std::nullopt;
}

// The digits and period written here must agree with the default of totpCode and with
// totpStepSeconds, or apps would show codes that never match. The secret is inserted without
// escaping.
std::string totpProvisioningUri(std::string_view issuer, std::string_view account, std::string_view base32Secret) {
    const std::string label = percentEncode(issuer) + ":" + percentEncode(account);
    return "otpauth://totp/" + label + "?secret=" + std::string(base32Secret) + "&issuer=" + percentEncode(issuer) +
           "&algorithm=SHA1&digits=6&period=30";
}

}  // namespace morvalen::backend
