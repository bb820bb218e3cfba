// The full validation walk on the demo school and on generated schools of 500 to 16,000 sessions,
// placed and unplaced, and on a crowded school with tens of thousands of problems. The walk runs
// on the user-interface thread at every Check and every periodic re-check, so its time is what
// the user waits for. Prints one line per school: sessions, problems, the median of its runs in
// ms beside its budget (a placed school may take 6.25 µs a session: 50 ms for 8,000, 100 ms for
// 16,000) and how many runs that was (three, or as many as walk some 20,000 sessions, so that a
// small school's millisecond is not one stray pause of the machine), the least processor time of
// those runs, the longest stretch without giving way in a run that gives way once a frame has
// passed, as the window's runs do, and the peak memory so far. Last, how the placed schools' time
// grows with their size: the exponent of a power law from the smallest to the largest (the budget
// is 1.1, a walk that grows as the school), from runs of the two taken in turn, so that both are
// timed at the same moment of the machine: on a shared machine a core may run at half its pace
// for seconds, and the two lines above, timed seconds apart, can disagree by that much.
// Run it pinned to two cores (taskset -c 0,1) beside the machine's load.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/bench_figures.h"
#include "bench/support/validation_schools.h"
#include "interfaces/task.h"
#include "interfaces/yield_hook.h"
#include "objects/school.h"
#include "persistence/application_factory.h"
#include "utils/log_sink.h"
#include "validation/validation_engine.h"
#include "validation/validation_registry.h"
#include "validation/validation_setup.h"

namespace {

using namespace morvalen;
using Json = nlohmann::ordered_json;

constexpr double budgetMsPerSession = 100.0 / 16000.0;
constexpr double growthBudget = 1.1;

// The placed schools' sessions and median times, for the lines beside their budgets.
struct Figure {
    double sessions;
    double ms;
};

// One school's walk with the program's own checks, on an engine of its own.
class Walker {
public:
    explicit Walker(std::shared_ptr<School> school)
        : _school(std::move(school)), _engine([school = _school] { return school; }, _registry) {
        ValidationSetup::configure(_registry);
    }

