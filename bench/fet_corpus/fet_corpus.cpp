// Imports real FET schools (the example files of FET's Debian package "fet-data", installed by
// setup.sh beside this file) and prints, per file and in total, what the import and the solvers
// make of them. Each file runs in a child process of its own, so peak memory is per file and a
// crash or a hang costs one line.
//
//   fet_corpus [--root DIR] [--only TEXT]... [--limit N] [--cap SECONDS] [--jobs N]
//              [--no-heuristic] [--no-cpsat] [--warnings] [--problems] [--keep DIR] [--log] [--cores]
//              [--part TEXT] [--file-placement] [--fet-check] [--fet-kinds] [--fet-time [SECONDS]]
//              [--fet-cache DIR]
//
// --only keeps the files whose path (under the root) contains one of the texts; --cap is each
// solver's time per file (default 4 s); --jobs files run side by side (default 2); --warnings
// prints the conversion's warnings on standard error, --problems the check's error-severity problems;
// --keep leaves each converted document in DIR, named after its file (with --fet-check also the
// copies FET judged and FET's output, in a folder of that name ending ".check"); --log prints the program's log
// lines with the seconds since the file started. CP-SAT starts from the heuristic's placement, as in
// the program (without --no-heuristic). The heuristic's figures end with its longest stretch without
// a turn of the event loop and the work phase that stretch ended in; CP-SAT's end with "optimal" when
// it proved that no placement holds more sessions (a file short then cannot be placed whole).
//
// --cores looks for a proof instead: for each teacher, each FET subgroup alone and with all its
// teachers' lessons, and around each lesson the heuristic leaves out (every activity sharing a
// teacher or a subgroup with it, and two such steps), the file's activities in that part are
// converted and solved alone: by the heuristic, by CP-SAT's strict model when the heuristic falls
// short (--cap seconds each), and by a complete search when CP-SAT ends undecided. Only activities
// are left out, and the import reads no constraint that leaving lessons out could tighten, so a
// part that cannot be placed whole proves that the whole file cannot be either; a part proven
// optimal at k short proves that every placement of the file leaves at least k sessions out.
// Around a missing lesson the complete search also tries the part with every other lesson kept
// where the heuristic put it. --part keeps only the parts whose name ("t:Name", "s:Name",
// "s:Name with its teachers", "around activity N", "around activity N, two steps") holds the text.
//
// --file-placement tests a file's own timetable (FET's "data and timetable" saves, locked files)
// against the solver's placement test, each lesson where the file has it with every other lesson
// standing where the file has it, and prints on standard error each lesson refused, the reason and
// the lessons in its way: a file whose own timetable is refused is read more strictly than FET reads it.
//
// --fet-check lets FET itself judge each solver's timetable that places every lesson: a copy of the
// file holds every activity at its place with a locked starting time of 100 %, keeps of the time
// constraints those the import carried (pass "carried"), or every one of 100 % (pass "all hard"),
// drops the space constraints (rooms are not planned), and goes to FET's command-line generator
// (fet-cl, Debian package fet, installed by setup.sh; a benchmark tool only). A timetable FET accepts
// ends at once with "Simulation successful". With --fet-kinds, one pass per constraint kind names
// the kinds that refuse a refused timetable. "complete" counts every active activity placed, for
// both solvers.
//
// --fet-time [SECONDS] sets FET's own generator (fet-cl, one fixed seed, SECONDS each, default 300)
// beside ours on each file: whether each places every activity and in what time, ours being the
// program's run path (the heuristic, then CP-SAT from its placement when the heuristic falls short).
// It prints the ratio ours / FET per file and in total, and lists the files FET places whole that we
// do not. Ours is what a user waits for after pressing Solve: the document's own run, its turns of
// the event loop in real time, up to the application of the answer and the summary, in a child
// process forked from the document as opened and checked; Get best is pressed when twice the cap
// has passed. --fet-cache DIR keeps FET's answer per file in DIR and
// reads it back on later runs.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "environment/solver_run.h"
#include "environment/solver_run_helpers.h"
#include "import_export/converted_document.h"
#include "import_export/fet/fet_importer.h"
#include "import_export/fet/fet_xml_parser.h"
#include "interfaces/manual_executor.h"
#include "interfaces/work_phase.h"
#include "interfaces/yield_hook.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "persistence/application_factory.h"
#include "services/fet_converter_service.h"
#include "solver_cpsat/cpsat_engine.h"
#include "solver_cpsat/ffi_executor.h"
#include "solver_v2/core/schedule.h"
#include "solver_v2/core/solver_session.h"
#include "solver_v2/solvers/backtracking_solver.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"
#include "validation/validation_registry.h"
#include "validation/validation_setup.h"

namespace fs = std::filesystem;
using namespace morvalen;
using Json = nlohmann::ordered_json;
using WallClock = std::chrono::steady_clock;

namespace {

// The files by which the import is judged; they are skipped unopened.
const char* const heldOut[] = {
    "FET-5-official/Argentina/Horario_ISJ.fet",
    "FET-5-official/Brazil/2/EEBLJ-Noturno.fet",
    "FET-5-official/Denmark/small-school.fet",
    "FET-5-official/Germany/secondary-school-2/GYR.fet",
    "FET-5-official/Greece/Gymnasio/Gymnasio.fet",
    "FET-5-official/Hong-Kong/secondary-school-2/FET-2020-07-30-SAMPLE_HK_6_period.fet",
    "FET-5-official/Hungary/Bethlen/2008-2009/2-newer/Bethlen-2008-2009.fet",
    "FET-5-official/Italy/2007/difficult/highschool-Ancona.fet",
    "FET-5-official/Malta/Klikk-SLP/Klikks-SLP.fet",
    "FET-5-official/Morocco/Hadkourt/lycee-Farabi.fet",
    "FET-5-official/Namibia/by-Bobby/set-2/WTHS.fet",
    "FET-5-official/Romania/Faculty-Econ-Timisoara-difficult/2007-2008-sem-2/Econ-Timisoara.fet",
    "FET-5-official/South-Africa/difficult/Insight_Learning_Centre2.fet",
    "FET-5-official/Spain/2-secondary-school/secondary-school.fet",
    "FET-5-official/Sudan/Khartoum-2010-02-13.fet",
    "FET-5-official/Tunisia/Licee-secondaire-Hanibal-a-L-Ariana/Diff1TverouillageTPass3.fet",
    "FET-5-official/United-Arab-Emirates/IBDP-School-2016.fet",
    "FET-5-official/United-Kingdom/Hopwood/Hopwood.fet",
    "FET-6-official/Germany/secondary-school-1/using_subactivities_constraints/German_subact_constr.fet",
    "FET-6-official/South-Africa/Western-Cape/Robertson/MHS_July2.fet",
};

struct Options {
    fs::path root = "/usr/share/doc/fet-data/examples";
    std::vector<std::string> only;
    std::size_t limit = 0;
    double cap = 4.0;
    int jobs = 2;
    // --fet-time: FET's generator's limit in seconds (0: not run), and where its answers are kept.
    int fetTime = 0;
    fs::path fetCache;
    bool heuristic = true;
    bool cpsat = true;
    bool showWarnings = false;
    bool showProblems = false;
    fs::path keep;
    bool showLog = false;
    bool cores = false;
    std::string part;  // --part: only the parts whose name holds this text
    bool filePlacement = false;
    bool fetCheck = false;
    bool fetKinds = false;  // --fet-kinds: a pass per constraint kind for each refused timetable
};

// Collisions as FET counts them, from the file alone: in every cell of the week, each teacher and
// each FET subgroup beyond its first activity is one collision.
struct FetCollisionCounter {
    std::map<std::int64_t, std::vector<std::string>> resourcesOf;  // activity id → "t:" teachers, "s:" subgroups
    std::map<std::string, std::set<std::int64_t>> activitiesOf;    // the other way round
    std::map<std::int64_t, std::int64_t> durationOf;

    std::map<std::string, std::set<std::string>> subgroupsOf;  // year, group or subgroup → subgroups

    explicit FetCollisionCounter(const FetData& data) {
        for (const auto& year : data.years) {
            auto& yearSet = subgroupsOf[year.name];
            if (year.groups.empty()) yearSet.insert(year.name);
            for (const auto& group : year.groups) {
                auto& groupSet = subgroupsOf[group.name];
                if (group.subgroups.empty()) groupSet.insert(group.name);
                for (const auto& subgroup : group.subgroups) {
                    groupSet.insert(subgroup);
                    subgroupsOf[subgroup].insert(subgroup);
                }
                yearSet.insert(groupSet.begin(), groupSet.end());
            }
        }
        for (const auto& activity : data.activities) {
            std::set<std::string> keys;
            for (const auto& teacher : activity.teachers) keys.insert("t:" + teacher);
            for (const auto& students : activity.students) {
                if (const auto it = subgroupsOf.find(students); it != subgroupsOf.end())
                    for (const auto& subgroup : it->second) keys.insert("s:" + subgroup);
            }
            resourcesOf[activity.id] = {keys.begin(), keys.end()};
            if (activity.active) {
                for (const auto& key : keys) activitiesOf[key].insert(activity.id);
            }
            durationOf[activity.id] = std::max<std::int64_t>(1, activity.duration);
        }
    }

