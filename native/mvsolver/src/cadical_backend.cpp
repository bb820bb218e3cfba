#include <cadical.hpp>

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
        _solver.disconnect_terminator();
        _solver.disconnect_learner();
    }

    int newVar() override {
        ++_vars;
        return _vars;
    }
    int numVars() const override { return _vars; }

    void addClause(const std::vector<int>& lits) override {
        for (int lit : lits) _solver.add(lit);
        _solver.add(0);
    }

    void preferPhase(int lit) override { _solver.phase(lit); }

    Result solve() override { return run({}, -1); }

    Result solveAssuming(const std::vector<int>& assumptions, int conflictLimit) override {
        return run(assumptions, conflictLimit);
    }

    Result run(const std::vector<int>& assumptions, int conflictLimit) {
        if (_vars > 0) _solver.reserve(_vars);
        for (int lit : assumptions) _solver.assume(lit);
        if (conflictLimit >= 0) _solver.limit("conflicts", conflictLimit);
        int result = _solver.solve();
        if (result == 10) return Result::Satisfiable;
        if (result == 20) return Result::Unsatisfiable;
        return Result::Stopped;
    }

    bool isTrue(int lit) override {
        int var = lit > 0 ? lit : -lit;
        if (var > _solver.vars()) return lit < 0;  // never constrained: its default phase, false
        return _solver.val(lit) > 0;
    }

    bool failed(int lit) override { return _solver.failed(lit); }

    int64_t conflicts() const override { return _conflicts; }
    int64_t decisions() const override { return _decisions; }

private:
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
    int64_t _conflicts = 0;
    int64_t _decisions = 0;
};

}  // namespace

std::unique_ptr<SatBackend> makeCadicalBackend(std::function<bool()> shouldStop) {
    return std::make_unique<CadicalBackend>(std::move(shouldStop));
}

}  // namespace mvsolver
