#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

#include "export/pdf/pdf_layout.h"

namespace morvalen::pdf {

// Logos larger than this are not read.
inline constexpr std::size_t maxImageBytes = 10 * 1024 * 1024;

// Decodes a PNG, JPEG, GIF, BMP or SVG picture; throws FormatError for bytes that are no picture.
std::shared_ptr<PdfImage> decodeImage(std::string_view bytes);
// Reads (at most maxImageBytes) and decodes the file; throws on failure.
std::shared_ptr<PdfImage> loadImageFile(const std::filesystem::path& path);

}  // namespace morvalen::pdf
