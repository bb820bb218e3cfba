/*
 * Works out the data, documents and temporary directories from environment variables. Lookups go
 * through one injected function and happen anew at each call, so nothing is cached. The paths are
 * only computed, not created.
 */
#include "interfaces/xdg_directories.h"

#include <cstdlib>

#include "exceptions/errors.h"

namespace morvalen {

XdgDirectories::XdgDirectories()
    : XdgDirectories([](const char* name) -> std::optional<std::string> {
          const char* value = std::getenv(name);
          if (!value) return std::nullopt;
          return std::string(value);
      }) {}

XdgDirectories::XdgDirectories(Environment environment) : _environment(std::move(environment)) {}

// Treats unset, empty and relative values alike, so callers have a single fallback case.
std::optional<std::filesystem::path> XdgDirectories::_absolute(const char* name) const {
    const auto value = _environment(name);
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path path(*value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::filesystem::path XdgDirectories::_home() const {
    if (auto home = _absolute("HOME")) return *home;
    throw FileSystemError("No home directory (HOME is not set)");
}

std::filesystem::path XdgDirectories::applicationSupport() const {
    const auto base = _absolute("XDG_DATA_HOME");
    // HOME is consulted only when XDG_DATA_HOME is unusable, so a missing HOME throws only then.
    // With HOME=/home/user the result is /home/user/.local/share/morvalen-timetable.
    return (base ? *base : _home() / ".local" / "share") / "morvalen-timetable";
}

std::filesystem::path XdgDirectories::documents() const {
    if (auto documents = _absolute("XDG_DOCUMENTS_DIR")) return *documents;
    return _home() / "Documents";
}

std::filesystem::path XdgDirectories::temporary() const {
    if (auto temporary = _absolute("TMPDIR")) return *temporary;
    return "/tmp";
}

}  // namespace morvalen
