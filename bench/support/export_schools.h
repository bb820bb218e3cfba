#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "interfaces/directories.h"

namespace morvalen {
class School;
}

namespace morvalen::bench {

// The schools the export benches write, one after the other: "demo", the placed demo school of
// the tests, and "large", the large generated bench school. The generated school comes unplaced;
// its sessions are laid round-robin over the grid (overlaps allowed), which is all an export
// needs.
void forEachExportSchool(const std::string& sourceDirectory,
                         const std::function<void(const std::string& label, const std::shared_ptr<School>&)>& measure);

// A fresh folder under the system's temporary directory, named after the bench and this process.
std::filesystem::path makeScratchDirectory(const std::string& benchName);

// Every folder the exports ask for is the scratch folder (support files in its "support").
class ScratchDirectories : public Directories {
public:
    explicit ScratchDirectories(std::filesystem::path root) : _root(std::move(root)) {}
    std::filesystem::path applicationSupport() const override { return _root / "support"; }
    std::filesystem::path documents() const override { return _root; }
    std::filesystem::path temporary() const override { return _root; }

private:
    std::filesystem::path _root;
};

}  // namespace morvalen::bench
