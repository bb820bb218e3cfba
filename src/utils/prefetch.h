#pragma once

#include <cstddef>
#include <cstdint>

namespace morvalen {

// Asks the processor to fetch every cache line of an object made by make_shared, its counts
// included, ahead of reading it: a pass over a large school's objects, which lie apart in memory,
// otherwise waits for each in turn.
// Only addresses are computed: the counts of an object made otherwise lie elsewhere, and a
// prefetch of an address that is not the object's reads nothing and cannot fault.
inline void prefetchShared(const void* object, std::size_t bytes) noexcept {
    constexpr std::uintptr_t cacheLine = 64;
    const auto at = reinterpret_cast<std::uintptr_t>(object);
    const auto end = at + bytes;
    for (auto line = at - 2 * sizeof(void*); line < end; line += cacheLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    __builtin_prefetch(reinterpret_cast<const void*>(end - 1));
}

}  // namespace morvalen