    // placements: activity id → (day, first hour).
    std::int64_t count(const std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>>& placements) const {
        std::map<std::tuple<std::int64_t, std::int64_t, std::string>, int> occupied;
        std::int64_t collisions = 0;
        for (const auto& [activity, at] : placements) {
            const auto resources = resourcesOf.find(activity);
            if (resources == resourcesOf.end()) continue;
            const auto length = durationOf.at(activity);
            for (std::int64_t h = at.second; h < at.second + length; ++h) {
                for (const auto& key : resources->second) {
                    if (occupied[{at.first, h, key}]++ > 0) ++collisions;
                }
            }
        }
        return collisions;
    }
};

struct SolveFigures {
    bool ran = false;
    int placed = 0;
    int total = 0;
    std::int64_t collisions = -1;
    double seconds = 0;
    // The heuristic's longest stretch without a turn of the event loop, and the work phase it
    // ended in.
    std::int64_t longestPauseMs = 0;
    std::string pausePhase;
    // CP-SAT's answer: "OPTIMAL" proves that no placement holds more sessions.
    std::string status;
    // --fet-check: FET's verdict on the timetable with the carried constraints and with all hard
    // ones ("accepted", "refused: <FET's first message>", "" when not checked), and the kinds that
    // refuse it one at a time.
    std::string fetCarried;
    std::string fetHard;
    std::string fetKinds;
};

struct FileFigures {
    std::string status = "ok";
    std::int64_t activities = 0;
    std::int64_t lessons = 0;
    std::int64_t warnings = 0;
    std::map<std::string, int> errors;
    std::int64_t fileCollisions = 0;
    double checkSeconds = 0;  // convert, open and check
    SolveFigures heuristic, cpsat;
    std::string cores;  // --cores: what the proof search found
    // --fet-time: FET's own generator on the file.
    bool fetRan = false;
    bool fetWhole = false;
    double fetSeconds = 0;
    std::string fetVerdict;
    // The program's Solve on a file FET places whole: what it placed and the user's wait.
    bool runRan = false;
    int runPlaced = 0;
    int runTotal = 0;
    double runSeconds = 0;
};

// Slot index of a solver time slot on its day, -1 when it starts on no slot.
std::int64_t slotIndex(const TimeCollection& collection, const solver::TimeSlot& slot) {
    const int day = slot.dayOfWeek();
    for (int s = 0; s < collection.getNumSlots(day); ++s) {
        const auto interval = collection.getInterval(day, s);
        if (interval && interval->getStartMinutes() == slot.startMinute()) return s;
    }
    return -1;
}

bool immovable(const Session& session) {
    return session.status == SessionStatus::fixed || session.status == SessionStatus::locked;
}

// The program's heuristic path (SolverRun: decomposition, clusters in solving order on top of the
// fixed placements, meetings placed as lessons, sessions without a legal slot left out, up to five
// attempts), cancelled at the deadline as a user's stop would; the run's pauses between clusters
// cost no time here. When CP-SAT follows, the road is the program's Solve: the quick placement
// first, its whole placement the answer at once; else the full heuristic, handing a stalled walk
// over, with the quick placement kept when it placed more.
struct HeuristicAnswer {
    solver::Schedule schedule;
    int placed = 0;
    int total = 0;
    std::chrono::milliseconds longestPause{0};
    std::string pausePhase;
};

HeuristicAnswer solveHeuristically(const std::shared_ptr<School>& school, WallClock::time_point deadline,
                                   bool cpSatFollows) {
    HeuristicAnswer answer;
    SolverRun run(school);
    if (cpSatFollows) {
        // As the program's run does when CP-SAT is there to finish the placement.
        SolverRun::Settings settings = run.settings();
        settings.handOverWhenStalled = true;
        run.setSettings(settings);
    }
    run.collect();
    if (run.adapters().empty()) return answer;
    SolverRun::Hooks hooks;
    hooks.cancelled = [deadline] { return WallClock::now() >= deadline; };
    // Every yield and every cluster boundary is a turn of the event loop in the program.
    auto lastTurn = WallClock::now();
    const auto turn = [&] {
        const auto now = WallClock::now();
        const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTurn);
        if (pause > answer.longestPause) {
            answer.longestPause = pause;
            answer.pausePhase = WorkPhase::current();
        }
        lastTurn = now;
    };
    hooks.yield = YieldHook(turn);
    hooks.status = [&](const std::string&, double) { turn(); };
    const auto solve = [&](const SolverRun& solving) {
        ManualExecutor loop;
        std::optional<std::optional<SolverRun::HeuristicOutcome>> outcome;
        startTask(solving.solveHeuristic(loop, hooks),
                  [&outcome](TaskOutcome<std::optional<SolverRun::HeuristicOutcome>> done) {
                      outcome = done.ok() ? done.value() : std::nullopt;
                  });
        loop.runUntilIdle();
        while (!outcome) {
            const morvalen::Clock::Duration due = loop.nextDueIn().value_or(std::chrono::milliseconds(50));
            lastTurn = WallClock::now();
            loop.advance(std::max<morvalen::Clock::Duration>(due, std::chrono::milliseconds(1)));
        }
        return std::move(*outcome);
    };
    std::optional<SolverRun::HeuristicOutcome> heuristic;
    std::optional<SolverRun::HeuristicOutcome> quickPartial;
    if (cpSatFollows) {
        SolverRun quick = run;
        quick.setSettings(run.quickPlacementSettings());
        auto placed = solve(quick);
        if (placed && (placed->complete() || WallClock::now() >= deadline)) {
            heuristic = std::move(placed);
        } else if (placed && placed->schedule) {
            quickPartial = std::move(placed);
        }
    }
    if (!heuristic) {
        heuristic = solve(run);
        if (quickPartial && (!heuristic || quickPartial->placed > heuristic->placed))
            heuristic = std::move(quickPartial);
    }
    answer.total = static_cast<int>(run.adapters().size());
    if (heuristic) {
        answer.placed = heuristic->placed;
        if (heuristic->schedule) answer.schedule = heuristic->schedule->copy();
    }
    return answer;
}

// Activity placements of a solver result: lessons the schedule holds, else where the document has them.
std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> placementsOf(const School& school,
                                                                           const FetImportResult& result,
                                                                           const solver::Schedule* schedule) {
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> placements;
    const auto collection = school.getTimeCollection();
    for (const auto& [sessionId, activity] : result.lessonActivities) {
        const auto id = std::to_string(sessionId);
        if (schedule && collection) {
            if (const auto slot = schedule->slotOf(id)) {
                const auto hour = slotIndex(*collection, *slot);
                if (hour >= 0) {
                    // In FET's days and hours, which the collision count and FET's check read.
                    if (const auto at = result.layout.fetTimeOf(slot->dayOfWeek(), hour)) placements[activity] = *at;
                    continue;
                }
            }
        }
        // Without a solver, where the file put it; with one, only what the solver had to keep.
        if (const auto session = school.findSessionById(id);
            session && session->isScheduled() && (!schedule || immovable(*session))) {
            if (const auto at = result.layout.fetTimeOf(session->day, session->hour)) placements[activity] = *at;
        }
    }
    return placements;
}

// The process's resident memory now and its peak so far, in MB (VmRSS and VmHWM); 0 where
// /proc does not tell.
std::pair<long, long> residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    long now = 0;
    long peak = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) now = std::atol(line.c_str() + 6) / 1024;
        if (line.rfind("VmHWM:", 0) == 0) peak = std::atol(line.c_str() + 6) / 1024;
    }
    return {now, peak};
}

