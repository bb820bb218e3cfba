#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace morvalen::export_files {

// Writes the bytes, replacing a file of that name; throws FileSystemError naming the path.
void writeBytes(const std::filesystem::path& path, std::string_view bytes);
// Creates the folder with missing parents; throws FileSystemError.
void createFolders(const std::filesystem::path& path);
// Indent of two spaces, texts as they are (malformed UTF-8 replaced), no final line break.
std::string jsonText(const nlohmann::ordered_json& json);

}  // namespace morvalen::export_files
