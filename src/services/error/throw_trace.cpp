/*
 * Turns raw return addresses into readable stack lines, and a caught exception into its type name
 * and text. resolveFrames looks each address up in the loaded modules and keeps the input order;
 * formatStackTrace then needs nothing but the resolved frames. Frame names and exception types
 * both pass through demangle. No state is kept between calls.
 */
#include "services/error/throw_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace morvalen {

std::string demangle(const char* name) {
    if (name == nullptr) {
        return "";
    }
    int status = 0;
    // The demangler allocates the text with malloc, so its owner releases it with free.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

std::vector<StackFrame> resolveFrames(const std::vector<std::uintptr_t>& addresses) {
    std::vector<StackFrame> frames;
    frames.reserve(addresses.size());
    for (const auto address : addresses) {
        StackFrame frame;
        frame.address = address;
        // A failed lookup still yields a frame holding just the address, so the result matches the
        // input index for index.
        Dl_info info{};
        // A return address points after the call; one byte back lies inside the calling line.
        if (::dladdr(reinterpret_cast<void*>(address - 1), &info) != 0) {
            if (info.dli_fname != nullptr) {
                frame.module = info.dli_fname;
            }
            frame.moduleBase = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
            if (info.dli_sname != nullptr) {
                frame.function = demangle(info.dli_sname);
                frame.symbolAddress = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::string formatStackTrace(const std::vector<StackFrame>& frames) {
    std::string text;
    char number[64];
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const StackFrame& frame = frames[i];
        if (!text.empty()) {
            text += "\n";
        }
        text += "#" + std::to_string(i) + " ";
        const std::string module =
            frame.module.substr(frame.module.rfind('/') == std::string::npos ? 0 : frame.module.rfind('/') + 1);
        text += module.empty() ? std::string("?") : module;
        if (!frame.function.empty()) {
            std::snprintf(number, sizeof number, "+0x%llx",
                          static_cast<unsigned long long>(frame.address - frame.symbolAddress));
            text += "(" + frame.function + number + ")";
        } else {
            // Without a function the offset counts from the module's base, which stays the same
            // when the module is loaded elsewhere. An unresolved frame has base 0, so address
            // 0x4a2c0 gives "?(+0x4a2c0) [0x4a2c0]".
            std::snprintf(number, sizeof number, "(+0x%llx)",
                          static_cast<unsigned long long>(frame.address - frame.moduleBase));
            text += number;
        }
        std::snprintf(number, sizeof number, " [0x%llx]", static_cast<unsigned long long>(frame.address));
        text += number;
    }
    return text;
}

ExceptionDescription describeError(const std::exception_ptr& error) {
    ExceptionDescription description;
    if (!error) {
        description.type = "unknown";
        return description;
    }
    try {
        // An exception_ptr cannot be inspected directly, so it is rethrown and sorted by the
        // handlers.
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        // For a reference to a polymorphic class, typeid gives the class actually thrown, not
        // std::exception.
        description.type = demangle(typeid(caught).name());
        description.message = caught.what();
    } catch (...) {
        // Works only inside a handler, where the runtime knows the exception being handled; a
        // foreign exception may have no C++ type, hence the null check.
        const std::type_info* type = abi::__cxa_current_exception_type();
        description.type = type != nullptr ? demangle(type->name()) : std::string("unknown");
    }
    return description;
}

}  // namespace morvalen
