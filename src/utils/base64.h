#pragma once

#include <string>
#include <string_view>

namespace morvalen {

// Standard Base64 with "=" padding.
std::string base64Encode(std::string_view bytes);
// Strict decoding of standard Base64: the length must be a multiple of 4, padding only at the
// end; anything else throws FormatError.
std::string base64Decode(std::string_view text);

}  // namespace morvalen
