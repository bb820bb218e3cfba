#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "exceptions/errors.h"

namespace morvalen {

// A file-system failure with the operating system's error number, so callers can choose their
// wording ("Disk full", "Permission denied") from the real cause.
class OsFileError : public FileSystemError {
public:
    OsFileError(const std::string& message, int code, std::string path)
        : FileSystemError(message), _code(code), _path(std::move(path)) {}
    // The errno value (0 when the failure had none).
    int code() const noexcept { return _code; }
    const std::string& path() const noexcept { return _path; }

private:
    int _code;
    std::string _path;
};

// Throws OsFileError "<what> <path>: <reason> (errno = <code>)".
[[noreturn]] void throwOsFileError(std::string_view what, const std::string& path, int code);

// The file is larger than its reader accepts; nothing of it was read.
class FileTooLargeError : public FormatError {
public:
    using FormatError::FormatError;
};

// Replaces the file at path with bytes so that a reader sees either the old file or the whole new
// one, never a mixture or a truncated file: a temporary file is written beside it, flushed to
// disk, then renamed over it. On any failure the temporary file is removed, the old file is left
// untouched and OsFileError is thrown. An existing file keeps its permission bits.
// A path that is a symbolic link writes through to the link's target (the link stays a link); an
// existing file without write permission is refused (OsFileError with EACCES) rather than replaced.
// Temporaries that an ended process left beside the file are removed first.
void writeFileAtomically(const std::string& path, std::string_view bytes);
// The same, asking beforeRename once the new bytes are on disk and before they take the old
// file's place: what it throws abandons the write as a failure there would (the temporary file is
// removed, the old file stays) and reaches the caller unchanged.
void writeFileAtomically(const std::string& path, std::string_view bytes, const std::function<void()>& beforeRename);

// Removes the temporary files (".<name>.tmp-XXXXXX") that an interrupted write of path left in its
// folder; those of writes still going on in this process stay. Never throws. Answers how many went.
int removeStaleTemporaries(const std::string& path) noexcept;

// The whole file, refusing (FileTooLargeError) a file larger than maxBytes before reading it.
// OsFileError when it cannot be opened or read, or is not a regular file (a FIFO, a device), which
// is refused without waiting on it.
std::string readFileCapped(const std::string& path, std::size_t maxBytes);

// Removes the file; true when one was removed, false when there was none. OsFileError otherwise.
bool removeFileIfExists(const std::string& path);

bool fileExists(const std::string& path);

// Test seam: called at the steps of every atomic write ("write" halfway through the data,
// "sync", "rename"); a hook that throws makes the write fail at that point as a real failure
// would. Returns the previous hook; an empty hook removes it.
using AtomicWriteFaultHook = std::function<void(std::string_view step, const std::string& path)>;
AtomicWriteFaultHook setAtomicWriteFaultHook(AtomicWriteFaultHook hook);

}  // namespace morvalen