// Runs the loop until done or the timeout, its clock moving with the wall clock: the loop's
// timers (the CP-SAT cancel watcher polls every 300 ms) fire only when its clock moves, so a
// plain runUntil never sends the cancel and the native solve runs to its own long limit.
bool runInRealTime(ManualExecutor& executor, const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = WallClock::now() + timeout;
    auto last = WallClock::now();
    for (;;) {
        if (executor.runUntil(done, std::chrono::milliseconds(50))) return true;
        const auto now = WallClock::now();
        executor.advance(now - last);
        last = now;
        if (done()) return true;
        if (now >= deadline) return false;
    }
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Opens a converted document as the program does; nothing when it does not open in 5 minutes.
std::unique_ptr<DataEnvironment> openConverted(ManualExecutor& executor, const Json& envelope,
                                               const fs::path& scratch) {
    {
        std::ofstream out(scratch, std::ios::binary);
        out << envelope.dump();
    }
    auto environment =
        std::make_unique<DataEnvironment>(executor, scratch.string(), ApplicationFactory::createDefaultSchool());
    std::optional<bool> loaded;
    startTask(environment->loadFromFile(), [&](TaskOutcome<void> outcome) { loaded = outcome.ok(); });
    const auto isLoaded = [&] { return loaded.has_value(); };
    if (!runInRealTime(executor, isLoaded, std::chrono::minutes(5)) || !*loaded) return nullptr;
    return environment;
}

// CP-SAT's answer for the school within the cap (nothing inside when it found none); nothing at
// all without the native library.
std::optional<std::optional<CpSatOutcome>> solveWithCpSat(ManualExecutor& executor,
                                                          const std::shared_ptr<School>& school,
                                                          std::chrono::milliseconds cap,
                                                          std::optional<solver::Schedule> hint) {
#ifdef MV_SOLVER_LIBRARY
    const auto native = FfiCpSatExecutor::tryCreate(MV_SOLVER_LIBRARY);
    if (!native) return std::nullopt;
    CpSatEngine engine(native);
    const auto deadline = WallClock::now() + cap;
    std::optional<CpSatOutcome> solved;
    bool done = false;
    const auto onPhase = [](const std::string& phase) { LogSink::write("[bench] CP-SAT " + phase); };
    auto solving = startTask(engine.solve(
                                 executor, school, onPhase, [&] { return WallClock::now() > deadline; },
                                 [] { return false; }, std::move(hint)),
                             [&](TaskOutcome<std::optional<CpSatOutcome>> outcome) {
                                 if (outcome.ok()) solved = std::move(outcome.value());
                                 done = true;
                             });
    const auto isDone = [&] { return done; };
    runInRealTime(executor, isDone, cap + std::chrono::seconds(30));
    return solved;
#else
    (void)executor;
    (void)school;
    (void)cap;
    (void)hint;
    return std::nullopt;
#endif
}

// The program's Solve on the open document, as the user presses it: the native engine registered
// as the program registers it, the run's turns of the loop in real time and the workers' news taken
// at the solver's pauses as the program's hook takes pending events. Get best is pressed once
// `getBestAfter` has passed.
struct ProgramSolve {
    int placed = 0;
    int total = 0;
    double seconds = 0;
};

ProgramSolve solveAsTheProgram(ManualExecutor& executor, DataEnvironment& environment, bool withCpSat,
                               std::chrono::milliseconds getBestAfter) {
    std::shared_ptr<CpSatExecutor> native;
#ifdef MV_SOLVER_LIBRARY
    if (withCpSat) native = FfiCpSatExecutor::tryCreate(MV_SOLVER_LIBRARY);
#else
    (void)withCpSat;
#endif
    const SolverEngineSelector::ScopedExecutor engine(SolverEngineSelector::instance(), native);
    environment.setSolverYieldHook(YieldHook([&executor] { executor.runUntilIdle(); }));
    bool done = false;
    bool askedForBest = false;
    const auto started = WallClock::now();
    startTask(environment.runSolver(true, std::nullopt), [&done](TaskOutcome<void>) { done = true; });
    const auto finished = [&] {
        if (!done && !askedForBest && WallClock::now() - started >= getBestAfter) {
            askedForBest = true;
            environment.requestBestSolution();
        }
        return done;
    };
    runInRealTime(executor, finished, getBestAfter + std::chrono::minutes(5));
    ProgramSolve solved;
    solved.seconds = std::chrono::duration<double>(WallClock::now() - started).count();
    if (const auto& stats = environment.lastSolveStats()) {
        solved.placed = stats->placed;
        solved.total = stats->total;
    }
    environment.setSolverYieldHook(YieldHook());
    return solved;
}

// solveAsTheProgram in a forked child, whose answer comes back through a pipe; nothing placed
// when the child fails.
ProgramSolve solveAsTheProgramInAChild(ManualExecutor& executor, DataEnvironment& environment, bool withCpSat,
                                       std::chrono::milliseconds getBestAfter) {
    ProgramSolve solved;
    int ends[2];
    if (::pipe(ends) != 0) return solved;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const ProgramSolve answer = solveAsTheProgram(executor, environment, withCpSat, getBestAfter);
        const auto written = ::write(ends[1], &answer, sizeof answer);
        std::_Exit(written == static_cast<ssize_t>(sizeof answer) ? 0 : 1);
    }
    ::close(ends[1]);
    if (child > 0) {
        ProgramSolve answer;
        if (::read(ends[0], &answer, sizeof answer) == static_cast<ssize_t>(sizeof answer)) solved = answer;
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    ::close(ends[0]);
    return solved;
}

// A complete search of one part's activities straight from the file, for the parts whose CP-SAT
// run ends undecided: a week filled to the last hour by lessons of two and three hours is a
// counting argument that clause learning finds slowly. Its rules are the import's or looser
// (subgroups for student groups, the file's not-available hours of the subgroups and teachers,
// break hours, locked preferred times fixed, two lessons of one imported lecture on different
// days), so "impossible" holds for the imported part too.
class CoreSearch {
public:
    enum class Answer { placeable, impossible, undecided };

    using Placements = std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>>;  // activity → day, hour

    // With `kept`, every other activity stands where it says, and the part is placed around them.
    CoreSearch(const FetData& data, const FetCollisionCounter& counter,
               const std::vector<const FetActivity*>& activities,
               const std::map<std::int64_t, std::set<std::int64_t>>& apartFrom, const Placements* kept = nullptr)
        : _days(static_cast<int>(data.days.size())), _hours(static_cast<int>(data.hours.size())) {
        const auto cellOf = [&](const std::string& key) {
            const auto colon = key.find(':');
            return std::stoi(key.substr(0, colon)) * _hours + std::stoi(key.substr(colon + 1));
        };
        std::map<std::string, int> resourceIndex;
        const auto resource = [&](const std::string& key) {
            return resourceIndex.emplace(key, static_cast<int>(resourceIndex.size())).first->second;
        };
        std::map<int, std::set<int>> blocked;  // resource → cells
        const auto block = [&](const std::string& key, const OrderedSet& cells) {
            for (const auto& cell : cells.items()) blocked[resource(key)].insert(cellOf(cell));
        };
        for (const auto& [teacher, cells] : data.teacherNotAvailable.entries()) block("t:" + teacher, cells);
        for (const auto& [students, cells] : data.studentsNotAvailable.entries()) {
            if (const auto it = counter.subgroupsOf.find(students); it != counter.subgroupsOf.end()) {
                for (const auto& subgroup : it->second) block("s:" + subgroup, cells);
            }
        }
        std::set<int> breaks;
        for (const auto& cell : data.breakTimes.items()) breaks.insert(cellOf(cell));
        const auto resourcesOf = [&](const FetActivity& activity) {
            std::vector<int> resources;
            for (const auto& key : counter.resourcesOf.at(activity.id)) resources.push_back(resource(key));
            return resources;
        };
        std::set<std::int64_t> inPart;
        for (const auto* activity : activities) inPart.insert(activity->id);
        if (kept) {
            for (const auto& activity : data.activities) {
                const auto at = kept->find(activity.id);
                if (!activity.active || inPart.contains(activity.id) || at == kept->end()) continue;
                for (const int r : resourcesOf(activity)) {
                    for (std::int64_t k = 0; k < std::max<std::int64_t>(1, activity.duration); ++k)
                        blocked[r].insert(static_cast<int>(at->second.first * _hours + at->second.second + k));
                }
            }
        }
        std::map<std::int64_t, int> itemOf;
        for (const auto* activity : activities) {
            Item item;
            item.length = static_cast<int>(std::max<std::int64_t>(1, activity->duration));
            item.resources = resourcesOf(*activity);
            std::set<int> keptDays;  // days of its lecture's other lessons outside the part
            if (const auto it = apartFrom.find(activity->id); kept && it != apartFrom.end()) {
                for (const auto other : it->second) {
                    if (const auto at = kept->find(other); !inPart.contains(other) && at != kept->end())
                        keptDays.insert(static_cast<int>(at->second.first));
                }
            }
            std::optional<int> lockedAt;
            if (const auto* preferred = data.preferredTimes.find(activity->id);
                preferred && preferred->active && preferred->weight >= 100.0 && preferred->locked) {
                const auto day = std::find(data.days.begin(), data.days.end(), preferred->day) - data.days.begin();
                const auto hour = std::find_if(data.hours.begin(), data.hours.end(),
                                               [&](const FetHour& h) { return h.name == preferred->hour; }) -
                                  data.hours.begin();
                if (day < _days && hour + item.length <= _hours) lockedAt = static_cast<int>(day * _hours + hour);
            }
            for (int d = 0; d < _days; ++d) {
                if (keptDays.contains(d)) continue;
                for (int h = 0; h + item.length <= _hours; ++h) {
                    bool fits = !lockedAt || *lockedAt == d * _hours + h;
                    for (int k = 0; k < item.length && fits; ++k) {
                        const int cell = d * _hours + h + k;
                        fits = !breaks.contains(cell);
                        for (const int r : item.resources) fits = fits && !blocked[r].contains(cell);
                    }
                    if (fits) item.starts.push_back(d * _hours + h);
                }
            }
            itemOf[activity->id] = static_cast<int>(_items.size());
            _items.push_back(std::move(item));
        }
        for (const auto* activity : activities) {
            auto& item = _items[static_cast<std::size_t>(itemOf[activity->id])];
            if (const auto it = apartFrom.find(activity->id); it != apartFrom.end()) {
                for (const auto other : it->second) {
                    if (const auto found = itemOf.find(other); found != itemOf.end())
                        item.apart.push_back(found->second);
                }
            }
        }
        _busy.assign(resourceIndex.size(), std::vector<bool>(static_cast<std::size_t>(_days * _hours), false));
        _linkTwins();
        // Lessons kept on different days form one lecture: at most one of them a day.
        _lecture.resize(_items.size());
        for (std::size_t i = 0; i < _items.size(); ++i) _lecture[i] = static_cast<int>(i);
        for (std::size_t i = 0; i < _items.size(); ++i) {
            for (const int other : _items[i].apart) _lecture[static_cast<std::size_t>(other)] = _lecture[i];
        }
    }

    // Undecided when the search reaches `nodeLimit` nodes or the deadline first. Lesson by lesson
    // first, on half of both; then, when that is undecided, hour by hour where a resource's week
    // is full (each order settles parts the other does not).
    Answer run(std::int64_t nodeLimit, WallClock::time_point deadline) {
        const auto start = WallClock::now();
        Answer answer = Answer::undecided;
        std::int64_t spent = 0;
        for (const bool byHours : {false, true}) {
            _byHours = byHours;
            _nodeLimit = byHours ? nodeLimit - spent : nodeLimit / 2;
            _deadline = byHours ? deadline : start + (deadline - start) / 2;
            _nodes = 0;
            _outOfTime = false;
            const bool found = _place(0);
            spent += _nodes;
            if (found) {
                answer = Answer::placeable;
            } else if (_nodes <= _nodeLimit && !_outOfTime) {
                answer = Answer::impossible;
            }
            // A search that ends without a placement has taken back every step it made.
            if (answer != Answer::undecided) break;
        }
        _nodes = spent;
        return answer;
    }
    std::int64_t nodes() const { return _nodes; }

private:
    struct Item {
        int length = 1;
        std::vector<int> starts;  // cells where it may begin
        std::vector<int> resources;
        std::vector<int> apart;  // items it may not share a day with
        int before = -1;         // an interchangeable item that starts earlier
        int after = -1;          // one that starts later
        int at = -1;             // where it stands, -1 while unplaced
    };

    // Lessons that differ in nothing are placed in one order only.
    void _linkTwins() {
        for (std::size_t i = 0; i < _items.size(); ++i) {
            for (std::size_t j = i + 1; j < _items.size(); ++j) {
                auto& a = _items[i];
                auto& b = _items[j];
                if (a.after >= 0 || b.before >= 0 || a.length != b.length || a.starts != b.starts ||
                    a.resources != b.resources)
                    continue;
                std::set<int> apartA(a.apart.begin(), a.apart.end());
                std::set<int> apartB(b.apart.begin(), b.apart.end());
                apartA.erase(static_cast<int>(j));
                apartB.erase(static_cast<int>(i));
                if (apartA != apartB) continue;
                a.after = static_cast<int>(j);
                b.before = static_cast<int>(i);
            }
        }
    }

    bool _fits(const Item& item, int start) const {
        if (item.before >= 0 && _items[static_cast<std::size_t>(item.before)].at >= start) return false;
        if (item.after >= 0) {
            const int later = _items[static_cast<std::size_t>(item.after)].at;
            if (later >= 0 && later <= start) return false;
        }
        const int day = start / _hours;
        for (const int other : item.apart) {
            const int at = _items[static_cast<std::size_t>(other)].at;
            if (at >= 0 && at / _hours == day) return false;
        }
        for (int k = 0; k < item.length; ++k) {
            for (const int r : item.resources) {
                if (_busy[static_cast<std::size_t>(r)][static_cast<std::size_t>(start + k)]) return false;
            }
        }
        return true;
    }

    void _mark(Item& item, int start, bool busy) {
        item.at = busy ? start : -1;
        for (int k = 0; k < item.length; ++k) {
            for (const int r : item.resources)
                _busy[static_cast<std::size_t>(r)][static_cast<std::size_t>(start + k)] = busy;
        }
    }

    // One node: searching hour by hour, a resource whose unplaced lessons need every hour they can still reach is
    // filled hour by hour (the hour with the fewest lessons that can cover it first), as exact covers are searched;
    // otherwise the unplaced lesson with the fewest fitting starts goes first. A lesson with no fitting start ends the
    // branch, and so does a resource whose reachable hours are fewer than its unplaced lessons need (a hole no lesson
    // fits is lost for good).
    bool _place(std::size_t placed) {
        if (_outOfTime || ++_nodes > _nodeLimit) return false;
        if (_nodes % 1024 == 0 && WallClock::now() > _deadline) {
            _outOfTime = true;
            return false;
        }
        if (placed == _items.size()) return true;
        const std::size_t cells = static_cast<std::size_t>(_days * _hours);
        std::vector<std::vector<int>> covers(_busy.size(), std::vector<int>(cells, 0));  // resource → cell → options
        std::vector<int> demand(_busy.size(), 0);
        std::vector<std::vector<int>> fitting(_items.size());
        int fewest = -1;
        for (std::size_t i = 0; i < _items.size(); ++i) {
            const auto& item = _items[i];
            if (item.at >= 0) continue;
            for (const int start : item.starts) {
                if (!_fits(item, start)) continue;
                fitting[i].push_back(start);
                for (const int r : item.resources) {
                    for (int k = 0; k < item.length; ++k)
                        ++covers[static_cast<std::size_t>(r)][static_cast<std::size_t>(start + k)];
                }
            }
            for (const int r : item.resources) demand[static_cast<std::size_t>(r)] += item.length;
            if (fitting[i].empty()) return false;
            if (fewest < 0 || fitting[i].size() < fitting[static_cast<std::size_t>(fewest)].size())
                fewest = static_cast<int>(i);
        }
        int tightResource = -1;
        int tightCell = -1;
        int tightCovers = 0;
        for (std::size_t r = 0; r < _busy.size(); ++r) {
            const auto reachable =
                std::count_if(covers[r].begin(), covers[r].end(), [](int options) { return options > 0; });
            if (demand[r] > reachable) return false;
            if (demand[r] == 0 || demand[r] < reachable) continue;
            if (!_daysCanBeFilled(static_cast<int>(r), covers[r], fitting)) return false;
            for (std::size_t c = 0; c < cells; ++c) {
                if (covers[r][c] > 0 && (tightCell < 0 || covers[r][c] < tightCovers)) {
                    tightResource = static_cast<int>(r);
                    tightCell = static_cast<int>(c);
                    tightCovers = covers[r][c];
                }
            }
        }
        std::vector<std::pair<int, int>> options;  // item, start
        if (_byHours && tightCell >= 0 &&
            tightCovers < static_cast<int>(fitting[static_cast<std::size_t>(fewest)].size())) {
            for (std::size_t i = 0; i < _items.size(); ++i) {
                const auto& item = _items[i];
                if (std::find(item.resources.begin(), item.resources.end(), tightResource) == item.resources.end())
                    continue;
                for (const int start : fitting[i]) {
                    if (start <= tightCell && tightCell < start + item.length)
                        options.emplace_back(static_cast<int>(i), start);
                }
            }
        } else {
            for (const int start : fitting[static_cast<std::size_t>(fewest)]) options.emplace_back(fewest, start);
        }
        for (const auto& [index, start] : options) {
            auto& item = _items[static_cast<std::size_t>(index)];
            _mark(item, start, true);
            if (_place(placed + 1)) return true;
            _mark(item, start, false);
            if (_outOfTime || _nodes > _nodeLimit) return false;
        }
        return false;
    }

    // A resource whose week is full: each day's reachable hours must be a sum of the lengths of
    // lessons that fit on that day, at most one lesson of a lecture.
    bool _daysCanBeFilled(int r, const std::vector<int>& covers, const std::vector<std::vector<int>>& fitting) const {
        for (int d = 0; d < _days; ++d) {
            int hours = 0;
            for (int h = 0; h < _hours; ++h) hours += covers[static_cast<std::size_t>(d * _hours + h)] > 0 ? 1 : 0;
            if (hours == 0) continue;
            std::map<int, std::set<int>> lengthsOf;  // lecture → lengths of its lessons that fit that day
            for (std::size_t i = 0; i < _items.size(); ++i) {
                const auto& item = _items[i];
                if (item.at >= 0 || std::find(item.resources.begin(), item.resources.end(), r) == item.resources.end())
                    continue;
                if (std::any_of(fitting[i].begin(), fitting[i].end(), [&](int start) { return start / _hours == d; }))
                    lengthsOf[_lecture[i]].insert(item.length);
            }
            std::vector<bool> sums(static_cast<std::size_t>(hours + 1), false);
            sums[0] = true;
            for (const auto& [lecture, lengths] : lengthsOf) {
                std::vector<bool> next = sums;
                for (int total = 0; total <= hours; ++total) {
                    if (!sums[static_cast<std::size_t>(total)]) continue;
                    for (const int length : lengths) {
                        if (total + length <= hours) next[static_cast<std::size_t>(total + length)] = true;
                    }
                }
                sums = std::move(next);
            }
            if (!sums[static_cast<std::size_t>(hours)]) return false;
        }
        return true;
    }

    int _days;
    int _hours;
    std::vector<Item> _items;
    std::vector<int> _lecture;             // item → the first item of its lecture
    std::vector<std::vector<bool>> _busy;  // resource → cell
    std::int64_t _nodes = 0;
    std::int64_t _nodeLimit = 0;
    WallClock::time_point _deadline;
    bool _outOfTime = false;
    bool _byHours = false;
};

// The proof search of --cores: each teacher's and each subgroup's activities alone, parts with
// the same activities once. Prints a line for every part that is not placed whole and answers
// the file's summary.
std::string runCores(const FetData& data, const FetCollisionCounter& counter, const std::vector<std::int64_t>& missing,
                     const CoreSearch::Placements& kept, const Options& options, const fs::path& scratch) {
    const auto cap = std::chrono::milliseconds(static_cast<std::int64_t>(options.cap * 1000));
    std::map<std::set<std::int64_t>, std::string> parts;
    for (const auto& [key, ids] : counter.activitiesOf) parts.emplace(ids, key);
    // Each subgroup with all the lessons of its teachers.
    for (const auto& [key, ids] : counter.activitiesOf) {
        if (!key.starts_with("s:")) continue;
        std::set<std::int64_t> withTeachers = ids;
        for (const auto activity : ids) {
            for (const auto& resource : counter.resourcesOf.at(activity)) {
                if (!resource.starts_with("t:")) continue;
                const auto& taught = counter.activitiesOf.at(resource);
                withTeachers.insert(taught.begin(), taught.end());
            }
        }
        parts.emplace(withTeachers, key + " with its teachers");
    }
    const std::string aroundPrefix = "around activity ";
    for (const auto activity : missing) {
        std::set<std::int64_t> around;
        if (const auto it = counter.resourcesOf.find(activity); it != counter.resourcesOf.end()) {
            for (const auto& key : it->second) {
                const auto& ids = counter.activitiesOf.at(key);
                around.insert(ids.begin(), ids.end());
            }
        }
        parts.emplace(around, aroundPrefix + std::to_string(activity));
        std::set<std::int64_t> twoSteps = around;
        for (const auto near : around) {
            for (const auto& key : counter.resourcesOf.at(near)) {
                const auto& ids = counter.activitiesOf.at(key);
                twoSteps.insert(ids.begin(), ids.end());
            }
        }
        parts.emplace(twoSteps, aroundPrefix + std::to_string(activity) + ", two steps");
    }
    int notWhole = 0;
    int unknown = 0;
    struct Proof {
        int shortBy;
        std::string name;
        std::set<std::int64_t> activities;
    };
    std::vector<Proof> proofs;
    for (const auto& [ids, name] : parts) {
        if (!options.part.empty() && name.find(options.part) == std::string::npos) continue;
        FetData part = data;
        part.activities.clear();
        for (const auto& activity : data.activities) {
            if (ids.contains(activity.id)) part.activities.push_back(activity);
        }
        FetImporter importer;
        const FetImportResult converted = importer.build(part, name);
        const Json envelope =
            convertedEnvelope(convertedMetadata("fet-xml", std::chrono::system_clock::now()), converted.school.get());
        ManualExecutor executor;
        const auto opened = openConverted(executor, envelope, scratch);
        if (!opened) {
            ++unknown;
            continue;
        }
        const auto started = WallClock::now();
        // A part the heuristic places whole needs no proof.
        const auto placedByHeuristic = solveHeuristically(opened->school(), WallClock::now() + cap, true);
        std::optional<std::optional<CpSatOutcome>> solved;
        if (placedByHeuristic.placed < placedByHeuristic.total)
            solved = solveWithCpSat(executor, opened->school(), cap, std::nullopt);
        const std::string heuristicText =
            "heuristic " + std::to_string(placedByHeuristic.placed) + "/" + std::to_string(placedByHeuristic.total);
        std::string verdict;
        int shortBy = 0;
        // The complete search of the part, alone or around the kept placements; the imported
        // lectures (two lessons of one never share a day) are read at the first search.
        std::optional<std::map<std::int64_t, std::set<std::int64_t>>> apartFrom;
        const auto search = [&](const CoreSearch::Placements* around) {
            if (!apartFrom) {
                apartFrom.emplace();
                std::map<std::int64_t, std::int64_t> activityOf;
                for (const auto& [session, activity] : converted.lessonActivities) activityOf[session] = activity;
                for (const auto& lecture : opened->school()->getGroupLectures()) {
                    std::vector<std::int64_t> members;
                    for (const auto& session : lecture->getSessions()) {
                        if (!session) continue;
                        const auto multi = session->getMultiSession();
                        if (const auto it = activityOf.find(multi ? multi->id : session->id); it != activityOf.end())
                            members.push_back(it->second);
                    }
                    for (const auto a : members) {
                        for (const auto b : members) {
                            if (a != b) (*apartFrom)[a].insert(b);
                        }
                    }
                }
            }
            std::vector<const FetActivity*> activities;
            for (const auto& activity : part.activities) activities.push_back(&activity);
            CoreSearch searching(data, counter, activities, *apartFrom, around);
            const auto answer = searching.run(50'000'000, WallClock::now() + cap);
            return std::pair{answer, searching.nodes()};
        };
        // Around a lesson the heuristic left out: can the part be placed anew with every other
        // lesson where the heuristic put it? If not, no repair inside the part can place it.
        std::string aroundKept;
        if (name.starts_with(aroundPrefix)) {
            const auto [answer, nodes] = search(&kept);
            aroundKept = std::string("; with the rest kept: ") +
                         (answer == CoreSearch::Answer::placeable    ? "placeable"
                          : answer == CoreSearch::Answer::impossible ? "impossible"
                                                                     : "undecided") +
                         " (" + std::to_string(nodes) + " nodes)";
        }
        if (placedByHeuristic.placed == placedByHeuristic.total) {
            if (!aroundKept.empty()) verdict = "placed whole by the " + heuristicText;
        } else if (solved && *solved && ((*solved)->placed < (*solved)->total || (*solved)->relaxed)) {
            shortBy = (*solved)->status == "OPTIMAL" ? (*solved)->total - (*solved)->placed : 1;
            verdict = "cannot be placed whole; best " + std::to_string((*solved)->placed) + "/" +
                      std::to_string((*solved)->total) + ((*solved)->status == "OPTIMAL" ? " optimal" : "") + ", " +
                      heuristicText;
        } else if (solved && *solved) {
            verdict = "placed whole by CP-SAT, " + heuristicText;
        } else {
            const auto [answer, nodes] = search(nullptr);
            const std::string searched = " by a complete search (" + std::to_string(nodes) + " nodes)";
            if (answer == CoreSearch::Answer::impossible) {
                shortBy = 1;
                verdict = "cannot be placed whole" + searched + ", " + heuristicText;
            } else if (answer == CoreSearch::Answer::placeable) {
                verdict = "placeable" + searched + ", " + heuristicText;
            } else {
                ++unknown;
                verdict = "unknown" + searched + ", " + heuristicText;
            }
        }
        if (shortBy > 0) {
            ++notWhole;
            proofs.push_back({shortBy, name, ids});
        }
        opened->dispose();
        executor.runUntilIdle();
        verdict += aroundKept;
        const double seconds = std::chrono::duration<double>(WallClock::now() - started).count();
        if (!verdict.empty()) {
            std::fprintf(stderr, "core %s (%zu activities, %.1fs): %s\n", name.c_str(), ids.size(), seconds,
                         verdict.c_str());
        }
    }
    // Parts that share no activity each leave their own sessions out: their shortfalls add up.
    std::sort(proofs.begin(), proofs.end(), [](const Proof& a, const Proof& b) { return a.shortBy > b.shortBy; });
    std::set<std::int64_t> used;
    int provenShortBy = 0;
    std::string which;
    for (const auto& proof : proofs) {
        if (std::any_of(proof.activities.begin(), proof.activities.end(),
                        [&](std::int64_t id) { return used.contains(id); }))
            continue;
        used.insert(proof.activities.begin(), proof.activities.end());
        provenShortBy += proof.shortBy;
        which += (which.empty() ? "" : ", ") + proof.name;
    }
    return "cores " + std::to_string(parts.size()) + ", not whole " + std::to_string(notWhole) + ", unknown " +
           std::to_string(unknown) + ", proven short by at least " + std::to_string(provenShortBy) +
           (which.empty() ? "" : " (" + which + ")");
}

// The file's own timetable against the solver's placement test, for files that carry one
// (FET's "data and timetable" saves, locked files): each lesson the test refuses where the file
// has it, with every other lesson standing where the file has it, the test's reason and the
// lessons in its way. A file whose own timetable is refused tells a stricter reading of its rules
// apart from a weakness of the heuristic.
void checkFilePlacement(const std::string& file, const std::shared_ptr<School>& school, const FetImportResult& result) {
    const std::map<std::int64_t, std::int64_t> activityOf(result.lessonActivities.begin(),
                                                          result.lessonActivities.end());
    const auto activityText = [&](const solver::Session& session) {
        const auto found = activityOf.find(std::stoll(session.id()));
        return found == activityOf.end() ? std::string() : " activity " + std::to_string(found->second);
    };
    SolverRun run(school);
    run.collect();
    const auto& adapters = run.adapters();
    solver::Schedule placed;
    std::set<std::string> everyone;
    for (const auto& adapter : adapters) {
        everyone.insert(adapter->id());
        if (const auto& slot = adapter->preferredSlot()) placed.assign(adapter->id(), *slot, adapter->assignedRoom());
    }
    const auto prepared = [&] {
        auto test = std::make_unique<solver::BacktrackingSolver>();
        for (const auto& adapter : adapters) test->cacheSession(adapter->id(), adapter);
        return test;
    };
    const auto test = prepared();
    int refused = 0;
    int unplaced = 0;
    for (const auto& adapter : adapters) {
        const auto& slot = adapter->preferredSlot();
        if (!slot) {
            ++unplaced;
            continue;
        }
        const auto room = adapter->assignedRoom();
        placed.unassign(adapter->id());
        if (!test->isConsistent(placed, *adapter, *slot, room, *school)) {
            ++refused;
            // A fresh test writes the reason of its first refusals.
            std::string reason;
            {
                const LogCapture capture;
                prepared()->isConsistent(placed, *adapter, *slot, room, *school);
                if (!capture.lines().empty()) reason = capture.lines().back();
            }
            std::string inTheWay;
            if (const auto colliders = prepared()->collidersAt(*adapter, *slot, placed, room, everyone, *school)) {
                for (const auto& other : *colliders) {
                    inTheWay += inTheWay.empty() ? "; in the way:" : ",";
                    if (const auto at = placed.slotOf(other->id()))
                        inTheWay += " d" + std::to_string(at->dayOfWeek()) + "@" + std::to_string(at->startMinute());
                    inTheWay += " " + other->toString() + activityText(*other);
                }
            }
            std::fprintf(stderr, "%s: refused: %s%s%s\n", file.c_str(), reason.c_str(), activityText(*adapter).c_str(),
                         inTheWay.c_str());
        }
        placed.assign(adapter->id(), *slot, room);
    }
    std::fprintf(stderr,
                 "%s: file placement: %zu lessons, %d not placed in the file, %d refused by the placement test\n",
                 file.c_str(), adapters.size(), unplaced, refused);
}

// ---- FET's own check of a timetable (--fet-check) ----

using ActivityPlaces = std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>>;  // activity → day, hour

std::string fetChildText(const xmlNode* node, const char* name) {
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || std::string_view(reinterpret_cast<const char*>(child->name)) != name)
            continue;
        xmlChar* content = xmlNodeGetContent(child);
        std::string text = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        const auto first = text.find_first_not_of(" \t\r\n");
        const auto last = text.find_last_not_of(" \t\r\n");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }
    return {};
}

