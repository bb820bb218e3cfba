#pragma once

// Picture files written byte by byte, for tests that must not depend on an encoder: a PNG that
// only declares its size, and a plain grey PNG of any size.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace morvalen::testing {

namespace picture_bytes_detail {

inline std::string bigEndian(std::uint32_t value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
    return out;
}

inline std::uint32_t crc32Of(const std::string& bytes) {
    std::uint32_t value = 0xFFFFFFFFu;
    for (const char c : bytes) {
        value ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
    }
    return ~value;
}

inline std::string chunk(const std::string& type, const std::string& data) {
    return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian(crc32Of(type + data));
}

inline std::string header(std::uint32_t width, std::uint32_t height, char colourType) {
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", bigEndian(width) + bigEndian(height) + std::string{'\x08', colourType, '\0', '\0', '\0'});
}

}  // namespace picture_bytes_detail

// The first chunks of a PNG that declares width × height pixels: enough for a decoder to learn
// the size, far too little to hold the picture (a few dozen bytes standing for gigabytes).
inline std::string pngHeaderDeclaring(std::uint32_t width, std::uint32_t height) {
    using namespace picture_bytes_detail;
    return header(width, height, '\x02') + chunk("IDAT", std::string("\x78\x9c\x62\x60\x00\x00", 6)) +
           chunk("IEND", "");
}

// A mid-grey PNG of width × height pixels, its rows stored without compression.
inline std::string greyPng(std::uint32_t width, std::uint32_t height) {
    using namespace picture_bytes_detail;
    std::string raw;
    raw.reserve((width + 1) * static_cast<std::size_t>(height));
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(width, '\x80');
    }
    std::string stream = "\x78\x01";
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + length >= raw.size();
        stream += static_cast<char>(last ? 1 : 0);
        stream += static_cast<char>(length & 0xFF);
        stream += static_cast<char>(length >> 8);
        stream += static_cast<char>(~length & 0xFF);
        stream += static_cast<char>((~length >> 8) & 0xFF);
        stream.append(raw, at, length);
        if (last) break;
    }
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char c : raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    stream += bigEndian((b << 16) | a);
    return header(width, height, '\0') + chunk("IDAT", stream) + chunk("IEND", "");
}

}  // namespace morvalen::testing
