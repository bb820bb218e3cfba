#include "utils/freed_memory.h"

#include <cstddef>

#include <dlfcn.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace morvalen {

namespace {

using Mallctl = int (*)(const char*, void*, std::size_t*, void*, std::size_t);

// jemalloc's control entry, when the program runs on jemalloc; looked up rather than linked, so
// that the core builds and runs on any allocator (the sanitizers bring their own).
Mallctl jemallocControl() {
    static const auto control = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"));
    return control;
}

}  // namespace

bool returnFreedMemoryToSystem() {
    if (const auto control = jemallocControl()) {
        // 4096 is MALLCTL_ARENAS_ALL: every arena at once.
        return control("arena.4096.purge", nullptr, nullptr, nullptr, 0) == 0;
    }
#ifdef __GLIBC__
    malloc_trim(0);
    return true;
#else
    return false;
#endif
}

}  // namespace morvalen
