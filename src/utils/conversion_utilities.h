#pragma once

#include <cstdint>
#include <string_view>

namespace morvalen {

class ConversionUtilities {
public:
    ConversionUtilities() = delete;

    // A decimal integer with an optional sign, white space around it allowed; 0 when the text is
    // anything else (empty, letters, a decimal point, hexadecimal, beyond 64 bits).
    static std::int64_t stringToInt(std::string_view text);
};

}  // namespace morvalen
