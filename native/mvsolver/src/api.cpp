// The four exported functions and the table of running solves that cancels are matched against.
#include <cadical.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "model.h"
#include "mvsolver.h"
#include "mvsolver_wire.pb.h"
#include "search.h"

namespace mvsolver {
namespace {

// One per call of mvsolver_solve, held jointly by that call and the table. The flag is atomic
// because cancel sets it from another thread while the solving thread reads it without the table's
// lock.
struct SolveControl {
    std::atomic<bool> cancelled{false};
};

// Cancels that found no running solve are kept for a while, because the caller may cancel before
// the solve has registered its id; the oldest are dropped so the table cannot grow without end.
constexpr size_t kRememberedCancels = 4096;

// One mutex guards both containers, so a cancel racing with the start of its solve either finds
// the run registered or leaves its id for enter to pick up; it cannot fall between the two.
class SolveTable {
public:
    // Uses up one remembered cancel at most: if id 7 was cancelled twice before starting, the
    // first solve with id 7 starts cancelled and the second entry stays for the next solve with
    // that id.
    std::shared_ptr<SolveControl> enter(int64_t id) {
        auto control = std::make_shared<SolveControl>();
        std::lock_guard lock(_mutex);
        for (auto it = _early.begin(); it != _early.end(); ++it) {
            if (*it == id) {
                _early.erase(it);
                control->cancelled = true;
                break;
            }
        }
        _running.emplace(id, control);
        return control;
    }

    // Matches the control pointer as well as the id, because two solves may run under the same id
    // and one ending must not unregister the other.
    void leave(int64_t id, const std::shared_ptr<SolveControl>& control) {
        std::lock_guard lock(_mutex);
        auto [first, last] = _running.equal_range(id);
        for (auto it = first; it != last; ++it) {
            if (it->second == control) {
                _running.erase(it);
                return;
            }
        }
    }

    void cancel(int64_t id) {
        std::lock_guard lock(_mutex);
        auto [first, last] = _running.equal_range(id);
        if (first == last) {
            _early.push_back(id);
            // The 4097th waiting id pushes out the first.
            if (_early.size() > kRememberedCancels) _early.pop_front();
            return;
        }
        // Every run sharing the id is stopped.
        for (auto it = first; it != last; ++it) it->second->cancelled = true;
    }

private:
    std::mutex _mutex;
    std::unordered_multimap<int64_t, std::shared_ptr<SolveControl>> _running;
    std::deque<int64_t> _early;
};

SolveTable& solveTable() {
    static SolveTable table;
    return table;
}

// Uses malloc because mvsolver_free releases with free. An empty message still gets one byte, so
// null means failure alone; the length is written only on success.
uint8_t* serialize(const wire::CpSolverResponse& response, intptr_t* length) {
    size_t size = response.ByteSizeLong();
    auto* buffer = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (buffer == nullptr) return nullptr;
    if (!response.SerializeToArray(buffer, static_cast<int>(size))) {
        std::free(buffer);
        return nullptr;
    }
    *length = static_cast<intptr_t>(size);
    return buffer;
}

// Counts the calling thread only, so both readings of a difference must be taken on the same
// thread.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The solver, its clauses and the parsed model are freed on a thread of their own once the answer
// is out: at millions of clauses that takes a good part of a second, which the caller's time
// limit does not leave.
void releaseLater(std::shared_ptr<void> remains, std::shared_ptr<Model> parsed) {
    if (!remains && !parsed) return;
    try {
        // The caller moves its references in, so the last ones are dropped on the detached thread
        // and the answer need not wait for it.
        std::thread([remains = std::move(remains), parsed = std::move(parsed)]() mutable {
            remains.reset();
            parsed.reset();
        }).detach();
    } catch (...) {
        // No thread: the closure, and with it the captures, is freed here.
    }
}

// The static string keeps the pointer handed out by mvsolver_version valid after the call.
const std::string& versionText() {
    static const std::string text = std::string("mvsolver 1.0.0 (CaDiCaL ") + CaDiCaL::Solver::version() + ")";
    return text;
}

}  // namespace
}  // namespace mvsolver

