/*
 * Turns a school's logo setting into the path of an existing regular file directly inside the
 * "logos" folder, or into no path.
 */
#include "export/school_logo.h"

#include <exception>
#include <string>
#include <system_error>

#include "interfaces/directories.h"
#include "utils/log_sink.h"

namespace morvalen {

bool isBareLogoName(const std::string& value) {
    if (value.empty() || value == "." || value == "..") return false;
    // Both kinds of slash are refused on every platform, and so is an embedded null character, at
    // which system calls would end the name.
    return value.find('/') == std::string::npos && value.find('\\') == std::string::npos &&
           value.find('\0') == std::string::npos;
}

std::optional<std::filesystem::path> schoolLogoFile(const std::optional<std::string>& logoSetting,
                                                    const Directories& directories) {
    if (!logoSetting || !isBareLogoName(*logoSetting)) return std::nullopt;
    std::filesystem::path folder;
    try {
        folder = directories.applicationSupport() / "logos";
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error accessing app support directory: ") + error.what());
        return std::nullopt;
    }
    const auto file = folder / *logoSetting;
    std::error_code error;
    // With an error_code the check returns false for a missing or unreadable file instead of
    // throwing.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return file;
}

}  // namespace morvalen
