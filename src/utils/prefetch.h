#pragma once

#include <cstddef>

namespace morvalen {

// Asks the processor to fetch every cache line of an object made by make_shared, its counts
// included, ahead of reading it: a pass over a large school's objects, which lie apart in memory,
// otherwise waits for each in turn.
inline void prefetchShared(const void* object, std::size_t bytes) noexcept {
    constexpr std::size_t cacheLine = 64;
    const auto* first = static_cast<const char*>(object) - 2 * sizeof(void*);
    const auto* end = static_cast<const char*>(object) + bytes;
    for (const char* line = first; line < end; line += cacheLine) __builtin_prefetch(line);
    __builtin_prefetch(end - 1);
}

}  // namespace morvalen
