/*
 * Checks writing a file by way of a temporary one that is renamed over the target, and reading a
 * file under a size cap. A write goes through the steps write, sync and rename, with an optional
 * check by the caller just before the rename. Whatever stops it, the target must keep its old
 * bytes and the directory must hold no leftover. Faults are injected by step name, and the
 * directory listing shows whether a temporary file stayed behind.
 */
#include "persistence/atomic_file.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/document_testing.h"

namespace morvalen {
namespace {

using document_testing::readAll;
using document_testing::ScratchDirectory;
using document_testing::writeAll;
using document_testing::WriteFault;

TEST(AtomicFile, ReplacesTheFileAndKeepsItsPermissions) {
    ScratchDirectory directory;
    const auto path = directory.file("doc.mvx");
    writeFileAtomically(path, "first");
    EXPECT_EQ(readAll(path), "first");
    ::chmod(path.c_str(), 0640);
    // A rename puts a new file under the old name, so the mode 0640 survives only if the writer
    // carries it over to the temporary file.
    writeFileAtomically(path, "second, longer");
    EXPECT_EQ(readAll(path), "second, longer");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"doc.mvx"});
}

TEST(AtomicFile, AFailureAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
    ScratchDirectory directory;
    const auto path = directory.file("doc.mvx");
    writeAll(path, "old content");
    for (const char* step : {"write", "sync", "rename"}) {
        // The fault lives for one pass of the loop, so each pass breaks a single step. The late
        // ones matter most: at sync and rename the new bytes already exist in the temporary file.
        WriteFault fault(step, ENOSPC);
        try {
            writeFileAtomically(path, "new content that never lands");
            ADD_FAILURE() << step << " did not fail";
        } catch (const OsFileError& error) {
            EXPECT_EQ(error.code(), ENOSPC);
            EXPECT_EQ(error.path(), path);
        }
        EXPECT_EQ(readAll(path), "old content") << step;
        EXPECT_EQ(directory.entries(), std::vector<std::string>{"doc.mvx"}) << step;
    }
}

// The check before the rename sees the new bytes whole beside the untouched old file; what it
// throws leaves the old file and no temporary file, and reaches the caller as it was thrown.
TEST(AtomicFile, ACheckBeforeTheRenameMayStillAbandonTheWrite) {
    ScratchDirectory directory;
    const auto path = directory.file("doc.mvx");
    writeAll(path, "old content");
    // Not derived from std::exception, so a handler for standard exceptions alone would not clean
    // up after it.
    struct Refused {};
    std::vector<std::string> besideTheOld;
    try {
        writeFileAtomically(path, "new content", [&] {
            EXPECT_EQ(readAll(path), "old content");
            for (const auto& name : directory.entries()) {
                // The temporary file's name is not assumed: whatever lies beside the document is
                // read. The comparison below then proves that there was one such file and that it
                // held the whole text.
                if (name != "doc.mvx") besideTheOld.push_back(readAll(directory.file(name)));
            }
            throw Refused{};
        });
        ADD_FAILURE() << "the refusal did not reach the caller";
    } catch (const Refused&) {
    }
    EXPECT_EQ(besideTheOld, std::vector<std::string>{"new content"});
    EXPECT_EQ(readAll(path), "old content");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"doc.mvx"});

    bool asked = false;
    writeFileAtomically(path, "new content", [&] { asked = true; });
    EXPECT_TRUE(asked);
    EXPECT_EQ(readAll(path), "new content");
}

TEST(AtomicFile, AMissingDirectoryFailsWithItsErrorNumber) {
    ScratchDirectory directory;
    try {
        writeFileAtomically(directory.file("missing/doc.mvx"), "x");
        ADD_FAILURE() << "no failure";
    } catch (const OsFileError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST(AtomicFile, CappedReadRefusesLargerFilesBeforeReading) {
    ScratchDirectory directory;
    const auto path = directory.file("big");
    writeAll(path, std::string(100, 'x'));
    // The cap itself is allowed: 100 bytes pass under 100 and are refused under 99.
    EXPECT_EQ(readFileCapped(path, 100).size(), 100u);
    EXPECT_THROW(readFileCapped(path, 99), FileTooLargeError);
    try {
        readFileCapped(directory.file("none"), 10);
        ADD_FAILURE() << "no failure";
    } catch (const OsFileError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    // The result tells whether there was a file to remove, and a missing one is no error.
    EXPECT_TRUE(removeFileIfExists(path));
    EXPECT_FALSE(removeFileIfExists(path));
}

TEST(AtomicFile, CappedReadGivesEveryByteAndCapsWhatTheSystemDoesNotMeasure) {
    ScratchDirectory directory;
    const auto path = directory.file("several-reads");
    std::string bytes;
    // The pattern repeats after 251 bytes, a prime, so a block of a power of two that was lost,
    // doubled or swapped between two reads would show up as a difference. The largest product,
    // 1400000, fits an int.
    for (int i = 0; i < 200001; ++i) bytes += static_cast<char>(i * 7 % 251);
    writeAll(path, bytes);
    EXPECT_EQ(readFileCapped(path, bytes.size()), bytes);
    // A file whose size the system reports as 0 is read until its end, and capped on the way.
    const std::string status = readFileCapped("/proc/self/status", 1 << 20);
    EXPECT_NE(status.find("Name:"), std::string::npos);
    EXPECT_THROW(readFileCapped("/proc/self/status", 10), FileTooLargeError);
}

}  // namespace
}  // namespace morvalen
