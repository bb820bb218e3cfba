#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvalen {

class Directories;

// The file of a school's logo setting. The program stores bare file names of pictures uploaded
// into the "logos" folder of the application-support directory; only those are read. Any other
// value (a path, "..", an empty name) is no school logo, so a received document can never make an
// export publish some other local file. None as well when the file does not exist.
std::optional<std::filesystem::path> schoolLogoFile(const std::optional<std::string>& logoSetting,
                                                    const Directories& directories);

// Whether the setting is a bare file name (no folder part, not "." or "..").
bool isBareLogoName(const std::string& value);

}  // namespace morvalen
