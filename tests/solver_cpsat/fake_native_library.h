/*
 * Plays the native solver library in memory, so that code which loads and calls it can be tested
 * without a real one. A test sets the answer in the shared state, the loader hands out a library
 * whose symbols are the fake functions, and those functions record what they were given. The state
 * is global because plain C functions carry no context, so each test has to reset it first. One
 * mutex guards it, since a solve may block on one thread while a cancel or release comes from
 * another.
 */
#pragma once

// A stand-in for the native solver library: the four entry points are plain functions over one
// shared, lockable state, handed out by a loader that knows a few fake paths.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "exceptions/errors.h"
#include "interfaces/clock.h"
#include "solver_cpsat/ffi_executor.h"

namespace morvalen::testing {

struct FakeSolverState {
    std::mutex mutex;
    std::condition_variable changed;

    // What the library is.
    std::string version = "fake-solver 1.0";
    std::set<std::string> missingSymbols;

    // What mvsolver_solve answers.
    std::vector<std::uint8_t> response;
    std::optional<std::intptr_t> lengthOverride;  // written instead of the response's length
    bool returnNull = false;
    // Blocking: the solve waits until released, or until cancelled when it honours cancels.
    bool block = false;
    // When false, a blocked solve ignores cancels and only release() lets it go.
    bool honourCancel = true;
    bool released = false;

    // What it saw.
    int solveCalls = 0;
    std::vector<std::uint8_t> model;
    double seconds = 0;
    // Starts at -1, so a 0 passed by the caller can be told from no call at all.
    std::int32_t reserved = -1;
    std::int64_t solveId = -1;
    std::vector<std::int64_t> cancelIds;
    std::vector<Clock::Duration> cancelTimes;
    const Clock* clock = nullptr;  // where cancel times are read
    std::vector<std::uint8_t*> handedOut;
    std::vector<std::uint8_t*> freed;
    std::vector<std::string> opened;

    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Returns at once if a solve has already begun. It gives up silently after 10 seconds, so the
    // caller has to check for itself that one did.
    void waitForSolve() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return solveCalls > 0; });
    }
    std::size_t cancelCount() {
        std::lock_guard lock(mutex);
        return cancelIds.size();
    }
};

inline FakeSolverState& fakeSolver() {
    // Never destroyed, so a solver thread still running at exit finds the mutex intact.
    static FakeSolverState* state = new FakeSolverState();
    return *state;
}

// A fresh state for each test (the mutex and condition variable stay).
inline void resetFakeSolver() {
    auto& s = fakeSolver();
    // No solve may still be blocked here: clearing `released` could leave it waiting again.
    std::lock_guard lock(s.mutex);
    s.version = "fake-solver 1.0";
    s.missingSymbols.clear();
    s.response.clear();
    s.lengthOverride.reset();
    s.returnNull = false;
    s.block = false;
    s.honourCancel = true;
    s.released = false;
    s.solveCalls = 0;
    s.model.clear();
    s.seconds = 0;
    s.reserved = -1;
    s.solveId = -1;
    s.cancelIds.clear();
    s.cancelTimes.clear();
    s.clock = nullptr;
    // Releases what the caller never gave back. Buffers listed in `freed` are skipped, as freeing
    // them twice is undefined behaviour.
    for (auto* buffer : s.handedOut) {
        bool wasFreed = false;
        for (auto* f : s.freed) wasFreed = wasFreed || f == buffer;
        if (!wasFreed) std::free(buffer);
    }
    s.handedOut.clear();
    s.freed.clear();
    s.opened.clear();
}

extern "C" inline const char* fakeMvsolverVersion() {
    // The pointer leads into the state's own string, so it holds only until `version` is next
    // changed.
    return fakeSolver().version.c_str();
}

extern "C" inline std::uint8_t* fakeMvsolverSolve(const std::uint8_t* model, std::intptr_t length, double seconds,
                                                  std::int32_t reserved, std::int64_t solveId,
                                                  std::intptr_t* responseLength) {
    auto& s = fakeSolver();
    std::unique_lock lock(s.mutex);
    ++s.solveCalls;
    s.model.assign(model, model + length);
    s.seconds = seconds;
    s.reserved = reserved;
    s.solveId = solveId;
    // Wakes waitForSolve() before the solve may block.
    s.changed.notify_all();
    if (s.block) {
        // Waiting gives up the mutex, which is what lets a cancel or release get in. A cancel with
        // any id ends the wait, not just this solve's.
        s.changed.wait(lock, [&] { return s.released || (s.honourCancel && !s.cancelIds.empty()); });
    }
    // Nothing is allocated and `responseLength` stays unwritten.
    if (s.returnNull) return nullptr;
    // The extra byte keeps an empty response from asking for malloc(0), which may return null and
    // would look like a failure. A 5-byte response gets 6 bytes and reports 5.
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(s.response.size() + 1));
    if (!s.response.empty()) std::memcpy(buffer, s.response.data(), s.response.size());
    s.handedOut.push_back(buffer);
    *responseLength = s.lengthOverride.value_or(static_cast<std::intptr_t>(s.response.size()));
    return buffer;
}

extern "C" inline void fakeMvsolverCancel(std::int64_t solveId) {
    auto& s = fakeSolver();
    std::lock_guard lock(s.mutex);
    s.cancelIds.push_back(solveId);
    // One time for each id, at the same index; zero when no clock is set.
    s.cancelTimes.push_back(s.clock ? s.clock->monotonicNow() : Clock::Duration{});
    s.changed.notify_all();
}

extern "C" inline void fakeMvsolverFree(std::uint8_t* response) {
    auto& s = fakeSolver();
    std::lock_guard lock(s.mutex);
    s.freed.push_back(response);
    std::free(response);
}

class FakeNativeLibrary : public NativeLibrary {
public:
    void* symbol(const std::string& name) override {
        auto& s = fakeSolver();
        {
            std::lock_guard lock(s.mutex);
            // Checked before the known names, so a test can take away a symbol that exists.
            if (s.missingSymbols.count(name)) throw StateError("undefined symbol: " + name);
        }
        if (name == "mvsolver_version") return reinterpret_cast<void*>(&fakeMvsolverVersion);
        if (name == "mvsolver_solve") return reinterpret_cast<void*>(&fakeMvsolverSolve);
        if (name == "mvsolver_cancel") return reinterpret_cast<void*>(&fakeMvsolverCancel);
        if (name == "mvsolver_free") return reinterpret_cast<void*>(&fakeMvsolverFree);
        throw StateError("undefined symbol: " + name);
    }
};

// Opens every path except those it was told are not libraries.
class FakeNativeLoader : public NativeLoader {
public:
    std::set<std::string> unopenable;

    std::shared_ptr<NativeLibrary> open(const std::string& path) override {
        auto& s = fakeSolver();
        std::lock_guard lock(s.mutex);
        // Noted before the check, so failed attempts appear in `opened` as well.
        s.opened.push_back(path);
        if (unopenable.count(path)) throw StateError(path + ": invalid ELF header");
        return std::make_shared<FakeNativeLibrary>();
    }
};

}  // namespace morvalen::testing
