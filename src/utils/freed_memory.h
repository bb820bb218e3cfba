#pragma once

namespace morvalen {

// Hands the memory the process has freed back to the system now, rather than when the allocator
// gets round to it: jemalloc's arenas are purged when the program runs on it, glibc's heap is
// trimmed otherwise. Whether the allocator was asked (it may have had nothing to give back).
bool returnFreedMemoryToSystem();

}  // namespace morvalen
