// The program's own __cxa_throw: notes the throw site's stack, then hands over to the C++
// runtime's. Linked into every program that uses the crash reporter; inside the application
// library it binds the library's own throws.

#include <dlfcn.h>
#include <execinfo.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <typeinfo>

#include "services/error/throw_trace.h"

namespace morvalen {
namespace {

struct ThrowRecord {
    const void* object = nullptr;
    int count = 0;
    std::array<void*, ThrowTraces::maxFrames> frames{};
};

struct ThreadThrows {
    std::array<ThrowRecord, ThrowTraces::keptPerThread> records{};
    unsigned next = 0;
};

thread_local ThreadThrows threadThrows;
std::atomic<bool> enabled{false};

// The runtime's own. GCC declares __cxa_throw itself with the type information as a plain
// pointer; clang declares nothing but refuses any type other than <cxxabi.h>'s, which another
// source of a batch may include.
#if defined(__clang__)
using ThrownType = std::type_info;
#else
using ThrownType = void;
#endif
using CxaThrow = void (*)(void*, ThrownType*, void (*)(void*));

CxaThrow runtimeThrow() {
    static CxaThrow found = [] {
        void* symbol = nullptr;
        if (void* runtime = ::dlopen("libstdc++.so.6", RTLD_NOLOAD | RTLD_LAZY)) {
            symbol = ::dlsym(runtime, "__cxa_throw");
        }
        if (symbol == nullptr) {
            symbol = ::dlsym(RTLD_NEXT, "__cxa_throw");
        }
        return reinterpret_cast<CxaThrow>(symbol);
    }();
    return found;
}

}  // namespace

void ThrowTraces::setEnabled(bool on) {
    if (on) {
        // The first backtrace loads the unwinder; do it now rather than at a throw.
        void* frames[4];
        (void)::backtrace(frames, 4);
        (void)runtimeThrow();
    }
    enabled.store(on, std::memory_order_relaxed);
}

bool ThrowTraces::isEnabled() {
    return enabled.load(std::memory_order_relaxed);
}

std::vector<std::uintptr_t> ThrowTraces::of(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    // libstdc++'s exception_ptr holds the address of the thrown object, the one __cxa_throw saw.
    static_assert(sizeof(std::exception_ptr) == sizeof(void*));
    const void* object = *reinterpret_cast<void* const*>(&error);
    const ThreadThrows& mine = threadThrows;
    for (unsigned i = 0; i < keptPerThread; ++i) {
        const ThrowRecord& record = mine.records[(mine.next + keptPerThread - 1 - i) % keptPerThread];
        if (record.object == object && record.count > 0) {
            std::vector<std::uintptr_t> addresses;
            // Frame 0 is our own __cxa_throw.
            for (int k = 1; k < record.count; ++k) {
                addresses.push_back(reinterpret_cast<std::uintptr_t>(record.frames[static_cast<std::size_t>(k)]));
            }
            return addresses;
        }
    }
    return {};
}

std::vector<std::uintptr_t> ThrowTraces::here(int skip) {
    std::array<void*, maxFrames> frames{};
    const int count = ::backtrace(frames.data(), maxFrames);
    std::vector<std::uintptr_t> addresses;
    for (int k = 1 + skip; k < count; ++k) {
        addresses.push_back(reinterpret_cast<std::uintptr_t>(frames[static_cast<std::size_t>(k)]));
    }
    return addresses;
}

}  // namespace morvalen

// The GNU attribute: the standard one may only stand on a first declaration, and <cxxabi.h> may come first.
extern "C" __attribute__((noreturn)) void __cxa_throw(void* object, morvalen::ThrownType* type,
                                                      void (*destroy)(void*)) {
    using namespace morvalen;
    if (enabled.load(std::memory_order_relaxed)) {
        ThreadThrows& mine = threadThrows;
        ThrowRecord& record = mine.records[mine.next % ThrowTraces::keptPerThread];
        mine.next = (mine.next + 1) % ThrowTraces::keptPerThread;
        record.object = object;
        record.count = ::backtrace(record.frames.data(), ThrowTraces::maxFrames);
    }
    const CxaThrow forward = runtimeThrow();
    if (forward == nullptr) {
        std::abort();
    }
    forward(object, type, destroy);
    std::abort();
}
