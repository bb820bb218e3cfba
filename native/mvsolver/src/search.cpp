#include "search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "encoder.h"
#include "sat_backend.h"

namespace mvsolver {
namespace {

using Clock = std::chrono::steady_clock;

// Conflicts spent on completing the hint before the search may leave it.
constexpr int kHintConflicts = 20000;
// Conflicts per round of releasing costly objective literals.
constexpr int kCostlyConflicts = 50000;
// Below the best solution, neighbourhoods of it are searched first; when a turn of them finds
// nothing better, the free search gets a share of conflicts, doubled at each turn.
constexpr int kFreeConflicts = 4000;
// Conflicts for one neighbourhood, and neighbourhoods between two shares of the free search.
constexpr int kNeighbourhoodConflicts = 300;
constexpr int kNeighbourhoodsPerTurn = 40;

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

std::string format(const char* pattern, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

std::string text128(__int128 v) {
    if (v == 0) return "0";
    bool negative = v < 0;
    std::string digits;
    while (v != 0) {
        int d = static_cast<int>(v % 10);
        digits.insert(digits.begin(), static_cast<char>('0' + (d < 0 ? -d : d)));
        v /= 10;
    }
    return negative ? "-" + digits : digits;
}

// Neighbourhoods of a solution: a few variables set free, every other one held at its value, so a
// short search looks for a better solution near the best one (large neighbourhood search). A
// neighbourhood grows from one costly objective term through the constraints that share its
// variables, as far as its share of the variables; the share widens when neighbourhoods are
// searched through without an answer and narrows when they run out of conflicts.
class Neighbourhoods {
public:
    explicit Neighbourhoods(const Model& model) : _model(model), _random(0x6d76736f6c766572ULL) {
        _constraintsOf.resize(model.values.size());
        for (size_t c = 0; c < model.constraints.size(); ++c) {
            const auto& constraint = model.constraints[c];
            const auto note = [&](int ref) { _constraintsOf[refVar(ref)].push_back(static_cast<int>(c)); };
            for (int lit : constraint.literals) note(lit);
            for (const auto& term : constraint.terms) note(term.ref);
            for (int lit : constraint.enforcement) note(lit);
        }
    }

    // The variables held at their value for the next neighbourhood of `best`.
    std::vector<char> held(const std::vector<int64_t>& best) {
        const size_t n = _model.values.size();
        std::vector<char> fixed(n, 1);
        // Seeds: the objective's terms that cost something in the best solution.
        std::vector<int> paying;
        for (const auto& term : _model.objective) {
            const int64_t value = best[refVar(term.ref)];
            const bool on = term.ref >= 0 ? value != 0 : value == 0;
            if (on && term.coeff > 0) paying.push_back(refVar(term.ref));
        }
        if (paying.empty())
            for (const auto& term : _model.objective) paying.push_back(refVar(term.ref));
        const size_t target = std::max<size_t>(8, static_cast<size_t>(_share * static_cast<double>(n)));
        std::vector<int> queue;
        std::vector<char> seen(_model.constraints.size(), 0);
        size_t freed = 0;
        const auto release = [&](int var) {
            if (!fixed[var]) return;
            fixed[var] = 0;
            ++freed;
            queue.push_back(var);
        };
        // A few seeds, so one neighbourhood may trade costs between places.
        for (int k = 0; k < 3 && !paying.empty(); ++k) release(paying[_random() % paying.size()]);
        for (size_t head = 0; head < queue.size() && freed < target; ++head) {
            for (int c : _constraintsOf[queue[head]]) {
                if (seen[c]) continue;
                seen[c] = 1;
                const auto& constraint = _model.constraints[c];
                for (int lit : constraint.literals) release(refVar(lit));
                for (const auto& term : constraint.terms) release(refVar(term.ref));
                if (freed >= target) break;
            }
        }
        return fixed;
    }

    // How the last neighbourhood ended: answered (a solution or none there) or out of conflicts.
    void answered() { _share = std::min(0.5, _share * 1.1); }
    void exhausted() { _share = std::max(0.02, _share / 1.1); }

private:
    const Model& _model;
    std::vector<std::vector<int>> _constraintsOf;
    std::mt19937_64 _random;
    double _share = 0.1;
};

// The hint as a whole solution: when it gives every variable one of its values and satisfies the
// model (a complete placement found elsewhere), otherwise nothing.
std::vector<int64_t> hintAsSolution(const Model& model) {
    const size_t n = model.values.size();
    if (model.hint.size() < n) return {};
    std::vector<int64_t> values(n);
    std::vector<char> given(n, 0);
    size_t count = 0;
    for (const auto& [var, value] : model.hint) {
        const auto& domain = model.values[var];
        if (!std::binary_search(domain.begin(), domain.end(), value)) return {};
        if (given[var]) {
            if (values[var] != value) return {};
            continue;
        }
        given[var] = 1;
        values[var] = value;
        ++count;
    }
    if (count < n || !satisfies(model, values, nullptr)) return {};
    return values;
}

}  // namespace

Clock::time_point deadlineOf(Clock::time_point start, double timeLimitSeconds) {
    // A time limit that is not a number or not positive leaves no time; infinity means none.
    if (!(timeLimitSeconds > 0)) return start;
    if (timeLimitSeconds >= 1e9) return Clock::time_point::max();
    return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeLimitSeconds));
}

