#include "services/export/logo_copier.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <system_error>

#include "export/school_logo.h"
#include "objects/school.h"
#include "services/export/export_files.h"
#include "utils/asset_text_bundle.h"

namespace morvalen {
namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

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
        std::cerr << "LogoCopier DEBUG: No school logo, using bundled app logo...\n"
                  << "LogoCopier DEBUG: Loading asset: media/logo_transparent.png\n";
        const auto target = directory / "logo.png";
        try {
            export_files::writeBytes(target, _assets.loadString("assets/media/logo_transparent.png"));
            std::cerr << "LogoCopier DEBUG: Successfully copied bundled logo to " << target.string() << "\n";
            return "logo.png";
        } catch (const std::exception& error) {
            std::cerr << "Warning: Failed to load bundled logo: " << error.what() << "\n"
                      << "LogoCopier DEBUG: Failed to load bundled logo: " << error.what() << "\n";
            return std::nullopt;
        }
    }
    std::cerr << "LogoCopier DEBUG: Using school logo source: " << source->string() << "\n";
    std::error_code error;
    if (!std::filesystem::is_regular_file(*source, error)) return std::nullopt;
    const auto extension = logoExtension(source->filename().string());
    if (!extension) return std::nullopt;
    const auto target = directory / ("logo" + *extension);
    std::filesystem::copy_file(*source, target, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        std::cerr << "Warning: Failed to copy logo: " << error.message() << "\n";
        return std::nullopt;
    }
    std::cerr << "LogoCopier DEBUG: Successfully copied school logo to " << target.string() << "\n";
    return "logo" + *extension;
}

}  // namespace morvalen
