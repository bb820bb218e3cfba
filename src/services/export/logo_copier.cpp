/*
 * Puts a logo into the export directory and returns its file name, or nothing if no logo was
 * copied. The school's own logo file is used when schoolLogoFile finds one, otherwise the bundled
 * image. A missing logo does not stop the export: the failures handled here end in an empty
 * result, some of them with a warning in the log.
 */
#include "services/export/logo_copier.h"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>

#include "export/school_logo.h"
#include "objects/school.h"
#include "services/export/export_files.h"
#include "utils/asset_text_bundle.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Compares without regard to case and gives the extension for the copy, so "Crest.JPEG" yields
// ".jpg". Other types give nothing.
std::optional<std::string> LogoCopier::logoExtension(const std::string& path) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (endsWith(lower, ".png")) return ".png";
    if (endsWith(lower, ".jpg") || endsWith(lower, ".jpeg")) return ".jpg";
    if (endsWith(lower, ".svg")) return ".svg";
    return std::nullopt;
}

std::optional<std::string> LogoCopier::copyLogo(const std::filesystem::path& directory, const School& school) const {
    const auto source = schoolLogoFile(school.logoPath(), _directories);
    if (!source) {
        DeveloperLog::trace("LogoCopier DEBUG: No school logo, using bundled app logo...");
        DeveloperLog::trace("LogoCopier DEBUG: Loading asset: media/logo_transparent.png");
        const auto target = directory / "logo.png";
        try {
            export_files::writeBytes(target, _assets.loadString("assets/media/logo_transparent.png"));
            DeveloperLog::trace("LogoCopier DEBUG: Successfully copied bundled logo to " + target.string());
            // Only the name relative to the export directory is returned, not the full path.
            return "logo.png";
        } catch (const std::exception& error) {
            LogSink::write(std::string("Warning: Failed to load bundled logo: ") + error.what());
            DeveloperLog::trace(std::string("LogoCopier DEBUG: Failed to load bundled logo: ") + error.what());
            return std::nullopt;
        }
    }
    DeveloperLog::trace("LogoCopier DEBUG: Using school logo source: " + source->string());
    std::error_code error;
    // With the error_code overload, an unreadable path counts as no regular file instead of
    // throwing. From here on the bundled logo is not tried.
    if (!std::filesystem::is_regular_file(*source, error)) return std::nullopt;
    const auto extension = logoExtension(source->filename().string());
    if (!extension) return std::nullopt;
    const auto target = directory / ("logo" + *extension);
    // Overwriting lets an export into the same directory replace the earlier logo.
    std::filesystem::copy_file(*source, target, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        LogSink::write("Warning: Failed to copy logo: " + error.message());
        return std::nullopt;
    }
    DeveloperLog::trace("LogoCopier DEBUG: Successfully copied school logo to " + target.string());
    return "logo" + *extension;
}

}  // namespace morvalen
