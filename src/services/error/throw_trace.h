#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace morvalen {

// The stack of the place each exception was thrown from, taken by the program's own
// __cxa_throw on the throwing thread while traces are enabled (the crash reporter enables them).
// The last few throws of each thread are kept, keyed by the thrown object.
class ThrowTraces {
public:
    static constexpr int maxFrames = 48;
    static constexpr int keptPerThread = 16;

    static void setEnabled(bool enabled);
    static bool isEnabled();
    // The return addresses of the throw site of error, innermost first; empty when it was thrown
    // on another thread, before traces were enabled, or by code that bypasses our hook.
    static std::vector<std::uintptr_t> of(const std::exception_ptr& error);
    // The return addresses of the caller (innermost first), skipping `skip` frames.
    static std::vector<std::uintptr_t> here(int skip = 0);
};

// One resolved frame: the module's file, the demangled function (empty when unknown) and where.
struct StackFrame {
    std::uintptr_t address = 0;
    std::string module;
    std::uintptr_t moduleBase = 0;
    std::string function;
    std::uintptr_t symbolAddress = 0;
};

// Resolves addresses by dladdr and demangles the names.
std::vector<StackFrame> resolveFrames(const std::vector<std::uintptr_t>& addresses);
// One line per frame: "#0 module(function+0x1c) [0x7f…]", "#1 module(+0x4a2c0) [0x…]".
std::string formatStackTrace(const std::vector<StackFrame>& frames);
// The demangled name of a mangled type or function name; the name itself when it is not mangled.
std::string demangle(const char* name);
// The type name and what() of an exception ("std::runtime_error", "boom"); a non-standard
// exception gives its type and an empty text.
struct ExceptionDescription {
    std::string type;
    std::string message;
};
ExceptionDescription describeError(const std::exception_ptr& error);

}  // namespace morvalen
