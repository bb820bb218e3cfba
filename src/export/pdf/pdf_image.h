#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "export/pdf/pdf_layout.h"

namespace morvalen::pdf {

// The picture decoder serves the logo upload as well: it learns what a file holds, and how large,
// before anything decodes it.

// Pictures of more pixels than this are not taken as logos: a small, well-compressed file can
// declare a picture that takes gigabytes to decode.
inline constexpr std::int64_t maxPicturePixels = 40'000'000;

// What a picture says of itself before it is decoded: its format as the picture decoder names it
// ("png", "jpeg", "gif", "bmp", "webp", "svg", "ico", …) and its size in pixels.
struct PictureHeader {
    std::string format;
    int width = 0;
    int height = 0;

    std::int64_t pixels() const { return std::int64_t{width} * std::int64_t{height}; }
};

// Feeds the decoder only as much of the bytes as it needs to learn the picture's format and
// size, and stops it there, before any pixel is decoded. None when the bytes are no picture it
// knows or say no size.
std::optional<PictureHeader> readPictureHeader(std::string_view bytes);

// Whether a picture of that decoder format may carry a file name ending in `extension` (without
// the dot, any letter case): "png" for .png, "jpeg" for .jpg and .jpeg, and so on. An SVG or an
// icon named ".png" is not a PNG.
bool pictureFormatMatchesExtension(std::string_view format, std::string_view extension);

// Logos larger than this are not read.
inline constexpr std::size_t maxImageBytes = 10 * 1024 * 1024;

// Logos are embedded at most this many pixels wide or high: the page shows them a few
// centimetres tall, and a larger picture only makes the file heavier.
inline constexpr int maxEmbeddedSide = 1024;

// Decodes a PNG, JPEG, GIF, BMP or SVG picture, scaled down to fit maxEmbeddedSide; throws
// FormatError for bytes that are no picture or a picture of more than maxPicturePixels (read from
// its header, before decoding).
std::shared_ptr<PdfImage> decodeImage(std::string_view bytes);
// Reads (at most maxImageBytes) and decodes the file; throws on failure.
std::shared_ptr<PdfImage> loadImageFile(const std::filesystem::path& path);

}  // namespace morvalen::pdf