// A time constraint in force at 100 % (a missing weight is FET's 100).
bool fetHardConstraint(const xmlNode* constraint) {
    std::string active = fetChildText(constraint, "Active");
    std::transform(active.begin(), active.end(), active.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (active == "false") return false;
    const std::string weight = fetChildText(constraint, "Weight_Percentage");
    return weight.empty() || std::strtod(weight.c_str(), nullptr) >= 100.0;
}

// Writes the file's copy in which every placed activity is locked where the timetable has it and
// only the time constraints `keep` answers true for stay. Some of FET's modes bring rules of their
// own beside the constraints, which the import does not carry: a teacher's behaviour in
// mornings-afternoons mode, one activity an hour across the days in block planning. Without
// `modeRules` every teacher's behaviour is "Unrestricted" and block planning is FET's official mode.
bool writeFetCheckFile(const std::string& text, const FetData& data, const ActivityPlaces& places,
                       const std::function<bool(const xmlNode*, std::int64_t)>& keep, bool modeRules,
                       const fs::path& out) {
    xmlDoc* doc =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!doc) return false;
    xmlNode* root = xmlDocGetRootElement(doc);
    const auto listOf = [&](const char* name) -> xmlNode* {
        for (xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE && std::string_view(reinterpret_cast<const char*>(child->name)) == name)
                return child;
        }
        return nullptr;
    };
    // The day and hour names as FET reads them, untrimmed, in the reader's order.
    const auto namesOf = [&](const char* list, const char* item) {
        std::vector<std::string> names;
        const xmlNode* parent = listOf(list);
        for (const xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE || std::string_view(reinterpret_cast<const char*>(child->name)) != item)
                continue;
            for (const xmlNode* name = child->children; name; name = name->next) {
                if (name->type != XML_ELEMENT_NODE ||
                    std::string_view(reinterpret_cast<const char*>(name->name)) != "Name")
                    continue;
                xmlChar* content = xmlNodeGetContent(name);
                std::string raw = content ? reinterpret_cast<const char*>(content) : "";
                xmlFree(content);
                if (!fetChildText(child, "Name").empty()) names.push_back(raw);
                break;
            }
        }
        return names;
    };
    const auto dayNames = namesOf("Days_List", "Day");
    const auto hourNames = namesOf("Hours_List", "Hour");
    if (dayNames.size() != data.days.size() || hourNames.size() != data.hours.size()) {
        xmlFreeDoc(doc);
        return false;
    }
    if (data.blockPlanning && !modeRules) {
        if (xmlNode* mode = listOf("Mode")) xmlNodeSetContent(mode, BAD_CAST "Official");
        // A FET 5 file's version names its build; without "-bp" FET reads it as an official one.
        xmlChar* written = xmlGetProp(root, BAD_CAST "version");
        std::string version = written ? reinterpret_cast<const char*>(written) : "";
        xmlFree(written);
        if (const auto at = version.find("-bp"); at != std::string::npos) {
            version.erase(at, 3);
            xmlSetProp(root, BAD_CAST "version", BAD_CAST version.c_str());
        }
    }
    if (data.morningsAfternoons && !modeRules) {
        // FET 5's Morocco files give the teachers' behaviour by lists, which FET prefers to the
        // teachers' own.
        for (const char* list : {"Exception_Teachers_One_Day_List", "Exception_Teachers_Two_Days_List",
                                 "Exception_Teachers_Three_Days_List"}) {
            if (xmlNode* section = listOf(list)) {
                xmlUnlinkNode(section);
                xmlFreeNode(section);
            }
        }
        xmlNode* teachers = listOf("Teachers_List");
        for (xmlNode* teacher = teachers ? teachers->children : nullptr; teacher; teacher = teacher->next) {
            if (teacher->type != XML_ELEMENT_NODE ||
                std::string_view(reinterpret_cast<const char*>(teacher->name)) != "Teacher")
                continue;
            xmlNode* behavior = nullptr;
            for (xmlNode* child = teacher->children; child && !behavior; child = child->next) {
                if (child->type == XML_ELEMENT_NODE &&
                    std::string_view(reinterpret_cast<const char*>(child->name)) == "Mornings_Afternoons_Behavior")
                    behavior = child;
            }
            if (behavior)
                xmlNodeSetContent(behavior, BAD_CAST "Unrestricted");
            else
                xmlNewChild(teacher, nullptr, BAD_CAST "Mornings_Afternoons_Behavior", BAD_CAST "Unrestricted");
        }
    }
    xmlNode* timeList = listOf("Time_Constraints_List");
    if (!timeList) timeList = xmlNewChild(root, nullptr, BAD_CAST "Time_Constraints_List", nullptr);
    std::int64_t ordinal = -1;
    bool basicTime = false;
    for (xmlNode* child = timeList->children; child;) {
        xmlNode* next = child->next;
        if (child->type == XML_ELEMENT_NODE) {
            ++ordinal;
            const std::string_view name(reinterpret_cast<const char*>(child->name));
            if (name == "ConstraintBasicCompulsoryTime") {
                basicTime = true;
            } else if (!keep(child, ordinal)) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            }
        }
        child = next;
    }
    if (!basicTime) {
        xmlNode* basic = xmlNewChild(timeList, nullptr, BAD_CAST "ConstraintBasicCompulsoryTime", nullptr);
        xmlNewChild(basic, nullptr, BAD_CAST "Weight_Percentage", BAD_CAST "100");
        xmlNewChild(basic, nullptr, BAD_CAST "Active", BAD_CAST "true");
        xmlNewChild(basic, nullptr, BAD_CAST "Comments", BAD_CAST "");
    }
    for (const auto& [activity, at] : places) {
        xmlNode* lock = xmlNewChild(timeList, nullptr, BAD_CAST "ConstraintActivityPreferredStartingTime", nullptr);
        xmlNewChild(lock, nullptr, BAD_CAST "Weight_Percentage", BAD_CAST "100");
        xmlNewChild(lock, nullptr, BAD_CAST "Activity_Id", BAD_CAST std::to_string(activity).c_str());
        xmlNewTextChild(lock, nullptr, BAD_CAST "Preferred_Day",
                        BAD_CAST dayNames[static_cast<std::size_t>(at.first)].c_str());
        xmlNewTextChild(lock, nullptr, BAD_CAST "Preferred_Hour",
                        BAD_CAST hourNames[static_cast<std::size_t>(at.second)].c_str());
        xmlNewChild(lock, nullptr, BAD_CAST "Permanently_Locked", BAD_CAST "true");
        xmlNewChild(lock, nullptr, BAD_CAST "Active", BAD_CAST "true");
        xmlNewChild(lock, nullptr, BAD_CAST "Comments", BAD_CAST "");
    }
    // Rooms are not planned: of the space constraints only FET's basic one stays (FET generates
    // nothing without it).
    xmlNode* spaceList = listOf("Space_Constraints_List");
    if (!spaceList) spaceList = xmlNewChild(root, nullptr, BAD_CAST "Space_Constraints_List", nullptr);
    for (xmlNode* child = spaceList->children; child;) {
        xmlNode* next = child->next;
        if (child->type == XML_ELEMENT_NODE) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }
    xmlNode* basic = xmlNewChild(spaceList, nullptr, BAD_CAST "ConstraintBasicCompulsorySpace", nullptr);
    xmlNewChild(basic, nullptr, BAD_CAST "Weight_Percentage", BAD_CAST "100");
    xmlNewChild(basic, nullptr, BAD_CAST "Active", BAD_CAST "true");
    xmlNewChild(basic, nullptr, BAD_CAST "Comments", BAD_CAST "");
    const bool written = xmlSaveFormatFileEnc(out.c_str(), doc, "UTF-8", 1) >= 0;
    xmlFreeDoc(doc);
    return written;
}