extern "C" {

const char* mvsolver_version(void) {
    return mvsolver::versionText().c_str();
}

uint8_t* mvsolver_solve(const uint8_t* model, intptr_t modelLength, double timeLimitSeconds, int32_t /*reserved*/,
                        int64_t solveId, intptr_t* responseLength) {
    using namespace mvsolver;
    if (responseLength == nullptr) return nullptr;
    *responseLength = 0;
    // Taken before the model is read, so reading counts against the time limit too.
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    try {
        // Registered before reading, so a cancel during reading already reaches this run.
        auto control = solveTable().enter(solveId);
        // Unregisters the run on every way out, exceptions included.
        struct Leave {
            int64_t id;
            std::shared_ptr<SolveControl> control;
            ~Leave() { solveTable().leave(id, control); }
        } leave{solveId, control};

        wire::CpSolverResponse response;
        auto parsed = std::make_shared<Model>();
        std::shared_ptr<void> remains;
        std::string invalid;
        const auto deadline = deadlineOf(start, timeLimitSeconds);
        // Polled while the model is read. Relaxed order is enough, as the flag carries no other
        // data with it.
        const std::function<bool()> stop = [&control, deadline] {
            return control->cancelled.load(std::memory_order_relaxed) || std::chrono::steady_clock::now() >= deadline;
        };
        // A null pointer with length 0 passes on to readModel as an empty model; null with length
        // 5 is refused here.
        if (modelLength < 0 || (model == nullptr && modelLength > 0)) {
            invalid = "no model bytes";
        } else {
            invalid = readModel(model, static_cast<size_t>(modelLength), *parsed, stop);
        }
        std::string log = versionText() + "\n";
        {
            char line[64];
            std::snprintf(line, sizeof line, "Model read in %.3fs\n", since(start));
            log += line;
        }
        // readModel reports a stop through the same string as its errors, so this test must come
        // first; otherwise a timeout would be answered as MODEL_INVALID.
        if (invalid == kReadingStopped) {
            response.set_status(wire::UNKNOWN);
            char line[96];
            std::snprintf(line, sizeof line, "Stopped while reading the model after %.3fs\n", since(start));
            log += line;
        } else if (!invalid.empty()) {
            response.set_status(wire::MODEL_INVALID);
            log += "Invalid model: " + invalid + "\n";
        } else {
            Outcome outcome = solveModel(*parsed, timeLimitSeconds, control->cancelled, start);
            // Moved out of the outcome, which dies with this block, so that the solver's memory is
            // not freed here on the caller's time.
            remains = std::move(outcome.remains);
            // A plain cast: the outcome's status numbers must agree with the wire enum.
            response.set_status(static_cast<wire::CpSolverStatus>(outcome.status));
            for (int64_t v : outcome.solution) response.add_solution(v);
            response.set_objective_value(outcome.objectiveValue);
            response.set_best_objective_bound(outcome.bestBound);
            response.set_num_booleans(outcome.booleans);
            response.set_num_conflicts(outcome.conflicts);
            response.set_num_branches(outcome.branches);
            std::string info;
            if (outcome.solutions > 0) {
                char first[64];
                std::snprintf(first, sizeof first, "mvsolver: first solution after %.3fs",
                              outcome.firstSolutionSeconds);
                info = first;
            }
            response.set_solution_info(info);
            log += outcome.log;
        }
        response.set_solve_log(log);
        response.set_wall_time(since(start));
        response.set_user_time(threadCpuSeconds() - cpuStart);
        // Serialized before the release is started; on failure this is null and the length stays
        // 0.
        uint8_t* answer = serialize(response, responseLength);
        releaseLater(std::move(remains), std::move(parsed));
        return answer;
    } catch (const std::exception& e) {
        // Building the error answer can itself throw, for instance when memory is short, and no
        // exception may cross the C interface.
        try {
            wire::CpSolverResponse response;
            response.set_status(wire::UNKNOWN);
            response.set_solve_log(versionText() + "\nStopped by an internal error: " + e.what() + "\n");
            response.set_wall_time(since(start));
            return serialize(response, responseLength);
        } catch (...) {
            return nullptr;
        }
    } catch (...) {
        return nullptr;
    }
}

void mvsolver_cancel(int64_t solveId) {
    try {
        mvsolver::solveTable().cancel(solveId);
    } catch (...) {
        // A cancel that cannot be recorded is lost; the time limit still ends the solve.
    }
}

void mvsolver_free(uint8_t* response) {
    std::free(response);
}

}  // extern "C"
