/*
 * Joins a key to the root folder, reads the file there as raw bytes and keeps the text in a map,
 * so that a repeated key is answered from memory. The lock covers the map but not the reading, so
 * a slow file does not hold up callers that want other texts.
 */
#include "utils/asset_text_bundle.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "exceptions/errors.h"

namespace morvalen {

AssetTextBundle::AssetTextBundle(std::filesystem::path root) : _root(std::move(root)) {}

AssetTextBundle& AssetTextBundle::besideProgram() {
    static AssetTextBundle bundle([] {
        std::error_code error;
        const auto executable = std::filesystem::canonical("/proc/self/exe", error);
        return error ? std::filesystem::current_path(error) : executable.parent_path();
    }());
    return bundle;
}

std::string AssetTextBundle::loadString(std::string_view key) {
    {
        std::lock_guard lock(_mutex);
        if (const auto found = _cache.find(key); found != _cache.end()) {
            return found->second;
        }
    }
    const std::filesystem::path path = _root / std::filesystem::path(std::string(key));
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw FileSystemError("Unable to load asset: " + std::string(key));
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        throw FileSystemError("Unable to load asset: " + std::string(key));
    }
    // Two threads may have read the same file meanwhile; emplace keeps the text that came first,
    // and both return it.
    std::lock_guard lock(_mutex);
    return _cache.emplace(std::string(key), content.str()).first->second;
}

}  // namespace morvalen
