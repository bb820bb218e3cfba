#pragma once

#include <cstdint>
#include <limits>

namespace morvalen {

// 64-bit arithmetic that stops at the type's edges instead of overflowing. Minute values read from
// files may be anything; sums and products of them must never be undefined behaviour.

inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return result;
}

inline std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return result;
}

inline std::int64_t saturatingMul(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        return (a < 0) == (b < 0) ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return result;
}

// Floor division and the matching non-negative remainder, for a positive divisor.
inline std::int64_t floorDiv(std::int64_t a, std::int64_t divisor) {
    std::int64_t q = a / divisor;
    return (a % divisor != 0 && a < 0) ? q - 1 : q;
}

inline std::int64_t floorMod(std::int64_t a, std::int64_t divisor) {
    std::int64_t r = a % divisor;
    return r < 0 ? r + divisor : r;
}

}  // namespace morvalen
