#pragma once

#include <string>
#include <string_view>

namespace morvalen {

// The bytes decoded by a Windows code page, "cp1250", "cp1251" or "cp1252": bytes below 0x80 as
// themselves, the others by the code page's table, U+FFFD where it defines no character. Never
// fails on the bytes; any other name is an ArgumentError "Unsupported code page: " + name.
std::string decodeWindowsCodePage(std::string_view bytes, std::string_view codePage);

}  // namespace morvalen