// fet-cl with its output in `console`: its exit status, whether it ran past `wallLimit` and was
// stopped (FET does not always keep its own time limit), and the seconds it took.
struct FetClRun {
    bool started = false;
    bool installed = true;
    bool stopped = false;
    double seconds = 0;
};

FetClRun runFetClWith(std::vector<std::string> args, const fs::path& console, std::chrono::seconds wallLimit) {
    FetClRun run;
    const auto started = WallClock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        args.insert(args.begin(), "fet-cl");
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execvp("fet-cl", argv.data());
        std::_Exit(127);
    }
    if (pid < 0) return run;
    run.started = true;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        const auto running = WallClock::now() - started;
        if (!run.stopped && running > wallLimit) {
            ::kill(pid, SIGTERM);
            run.stopped = true;
        } else if (running > wallLimit + std::chrono::seconds(10)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        ::usleep(20000);
    }
    run.seconds = std::chrono::duration<double>(WallClock::now() - started).count();
    run.installed = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    return run;
}

// Runs fet-cl on the file: "accepted", or "refused: " and FET's first message (or that it ran to
// its limit). A timetable FET accepts needs no search, so it ends within seconds; FET does not
// always keep its own time limit when the locks contradict a rule, so it is stopped after
// `wallLimit`.
std::string runFetCl(const fs::path& file, const fs::path& outputDir, std::chrono::seconds wallLimit) {
    fs::create_directories(outputDir);
    const fs::path console = outputDir / "console.txt";
    const FetClRun run = runFetClWith(
        {"--inputfile=" + file.string(), "--outputdir=" + outputDir.string(), "--timelimitseconds=30", "--htmllevel=0"},
        console, wallLimit);
    if (!run.started) return "refused: fet-cl could not start";
    if (!run.installed) return "refused: fet-cl is not installed (setup.sh)";
    const bool stopped = run.stopped;
    std::ifstream in(console);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    bool successful = false;
    std::string first;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find("Simulation successful") != std::string::npos) successful = true;
        if (!first.empty()) continue;
        // Notes on converting the file's version and optimisation tips are no verdict, and neither
        // is FET's note that a lock of ours repeats one of the file's ("… not added - must be a
        // duplicate", said after the constraint it quotes).
        if (line.rfind("Message:", 0) == 0 && line.find("older file") == std::string::npos &&
            line.find("newer version") == std::string::npos && line.find("Optimization tip") == std::string::npos &&
            line.find("was detected as") == std::string::npos &&
            line.find("Your data contains constraints") == std::string::npos) {
            // A message goes on over the lines up to the next blank one.
            std::string message = line.substr(8);
            std::size_t j = i + 1;
            for (; j < lines.size() && !lines[j].empty(); ++j) message += " " + lines[j];
            if (j + 1 < lines.size() && lines[j + 1].find("must be a duplicate") != std::string::npos) continue;
            first = message;
        } else if (line.find("Cannot precompute") != std::string::npos ||
                   line.find("has no allowed slot") != std::string::npos) {
            first = line;
        }
    }
    if (successful) return "accepted";
    if (first.empty()) first = stopped ? "no timetable within the limit" : "no verdict";
    const auto start = first.find_first_not_of(' ');
    first = start == std::string::npos ? first : first.substr(start);
    if (first.size() > 200) {
        // Cut between characters, not inside one.
        std::size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(first[cut]) & 0xC0) == 0x80) --cut;
        first = first.substr(0, cut) + "…";
    }
    return "refused: " + first;
}

