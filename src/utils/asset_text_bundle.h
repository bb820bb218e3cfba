#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace morvalen {

// Reads text assets shipped with the program by key ("assets/oss_licenses/zlib.txt"), keeping each
// text once read. Throws FileSystemError for an asset that cannot be read.
class AssetTextBundle {
public:
    // root holds the "assets" folder.
    explicit AssetTextBundle(std::filesystem::path root);
    // The folder beside the running executable.
    static AssetTextBundle& besideProgram();

    std::string loadString(std::string_view key);

private:
    std::filesystem::path _root;
    std::mutex _mutex;
    std::map<std::string, std::string, std::less<>> _cache;
};

}  // namespace morvalen
