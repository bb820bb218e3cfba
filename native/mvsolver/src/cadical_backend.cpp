#include <cadical.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <system_error>

#include "sat_backend.h"

namespace mvsolver {
namespace {

class CadicalBackend final : public SatBackend, private CaDiCaL::Terminator, private CaDiCaL::Learner {
public:
    explicit CadicalBackend(std::function<bool()> shouldStop) : _shouldStop(std::move(shouldStop)) {
        // Unconstrained candidates start out unplaced: most candidate literals are false in a solution.
        _solver.set("phase", 0);
        _solver.set("quiet", 1);
        // The quick all-false / all-true guesses would jump away from the hinted starting point.
        _solver.set("lucky", 0);
        // Bounded variable elimination runs between two polls of the stop test and took seconds
        // on large schools (a solve asked for 10 s ended after 12.5); without it the search after
        // the first solution, a series of short searches under assumptions, also went further.
        _solver.set("elim", 0);
        // The other clean-up steps between searches (probing, subsumption, vivification, ...) also
        // run without asking the stop test, up to a second each on schools of a million clauses;
        // garbage collection that moves every clause to a fresh arena took 0.4 s a time.
        _solver.set("inprocessing", 0);
        _solver.set("arena", 0);
        _solver.connect_terminator(this);
        // Learning one clause per conflict lets us count conflicts without the solver's internals.
        _solver.connect_learner(this);
    }

    ~CadicalBackend() override {
        // A growth left running by a stop finishes before the solver goes.
        if (_growth.valid()) _growth.wait();
        _solver.disconnect_terminator();
        _solver.disconnect_learner();
    }

    int newVar() override {
        ++_vars;
        return _vars;
    }
    int numVars() const override { return _vars; }

    void addClause(const std::vector<int>& lits) override {
        int top = 0;
        for (int lit : lits) top = std::max(top, std::abs(lit));
        // Every variable handed out so far is declared at once: the encoder uses them right after.
        if (top > _declared && !declare(_vars)) throw EncodingStopped();
        for (int lit : lits) _solver.add(lit);
        _solver.add(0);
    }

    void preferPhase(int lit) override {
        settle();
        _solver.phase(lit);
    }

    Result solve() override { return run({}, -1); }

    Result solveAssuming(const std::vector<int>& assumptions, int conflictLimit) override {
        return run(assumptions, conflictLimit);
    }

    Result run(const std::vector<int>& assumptions, int conflictLimit) {
        if (!declare(_vars)) return Result::Stopped;
        for (int lit : assumptions) _solver.assume(lit);
        if (conflictLimit >= 0) _solver.limit("conflicts", conflictLimit);
        int result = _solver.solve();
        if (result == 10) return Result::Satisfiable;
        if (result == 20) return Result::Unsatisfiable;
        return Result::Stopped;
    }

    bool isTrue(int lit) override {
        settle();
        int var = lit > 0 ? lit : -lit;
        if (var > _solver.vars()) return lit < 0;  // never constrained: its default phase, false
        return _solver.val(lit) > 0;
    }

    bool failed(int lit) override {
        settle();
        return _solver.failed(lit);
    }

    int64_t conflicts() const override { return _conflicts; }
    int64_t decisions() const override { return _decisions; }

private:
    // CaDiCaL keeps some twenty tables per variable. A variable beyond their size doubles them in
    // one step that asks no stop test and takes time in proportion to their size (1-2.5 s at
    // millions of variables, more on a busy machine); a clause naming a new variable would make
    // that step inside add(). So variables are declared here, before their first clause, in
    // bounded steps with the stop test between them, and a step that doubles large tables runs
    // on a worker while this thread keeps asking the stop test. Returns false when it answered
    // true first; the worker, if any, then finishes on its own before the solver is used again.
    bool declare(int upTo) {
        settle();
        while (_declared < upTo) {
            const int target = std::min(upTo, _declared + kDeclareStep);
            bool doubling = false;
            if (static_cast<size_t>(target) >= _tableSize) {
                // CaDiCaL's rule: the first size is what is asked for, later ones double.
                size_t size = _tableSize > 0 ? 2 * _tableSize : 1 + static_cast<size_t>(target);
                while (size <= static_cast<size_t>(target)) size *= 2;
                _tableSize = size;
                doubling = size >= kDoublingOffThreadFrom;
            }
            if (doubling) {
                if (!growOffThread(target)) return false;
            } else {
                _solver.reserve(target);
                _declared = target;
            }
            if (_declared < upTo && _shouldStop()) return false;
        }
        return true;
    }

    bool growOffThread(int target) {
        try {
            _growth = std::async(std::launch::async, [this, target] { _solver.reserve(target); });
        } catch (const std::system_error&) {
            _solver.reserve(target);  // no thread to be had: grow here
            _declared = target;
            return true;
        }
        _declared = target;  // once the worker is done
        while (_growth.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
            if (_shouldStop()) return false;
        }
        _growth.get();
        return true;
    }

    // Waits for a growth left running by a stop before the solver is touched again.
    void settle() {
        if (_growth.valid()) _growth.get();
    }

    bool terminate() override {
        ++_decisions;
        return _shouldStop();
    }
    bool learning(int) override {
        ++_conflicts;
        return false;
    }
    void learn(int) override {}

    CaDiCaL::Solver _solver;
    std::function<bool()> _shouldStop;
    int _vars = 0;
    // Variables CaDiCaL knows, and the size its tables have room for (its own doubling rule).
    int _declared = 0;
    size_t _tableSize = 0;
    static constexpr int kDeclareStep = 1 << 15;
    static constexpr size_t kDoublingOffThreadFrom = 1 << 16;
    std::future<void> _growth;
    int64_t _conflicts = 0;
    int64_t _decisions = 0;
};

}  // namespace

std::unique_ptr<SatBackend> makeCadicalBackend(std::function<bool()> shouldStop) {
    return std::make_unique<CadicalBackend>(std::move(shouldStop));
}

}  // namespace mvsolver