Outcome solveModel(const Model& model, double timeLimitSeconds, const std::atomic<bool>& cancelled,
                   Clock::time_point start, const BackendFactory& backend) {
    Outcome out;
    const Clock::time_point deadline = deadlineOf(start, timeLimitSeconds);
    auto shouldStop = [&]() { return cancelled.load(std::memory_order_relaxed) || Clock::now() >= deadline; };

    // Owned by the outcome, so the caller decides when they are freed.
    struct Remains {
        std::unique_ptr<SatBackend> sat;
        std::unique_ptr<Encoder> encoder;
        ~Remains() {
            encoder.reset();
            sat.reset();
        }
    };
    auto remains = std::make_shared<Remains>();
    out.remains = remains;
    remains->sat = backend(shouldStop);
    SatBackend* const sat = remains->sat.get();
    remains->encoder = std::make_unique<Encoder>(*sat, model);
    Encoder& enc = *remains->encoder;
    out.log += format("Model '%s': %zu variables, %zu constraints%s\n", model.name.c_str(), model.values.size(),
                      model.constraints.size(), model.hasObjective ? ", minimising" : "");

    // A complete hint that satisfies the model is a solution before anything is encoded: a run
    // stopped before its search finds one still answers with the hint, never with nothing.
    std::vector<int64_t> hintSolution = hintAsSolution(model);
    double hintSeconds = seconds(start);
    if (!hintSolution.empty()) out.log += format("The hint is a solution (checked after %.3fs)\n", hintSeconds);
    const auto answerTheHint = [&]() {
        if (hintSolution.empty()) return;
        out.status = Status::Feasible;
        out.solutions = 1;
        out.firstSolutionSeconds = hintSeconds;
        const __int128 sum = model.hasObjective ? objectiveSum(model, hintSolution) : 0;
        out.solution = std::move(hintSolution);
        if (model.hasObjective) {
            out.objectiveValue = model.objectiveScaling * (static_cast<double>(sum) + model.objectiveOffset);
            // No bound is proven: the trivial one, every objective term at its lowest.
            __int128 lowest = 0;
            for (const Term& t : model.objective) {
                const auto& vals = model.values[refVar(t.ref)];
                const __int128 a = static_cast<__int128>(t.coeff) * (t.ref >= 0 ? vals.front() : -vals.front());
                const __int128 b = static_cast<__int128>(t.coeff) * (t.ref >= 0 ? vals.back() : -vals.back());
                lowest += std::min(a, b);
            }
            out.bestBound = model.objectiveScaling * (static_cast<double>(lowest) + model.objectiveOffset);
        }
        out.log += "Answered with the hint\n";
    };

    enc.setStop(shouldStop);
    bool stopped = false;
    LinearSum objective;
    try {
        enc.encodeVariables();
        for (size_t c = 0; c < model.constraints.size(); ++c) {
            if ((c & 1023) == 0 && shouldStop()) {
                stopped = true;
                break;
            }
            enc.encodeConstraint(model.constraints[c]);
        }
        if (!stopped) {
            enc.encodeObjectiveDomain();
            if (model.hasObjective) objective = enc.linearize(model.objective);
        }
    } catch (const EncodingStopped&) {
        // The limit covers the whole call: a stop inside one large constraint ends the solve too.
        out.log += format("Stopped while encoding after %.3fs\n", seconds(start));
        out.booleans = sat->numVars();
        answerTheHint();
        return out;
    }
    out.booleans = sat->numVars();
    out.log +=
        format("Encoded: %d Boolean variables, %lld clauses, %lld sums by adders, in %.3fs\n", sat->numVars(),
               static_cast<long long>(enc.clauses()), static_cast<long long>(enc.linearByAdders()), seconds(start));

    // Unhinted literals first take the value that costs nothing: a session's not-placed literal
    // stays false, so its candidates get tried.
    for (const auto& [lit, coeff] : objective.terms) sat->preferPhase(-lit);

    // The hint is where the search starts: its values are the first phases tried, and a short
    // search that keeps all of them comes first.
    std::vector<int> hinted;
    for (const auto& [var, value] : model.hint) {
        const auto& vals = model.values[var];
        for (size_t k = 0; k + 1 < vals.size(); ++k) {
            int lit = enc.boolLitOfStep(var, k);
            hinted.push_back(value >= vals[k + 1] ? lit : -lit);
            sat->preferPhase(hinted.back());
        }
    }

    // The costliest objective literals (a session's not-placed literal) are first assumed false;
    // those that take part in a refutation are released one round after another, so the first
    // solution leaves out few rather than whatever the search happens to drop.
    std::vector<int> costly;
    if (!objective.terms.empty()) {
        int64_t top = 0;
        int64_t low = objective.terms.front().second;
        for (const auto& [lit, coeff] : objective.terms) {
            top = std::max(top, coeff);
            low = std::min(low, coeff);
        }
        if (top >= 1000 * low) {
            for (const auto& [lit, coeff] : objective.terms) {
                if (coeff == top) costly.push_back(-lit);
            }
        }
    }

    out.log += "Starting search\n";
    // The starting rounds may use half of the time; the free search always gets the rest.
    const Clock::time_point halfway = deadline == Clock::time_point::max() ? deadline : start + (deadline - start) / 2;
    // A hint that holds as it is (a placement found elsewhere) is the first solution: the search
    // then only improves on it, so a hinted run never ends with less than its hint, however little
    // time the machine gives it.
    // A hint that breaks the model (a placement made without some of its sessions or rules) is
    // repaired: the hinted values that take part in a refutation are released, round by round,
    // and the rest of the hint is kept, so the search starts from the nearest placement the model
    // admits instead of from nothing.
    bool hintHolds = false;
    size_t released = 0;
    size_t repairs = 0;
    while (!hinted.empty() && !stopped && !shouldStop() && (released == 0 || Clock::now() < halfway)) {
        const SatBackend::Result r = sat->solveAssuming(hinted, kHintConflicts);
        if (r == SatBackend::Result::Satisfiable) {
            hintHolds = true;
            break;
        }
        if (r != SatBackend::Result::Unsatisfiable) break;
        std::vector<int> kept;
        for (int lit : hinted) {
            if (!sat->failed(lit)) kept.push_back(lit);
        }
        // No hinted value in the refutation: the model has no solution at all.
        if (kept.size() == hinted.size()) break;
        released += hinted.size() - kept.size();
        ++repairs;
        hinted = std::move(kept);
    }
    if (released > 0)
        out.log += format("Hinted values released: %zu in %zu rounds, %.3fs\n", released, repairs, seconds(start));
    if (hintHolds) {
        out.log += released > 0 ? "The rest of the hint holds\n" : "The hint holds\n";
        costly.clear();
    }
    while (!costly.empty() && !stopped && !shouldStop() && Clock::now() < halfway) {
        SatBackend::Result r = sat->solveAssuming(costly, kCostlyConflicts);
        if (r == SatBackend::Result::Satisfiable) break;
        if (r == SatBackend::Result::Stopped) {
            costly.clear();
            break;
        }
        std::vector<int> kept;
        for (int lit : costly) {
            if (!sat->failed(lit)) kept.push_back(lit);
        }
        if (kept.size() == costly.size()) kept.clear();
        costly = std::move(kept);
    }
    // Starting rounds, each a short search under assumptions: the hint with the costly literals
    // false, the costly literals alone, the hint alone; then the free search.
    std::vector<std::vector<int>> rounds;
    if (!costly.empty()) {
        out.log += format("Costly literals kept false: %zu\n", costly.size());
        if (!hinted.empty()) {
            rounds.push_back(hinted);
            rounds.back().insert(rounds.back().end(), costly.begin(), costly.end());
        }
        rounds.push_back(costly);
    } else if (!hinted.empty()) {
        rounds.push_back(hinted);
    }
    size_t round = 0;
    // The hint's search that held a moment ago is the first round: its model is still the
    // backend's, so it is read without searching again.
    std::vector<int64_t> best;
    bool found = false;
    __int128 bestSum = 0;
    bool proven = false;
    bool infeasible = false;
    // Below the best solution: shares of the free search, and between them neighbourhoods of the
    // best solution. Unsatisfiable means the free search proved the bound impossible.
    std::unique_ptr<Neighbourhoods> neighbourhoods;
    int freeConflicts = kFreeConflicts;
    int64_t neighbourhoodsSearched = 0;
    int64_t neighbourhoodsImproved = 0;
    const auto improve = [&]() -> SatBackend::Result {
        if (!neighbourhoods) neighbourhoods = std::make_unique<Neighbourhoods>(model);
        while (!shouldStop()) {
            for (int k = 0; k < kNeighbourhoodsPerTurn && !shouldStop(); ++k) {
                const auto fixed = neighbourhoods->held(best);
                std::vector<int> held;
                for (size_t v = 0; v < best.size(); ++v) {
                    if (!fixed[v]) continue;
                    const auto& vals = model.values[v];
                    for (size_t step = 0; step + 1 < vals.size(); ++step) {
                        const int lit = enc.boolLitOfStep(static_cast<int>(v), step);
                        held.push_back(best[v] >= vals[step + 1] ? lit : -lit);
                    }
                }
                ++neighbourhoodsSearched;
                const SatBackend::Result near = sat->solveAssuming(held, kNeighbourhoodConflicts);
                if (near == SatBackend::Result::Satisfiable) {
                    neighbourhoods->answered();
                    ++neighbourhoodsImproved;
                    return near;
                }
                if (near == SatBackend::Result::Unsatisfiable) {
                    bool anyFailed = false;
                    for (int lit : held) anyFailed = anyFailed || sat->failed(lit);
                    // Refuted without the held values: no better solution exists at all.
                    if (!anyFailed) return near;
                    neighbourhoods->answered();
                } else {
                    neighbourhoods->exhausted();
                }
            }
            if (shouldStop()) break;
            const SatBackend::Result free = sat->solveAssuming({}, freeConflicts);
            if (free != SatBackend::Result::Stopped || shouldStop()) return free;
            freeConflicts = freeConflicts > (1 << 29) ? freeConflicts : freeConflicts * 2;
        }
        return SatBackend::Result::Stopped;
    };
    while (!stopped) {
        SatBackend::Result r;
        if (round == 0 && hintHolds) {
            r = SatBackend::Result::Satisfiable;
            out.log += "Starting round 1 completed\n";
            round = rounds.size();
        } else if (round < rounds.size() && Clock::now() < halfway) {
            r = sat->solveAssuming(rounds[round++], kHintConflicts);
            if (r != SatBackend::Result::Satisfiable) {
                if (shouldStop()) break;
                out.log += format("Starting round %zu not completed\n", round);
                continue;
            }
            out.log += format("Starting round %zu completed\n", round);
            round = rounds.size();
        } else if (!found || !model.hasObjective) {
            r = sat->solve();
        } else {
            r = improve();
        }
        if (r == SatBackend::Result::Stopped) break;
        if (r == SatBackend::Result::Unsatisfiable) {
            infeasible = !found;
            proven = true;
            break;
        }
        std::vector<int64_t> solution = enc.decode();
        std::string why;
        if (!satisfies(model, solution, &why)) {
            // Never hand out a wrong answer; this would be a fault of the encoding.
            out.log += "Internal error: decoded solution rejected (" + why + ")\n";
            break;
        }
        __int128 sum = model.hasObjective ? objectiveSum(model, solution) : 0;
        best = std::move(solution);
        found = true;
        bestSum = sum;
        ++out.solutions;
        if (out.solutions == 1) out.firstSolutionSeconds = seconds(start);
        out.log += format("#%lld %.3fs", static_cast<long long>(out.solutions), seconds(start));
        out.log += model.hasObjective ? " objective " + text128(sum) + "\n" : "\n";
        if (!model.hasObjective) {
            proven = true;
            break;
        }
        __int128 termSum = sum - objective.constant;
        if (termSum <= 0) {
            proven = true;
            break;
        }
        // Search near the best solution for a better one.
        for (size_t v = 0; v < best.size(); ++v) {
            const auto& vals = model.values[v];
            for (size_t k = 0; k + 1 < vals.size(); ++k) {
                int lit = enc.boolLitOfStep(static_cast<int>(v), k);
                sat->preferPhase(best[v] >= vals[k + 1] ? lit : -lit);
            }
        }
        try {
            enc.boundObjective(objective, termSum - 1);
        } catch (const EncodingStopped&) {
            // The limit fell inside the bound's encoding: the best solution stands.
            out.log += format("Stopped while bounding the objective after %.3fs\n", seconds(start));
            break;
        }
    }

    if (neighbourhoodsSearched > 0)
        out.log +=
            format("Neighbourhoods searched: %lld, improved: %lld\n", static_cast<long long>(neighbourhoodsSearched),
                   static_cast<long long>(neighbourhoodsImproved));
    out.conflicts = sat->conflicts();
    out.branches = sat->decisions();
    if (infeasible) {
        out.status = Status::Infeasible;
    } else if (found) {
        out.status = proven ? Status::Optimal : Status::Feasible;
        out.solution = best;
        if (model.hasObjective) {
            double raw = static_cast<double>(bestSum);
            out.objectiveValue = model.objectiveScaling * (raw + model.objectiveOffset);
            double bound = proven ? raw : static_cast<double>(objective.constant);
            out.bestBound = model.objectiveScaling * (bound + model.objectiveOffset);
        }
    } else {
        out.status = Status::Unknown;
        answerTheHint();
    }
    static const char* const kNames[] = {"UNKNOWN", "MODEL_INVALID", "FEASIBLE", "INFEASIBLE", "OPTIMAL"};
    out.log += format("Search ended: %s after %.3fs, %lld conflicts, %lld solutions, %lld sums by adders\n",
                      kNames[static_cast<int>(out.status)], seconds(start), static_cast<long long>(out.conflicts),
                      static_cast<long long>(out.solutions), static_cast<long long>(enc.linearByAdders()));
    return out;
}

}  // namespace mvsolver
