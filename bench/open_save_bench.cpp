// Opening and saving documents: the demo school and generated schools of 500 to 8,000 sessions,
// placed and unplaced. Opening is set against a bare ordered_json::parse of the same bytes, saving
// against a bare dump of the document the save writes (its tree already built) plus one equally
// durable atomic write (temporary file, fsync, rename, fsync of the folder). The generated inputs
// leave out what has its default and a save writes every field, so the saved text is about 2.5
// times the input: the bare figures dump and write the saved document, whose size "saved" gives.
// Prints the median of three runs in ms (of as many runs as a second argument says), their ratios
// (a save's budget is 1.5 times the bare dump and write; the two alternate, and the save's ratio is
// the median of the rounds' ratios, each round's printed), the minor page faults of one bare parse
// and of one open, and the process's peak memory so far; "text" sets the save's text alone against
// the bare dump alone, without the write (whose flush to disk varies most), "write" the bare
// atomic write of the saved text against the save's own write of it (the readers' limits checked
// on the structure its writer counted), and "worker trip" is one empty job sent to a worker and
// resumed on the executor, the one trip a save makes besides. Run it pinned to two cores
// (taskset -c 0,1) beside the machine's load.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <limits>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/bench_figures.h"
#include "bench/support/validation_schools.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "objects/school.h"
#include "persistence/atomic_file.h"
#include "persistence/document_contents.h"
#include "persistence/document_file.h"
#include "persistence/document_metadata.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;
using Json = nlohmann::ordered_json;

// Runs a flow to its end and gives the milliseconds until it completed: jobs it leaves for later
// (the replaced school's release) run after that, outside the figure, as they do in the app.
double drive(ManualExecutor& executor, Task<void> task) {
    std::optional<bool> ok;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point end;
    startTask(std::move(task), [&](TaskOutcome<void> outcome) {
        end = std::chrono::steady_clock::now();
        ok = outcome.ok();
        error = outcome.errorMessage();
    });
    executor.runUntil([&] { return ok.has_value(); }, std::chrono::seconds(300));
    executor.runUntilIdle();
    if (!ok.value_or(false)) std::fprintf(stderr, "flow failed: %s\n", error.c_str());
    return std::chrono::duration<double, std::milli>(end - start).count();
}

constexpr double saveBudget = 1.5;

// The median of `runs` flows, in milliseconds to their completion.
double medianFlow(int runs, const std::function<double()>& flow) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) times.push_back(flow());
    return bench::median(std::move(times));
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void measure(const std::string& name, const std::string& text, const std::filesystem::path& directory, int runs) {
    const auto path = (directory / (name + ".mvx")).string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    const double parse = bench::medianMilliseconds(runs, [&] {
        const Json parsed = Json::parse(text);
        (void)parsed.size();
    });

    ManualExecutor executor;
    DataEnvironment environment(executor, path, School::fromJson(Json::object()));
    const long parseFaultsBefore = minorFaults();
    (void)Json::parse(text).size();
    const long parseFaults = minorFaults() - parseFaultsBefore;
    const double open = medianFlow(runs, [&] { return drive(executor, environment.loadFromFile()); });
    const long openFaultsBefore = minorFaults();
    drive(executor, environment.loadFromFile());
    const long openFaults = minorFaults() - openFaultsBefore;

    // The tree of the document as the save writes it (same metadata form, autolocated stored free).
    const DocumentMetadata metadata(std::chrono::system_clock::time_point{});
    JsonStructure savedStructure;
    const Json saved = Json::parse(DocumentContents::savedText(metadata, *environment.school(), savedStructure));
    const auto barePath = (directory / (name + "-bare.mvx")).string();
    const double bareDump = bench::medianMilliseconds(runs, [&] { (void)saved.dump().size(); });
    // The write alone, of the saved text: bare, and as the save writes it (its limits checked).
    const std::string savedText = saved.dump();
    const std::size_t savedBytes = savedText.size();
    std::vector<double> bareWrites;
    std::vector<double> checkedWrites;
    for (int round = 0; round < runs; ++round) {
        bareWrites.push_back(bench::medianMilliseconds(1, [&] { writeFileAtomically(barePath, savedText); }));
        checkedWrites.push_back(
            bench::medianMilliseconds(1, [&] { writeDocumentText(barePath, savedText, savedStructure); }));
    }
    const double bareWrite = bench::median(bareWrites);
    const double checkedWrite = bench::median(checkedWrites);

    // Each round runs the bare dump and write, then the save, so both meet the disk in the same
    // state: its flushes vary most on a shared machine, and the ratio is the median of the rounds'.
    std::vector<double> bareTimes;
    std::vector<double> saveTimes;
    std::vector<double> ratios;
    for (int round = 0; round < runs; ++round) {
        const auto start = std::chrono::steady_clock::now();
        writeFileAtomically(barePath, saved.dump());
        bareTimes.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        saveTimes.push_back(drive(executor, environment.saveToFile()));
        ratios.push_back(saveTimes.back() / bareTimes.back());
    }
    std::string roundRatios;
    for (const double ratio : ratios) {
        char figure[16];
        std::snprintf(figure, sizeof figure, "%s%.2f", roundRatios.empty() ? "" : " ", ratio);
        roundRatios += figure;
    }
    const double bareSave = bench::median(bareTimes);
    const double save = bench::median(saveTimes);
    const double saveRatio = bench::median(ratios);
    // One trip to a worker and back with nothing to do: the part of a save that is neither its
    // text nor its write, and what a busy machine makes longest.
    const auto trip = [&]() -> Task<void> {
        auto nothing = runBlocking(executor, [] {});
        co_await nothing;
    };
    const double workerTrip = medianFlow(runs, [&] { return drive(executor, trip()); });
    const double saveText = bench::medianMilliseconds(
        runs, [&] { (void)DocumentContents::savedText(metadata, *environment.school()).size(); });
    const std::size_t sessions = environment.school()->sessions().size();
    environment.dispose();

    std::printf(
        "%-16s %6.2f MB  sessions %6zu  parse %7.1f  open %7.1f (%.2fx)  faults %5ld/%5ld  saved %6.2f MB  "
        "dump+write %7.1f  save %7.1f (%.2fx, budget %.1fx; rounds %s)  worker trip %5.2f  text: dump %6.1f  save "
        "%6.1f "
        "(%.2fx)  write: bare %6.1f  save %6.1f  peak %6.1f MiB\n",
        name.c_str(), static_cast<double>(text.size()) / 1e6, sessions, parse, open, open / parse, parseFaults,
        openFaults, static_cast<double>(savedBytes) / 1e6, bareSave, save, saveRatio, saveBudget, roundRatios.c_str(),
        workerTrip, bareDump, saveText, saveText / bareDump, bareWrite, checkedWrite, bench::peakResidentMiB());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // An argument picks the schools whose name contains it; a second one sets the runs each figure
    // is the median of (3 unless given).
    const std::string only = argc > 1 ? argv[1] : "";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const auto wanted = [&](const std::string& name) { return only.empty() || name.find(only) != std::string::npos; };
    const auto quiet = LogSink::setWriter([](std::string_view) {});
    const auto directory =
        std::filesystem::temp_directory_path() / ("mv-open-save-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    if (wanted("demo")) measure("demo", bench::demoDocumentText(MV_ASSETS_DIR), directory, runs);
    for (const auto& shape : bench::validationSchoolShapes()) {
        if (!wanted(shape.name)) continue;
        measure(shape.name, bench::validationSchoolDocument(shape).dump(), directory, runs);
    }
    std::filesystem::remove_all(directory);
    LogSink::setWriter(quiet);
    return 0;
}
