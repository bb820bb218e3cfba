// The heuristic solver over whole schools: three generated sizes, the demo school and any ".mvx"
// named on the command line. A plain program (not a google-benchmark): one solve per school is
// the figure, and a solve of the large school takes long enough on its own.
//
// Options: --size=small|medium|large|demo (repeatable; all when none), --documents-only.
//
// Per school it prints sessions placed / total, wall time, search nodes, restarts and the longest
// stretch without a turn of the event loop, which is the worst pause a user would feel.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/bench_schools.h"
#include "bench/support/heuristic_path.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "objects/school.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;

// Opens a document the way the program does; nothing when it cannot be read.
std::shared_ptr<School> loadDocument(const std::string& path) {
    ManualExecutor executor;
    DataEnvironment environment(executor, path, School::create("Loading"));
    std::optional<bool> loaded;
    startTask(environment.loadFromFile(), [&loaded](TaskOutcome<void> outcome) { loaded = outcome.ok(); });
    executor.runUntil([&loaded] { return loaded.has_value(); });
    if (!loaded || !*loaded) return nullptr;
    return environment.school();
}

void report(const std::string& name, const bench::HeuristicRun& run) {
    std::printf("%-28s %5d / %-5d placed  %8.2f s  %10lld nodes  %4d restarts  %3d clusters (%d greedy)  "
                "%2d attempt(s)  longest pause %lld ms\n",
                name.c_str(), run.placed, run.total, static_cast<double>(run.wall.count()) / 1000.0,
                static_cast<long long>(run.nodes), run.restarts, run.clusters, run.greedySolved, run.attempts,
                static_cast<long long>(run.longestPause.count()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> documents;
    bool onlyDocuments = false;
    bool showLog = false;
    std::vector<std::string> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--documents-only") {
            onlyDocuments = true;
        } else if (argument == "--log") {
            showLog = true;
        } else if (argument.rfind("--size=", 0) == 0) {
            sizes.push_back(argument.substr(7));
        } else {
            documents.push_back(argument);
        }
    }
    // The solver's debug lines would drown the figures; --log sends them to standard error.
    if (showLog) {
        LogSink::setWriter([](std::string_view line) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        });
    } else {
        LogSink::setWriter([](std::string_view) {});
    }

    if (!onlyDocuments) {
        for (const auto size : bench::allBenchSizes()) {
            const auto shape = bench::shapeOf(size);
            if (!sizes.empty() && std::find(sizes.begin(), sizes.end(), shape.name) == sizes.end()) continue;
            const auto school = bench::makeBenchSchool(shape);
            report("generated " + shape.name, bench::runHeuristicPath(*school));
        }
        const std::string demo = std::string(MV_ASSETS_DIR) + "/data/demo_school.mvx";
        const bool wanted = sizes.empty() || std::find(sizes.begin(), sizes.end(), "demo") != sizes.end();
        if (!wanted) {
        } else if (const auto school = loadDocument(demo)) {
            report("demo school", bench::runHeuristicPath(*school));
        } else {
            std::printf("demo school: could not be loaded\n");
        }
    }
    int failures = 0;
    for (const auto& path : documents) {
        const auto school = loadDocument(path);
        const auto name = std::filesystem::path(path).filename().string();
        if (!school) {
            std::printf("%s: could not be loaded\n", name.c_str());
            ++failures;
            continue;
        }
        report(name, bench::runHeuristicPath(*school));
    }
    return failures == 0 ? 0 : 1;
}
