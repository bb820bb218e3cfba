#pragma once

#include <cstddef>
#include <cstdint>

namespace morvalen::unicode_case {

// One code point and what it maps to (up to three code points, e.g. ß → S S).
struct CaseMapping {
    std::uint32_t from;
    std::uint8_t length;
    std::uint32_t to[3];
};

// Sorted by `from`.
extern const CaseMapping upperTable[];
extern const std::size_t upperTableSize;
extern const CaseMapping lowerTable[];
extern const std::size_t lowerTableSize;

}  // namespace morvalen::unicode_case