// FET's own generator on a file, with one fixed seed and a time limit: whether it placed every
// activity, and the wall time it took.
struct FetGeneration {
    bool whole = false;
    double seconds = 0;
    std::string verdict;
};

FetGeneration runFetGenerator(const fs::path& file, const fs::path& outputDir, int limitSeconds) {
    fs::create_directories(outputDir);
    const fs::path console = outputDir / "console.txt";
    std::vector<std::string> args = {"--inputfile=" + file.string(), "--outputdir=" + outputDir.string(),
                                     "--timelimitseconds=" + std::to_string(limitSeconds), "--htmllevel=0"};
    // One seed, the same on every run, so the times are FET's and not its luck's.
    for (const char* seed : {"10", "11", "12", "20", "21", "22"})
        args.push_back("--randomseeds" + std::string(seed) + "=1");
    // No timetables written: only the verdict counts.
    args.push_back("--writetimetableconflicts=false");
    for (const char* kind :
         {"statistics", "xml", "dayshorizontal", "daysvertical", "timehorizontal", "timevertical", "subgroups",
          "groups", "years", "teachers", "teachersfreeperiods", "rooms", "subjects", "activitytags", "activities"})
        args.push_back("--writetimetables" + std::string(kind) + "=false");
    const FetClRun run = runFetClWith(std::move(args), console, std::chrono::seconds(limitSeconds + 30));
    FetGeneration answer;
    answer.seconds = run.seconds;
    if (!run.started || !run.installed) {
        answer.verdict = run.started ? "fet-cl is not installed (setup.sh)" : "fet-cl could not start";
        return answer;
    }
    const bool stopped = run.stopped;
    std::ifstream in(console);
    bool refused = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("Simulation successful") != std::string::npos) answer.whole = true;
        if (line.find("Cannot precompute") != std::string::npos) refused = true;
    }
    answer.verdict = answer.whole ? "placed whole"
                     : refused    ? "refused the file's data"
                     : stopped    ? "ran past its limit and was stopped"
                                  : "not whole within the limit";
    return answer;
}

// FET's verdicts on one timetable that places every lesson.
void fetCheck(const std::string& text, const FetData& data, const FetImportResult& result, const ActivityPlaces& places,
              const fs::path& scratch, bool byKind, SolveFigures& figures) {
    const std::set<std::int64_t> carried(result.carriedConstraints.begin(), result.carriedConstraints.end());
    // FET's own reading and precomputation grow with the file.
    const std::chrono::seconds wallLimit(
        std::min<std::int64_t>(30, 8 + static_cast<std::int64_t>(places.size()) / 250));
    // The import carries none of the modes' own rules: only the pass of all hard rules and their
    // own pass keep them.
    const auto judge = [&](const std::string& pass, const std::function<bool(const xmlNode*, std::int64_t)>& keep,
                           bool modeRules = false) {
        const fs::path dir = scratch / pass;
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path file = dir / "check.fet";
        if (!writeFetCheckFile(text, data, places, keep, modeRules, file))
            return std::string("refused: the copy was not written");
        return runFetCl(file, dir / "out", wallLimit);
    };
    figures.fetCarried =
        judge("carried", [&](const xmlNode*, std::int64_t ordinal) { return carried.contains(ordinal); });
    figures.fetHard = judge(
        "hard", [](const xmlNode* constraint, std::int64_t) { return fetHardConstraint(constraint); }, true);
    if (!byKind || (figures.fetCarried == "accepted" && figures.fetHard == "accepted")) return;
    // One kind at a time among the hard constraints: the kinds that refuse the timetable.
    std::set<std::string> kinds;
    xmlDoc* doc =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    if (doc) {
        for (xmlNode* list = xmlDocGetRootElement(doc)->children; list; list = list->next) {
            if (list->type != XML_ELEMENT_NODE ||
                std::string_view(reinterpret_cast<const char*>(list->name)) != "Time_Constraints_List")
                continue;
            for (xmlNode* child = list->children; child; child = child->next) {
                if (child->type == XML_ELEMENT_NODE && fetHardConstraint(child))
                    kinds.insert(reinterpret_cast<const char*>(child->name));
            }
        }
        xmlFreeDoc(doc);
    }
    kinds.erase("ConstraintBasicCompulsoryTime");
    // A timetable FET refuses with its basic rules alone breaks none of the kinds in particular.
    const auto noConstraint = [](const xmlNode*, std::int64_t) { return false; };
    if (judge("locks", noConstraint) != "accepted") {
        figures.fetKinds = "the locks alone";
        return;
    }
    // Our own locks replace the file's starting times; the file's stay in the passes above.
    std::string refusing;
    if ((!data.teacherHalfDays.empty() || data.blockPlanning) && judge("kind", noConstraint, true) != "accepted")
        refusing = data.blockPlanning ? "Mode Block_Planning" : "Mornings_Afternoons_Behavior";
    for (const auto& kind : kinds) {
        const auto verdict = judge("kind", [&](const xmlNode* constraint, std::int64_t) {
            return std::string_view(reinterpret_cast<const char*>(constraint->name)) == kind &&
                   fetHardConstraint(constraint);
        });
        if (verdict == "accepted") continue;
        std::string name = kind;
        if (name.rfind("Constraint", 0) == 0) name.erase(0, 10);
        refusing += (refusing.empty() ? "" : ", ") + name;
    }
    figures.fetKinds = refusing;
}

