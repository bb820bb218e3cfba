#pragma once

// Time-based one-time passwords (RFC 6238 over RFC 4226): HMAC-SHA-1, 30-second steps, 6 digits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvalen::backend {

constexpr std::int64_t totpStepSeconds = 30;

std::int64_t totpStepAt(std::int64_t unixSeconds);

// The code of one time step, zero-padded to `digits`.
std::string totpCode(std::string_view secret, std::int64_t step, int digits = 6);

// The step whose code `code` is, looking one step either side of `unixSeconds`, skipping every step up to
// and including `lastUsedStep` so that a code cannot be replayed. Nothing when no step matches.
std::optional<std::int64_t> matchTotp(std::string_view secret, std::string_view code, std::int64_t unixSeconds,
                                      std::optional<std::int64_t> lastUsedStep);

// The provisioning address an authenticator app reads (its QR code) for `base32Secret`.
std::string totpProvisioningUri(std::string_view issuer, std::string_view account, std::string_view base32Secret);

}  // namespace morvalen::backend
