#pragma once

#include <cstddef>
#include <string_view>

namespace morvalen::text {

// Length of the well-formed UTF-8 sequence at `at` (1 for ASCII), or 0 when the bytes there are
// malformed: overlong forms, surrogates and code points past U+10FFFF are refused.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at);

}  // namespace morvalen::text
