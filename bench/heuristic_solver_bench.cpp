// The heuristic solver over whole schools: generated schools from 162 to about 8,000 sessions,
// the demo school and any document named on the command line (".mvx", or ".fet" converted on
// the way). A plain program (not a google-benchmark): one solve per school is the figure, and a
// solve of a large school takes long enough on its own.
//
// Options: --size=small|medium|large|xlarge|huge|demo (repeatable), --groups=N (a generated
// school of N groups), --documents-only, --seed=N, --attempts=N (the run's attempts, 5 by default), --log (the
// solver's lines on standard error), --pauses (every stretch over 50 ms of wall or processor time).
//
// Per school it prints sessions placed / total, wall time, the decomposition's share of it, search
// nodes, restarts, the longest stretch without a turn of the event loop (the worst pause a user
// would feel) and the work phase it fell in, in wall time and in the thread's processor time (the
// pause on an idle machine), the process's peak memory so far, and what the document holds afterwards:
// the sessions written back onto the grid and the board's collision pairs among them.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/bench_documents.h"
#include "bench/support/heuristic_path.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;

bool listPauses = false;

void report(const std::string& name, const bench::HeuristicRun& run) {
    std::printf(
        "%-28s %5d / %-5d placed  %8.2f s (decomposition %6.3f s)  %10lld nodes  %4d restarts  "
        "%3d clusters (%d greedy)  %2d attempt(s)  longest pause %lld ms (%s), processor %lld ms (%s)  peak %ld MiB  "
        "on the grid %d, collisions %d  schedule %016llx\n",
        name.c_str(), run.placed, run.total, static_cast<double>(run.wall.count()) / 1000.0,
        static_cast<double>(run.decomposition.count()) / 1000.0, static_cast<long long>(run.nodes), run.restarts,
        run.clusters, run.greedySolved, run.attempts, static_cast<long long>(run.longestPause.count()),
        run.longestPausePhase.empty() ? "-" : run.longestPausePhase.c_str(),
        static_cast<long long>(run.longestBusy.count()),
        run.longestBusyPhase.empty() ? "-" : run.longestBusyPhase.c_str(), bench::peakMemoryMiB(), run.written,
        run.collisions, static_cast<unsigned long long>(run.fingerprint));
    // With --pauses, every stretch over 50 ms under the line.
    if (listPauses) {
        for (const auto& [ms, busy, phase] : run.longPauses)
            std::printf("    pause %lld ms (processor %lld ms) in %s\n", ms, busy, phase.c_str());
        std::printf("    time by phase:");
        for (const auto& [phase, us] : run.phaseMicroseconds) std::printf("  %s %.0f ms", phase.c_str(), us / 1000.0);
        std::printf("\n");
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    bool showLog = false;
    std::uint64_t seed = 0;
    int attempts = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--log") showLog = true;
        if (argument == "--pauses") listPauses = true;
        if (argument.rfind("--seed=", 0) == 0) seed = std::strtoull(argument.c_str() + 7, nullptr, 10);
        if (argument.rfind("--attempts=", 0) == 0) attempts = std::atoi(argument.c_str() + 11);
    }
    // The solver's debug lines would drown the figures; --log sends them to standard error.
    if (showLog) {
        // Each line carries the milliseconds since the last one, so a long stretch shows where it was.
        LogSink::setWriter([last = std::chrono::steady_clock::now()](std::string_view line) mutable {
            const auto now = std::chrono::steady_clock::now();
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
            last = now;
            std::fprintf(stderr, "+%lld ms %.*s\n", static_cast<long long>(gap), static_cast<int>(line.size()),
                         line.data());
        });
    } else {
        LogSink::setWriter([](std::string_view) {});
    }
    const bench::BenchSchoolList schools(argc, argv);
    int failures = 0;
    for (std::size_t i = 0; i < schools.size(); ++i) {
        const auto item = schools.load(i);
        if (!item.school) {
            std::printf("%s: could not be loaded\n", item.name.c_str());
            ++failures;
            continue;
        }
        report(item.name, bench::runHeuristicPath(item.school, seed, attempts));
    }
    return failures == 0 ? 0 : 1;
}
