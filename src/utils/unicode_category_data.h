#pragma once

#include <cstddef>
#include <cstdint>

namespace morvalen::unicode_category {

// An inclusive range of code points.
struct CodePointRange {
    std::uint32_t first;
    std::uint32_t last;
};

// Sorted, disjoint ranges of the general categories L (letters), M (marks) and N (numbers).
extern const CodePointRange letterRanges[];
extern const std::size_t letterRangesSize;
extern const CodePointRange markRanges[];
extern const std::size_t markRangesSize;
extern const CodePointRange numberRanges[];
extern const std::size_t numberRangesSize;

}  // namespace morvalen::unicode_category
