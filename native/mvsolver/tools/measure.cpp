// mvsolver_measure [sessions] [seconds] [seed] [best-effort 0/1]: solves one timetable-shaped model with
// every candidate solver and prints the time to a complete placement and the objective reached.
#include <cryptominisat5/cryptominisat.h>
#include <z3++.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "model.h"
#include "sat_backend.h"
#include "search.h"
#include "timetable_model.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace sat = operations_research::sat;

// Drives CryptoMiniSat through the SatBackend interface. Literals arrive as signed numbers counted
// from 1, while CryptoMiniSat counts variables from 0. Since its solve call blocks, a second
// thread polls the stop function and raises the interrupt flag that the solver was given.
class CmsBackend final : public mvsolver::SatBackend {
public:
    explicit CmsBackend(std::function<bool()> shouldStop)
        : _solver(nullptr, &_interrupt), _stop(std::move(shouldStop)) {
        _solver.set_default_polarity(false);
        _watch = std::thread([this] {
            // The loop goes on after the first stop, so the flag is raised again during a later
            // solve as long as _stop still answers true.
            while (!_done) {
                if (_stop()) _interrupt = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~CmsBackend() override {
        // The thread uses _stop, _interrupt and _done, so it has to end before the members are
        // destroyed; destroying a thread that is still joinable would also terminate the program.
        _done = true;
        _watch.join();
    }
    int newVar() override {
        _solver.new_var();
        // The count after adding is the new variable's number, so the first call returns 1 for
        // solver variable 0.
        return ++_vars;
    }
    int numVars() const override { return _vars; }
    void addClause(const std::vector<int>& lits) override {
        _tmp.clear();
        // Literal -3 becomes variable 2 with the sign set, and 3 the same variable without it.
        for (int l : lits) _tmp.emplace_back(std::abs(l) - 1, l < 0);
        _solver.add_clause(_tmp);
    }
    void preferPhase(int) override {}
    Result solve() override { return run(nullptr); }
    Result solveAssuming(const std::vector<int>& assumptions, int) override {
        std::vector<CMSat::Lit> a;
        for (int l : assumptions) a.emplace_back(std::abs(l) - 1, l < 0);
        return run(&a);
    }
    bool isTrue(int lit) override {
        // There is a model to read only after a solve that ended Satisfiable.
        bool v = _solver.get_model()[std::abs(lit) - 1] == CMSat::l_True;
        return lit > 0 ? v : !v;
    }
    // Answers true for each literal without asking the solver, so the assumptions behind a
    // conflict are not narrowed down.
    bool failed(int) override { return true; }
    int64_t conflicts() const override { return static_cast<int64_t>(_solver.get_sum_conflicts()); }
    int64_t decisions() const override { return static_cast<int64_t>(_solver.get_sum_decisions()); }

private:
    Result run(const std::vector<CMSat::Lit>* assumptions) {
        CMSat::lbool r = _solver.solve(assumptions);
        if (r == CMSat::l_True) return Result::Satisfiable;
        if (r == CMSat::l_False) return Result::Unsatisfiable;
        // The solver gave neither answer, as happens when it is interrupted.
        return Result::Stopped;
    }
    // Declared ahead of _solver, which receives its address in the constructor and is destroyed
    // before it.
    std::atomic<bool> _interrupt{false};
    CMSat::SATSolver _solver;
    std::function<bool()> _stop;
    std::atomic<bool> _done{false};
    std::thread _watch;
    std::vector<CMSat::Lit> _tmp;
    int _vars = 0;
};

// The clock starts before the bytes are read, and solveModel gets that starting point. Nothing
// here sets cancelled, which leaves seconds as the limit.
void runOurs(const char* name, const std::string& bytes, double seconds, const mvsolver::BackendFactory& factory) {
    auto start = Clock::now();
    mvsolver::Model model;
    std::string err = mvsolver::readModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), model);
    if (!err.empty()) {
        std::printf("%s: invalid model: %s\n", name, err.c_str());
        return;
    }
    std::atomic<bool> cancelled{false};
    mvsolver::Outcome out = mvsolver::solveModel(model, seconds, cancelled, start, factory);
    std::printf("== %s\n%s", name, out.log.c_str());
}

// Z3: Booleans, pseudo-Boolean constraints and weighted soft literals for the objective.
void runZ3(const sat::CpModelProto& m, double seconds, bool optimise) {
    auto start = Clock::now();
    z3::context ctx;
    std::vector<z3::expr> x;
    for (int v = 0; v < m.variables_size(); ++v) x.push_back(ctx.bool_const(("x" + std::to_string(v)).c_str()));
    // A negative reference is a negation: -3 stands for not x[2].
    auto lit = [&](int ref) { return ref >= 0 ? x[ref] : !x[-ref - 1]; };
    std::vector<z3::expr> hard;
    for (const auto& c : m.constraints()) {
        z3::expr_vector lits(ctx);
        // A constraint of another kind would stay true and drop out without notice; timetableModel
        // makes only the three kinds handled here.
        z3::expr body = ctx.bool_val(true);
        if (c.has_bool_or()) {
            for (int r : c.bool_or().literals()) lits.push_back(lit(r));
            body = z3::mk_or(lits);
        } else if (c.has_exactly_one()) {
            std::vector<int> ones;
            for (int r : c.exactly_one().literals()) {
                lits.push_back(lit(r));
                ones.push_back(1);
            }
            body = z3::pbeq(lits, ones.data(), 1);
        } else if (c.has_linear()) {
            std::vector<int> coeffs;
            for (int i = 0; i < c.linear().vars_size(); ++i) {
                lits.push_back(lit(c.linear().vars(i)));
                coeffs.push_back(static_cast<int>(c.linear().coeffs(i)));
            }
            // Takes a single interval from the first two domain values, which is all that
            // timetableModel writes.
            body = z3::pbge(lits, coeffs.data(), static_cast<int>(c.linear().domain(0))) &&
                   z3::pble(lits, coeffs.data(), static_cast<int>(c.linear().domain(1)));
        }
        for (int e : c.enforcement_literal()) body = z3::implies(lit(e), body);
        hard.push_back(body);
    }
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    if (!optimise) {
        z3::solver s(ctx);
        z3::params p(ctx);
        p.set("timeout", static_cast<unsigned>(seconds * 1000));
        s.set(p);
        for (auto& h : hard) s.add(h);
        double built = elapsed();
        z3::check_result r = s.check();
        // The words "not placed" cover both a proof that no placement exists and a timeout.
        std::printf("== z3 solver: built %.3fs, %s at %.3fs\n", built, r == z3::sat ? "placed" : "not placed",
                    elapsed());
        return;
    }
    z3::optimize o(ctx);
    z3::params p(ctx);
    p.set("timeout", static_cast<unsigned>(seconds * 1000));
    o.set(p);
    for (auto& h : hard) o.add(h);
    for (int i = 0; i < m.objective().vars_size(); ++i) {
        // Z3 minimises the total weight of the soft constraints it breaks. Asking softly for the
        // negated literal thus charges the weight when the literal is true; a literal listed
        // twice, with 2 and 3, costs 5.
        o.add_soft(!lit(m.objective().vars(i)), static_cast<unsigned>(m.objective().coeffs(i)));
    }
    z3::check_result r = o.check();
    std::printf("== z3 optimize: %s at %.3fs", r == z3::sat ? "optimal" : "stopped", elapsed());
    if (r == z3::sat) {
        z3::model model = o.get_model();
        int64_t sum = 0;
        for (int i = 0; i < m.objective().vars_size(); ++i) {
            // The second argument asks for model completion, which gives a value to a variable
            // that the model left open.
            if (model.eval(lit(m.objective().vars(i)), true).is_true()) sum += m.objective().coeffs(i);
        }
        std::printf(" objective %lld", static_cast<long long>(sum));
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    mvtest::TimetableShape shape;
    if (argc > 1) shape.sessions = std::atoi(argv[1]);
    double seconds = argc > 2 ? std::atof(argv[2]) : 30;
    if (argc > 3) shape.seed = static_cast<uint32_t>(std::atoi(argv[3]));
    if (argc > 4) shape.bestEffort = std::atoi(argv[4]) != 0;
    // A fifth argument names the one solver to run: cadical, cms or z3. A sixth sets
    // minDailyEvery, where 0 drops the rule of two sessions a day.
    std::string only = argc > 5 ? argv[5] : "";
    if (argc > 6) shape.minDailyEvery = std::atoi(argv[6]);
    auto start = Clock::now();
    sat::CpModelProto model = mvtest::timetableModel(shape);
    std::string bytes = model.SerializeAsString();
    std::printf("model: %d sessions, %d variables, %d constraints, %zu bytes, generated in %.2fs\n", shape.sessions,
                model.variables_size(), model.constraints_size(), bytes.size(),
                std::chrono::duration<double>(Clock::now() - start).count());
    std::fflush(stdout);
    if (only.empty() || only == "cadical") runOurs("cadical", bytes, seconds, mvsolver::makeCadicalBackend);
    std::fflush(stdout);
    if (only.empty() || only == "cms") {
        runOurs("cryptominisat", bytes, seconds,
                [](std::function<bool()> stop) -> std::unique_ptr<mvsolver::SatBackend> {
                    return std::make_unique<CmsBackend>(std::move(stop));
                });
    }
    std::fflush(stdout);
    if (only.empty() || only == "z3") {
        // The time limit holds for each run by itself; Z3 gets one run for a placement and another
        // for the optimum.
        runZ3(model, seconds, false);
        std::fflush(stdout);
        runZ3(model, seconds, true);
    }
    return 0;
}