FileFigures runFile(const fs::path& path, const Options& options, const fs::path& scratch) {
    FileFigures figures;
    const auto started = WallClock::now();
    const auto since = [](WallClock::time_point from) {
        return std::chrono::duration<double>(WallClock::now() - from).count();
    };
    const std::string text = readImportSourceText(path.string());
    const FetData data = FetXmlParser::parse(text);
    for (const auto& activity : data.activities) figures.activities += activity.active ? 1 : 0;
    Json envelope;
    const FetImportResult result = FetConverterService::convertText(text, path.string(), envelope);
    figures.lessons = result.lessonCount;
    figures.warnings = static_cast<std::int64_t>(result.warnings.size());
    if (options.showWarnings) {
        for (const auto& line : result.warnings)
            std::fprintf(stderr, "%s: %s\n", path.filename().c_str(), line.c_str());
    }
    const FetCollisionCounter counter(data);
    ManualExecutor executor;
    ValidationSetup::configure(ValidationRegistry::instance());
    const auto opened = openConverted(executor, envelope, scratch);
    if (!opened) {
        figures.status = "open-failed";
        return figures;
    }
    DataEnvironment& environment = *opened;
    const auto school = environment.school();
    figures.fileCollisions = counter.count(placementsOf(*school, result, nullptr));
    std::optional<bool> checked;
    startTask(environment.validateTimetable(), [&](TaskOutcome<void> outcome) { checked = outcome.ok(); });
    const auto isChecked = [&] { return checked.has_value(); };
    if (!runInRealTime(executor, isChecked, std::chrono::minutes(5))) figures.status = "check-slow";
    for (const auto& problem : environment.problems()) {
        if (problem.severity() != ProblemSeverity::error) continue;
        ++figures.errors[problem.title()];
        if (options.showProblems)
            std::fprintf(stderr, "%s: %s: %s\n", path.filename().c_str(), problem.title().c_str(),
                         problem.description().c_str());
    }
    figures.checkSeconds = since(started);
    if (options.filePlacement) checkFilePlacement(path.filename().string(), school, result);

    const auto cap = std::chrono::milliseconds(static_cast<std::int64_t>(options.cap * 1000));
    if (options.fetTime > 0) {
        std::string kept = fs::relative(path, options.root).generic_string();
        std::replace(kept.begin(), kept.end(), '/', '_');
        const fs::path cached = options.fetCache.empty() ? fs::path() : options.fetCache / (kept + ".json");
        std::error_code missing;
        if (!cached.empty() && fs::exists(cached, missing)) {
            const Json answer = Json::parse(readText(cached));
            if (answer.value("limit", 0) == options.fetTime &&
                answer.value("size", std::int64_t{-1}) == static_cast<std::int64_t>(text.size())) {
                figures.fetRan = true;
                figures.fetWhole = answer.value("whole", false);
                figures.fetSeconds = answer.value("seconds", 0.0);
                figures.fetVerdict = answer.value("verdict", std::string());
            }
        }
        if (!figures.fetRan) {
            const auto answer = runFetGenerator(path, fs::path(scratch.string() + ".gen"), options.fetTime);
            std::error_code ignored;
            fs::remove_all(fs::path(scratch.string() + ".gen"), ignored);
            figures.fetRan = true;
            figures.fetWhole = answer.whole;
            figures.fetSeconds = answer.seconds;
            figures.fetVerdict = answer.verdict;
            if (!cached.empty()) {
                fs::create_directories(options.fetCache, ignored);
                std::ofstream(cached) << Json{
                    {"limit", options.fetTime},
                    {"size", static_cast<std::int64_t>(text.size())},
                    {"whole", answer.whole},
                    {"seconds", answer.seconds},
                    {"verdict",
                     answer.verdict}}.dump();
            }
        }
        // The program's Solve on the document as opened and checked, in a child of its own, before
        // the solves below: they leave memory behind and a thread of the native library freeing its
        // own, which a user pressing Solve does not have, and they see the sessions as the file has
        // them, not as the run wrote them.
        if (figures.fetWhole && !options.cores) {
            const ProgramSolve solved = solveAsTheProgramInAChild(executor, environment, options.cpsat, 2 * cap);
            figures.runRan = true;
            figures.runPlaced = solved.placed;
            figures.runTotal = solved.total;
            figures.runSeconds = solved.seconds;
        }
    }
    // As the program's run does, CP-SAT starts from the heuristic's placement.
    std::optional<solver::Schedule> hint;
#ifdef MV_SOLVER_LIBRARY
    const bool cpSatFollows = options.cpsat && !options.cores;
#else
    const bool cpSatFollows = false;
#endif
    if (options.heuristic) {
        const auto heuristicStarted = WallClock::now();
        const auto answer = solveHeuristically(school, WallClock::now() + cap, cpSatFollows);
        figures.heuristic.ran = true;
        figures.heuristic.seconds = since(heuristicStarted);
        // Every active activity counts, as in FET: also the teachers' duties the heuristic leaves
        // to CP-SAT.
        const auto places = placementsOf(*school, result, &answer.schedule);
        figures.heuristic.total = static_cast<int>(result.lessonActivities.size());
        figures.heuristic.placed = static_cast<int>(places.size());
        figures.heuristic.collisions = counter.count(places);
        if (options.fetCheck && figures.heuristic.placed == figures.heuristic.total && figures.heuristic.total > 0)
            fetCheck(text, data, result, places, fs::path(scratch.string() + ".fet") / "heuristic", options.fetKinds,
                     figures.heuristic);
        figures.heuristic.longestPauseMs = answer.longestPause.count();
        figures.heuristic.pausePhase = answer.pausePhase.empty() ? "-" : answer.pausePhase;
        hint = answer.schedule.copy();
        if (options.cores) {
            // Beside each teacher and subgroup alone, the part around each lesson the heuristic
            // left out: every activity that shares a teacher or a subgroup with it.
            const auto placed = placementsOf(*school, result, &answer.schedule);
            std::vector<std::int64_t> missing;
            for (const auto& [session, activity] : result.lessonActivities) {
                if (!placed.contains(activity)) missing.push_back(activity);
            }
            fs::path partScratch = scratch;
            partScratch += ".part";
            figures.cores = runCores(data, counter, missing, placed, options, partScratch);
            environment.dispose();
            executor.runUntilIdle();
            return figures;
        }
    }
#ifdef MV_SOLVER_LIBRARY
    if (options.cpsat) {
        const auto cpsatStarted = WallClock::now();
        if (const auto solved = solveWithCpSat(executor, school, cap, std::move(hint))) {
            figures.cpsat.ran = true;
            figures.cpsat.seconds = since(cpsatStarted);
            figures.cpsat.total = static_cast<int>(result.lessonActivities.size());
            if (*solved) {
                const auto places = placementsOf(*school, result, &(*solved)->schedule);
                figures.cpsat.placed = static_cast<int>(places.size());
                figures.cpsat.status = (*solved)->status;
                figures.cpsat.collisions = counter.count(places);
                if (options.fetCheck && figures.cpsat.placed == figures.cpsat.total && figures.cpsat.total > 0)
                    fetCheck(text, data, result, places, fs::path(scratch.string() + ".fet") / "cpsat",
                             options.fetKinds, figures.cpsat);
            }
        }
    }
#endif
    environment.dispose();
    executor.runUntilIdle();
    return figures;
}

std::string errorsText(const std::map<std::string, int>& errors) {
    if (errors.empty()) return "-";
    std::string out;
    for (const auto& [title, n] : errors) out += (out.empty() ? "" : "; ") + title + " x" + std::to_string(n);
    return out;
}

std::string solveText(const SolveFigures& s) {
    if (!s.ran) return "-";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, " %.1fs", s.seconds);
    std::string text =
        std::to_string(s.placed) + "/" + std::to_string(s.total) + " col " + std::to_string(s.collisions) + seconds;
    if (!s.pausePhase.empty()) text += " pause " + std::to_string(s.longestPauseMs) + "ms " + s.pausePhase;
    if (s.status == "OPTIMAL") text += " optimal";
    return text;
}

Json toJson(const FileFigures& f) {
    Json errors = Json::object();
    for (const auto& [title, n] : f.errors) errors[title] = n;
    const auto solve = [](const SolveFigures& s) {
        return Json{{"ran", s.ran},
                    {"placed", s.placed},
                    {"total", s.total},
                    {"collisions", s.collisions},
                    {"seconds", s.seconds},
                    {"longestPauseMs", s.longestPauseMs},
                    {"pausePhase", s.pausePhase},
                    {"status", s.status},
                    {"fetCarried", s.fetCarried},
                    {"fetHard", s.fetHard},
                    {"fetKinds", s.fetKinds}};
    };
    return Json{{"status", f.status},
                {"activities", f.activities},
                {"lessons", f.lessons},
                {"warnings", f.warnings},
                {"errors", errors},
                {"fileCollisions", f.fileCollisions},
                {"checkSeconds", f.checkSeconds},
                {"heuristic", solve(f.heuristic)},
                {"cpsat", solve(f.cpsat)},
                {"cores", f.cores},
                {"fetRan", f.fetRan},
                {"fetWhole", f.fetWhole},
                {"fetSeconds", f.fetSeconds},
                {"runRan", f.runRan},
                {"runPlaced", f.runPlaced},
                {"runTotal", f.runTotal},
                {"runSeconds", f.runSeconds},
                {"fetVerdict", f.fetVerdict}};
}

FileFigures fromJson(const Json& j) {
    FileFigures f;
    f.status = j.value("status", "?");
    f.activities = j.value("activities", 0);
    f.lessons = j.value("lessons", 0);
    f.warnings = j.value("warnings", 0);
    for (const auto& [title, n] : j["errors"].items()) f.errors[title] = n.get<int>();
    f.fileCollisions = j.value("fileCollisions", 0);
    f.checkSeconds = j.value("checkSeconds", 0.0);
    const auto solve = [](const Json& s) {
        return SolveFigures{s.value("ran", false),
                            s.value("placed", 0),
                            s.value("total", 0),
                            s.value("collisions", std::int64_t{-1}),
                            s.value("seconds", 0.0),
                            s.value("longestPauseMs", std::int64_t{0}),
                            s.value("pausePhase", std::string()),
                            s.value("status", std::string()),
                            s.value("fetCarried", std::string()),
                            s.value("fetHard", std::string()),
                            s.value("fetKinds", std::string())};
    };
    f.heuristic = solve(j["heuristic"]);
    f.cpsat = solve(j["cpsat"]);
    f.cores = j.value("cores", std::string());
    f.fetRan = j.value("fetRan", false);
    f.fetWhole = j.value("fetWhole", false);
    f.fetSeconds = j.value("fetSeconds", 0.0);
    f.runRan = j.value("runRan", false);
    f.runPlaced = j.value("runPlaced", 0);
    f.runTotal = j.value("runTotal", 0);
    f.runSeconds = j.value("runSeconds", 0.0);
    f.fetVerdict = j.value("fetVerdict", std::string());
    return f;
}

