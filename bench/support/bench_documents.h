#pragma once

#include <memory>
#include <string>
#include <vector>

namespace morvalen {
class School;
}

namespace morvalen::bench {

// A school the solver benches run: its name and the school, or none when it could not be read.
struct BenchSchool {
    std::string name;
    std::shared_ptr<School> school;
};

// The schools named by the command line, in order: "--size=NAME" (small, medium, large, xlarge,
// huge, demo; all of them when no size, group count or document is named), "--groups=N" (a
// generated school of N groups), and document paths (".mvx", or ".fet" converted on the way).
// "--documents-only" leaves out the generated schools and the demo. Other options are ignored
// here. Each school is made when it is asked for, so a bench's memory figure is its own.
class BenchSchoolList {
public:
    BenchSchoolList(int argc, char** argv);
    std::size_t size() const { return _items.size(); }
    BenchSchool load(std::size_t index) const;

private:
    struct Item {
        enum class Kind { generated, demo, document } kind;
        std::string name;
        int groups = 0;
        std::string path;
    };
    std::vector<Item> _items;
};

// Opens a document the way the program does; nothing when it cannot be read.
std::shared_ptr<School> loadBenchDocument(const std::string& path);

}  // namespace morvalen::bench
