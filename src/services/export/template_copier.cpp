/*
 * Writes the web viewer's files into an export directory, one asset at a time. copyTemplates walks
 * the fixed list and _copyFile loads and writes each entry; a failure is wrapped on both levels,
 * so the final text names the step and the file.
 */
#include "services/export/template_copier.h"

#include <exception>

#include "services/export/export_error.h"
#include "services/export/export_files.h"
#include "utils/asset_text_bundle.h"

namespace morvalen {

std::vector<std::string> TemplateCopier::getTemplateFiles() {
    return {"index.html", "js/viewer.js", "css/styles.css", "favicon.ico"};
}

void TemplateCopier::copyTemplates(const std::filesystem::path& directory) const {
    try {
        // The first failure ends the loop; files already written stay in the directory.
        for (const auto& name : getTemplateFiles()) _copyFile(name, directory);
        if (!std::filesystem::exists(directory / "index.html")) {
            throw ExportError(ExportErrorType::templateNotFound, "index.html not found after template copy");
        }
    } catch (const std::exception& error) {
        throw ExportError(ExportErrorType::fileSystem, "Failed to copy templates: " + failureText(error));
    }
}

void TemplateCopier::_copyFile(const std::string& relativePath, const std::filesystem::path& directory) const {
    try {
        const std::string bytes = _assets.loadString("assets/html_export/" + relativePath);
        const auto target = directory / relativePath;
        // An entry may lie in a subfolder: "js/viewer.js" needs directory/js before the write.
        export_files::createFolders(target.parent_path());
        export_files::writeBytes(target, bytes);
    } catch (const std::exception& error) {
        throw ExportError(ExportErrorType::fileSystem,
                          "Failed to copy file " + relativePath + ": " + failureText(error));
    }
}

}  // namespace morvalen
