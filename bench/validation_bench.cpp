// The full validation walk on the demo school and on generated schools of 500 to 8,000 sessions,
// placed and unplaced, and on a crowded school with tens of thousands of problems. The walk runs
// on the user-interface thread at every Check and every periodic re-check, so its time is what
// the user waits for. Prints one line per school: sessions, problems, best of three runs in ms
// (and the least processor time of those runs), the longest stretch without giving way in a run
// that gives way once a frame has passed, as the window's runs do, and the peak memory so far.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <time.h>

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

// This thread's processor time: on a loaded machine the wall time also counts the waits for a core.
double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

void measure(const std::string& name, const std::shared_ptr<School>& school, int runs) {
    ValidationRegistry registry;
    ValidationSetup::configure(registry);
    ValidationEngine engine([school] { return school; }, registry);
    std::size_t problems = 0;
    double cpuMs = 0;
    const double ms = bench::bestMilliseconds(runs, [&] {
        const double cpuBefore = threadCpuMilliseconds();
        std::optional<std::vector<TimetableProblem>> result;
        startTask(engine.validate(),
                  // Taken, not copied, as the window's co_await takes it.
                  [&](TaskOutcome<std::vector<TimetableProblem>> outcome) { result = std::move(outcome.value()); });
        problems = result ? result->size() : 0;
        const double cpu = threadCpuMilliseconds() - cpuBefore;
        if (cpuMs == 0 || cpu < cpuMs) cpuMs = cpu;
    });
    // Once more as the window runs it: giving way once a frame has passed. The longest stretch
    // between two give-ways is what the window cannot paint for.
    double longest = 0;
    std::string longestAfter;
    auto last = std::chrono::steady_clock::now();
    // The walk's last debug line (the check that last found something) tells where a stretch was.
    std::string lastLine = "the start";
    const auto previous = LogSink::setWriter([&lastLine](std::string_view line) {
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
    LogSink::setWriter(previous);
    const double givingWayMs = std::chrono::duration<double, std::milli>(last - runStart).count();
    std::printf(
        "%-16s sessions %6zu  problems %6zu  validation %9.1f ms  (processor %7.1f ms)  giving way %7.1f ms, longest "
        "stretch %6.1f ms (after: %s)  peak %7.1f MiB\n",
        name.c_str(), school->sessions().size(), problems, ms, cpuMs, givingWayMs, longest, longestAfter.c_str(),
        bench::peakResidentMiB());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // A first argument picks the schools whose name contains it; a second sets the runs per
    // school (more of them make a profile of the walk alone).
    const std::string only = argc > 1 ? argv[1] : "";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const auto wanted = [&](const std::string& name) { return only.empty() || name.find(only) != std::string::npos; };
    // The walk writes a debug line per problem; the figures are what matters here.
    const auto previous = LogSink::setWriter([](std::string_view) {});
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
    shapes.push_back(bench::crowdedSchoolShape());
    for (const auto& shape : shapes) {
        if (!wanted(shape.name)) continue;
        measure(shape.name, ApplicationFactory::createSchoolFromJson(bench::validationSchoolBody(shape)), runs);
    }
    LogSink::setWriter(previous);
    return 0;
}
