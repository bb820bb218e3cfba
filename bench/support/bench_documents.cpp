/*
 * Turns a bench's command line into a list of schools and makes each school when it is asked for.
 * The constructor records only a kind, a name, a group count and a path; load() then generates the
 * school or opens a document through a DataEnvironment. A ".fet" document first becomes a
 * temporary ".mvx" file, which is removed after loading. Conversion and loading are both tasks on
 * a local ManualExecutor, turned until the task's callback has filled an optional.
 */
#include "bench/support/bench_documents.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include <unistd.h>

#include "bench/support/bench_schools.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "objects/school.h"
#include "services/fet_converter_service.h"

namespace morvalen::bench {

namespace {

// Runs a flow to its end; the executor's clock follows the wall clock, so workers get real time.
template <typename Done>
void drive(ManualExecutor& executor, Done done) {
    // Only done() ends the loop, so a flow's callback must record its result on failure as well as
    // on success.
    while (!done()) {
        if (!executor.runUntil(done, std::chrono::milliseconds(20))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Advances by the same 2 ms that were slept, to keep the executor's clock in step with
            // real time.
            executor.advance(std::chrono::milliseconds(2));
        }
    }
}

std::optional<std::string> convertedFet(const std::string& path) {
    // The process id keeps two benches running at once from writing the same file: school.fet in
    // process 1234 becomes school.bench-1234.mvx.
    const auto target = std::filesystem::temp_directory_path() /
                        (std::filesystem::path(path).stem().string() + ".bench-" + std::to_string(::getpid()) + ".mvx");
    ManualExecutor executor;
    // Empty while the conversion runs, then true or false; drive() waits for it to hold either
    // value.
    std::optional<bool> converted;
    startTask(FetConverterService::convertFile(executor, path, target.string()),
              [&converted](TaskOutcome<FetConversionResult> outcome) { converted = outcome.ok(); });
    drive(executor, [&converted] { return converted.has_value(); });
    if (!*converted) return std::nullopt;
    return target.string();
}

}  // namespace

// Gives null when the conversion or the load fails. The caller shares ownership of the school,
// which outlives the environment that loaded it.
std::shared_ptr<School> loadBenchDocument(const std::string& path) {
    std::string source = path;
    std::optional<std::string> temporary;
    // The comparison is case-sensitive: a name ending in ".FET" is opened as it stands, without
    // conversion.
    if (std::filesystem::path(path).extension() == ".fet") {
        temporary = convertedFet(path);
        if (!temporary) return nullptr;
        source = *temporary;
    }
    ManualExecutor executor;
    std::shared_ptr<School> school;
    {
        DataEnvironment environment(executor, source, School::create("Loading"));
        std::optional<bool> loaded;
        startTask(environment.loadFromFile(), [&loaded](TaskOutcome<void> outcome) { loaded = outcome.ok(); });
        drive(executor, [&loaded] { return loaded.has_value(); });
        // Read only after a successful load, so the "Loading" school passed in above is not handed
        // out after a failed one.
        if (*loaded) school = environment.school();
    }
    if (temporary) {
        // With an error code, remove() reports a failed deletion without throwing, and the loaded
        // school is still returned.
        std::error_code ignored;
        std::filesystem::remove(*temporary, ignored);
    }
    return school;
}

BenchSchoolList::BenchSchoolList(int argc, char** argv) {
    bool onlyDocuments = false;
    std::vector<std::string> sizes;
    std::vector<int> groups;
    std::vector<std::string> documents;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--documents-only") {
            onlyDocuments = true;
        } else if (argument.rfind("--size=", 0) == 0) {
            sizes.push_back(argument.substr(7));
        } else if (argument.rfind("--groups=", 0) == 0) {
            groups.push_back(std::atoi(argument.c_str() + 9));
        } else if (argument.rfind("--", 0) != 0) {
            documents.push_back(argument);
        }
    }
    // Options such as "--runs=3" do not count as naming a school, so a command line with nothing
    // else still selects the full set.
    const bool all = sizes.empty() && groups.empty() && documents.empty();
    if (!onlyDocuments) {
        // Generated sizes are listed from small to huge whatever the order of the arguments, and a
        // name that matches no size adds nothing.
        for (const auto size : allBenchSizes()) {
            const auto shape = shapeOf(size);
            if (all || std::find(sizes.begin(), sizes.end(), shape.name) != sizes.end()) {
                _items.push_back({Item::Kind::generated, "generated " + shape.name, shape.groups, {}});
            }
        }
        for (const int count : groups) {
            // atoi gives 0 for text that is not a number, so "--groups=abc" is dropped here.
            if (count > 0)
                _items.push_back({Item::Kind::generated, "generated " + shapeOfGroups(count).name, count, {}});
        }
        if (all || std::find(sizes.begin(), sizes.end(), "demo") != sizes.end()) {
            _items.push_back({Item::Kind::demo, "demo school", 0, {}});
        }
    }
    for (const auto& path : documents) {
        _items.push_back({Item::Kind::document, std::filesystem::path(path).filename().string(), 0, path});
    }
}

// The index must be below size(). Each call builds the school anew, so a bench can change one copy
// and load an untouched one for its next run.
BenchSchool BenchSchoolList::load(std::size_t index) const {
    const auto& item = _items[index];
    switch (item.kind) {
        case Item::Kind::generated: {
            auto shape = shapeOfGroups(item.groups);
            return {item.name, makeBenchSchool(shape)};
        }
        case Item::Kind::demo:
            return {item.name, loadBenchDocument(std::string(MV_ASSETS_DIR) + "/data/demo_school.mvx")};
        case Item::Kind::document:
            return {item.name, loadBenchDocument(item.path)};
    }
    return {item.name, nullptr};
}

}  // namespace morvalen::bench