    ValidationEngine& engine() { return _engine; }
    // Runs as often as it takes to walk some 20,000 sessions, `leastRuns` at least.
    int runsFor(int leastRuns) const {
        return std::max(leastRuns, static_cast<int>(20000 / std::max<std::size_t>(_school->sessions().size(), 1)));
    }
    // One walk that never gives way; how many problems it found.
    std::size_t walk() {
        std::optional<std::vector<TimetableProblem>> result;
        startTask(_engine.validate(),
                  // Taken, not copied, as the window's co_await takes it.
                  [&](TaskOutcome<std::vector<TimetableProblem>> outcome) { result = std::move(outcome.value()); });
        return result ? result->size() : 0;
    }
    // The median of that many walks, in ms.
    double medianMs(int runs) {
        return bench::medianMilliseconds(runs, [this] { walk(); });
    }

private:
    std::shared_ptr<School> _school;
    ValidationRegistry _registry;
    ValidationEngine _engine;
};

double measure(const std::string& name, const std::shared_ptr<School>& school, int leastRuns) {
    const std::size_t sessions = school->sessions().size();
    Walker walker(school);
    const int runs = walker.runsFor(leastRuns);
    auto& engine = walker.engine();
    std::size_t problems = 0;
    double cpuMs = 0;
    const double ms = bench::medianMilliseconds(runs, [&] {
        const double cpuBefore = bench::threadProcessorMs();
        problems = walker.walk();
        const double cpu = bench::threadProcessorMs() - cpuBefore;
        if (cpuMs == 0 || cpu < cpuMs) cpuMs = cpu;
    });
    // Once more as the window runs it: giving way once a frame has passed. The longest stretch
    // between two give-ways is what the window cannot paint for.
    double longest = 0;
    std::string longestAfter;
    auto last = std::chrono::steady_clock::now();
    // The walk's last debug line (the check that last found something) tells where a stretch was.
    std::string lastLine = "the start";
    LogSink::setWriter([&lastLine](std::string_view line) {
        if (!line.starts_with("  ")) lastLine.assign(line.substr(0, std::min<std::size_t>(line.size(), 60)));
    });
    std::string stretchFrom = lastLine;
    const auto stretchEnds = [&] {
        const auto now = std::chrono::steady_clock::now();
        const double stretch = std::chrono::duration<double, std::milli>(now - last).count();
        if (stretch > longest) {
            longest = stretch;
            longestAfter = stretchFrom;
        }
        last = now;
        stretchFrom = lastLine;
    };
    engine.setYieldHook(YieldHook(stretchEnds));
    // Nothing is edited while the walk gives way, as in a window left alone during a Check.
    engine.setChangeStamp([] { return std::uint64_t{0}; });
    const auto runStart = std::chrono::steady_clock::now();
    startTask(engine.validate(), [](TaskOutcome<std::vector<TimetableProblem>>) {});
    stretchEnds();
    LogSink::discard();
    const double givingWayMs = std::chrono::duration<double, std::milli>(last - runStart).count();
    std::printf(
        "%-16s sessions %6zu  problems %6zu  validation %9.1f ms (budget %6.1f, median of %3d)  (processor %7.1f ms)  "
        "giving way %7.1f ms, longest stretch %6.1f ms (after: %s)  peak %7.1f MiB\n",
        name.c_str(), school->sessions().size(), problems, ms, budgetMsPerSession * static_cast<double>(sessions), runs,
        cpuMs, givingWayMs, longest, longestAfter.c_str(), bench::peakResidentMiB());
    std::fflush(stdout);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    // A first argument picks the schools whose name contains it; a second sets the least runs per
    // school (more of them make a profile of the walk alone).
    const std::string only = argc > 1 ? argv[1] : "";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const auto wanted = [&](const std::string& name) { return only.empty() || name.find(only) != std::string::npos; };
    // The walk writes a debug line per problem; the figures are what matters here, and a sink
    // that drops the lines spares the walk making them.
    const auto previous = LogSink::discard();
    const Json demo = Json::parse(bench::demoDocumentText(MV_ASSETS_DIR));
    if (wanted("demo")) measure("demo", ApplicationFactory::createSchoolFromJson(demo["school"]), runs);
    if (wanted("demo-placed")) {
        // The demo's sessions dealt over the week in turn, as the golden problem list has them.
        Json placed = demo["school"];
        int turn = 0;
        for (auto& session : placed["sessions"]) {
            session["day"] = turn % 5;
            session["hour"] = (turn / 5) % 6;
            session["status"] = turn % 9 == 0 ? 4 : 0;
            ++turn;
        }
        measure("demo-placed", ApplicationFactory::createSchoolFromJson(placed), runs);
    }
    auto shapes = bench::validationSchoolShapes();
    // Twice the largest shared school: 16,011 sessions.
    shapes.push_back({"16011-unplaced", 593, false});
    shapes.push_back({"16011-placed", 593, true});
    shapes.push_back(bench::crowdedSchoolShape());
    std::vector<Figure> placed;
    // The smallest and the largest placed school, kept for the growth figure.
    std::shared_ptr<School> smallest;
    std::shared_ptr<School> largest;
    for (const auto& shape : shapes) {
        if (!wanted(shape.name)) continue;
        const auto school = ApplicationFactory::createSchoolFromJson(bench::validationSchoolBody(shape));
        const double ms = measure(shape.name, school, runs);
        if (shape.placed && !shape.crowded) {
            placed.push_back({static_cast<double>(school->sessions().size()), ms});
            if (!smallest) {
                smallest = school;
            } else {
                largest = school;
            }
        }
    }
    if (smallest && largest) {
        // Pairs taken in turn: the median of a batch of the small school's runs, then one run of
        // the large one, a fraction of a second in all; the exponent from the median of the pairs'
        // ratios. Each school walks once untimed before its turn, as the lines above time it warm:
        // the other school's walk has pushed its own out of the caches meanwhile. The small school
        // reads up to a tenth slower here than on its own line, in a process that has held and
        // walked the large one.
        constexpr int pairs = 9;
        Walker small(smallest);
        Walker large(largest);
        std::vector<double> smallMs;
        std::vector<double> largeMs;
        std::vector<double> ratios;
        for (int pair = 0; pair < pairs; ++pair) {
            small.walk();
            smallMs.push_back(small.medianMs(small.runsFor(1)));
            large.walk();
            largeMs.push_back(large.medianMs(1));
            ratios.push_back(largeMs.back() / smallMs.back());
        }
        const double smallSessions = static_cast<double>(smallest->sessions().size());
        const double largeSessions = static_cast<double>(largest->sessions().size());
        const double exponent = std::log(bench::median(ratios)) / std::log(largeSessions / smallSessions);
        std::printf(
            "placed growth %5.0f -> %5.0f sessions: exponent %.2f (budget <= %.2f) %s  (%d pairs taken in turn: "
            "%.2f ms and %.1f ms, medians)\n",
            smallSessions, largeSessions, exponent, growthBudget, exponent <= growthBudget ? "within" : "OVER", pairs,
            bench::median(smallMs), bench::median(largeMs));
    }
    // The two figures the walk is held to, each beside its budget.
    for (const auto& [sessions, budgetMs] : {std::pair{8000.0, 50.0}, std::pair{16000.0, 100.0}}) {
        for (const auto& figure : placed) {
            if (std::abs(figure.sessions - sessions) > sessions * 0.01) continue;
            std::printf("placed %6.0f sessions: %7.1f ms (budget < %5.1f ms) %s\n", figure.sessions, figure.ms,
                        budgetMs, figure.ms < budgetMs ? "within" : "OVER");
        }
    }
    LogSink::setWriter(previous);
    return 0;
}
