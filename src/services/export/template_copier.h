#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace morvalen {

class AssetTextBundle;

// Copies the web viewer from the application's assets ("assets/html_export") into an export.
class TemplateCopier {
public:
    explicit TemplateCopier(AssetTextBundle& assets) : _assets(assets) {}

    static std::vector<std::string>
    getTemplateFiles();  // "index.html", "js/viewer.js", "css/styles.css", "favicon.ico"
    // Throws a fileSystem ExportError "Failed to copy templates: " + the failure.
    void copyTemplates(const std::filesystem::path& directory) const;

private:
    void _copyFile(const std::string& relativePath, const std::filesystem::path& directory) const;
    AssetTextBundle& _assets;
};

}  // namespace morvalen
