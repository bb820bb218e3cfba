#include "persistence/document_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "persistence/atomic_file.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

// The path's components with "." and empty ones dropped and ".." taken back lexically.
std::vector<std::string> componentsOf(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = path.find('/', start);
        const auto part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

// Measures the document before the parser builds anything: nesting depth and the number of
// values, members and separators (a document of empty lists is cheap to write and dear to
// build). Strings are skipped with their escapes; whatever is not valid JSON is left for the
// parser to report.
void refuseOversizedStructure(std::string_view text) {
    int depth = 0;
    std::size_t elements = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const char c = *p++;
        switch (c) {
            case '"':
                while (p != end) {
                    const char s = *p++;
                    if (s == '\\') {
                        if (p != end) ++p;
                    } else if (s == '"') {
                        break;
                    }
                }
                ++elements;
                break;
            case '[':
            case '{':
                if (depth >= maxDocumentNesting) {
                    throw FormatError("Invalid JSON format: nesting deeper than " + std::to_string(maxDocumentNesting) +
                                      " levels");
                }
                ++depth;
                ++elements;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            case ',':
                ++elements;
                break;
            default:
                continue;
        }
        if (elements > maxDocumentElements) {
            throw FormatError("Invalid JSON format: more than " + std::to_string(maxDocumentElements) + " elements");
        }
    }
}

}  // namespace

Json parseDocumentText(std::string_view text) {
    // The parser builds the tree without recursion; the limits keep every later walk of the tree
    // (the size guard, the readers) within a safe depth and the tree within a sane size.
    refuseOversizedStructure(text);
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        throw FormatError(std::string("Invalid JSON format: ") + error.what());
    }
}

void writeAutolocatedAsFree(Json& body) {
    // An explicit stack: bodies may be deep, and the walk must not depend on the call stack.
    std::vector<Json*> pending{&body};
    while (!pending.empty()) {
        Json* value = pending.back();
        pending.pop_back();
        if (value->is_object()) {
            if (value->contains("status") && value->contains("day") && value->contains("hour")) {
                Json& status = (*value)["status"];
                if (status.is_number() && status == 2) {
                    status = 4;
                }
            }
        }
        // Iterating an object or a list visits its values.
        for (auto& child : *value) {
            if (child.is_structured()) {
                pending.push_back(&child);
            }
        }
    }
}

std::string systemTemporaryDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string directory = (tmp != nullptr && tmp[0] == '/') ? std::string(tmp) : std::string("/tmp");
    while (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    return directory;
}

std::string temporaryDocumentsDirectory() {
    const std::string directory =
        systemTemporaryDirectory() + "/morvalen-timetable-" + std::to_string(static_cast<long>(::getuid()));
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        throwOsFileError("Cannot create directory", directory, errno);
    }
    // Someone else may have made the name first in a shared folder: use it only when it is a real
    // directory of ours that nobody else can enter.
    struct stat info {};
    if (::lstat(directory.c_str(), &info) != 0) {
        throwOsFileError("Cannot use directory", directory, errno);
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        throw OsFileError("Temporary documents directory is not private to this user: " + directory, EPERM, directory);
    }
    return directory;
}

std::string createTemporaryDocumentPath(const Clock& clock) {
    const std::string directory = temporaryDocumentsDirectory();
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow().time_since_epoch()).count();
    for (int attempt = 0; attempt < 1000; ++attempt, ++millis) {
        const std::string path = directory + "/untitled_" + std::to_string(millis) + ".mvx";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            throwOsFileError("Cannot create file", path, errno);
        }
    }
    throw FileSystemError("Cannot create a temporary document in " + directory);
}

bool pathIsInside(std::string_view path, std::string_view directory) {
    if (path.empty() || directory.empty()) {
        return false;
    }
    const auto inner = componentsOf(path);
    const auto outer = componentsOf(directory);
    if (inner.size() <= outer.size()) {
        return false;
    }
    for (std::size_t i = 0; i < outer.size(); ++i) {
        if (inner[i] != outer[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace morvalen
