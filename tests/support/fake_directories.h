/*
 * Answers each directory query by joining a fixed subfolder name to the root given at
 * construction; it only builds paths, and neither creates the folders nor checks that they exist.
 */
#pragma once

#include <filesystem>
#include <utility>

#include "interfaces/directories.h"

namespace morvalen::testing {

// Every directory of the program inside one test folder.
class FakeDirectories : public Directories {
public:
    explicit FakeDirectories(std::filesystem::path root) : _root(std::move(root)) {}
    std::filesystem::path applicationSupport() const override { return _root / "support"; }
    std::filesystem::path documents() const override { return _root / "documents"; }
    // A root of "/t" gives "/t/tmp", a sibling of "/t/support" and "/t/documents".
    std::filesystem::path temporary() const override { return _root / "tmp"; }

private:
    std::filesystem::path _root;
};

}  // namespace morvalen::testing
