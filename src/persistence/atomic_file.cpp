#include "persistence/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvalen {

void throwOsFileError(std::string_view what, const std::string& path, int code) {
    throw OsFileError(
        std::string(what) + " " + path + ": " + std::strerror(code) + " (errno = " + std::to_string(code) + ")", code,
        path);
}

namespace {

std::mutex& hookMutex() {
    static std::mutex mutex;
    return mutex;
}

AtomicWriteFaultHook& hookSlot() {
    static AtomicWriteFaultHook hook;
    return hook;
}

void runHook(std::string_view step, const std::string& path) {
    AtomicWriteFaultHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = hookSlot();
    }
    if (hook) {
        hook(step, path);
    }
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporaries of writes going on in this process, which the clean-up of leftovers spares.
std::mutex& inFlightMutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& inFlight() {
    static std::set<std::string> paths;
    return paths;
}

// Follows symbolic links (at most 40, as the kernel does) to the file a write should replace; a
// link whose target does not exist yet names where that target will be.
std::string resolveLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return current;
        std::string next(target.data(), static_cast<std::size_t>(length));
        if (next.empty()) return current;
        current = next.front() == '/' ? next : directoryOf(current) + "/" + next;
    }
    throwOsFileError("Cannot write file", path, ELOOP);
}

// Closes the descriptor and removes the temporary file unless the write went through.
class TemporaryFile {
public:
    TemporaryFile(int fd, std::string path) : _fd(fd), _path(std::move(path)) {
        std::lock_guard lock(inFlightMutex());
        inFlight().insert(_path);
    }
    ~TemporaryFile() {
        closeQuietly();
        if (!_kept) {
            ::unlink(_path.c_str());
        }
        std::lock_guard lock(inFlightMutex());
        inFlight().erase(_path);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return _fd; }
    const std::string& path() const { return _path; }
    void closeChecked() {
        const int fd = _fd;
        _fd = -1;
        if (::close(fd) != 0) {
            throwOsFileError("Cannot write file", _path, errno);
        }
    }
    void keep() { _kept = true; }

private:
    void closeQuietly() {
        if (_fd >= 0) {
            ::close(_fd);
            _fd = -1;
        }
    }
    int _fd;
    std::string _path;
    bool _kept = false;
};

void writeAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwOsFileError("Cannot write file", path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

AtomicWriteFaultHook setAtomicWriteFaultHook(AtomicWriteFaultHook hook) {
    std::lock_guard lock(hookMutex());
    return std::exchange(hookSlot(), std::move(hook));
}

int removeStaleTemporaries(const std::string& path) noexcept {
    try {
        const std::string target = resolveLinks(path);
        const std::string directory = directoryOf(target);
        const std::string prefix = "." + baseNameOf(target) + ".tmp-";
        DIR* folder = ::opendir(directory.c_str());
        if (!folder) return 0;
        std::vector<std::string> leftovers;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string_view name(entry->d_name);
            // mkostemp's six characters follow the prefix.
            if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix) {
                leftovers.push_back(directory + "/" + std::string(name));
            }
        }
        ::closedir(folder);
        int removed = 0;
        std::lock_guard lock(inFlightMutex());
        for (const auto& leftover : leftovers) {
            struct stat info {};
            if (inFlight().contains(leftover) || ::lstat(leftover.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
                continue;
            }
            if (::unlink(leftover.c_str()) == 0) ++removed;
        }
        return removed;
    } catch (...) {
        // Clean-up is a courtesy: whatever stops it leaves the files for the next time.
        return 0;
    }
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    writeFileAtomically(path, bytes, {});
}

void writeFileAtomically(const std::string& requestedPath, std::string_view bytes,
                         const std::function<void()>& beforeRename) {
    // A link stays a link: the file it points to is the one replaced.
    const std::string path = resolveLinks(requestedPath);
    removeStaleTemporaries(path);
    const std::string directory = directoryOf(path);
    // Same directory, so the final rename never crosses a file system.
    std::string pattern = directory + "/." + baseNameOf(path) + ".tmp-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        throwOsFileError("Cannot write file", path, errno);
    }
    TemporaryFile temporary(fd, std::string(buffer.data()));

    // mkostemp creates the file for the owner only; a replaced file keeps its own bits, a new one
    // gets what the umask allows.
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(path.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
        // Renaming over a read-only file would replace it although its owner protected it. The
        // write bits decide even for a user whom permissions do not bind.
        if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0) {
            throwOsFileError("Cannot write file", path, EACCES);
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(temporary.fd(), mode) != 0) {
        throwOsFileError("Cannot write file", path, errno);
    }

    const std::size_t half = bytes.size() / 2;
    writeAll(temporary.fd(), bytes.substr(0, half), path);
    runHook("write", path);
    writeAll(temporary.fd(), bytes.substr(half), path);

    runHook("sync", path);
    if (::fsync(temporary.fd()) != 0) {
        throwOsFileError("Cannot write file", path, errno);
    }
    temporary.closeChecked();
    if (beforeRename) beforeRename();

    runHook("rename", path);
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        throwOsFileError("Cannot write file", path, errno);
    }
    temporary.keep();

    // Make the rename itself durable; a failure here no longer endangers either version.
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// At most this much per read, as the cap is checked after each.
constexpr std::size_t readChunkBytes = 65536;

std::string readFileCapped(const std::string& path, std::size_t maxBytes) {
    // Opened without blocking: opening a FIFO for reading would wait for a writer forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throwOsFileError("Cannot read file", path, errno);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        throwOsFileError("Cannot read file", path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throwOsFileError("Cannot read file", path, EISDIR);
    }
    // A FIFO, socket or device never ends or never answers: only regular files are read.
    if (!S_ISREG(info.st_mode)) {
        throw OsFileError("Cannot read file " + path + ": not a regular file", EINVAL, path);
    }
    if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throwOsFileError("Cannot read file", path, errno);
    }
    const auto tooLarge = [&](std::size_t size) {
        throw FileTooLargeError("File is too large: " + std::to_string(size) + " bytes (max " +
                                std::to_string(maxBytes) + ")");
    };
    if (info.st_size > 0 && static_cast<std::size_t>(info.st_size) > maxBytes) {
        tooLarge(static_cast<std::size_t>(info.st_size));
    }

    // Read straight into the text, sized by the file (one byte over, so its end shows without
    // growing): a buffer on the stack costs a worker's fresh stack its pages, and a copy.
    std::string content(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : readChunkBytes, '\0');
    std::size_t filled = 0;
    for (;;) {
        // Room for one byte past the cap is all a growing file needs to be caught.
        if (filled == content.size()) content.resize(std::min(content.size() * 2, maxBytes + 1));
        const ssize_t got = ::read(fd, content.data() + filled, std::min(readChunkBytes, content.size() - filled));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwOsFileError("Cannot read file", path, errno);
        }
        if (got == 0) {
            break;
        }
        // The file may grow while it is read; the cap holds for what is read as well.
        if (filled + static_cast<std::size_t>(got) > maxBytes) {
            tooLarge(filled + static_cast<std::size_t>(got));
        }
        filled += static_cast<std::size_t>(got);
    }
    content.resize(filled);
    return content;
}

bool removeFileIfExists(const std::string& path) {
    if (::unlink(path.c_str()) == 0) {
        return true;
    }
    if (errno == ENOENT) {
        return false;
    }
    throwOsFileError("Cannot delete file", path, errno);
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace morvalen