struct Child {
    pid_t pid = 0;
    std::string name;
    fs::path resultFile;
    WallClock::time_point started;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--root")
            options.root = next();
        else if (arg == "--only")
            options.only.push_back(next());
        else if (arg == "--limit")
            options.limit = std::stoul(next());
        else if (arg == "--cap")
            options.cap = std::stod(next());
        else if (arg == "--jobs")
            options.jobs = std::max(1, std::stoi(next()));
        else if (arg == "--no-heuristic")
            options.heuristic = false;
        else if (arg == "--no-cpsat")
            options.cpsat = false;
        else if (arg == "--warnings")
            options.showWarnings = true;
        else if (arg == "--problems")
            options.showProblems = true;
        else if (arg == "--keep")
            options.keep = next();
        else if (arg == "--log")
            options.showLog = true;
        else if (arg == "--cores")
            options.cores = true;
        else if (arg == "--part")
            options.part = next();
        else if (arg == "--file-placement")
            options.filePlacement = true;
        else if (arg == "--fet-check")
            options.fetCheck = true;
        else if (arg == "--fet-kinds")
            options.fetCheck = options.fetKinds = true;
        else if (arg == "--fet-time") {
            options.fetTime = 300;
            if (i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0])))
                options.fetTime = std::max(1, std::stoi(next()));
        } else if (arg == "--fet-cache")
            options.fetCache = next();
        else {
            std::cerr << "usage: fet_corpus [--root DIR] [--only TEXT]... [--limit N] [--cap SECONDS] [--jobs N] "
                         "[--no-heuristic] [--no-cpsat] [--warnings] [--problems] [--keep DIR] [--log] [--cores] "
                         "[--part TEXT] [--file-placement] [--fet-check] [--fet-kinds] [--fet-time [SECONDS]] "
                         "[--fet-cache DIR]\n";
            return 2;
        }
    }
    if (!fs::is_directory(options.root)) {
        std::cerr << "No FET examples at " << options.root << " (run bench/fet_corpus/setup.sh)\n";
        return 1;
    }
    const std::set<std::string> skipped(std::begin(heldOut), std::end(heldOut));
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(options.root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".fet") continue;
        const std::string relative = fs::relative(entry.path(), options.root).generic_string();
        if (skipped.contains(relative)) continue;
        if (!options.only.empty() &&
            std::none_of(options.only.begin(), options.only.end(),
                         [&](const std::string& part) { return relative.find(part) != std::string::npos; }))
            continue;
        files.push_back(relative);
    }
    std::sort(files.begin(), files.end());
    if (options.limit > 0 && files.size() > options.limit) files.resize(options.limit);

    const fs::path scratch = fs::temp_directory_path() / ("fet_corpus_" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    std::printf("%-78s %6s %6s %4s %6s %7s %28s %28s %7s %7s  %s\n", "file", "activ", "lesson", "warn", "fetcol",
                "check s", "heuristic placed/tot", "cp-sat placed/tot", "secs", "peakMB", "errors");
    std::fflush(stdout);

    FileFigures totals;
    totals.heuristic.collisions = 0;
    totals.cpsat.collisions = 0;
    int failures = 0;
    int heuristicComplete = 0;
    int cpsatComplete = 0;
    int provenShort = 0;
    int lessonMismatch = 0;
    int withoutErrors = 0;
    // --fet-check, per solver: timetables checked, accepted with the carried constraints, accepted
    // with every hard one.
    struct FetTally {
        int checked = 0;
        int carried = 0;
        int hard = 0;
    };
    FetTally fetHeuristic, fetCpsat;
    std::map<std::string, int> refusingKinds;
    // --fet-time: per file FET places whole, our time to a whole placement against FET's.
    struct FetRace {
        int fetWhole = 0;
        int oursWhole = 0;
        double fetSeconds = 0;
        double oursSeconds = 0;
        double worstRatio = 0;
        std::string worstFile;
        std::vector<std::string> gap;  // FET places whole, we do not
    } race;
    double secondsTotal = 0;
    long peakTotal = 0;
    std::vector<Child> running;
    std::size_t nextFile = 0;
    // The proof search runs the solvers once per part, so a file may take many caps; the pass
    // per constraint kind runs FET once per kind and solver, up to half a minute each.
    const auto hardLimit =
        options.cores ? std::chrono::seconds(6 * 3600)
                      : std::chrono::seconds(static_cast<int>(options.cap * 2 + 300) + (options.fetKinds ? 3600 : 0) +
                                             (options.fetTime > 0 ? options.fetTime + 60 : 0));
    while (nextFile < files.size() || !running.empty()) {
        while (nextFile < files.size() && static_cast<int>(running.size()) < options.jobs) {
            Child child;
            child.name = files[nextFile];
            child.resultFile = scratch / ("result_" + std::to_string(nextFile) + ".json");
            const fs::path document = scratch / ("school_" + std::to_string(nextFile) + ".mvx");
            ++nextFile;
            child.started = WallClock::now();
            child.pid = ::fork();
            if (child.pid == 0) {
                std::fflush(stdout);
                if (options.showLog) {
                    // Each line says when it came and the memory held then and at most so far, so the
                    // stage that peaks can be read off the log.
                    LogSink::setWriter([name = child.name, started = child.started](std::string_view line) {
                        const double at = std::chrono::duration<double>(WallClock::now() - started).count();
                        const auto [now, peak] = residentMegabytes();
                        std::fprintf(stderr, "%s %7.2fs %5ld/%5ld MB %.*s\n", name.c_str(), at, now, peak,
                                     static_cast<int>(line.size()), line.data());
                    });
                } else {
                    LogSink::setWriter([](std::string_view) {});
                }
                Json out;
                try {
                    out = toJson(runFile(options.root / child.name, options, document));
                } catch (const std::exception& error) {
                    FileFigures failed;
                    failed.status = std::string("error: ") + error.what();
                    out = toJson(failed);
                }
                std::ofstream(child.resultFile) << out.dump();
                std::error_code ignored;
                if (!options.keep.empty()) {
                    std::string kept = child.name;
                    std::replace(kept.begin(), kept.end(), '/', '_');
                    fs::create_directories(options.keep, ignored);
                    fs::copy_file(document, options.keep / (kept + ".mvx"), fs::copy_options::overwrite_existing,
                                  ignored);
                    if (fs::exists(document.string() + ".fet"))
                        fs::copy(document.string() + ".fet", options.keep / (kept + ".check"),
                                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ignored);
                }
                fs::remove(document, ignored);
                fs::remove_all(document.string() + ".fet", ignored);
                std::_Exit(0);
            }
            running.push_back(child);
        }
        int status = 0;
        rusage usage{};
        const pid_t ended = ::wait4(-1, &status, WNOHANG, &usage);
        if (ended <= 0) {
            for (auto& child : running) {
                if (WallClock::now() - child.started > hardLimit) ::kill(child.pid, SIGKILL);
            }
            ::usleep(20000);
            continue;
        }
        const auto it = std::find_if(running.begin(), running.end(), [&](const Child& c) { return c.pid == ended; });
        if (it == running.end()) continue;
        const Child child = *it;
        running.erase(it);
        const double seconds = std::chrono::duration<double>(WallClock::now() - child.started).count();
        FileFigures figures;
        if (WIFEXITED(status) && fs::exists(child.resultFile)) {
            figures = fromJson(Json::parse(readText(child.resultFile)));
        } else {
            figures.status = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : "no result";
        }
        std::error_code ignored;
        fs::remove(child.resultFile, ignored);
        const long peakMb = usage.ru_maxrss / 1024;
        if (figures.status != "ok") ++failures;
        if (figures.lessons != figures.activities) ++lessonMismatch;
        if (figures.status == "ok" && figures.errors.empty()) ++withoutErrors;
        secondsTotal += seconds;
        peakTotal = std::max(peakTotal, peakMb);
        totals.activities += figures.activities;
        totals.lessons += figures.lessons;
        totals.warnings += figures.warnings;
        totals.fileCollisions += figures.fileCollisions;
        for (const auto& [title, n] : figures.errors) totals.errors[title] += n;
        for (auto* pair : {&totals.heuristic, &totals.cpsat}) pair->ran = true;
        if (figures.heuristic.ran && figures.heuristic.placed == figures.heuristic.total) ++heuristicComplete;
        if (figures.cpsat.ran && figures.cpsat.total > 0 && figures.cpsat.placed == figures.cpsat.total)
            ++cpsatComplete;
        if (figures.cpsat.status == "OPTIMAL" && figures.cpsat.placed < figures.cpsat.total) ++provenShort;
        totals.heuristic.placed += figures.heuristic.placed;
        totals.heuristic.total += figures.heuristic.total;
        totals.heuristic.collisions += std::max<std::int64_t>(0, figures.heuristic.collisions);
        totals.cpsat.placed += figures.cpsat.placed;
        totals.cpsat.total += figures.cpsat.total;
        totals.cpsat.collisions += std::max<std::int64_t>(0, figures.cpsat.collisions);
        std::printf("%-78s %6lld %6lld %4lld %6lld %7.1f %28s %28s %7.1f %7ld  %s%s\n", child.name.c_str(),
                    static_cast<long long>(figures.activities), static_cast<long long>(figures.lessons),
                    static_cast<long long>(figures.warnings), static_cast<long long>(figures.fileCollisions),
                    figures.checkSeconds, solveText(figures.heuristic).c_str(), solveText(figures.cpsat).c_str(),
                    seconds, peakMb, figures.status == "ok" ? "" : ("[" + figures.status + "] ").c_str(),
                    figures.cores.empty() ? errorsText(figures.errors).c_str() : figures.cores.c_str());
        for (const auto& [label, solve, tally] : {std::tuple{"heuristic", &figures.heuristic, &fetHeuristic},
                                                  std::tuple{"cp-sat", &figures.cpsat, &fetCpsat}}) {
            if (solve->fetCarried.empty()) continue;
            ++tally->checked;
            tally->carried += solve->fetCarried == "accepted" ? 1 : 0;
            tally->hard += solve->fetHard == "accepted" ? 1 : 0;
            std::string kinds = solve->fetKinds;
            for (std::size_t at = 0; !kinds.empty();) {
                const auto comma = kinds.find(", ", at);
                ++refusingKinds[kinds.substr(at, comma == std::string::npos ? std::string::npos : comma - at)];
                if (comma == std::string::npos) break;
                at = comma + 2;
            }
            std::printf("    fet-check %s: carried %s; all hard %s%s%s\n", label, solve->fetCarried.c_str(),
                        solve->fetHard.c_str(), solve->fetKinds.empty() ? "" : "; refused by ",
                        solve->fetKinds.c_str());
        }
        if (figures.fetRan) {
            // Ours: the program's Solve, run on the files FET places whole.
            const bool oursWhole = figures.runRan && figures.runTotal > 0 && figures.runPlaced == figures.runTotal;
            const double ours = figures.runSeconds;
            std::string line = "    fet-time: FET " + figures.fetVerdict;
            char buffer[160];
            std::snprintf(buffer, sizeof buffer, " in %.2fs", figures.fetSeconds);
            line += buffer;
            if (figures.runRan) {
                std::snprintf(buffer, sizeof buffer, "; ours %s in %.2fs (%d/%d)",
                              oursWhole ? "placed whole" : "not whole", ours, figures.runPlaced, figures.runTotal);
                line += buffer;
            }
            if (figures.fetWhole) {
                ++race.fetWhole;
                race.fetSeconds += figures.fetSeconds;
                race.oursSeconds += ours;
                const double ratio = ours / std::max(figures.fetSeconds, 1e-3);
                std::snprintf(buffer, sizeof buffer, "; ratio %.2f", ratio);
                line += buffer;
                if (oursWhole) {
                    ++race.oursWhole;
                } else {
                    race.gap.push_back(child.name + " (FET " + std::to_string(figures.fetSeconds).substr(0, 6) + " s)");
                }
                if (oursWhole && ratio > race.worstRatio) {
                    race.worstRatio = ratio;
                    race.worstFile = child.name;
                }
            }
            std::printf("%s\n", line.c_str());
        }
        std::fflush(stdout);
    }
    if (options.fetTime > 0) {
        std::printf(
            "\nfet-time: FET places %d files whole within %d s, we place %d of them whole; ours / FET %.1f s / "
            "%.1f s = %.2f; largest ratio %.2f (%s)\n",
            race.fetWhole, options.fetTime, race.oursWhole, race.oursSeconds, race.fetSeconds,
            race.oursSeconds / std::max(race.fetSeconds, 1e-3), race.worstRatio,
            race.worstFile.empty() ? "-" : race.worstFile.c_str());
        for (const auto& file : race.gap) std::printf("fet-time: FET places whole, we do not: %s\n", file.c_str());
    }
    if (options.fetCheck) {
        std::printf(
            "\nfet-check: heuristic %d timetables placing every lesson, FET accepts %d with the carried constraints, "
            "%d "
            "with all hard ones; cp-sat %d, %d, %d\n",
            fetHeuristic.checked, fetHeuristic.carried, fetHeuristic.hard, fetCpsat.checked, fetCpsat.carried,
            fetCpsat.hard);
        std::string kinds;
        for (const auto& [kind, n] : refusingKinds)
            kinds += (kinds.empty() ? "" : ", ") + kind + " " + std::to_string(n);
        std::printf("fet-check: kinds refusing a timetable alone (timetables): %s\n",
                    kinds.empty() ? "-" : kinds.c_str());
    }
    std::printf(
        "\nTOTAL %zu files (%zu held out): activities %lld, lessons %lld (%d files differ), warnings %lld, "
        "FET collisions in the files %lld\n",
        files.size(), skipped.size(), static_cast<long long>(totals.activities), static_cast<long long>(totals.lessons),
        lessonMismatch, static_cast<long long>(totals.warnings), static_cast<long long>(totals.fileCollisions));
    std::printf(
        "heuristic %d/%d activities placed (%d files complete), FET collisions %lld; cp-sat %d/%d placed (%d files "
        "complete), FET collisions %lld, %d files proven short (optimal below the total)\n",
        totals.heuristic.placed, totals.heuristic.total, heuristicComplete,
        static_cast<long long>(totals.heuristic.collisions), totals.cpsat.placed, totals.cpsat.total, cpsatComplete,
        static_cast<long long>(totals.cpsat.collisions), provenShort);
    std::printf("seconds %.1f (sum over files), largest peak memory %ld MB, failures %d\n", secondsTotal, peakTotal,
                failures);
    std::printf("error-severity problems: %s; files without any: %d\n", errorsText(totals.errors).c_str(),
                withoutErrors);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
