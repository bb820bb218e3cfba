#pragma once

#include <filesystem>

namespace morvalen {

// Where the program keeps its own files and where the user's files go. Each answer may throw a
// FileSystemError when the folder cannot be told.
class Directories {
public:
    virtual ~Directories() = default;

    // The program's own data folder (its "logos" folder holds the uploaded school logos).
    virtual std::filesystem::path applicationSupport() const = 0;
    virtual std::filesystem::path documents() const = 0;
    virtual std::filesystem::path temporary() const = 0;
};

}  // namespace morvalen
