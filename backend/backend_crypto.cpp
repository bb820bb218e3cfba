/*
 * Turns bytes into text and back, and wraps libcrypto's digests, random generator and scrypt for
 * the rest of the back end. Decoders report malformed text with an empty optional, while a failing
 * libcrypto call throws std::runtime_error. Password hashes are self-describing texts:
 * hashPassword joins the cost numbers, a random salt and the derived key, and verifyPassword
 * splits such a text, derives again with the numbers found in it and compares. The functions share
 * no mutable state, so threads can call them side by side.
 */
#include "backend_crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace morvalen::backend {
namespace {

// With these values scrypt's table takes 128 * N * r = 128 * 16384 * 8 bytes, 16 MiB, well under
// scryptMaxMemory. Each stored hash carries its own N, r and p, so new values here leave older
// hashes verifiable.
constexpr std::uint64_t scryptN = 1u << 14;
constexpr std::uint64_t scryptR = 8;
constexpr std::uint64_t scryptP = 1;
constexpr std::size_t scryptKeyLength = 32;
constexpr std::uint64_t scryptMaxMemory = 64ull * 1024 * 1024;

constexpr std::string_view base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view base32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

std::string encodeBase64With(std::string_view bytes, char c62, char c63, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    auto symbol = [&](unsigned v) {
        if (v == 62) return c62;
        if (v == 63) return c63;
        return base64Alphabet[v];
    };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += symbol((v >> 18) & 63);
        out += symbol((v >> 12) & 63);
        out += symbol((v >> 6) & 63);
        out += symbol(v & 63);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes remain and the missing ones count as zero. For "M" (77), v is 77 << 16,
        // which gives symbols 19 and 16, so "TQ", or "TQ==" when padded.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += symbol((v >> 18) & 63);
        out += symbol((v >> 12) & 63);
        if (rest == 2) out += symbol((v >> 6) & 63);
        if (pad) out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

std::optional<std::string> decodeBase64With(std::string_view text, char c62, char c63, bool padAllowed) {
    if (padAllowed) {
        while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    }
    // Each symbol carries 6 bits, so a single symbol beyond the groups of four cannot complete a
    // byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        unsigned v;
        if (c == c62) {
            v = 62;
        } else if (c == c63) {
            v = 63;
        } else {
            const auto pos = base64Alphabet.find(c);
            // The last two places of the shared alphabet are '+' and '/'. Refusing them here keeps
            // them out of URL-safe text, where c62 and c63 are '-' and '_'.
            if (pos == std::string_view::npos || pos >= 62) return std::nullopt;
            v = static_cast<unsigned>(pos);
        }
        // Older bits may run off the top of the buffer, as their bytes are already written. "TQ"
        // gives 19 << 6 | 16 = 1232: the byte is 1232 >> 4 = 77 and the low four bits are 0. "TR"
        // would leave a 1 there and is refused below.
        buffer = (buffer << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    // Leftover bits must be zero, so that each text has one decoding.
    if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

std::string hmac(const EVP_MD* md, std::string_view key, std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int length = 0;
    if (HMAC(md, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
             data.size(), out.data(), &length) == nullptr) {
        throw std::runtime_error("HMAC failed");
    }
    return std::string(reinterpret_cast<const char*>(out.data()), length);
}

std::string scrypt(std::string_view password, std::string_view salt, std::uint64_t n, std::uint64_t r, std::uint64_t p,
                   std::size_t length) {
    std::string key(length, '\0');
    if (EVP_PBE_scrypt(password.data(), password.size(), reinterpret_cast<const unsigned char*>(salt.data()),
                       salt.size(), n, r, p, scryptMaxMemory, reinterpret_cast<unsigned char*>(key.data()),
                       key.size()) != 1) {
        throw std::runtime_error("scrypt failed");
    }
    return key;
}

std::optional<std::uint64_t> parseNumber(std::string_view text) {
    std::uint64_t value = 0;
    // from_chars takes neither a sign nor blanks for an unsigned value and reports overflow. The
    // test of end refuses a number with text after it, such as "12x", and empty text is an error
    // as well.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string randomBytes(std::size_t count) {
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        throw std::runtime_error("secure random bytes unavailable");
    }
    return out;
}

std::string base64UrlEncode(std::string_view bytes) {
    return encodeBase64With(bytes, '-', '_', false);
}
std::optional<std::string> base64UrlDecode(std::string_view text) {
    return decodeBase64With(text, '-', '_', false);
}
std::string base64Encode(std::string_view bytes) {
    return encodeBase64With(bytes, '+', '/', true);
}
std::optional<std::string> base64Decode(std::string_view text) {
    return decodeBase64With(text, '+', '/', true);
}

std::string base32Encode(std::string_view bytes) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : bytes) {
        buffer = (buffer << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out += base32Alphabet[(buffer >> bits) & 31];
        }
    }
    // The last bits are moved to the top of a five-bit group. The byte 255 gives 31 ('7') with
    // three bits left, then (255 << 2) & 31 = 28 ('4'), hence "74".
    if (bits > 0) out += base32Alphabet[(buffer << (5 - bits)) & 31];
    return out;
}

std::optional<std::string> base32Decode(std::string_view text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == ' ' || c == '-' || c == '=') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const auto pos = base32Alphabet.find(c);
        if (pos == std::string_view::npos) return std::nullopt;
        // At most seven bits wait here before five more arrive, so 16 bits are enough. Bits still
        // waiting at the end of the text are dropped without a check.
        buffer = ((buffer << 5) | static_cast<unsigned>(pos)) & 0xFFFF;
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

std::string hmacSha1(std::string_view key, std::string_view data) {
    return hmac(EVP_sha1(), key, data);
}
std::string hmacSha256(std::string_view key, std::string_view data) {
    return hmac(EVP_sha256(), key, data);
}

std::string sha256Hex(std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    // The sizes must match first, because CRYPTO_memcmp reads a.size() bytes from both sides. Its
    // time does not depend on where the contents differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hashPassword(std::string_view password) {
    const std::string salt = randomBytes(16);
    const std::string key = scrypt(password, salt, scryptN, scryptR, scryptP, scryptKeyLength);
    // '$' is not in the base64 alphabet, so verifyPassword can split the text at it without any
    // escaping.
    return "scrypt$" + std::to_string(scryptN) + "$" + std::to_string(scryptR) + "$" + std::to_string(scryptP) + "$" +
           base64Encode(salt) + "$" + base64Encode(key);
}

bool verifyPassword(std::string_view password, std::string_view stored) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = stored.find('$', start);
        // The last part runs to the end of the text. An empty text yields one empty part and fails
        // the count below.
        parts.push_back(stored.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (parts.size() != 6 || parts[0] != "scrypt") return false;
    const auto n = parseNumber(parts[1]);
    const auto r = parseNumber(parts[2]);
    const auto p = parseNumber(parts[3]);
    const auto salt = base64Decode(parts[4]);
    const auto expected = base64Decode(parts[5]);
    // Parameters outside what this program writes are refused rather than run.
    if (!n || !r || !p || !salt || !expected || *n < 2 || *n > (1u << 20) || *r == 0 || *r > 32 || *p == 0 || *p > 16 ||
        expected->empty() || expected->size() > 64) {
        return false;
    }
    try {
        // The stored key's length sets how many bytes are derived, so both sides have equal size.
        // Numbers within the ranges above can still be refused by scrypt, for example N = 2^20
        // with r = 8, which needs 1 GiB; that counts as a mismatch, not as an error.
        return constantTimeEquals(scrypt(password, *salt, *n, *r, *p, expected->size()), *expected);
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace morvalen::backend
