#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "interfaces/directories.h"

namespace morvalen {

// The XDG base directories: $XDG_DATA_HOME (or ~/.local/share) + "/morvalen-timetable",
// $XDG_DOCUMENTS_DIR (or ~/Documents), $TMPDIR (or /tmp). Relative values are ignored, as the
// XDG rules say.
class XdgDirectories : public Directories {
public:
    using Environment = std::function<std::optional<std::string>(const char* name)>;

    XdgDirectories();  // reads the process environment
    explicit XdgDirectories(Environment environment);

    std::filesystem::path applicationSupport() const override;
    std::filesystem::path documents() const override;
    std::filesystem::path temporary() const override;

private:
    std::optional<std::filesystem::path> _absolute(const char* name) const;
    std::filesystem::path _home() const;
    Environment _environment;
};

}  // namespace morvalen
