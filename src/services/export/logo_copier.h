#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvalen {

class AssetTextBundle;
class Directories;
class School;

// Puts the school's logo (or the application's) into an export; never fails the export.
class LogoCopier {
public:
    LogoCopier(AssetTextBundle& assets, const Directories& directories) : _assets(assets), _directories(directories) {}

    // The file name written ("logo.png", "logo.jpg", "logo.svg"), or none.
    std::optional<std::string> copyLogo(const std::filesystem::path& directory, const School& school) const;
    static std::optional<std::string> logoExtension(const std::string& path);

private:
    AssetTextBundle& _assets;
    const Directories& _directories;
};

}  // namespace morvalen
