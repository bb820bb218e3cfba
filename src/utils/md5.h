#pragma once

#include <string>
#include <string_view>

namespace morvalen {

// The MD5 digest of the bytes, as 32 lower-case hexadecimal digits. For identifiers and
// checksums only, never for security.
std::string md5Hex(std::string_view bytes);

}  // namespace morvalen
