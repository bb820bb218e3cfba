/*
 * File helpers that turn stream and filesystem failures into FileSystemError, plus a helper that
 * formats JSON as text.
 */
#include "services/export/export_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen::export_files {

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw FileSystemError("Cannot write " + path.string() + ": " + std::strerror(errno));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show up only here; the stream is tested after
    // it for that reason.
    out.close();
    if (!out) throw FileSystemError("Cannot write " + path.string());
}

void createFolders(const std::filesystem::path& path) {
    std::error_code error;
    // A folder that already exists is not an error.
    std::filesystem::create_directories(path, error);
    if (error) throw FileSystemError("Cannot create " + path.string() + ": " + error.message());
}

std::string jsonText(const nlohmann::ordered_json& json) {
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace morvalen::export_files
