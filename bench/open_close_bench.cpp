// Opens and closes the demo school a hundred times, the way the program opens a document, and
// prints the resident memory along the way: a dropped document must give its memory back, so the
// figure stays flat after the first rounds.
// Usage: open_close_bench [rounds]   (default 100)

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;

// The process's resident set in KiB, from /proc/self/status.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

bool openUseAndClose(const std::string& path) {
    ManualExecutor executor;
    DataEnvironment environment(executor, path, School::create("Loading"));
    std::optional<bool> loaded;
    startTask(environment.loadFromFile(), [&loaded](TaskOutcome<void> outcome) { loaded = outcome.ok(); });
    executor.runUntil([&loaded] { return loaded.has_value(); });
    if (!loaded || !*loaded) return false;
    // Fill the caches that link objects to each other, as the board does.
    const auto school = environment.school();
    for (const auto& session : school->sessions()) (void)session->getResources();
    for (const auto& room : school->rooms()) (void)room->getSessions();
    for (const auto& group : school->studentGroups()) (void)group->getSessions();
    environment.dispose();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
    const std::string demo = std::string(MV_ASSETS_DIR) + "/data/demo_school.mvx";
    LogSink::setWriter([](std::string_view) {});
    std::printf("open and close the demo school %d times\n", rounds);
    std::printf("%8s %14s\n", "round", "resident KiB");
    std::printf("%8d %14ld\n", 0, residentKiB());
    for (int round = 1; round <= rounds; ++round) {
        if (!openUseAndClose(demo)) {
            std::printf("round %d: the demo school could not be opened\n", round);
            return 1;
        }
        if (round == 1 || round == 10 || round % 25 == 0) std::printf("%8d %14ld\n", round, residentKiB());
    }
    return 0;
}
