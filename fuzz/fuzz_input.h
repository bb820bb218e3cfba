#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

// Shared by the harnesses: the fuzzer's bytes as the text a reader is given, and the rule that a
// reader may refuse its input only the way its callers expect (an exception of the standard
// library's family, which every error of the program is). Anything else that escapes aborts, and
// libFuzzer reports it with the input.
namespace morvalen::fuzz {

inline std::string bytesOf(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

template <typename Read>
void refusedOrRead(Read&& read) {
    try {
        read();
    } catch (const std::exception&) {
        // A refusal with a message is what the callers show the user.
    }
}

}  // namespace morvalen::fuzz
