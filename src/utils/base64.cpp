/*
 * Converts bytes to Base64 text and back, moving three bytes as four characters through one 24-bit
 * number. Both directions rest on the same alphabet: the decoder's reverse table is built from it
 * at compile time, so the two cannot drift apart.
 */
#include "utils/base64.h"

#include <array>

#include "exceptions/errors.h"

namespace morvalen {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet stay -1, '=' among them, and that negative value is what the decoder
// rejects.
constexpr std::array<int, 256> decodeTable() {
    std::array<int, 256> table{};
    for (auto& entry : table) {
        entry = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    return table;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups of four: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned value = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                               static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(value >> 18) & 63];
        out += kAlphabet[(value >> 12) & 63];
        out += kAlphabet[(value >> 6) & 63];
        out += kAlphabet[value & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The one or two bytes left over sit at the top of the 24 bits, with zeros below: "M"
        // becomes 0x4D0000, which is written as "TQ==".
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += kAlphabet[(value >> 18) & 63];
        out += kAlphabet[(value >> 12) & 63];
        out += rest == 2 ? kAlphabet[(value >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string base64Decode(std::string_view text) {
    static constexpr auto table = decodeTable();
    if (text.size() % 4 != 0) {
        throw FormatError("Invalid Base64 text: its length is not a multiple of 4");
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        unsigned value = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int digit = 0;
            // Only the last two places of the last group may be padding; an '=' elsewhere goes on
            // to the checks below and throws. A padded place still shifts in six zero bits, so the
            // real bytes keep their position.
            if (c == '=' && last && k >= 2) {
                ++padding;
            } else {
                if (padding > 0) {
                    throw FormatError("Invalid Base64 text: data after padding");
                }
                digit = table[static_cast<unsigned char>(c)];
                if (digit < 0) {
                    throw FormatError("Invalid Base64 text: unexpected character");
                }
            }
            value = (value << 6) | static_cast<unsigned>(digit);
        }
        out += static_cast<char>((value >> 16) & 0xFF);
        // Each '=' stands for one byte fewer: "TQ==" has a padding of 2 and yields one byte.
        if (padding < 2) {
            out += static_cast<char>((value >> 8) & 0xFF);
        }
        if (padding < 1) {
            out += static_cast<char>(value & 0xFF);
        }
    }
    return out;
}

}  // namespace morvalen
