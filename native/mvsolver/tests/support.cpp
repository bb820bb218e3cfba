/*
 * Gives the tests their access to the solver library and a second, independent judgement of its
 * answers. A model is serialized, passed through the C functions found at run time, and the
 * returned bytes are decoded before they are freed. The checker evaluates the constraints directly
 * on the values, and the brute force runs it over every assignment to find the true optimum. The
 * builders produce models for both sides, and all of them write a negated reference to variable v
 * as -v - 1.
 */
#include "support.h"

#include <dlfcn.h>

#include <stdexcept>

namespace mvtest {

// Immediate binding makes an unresolved function fail here and not in the middle of a test; local
// scope keeps the library's symbols out of lookups by libraries loaded later.
Library::Library() {
    _handle = dlopen(MV_SOLVER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (_handle == nullptr) throw std::runtime_error(dlerror());
    _version = reinterpret_cast<decltype(_version)>(dlsym(_handle, "mvsolver_version"));
    _solve = reinterpret_cast<decltype(_solve)>(dlsym(_handle, "mvsolver_solve"));
    _cancel = reinterpret_cast<decltype(_cancel)>(dlsym(_handle, "mvsolver_cancel"));
    _free = reinterpret_cast<decltype(_free)>(dlsym(_handle, "mvsolver_free"));
    if (!_version || !_solve || !_cancel || !_free) throw std::runtime_error("mvsolver symbol missing");
}

// The function pointers dangle once the library is closed, so the object must outlive every call
// made through it, including those on other threads.
Library::~Library() {
    if (_handle != nullptr) dlclose(_handle);
}

sat::CpSolverResponse Library::solve(const sat::CpModelProto& model, double seconds, int64_t id) const {
    return solveBytes(model.SerializeAsString(), seconds, id);
}

// The returned buffer belongs to the caller. It is freed as soon as parsing has been tried, before
// the result is judged, so an undecodable response does not leak it.
sat::CpSolverResponse Library::solveBytes(const std::string& bytes, double seconds, int64_t id) const {
    intptr_t length = -1;
    uint8_t* out = _solve(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<intptr_t>(bytes.size()), seconds,
                          0, id, &length);
    if (out == nullptr) throw std::runtime_error("mvsolver_solve returned null");
    sat::CpSolverResponse response;
    bool parsed = length >= 0 && response.ParseFromArray(out, static_cast<int>(length));
    _free(out);
    if (!parsed) throw std::runtime_error("response does not decode");
    return response;
}

void Library::cancel(int64_t id) const {
    _cancel(id);
}

std::string Library::version() const {
    return _version();
}

namespace {

// A domain is a flat list of inclusive bounds: {0, 0, 2, 2, 5, 5} accepts just 0, 2 and 5. A
// reversed pair such as {3, 2} accepts nothing, and so does an empty list.
bool inPairs(const google::protobuf::RepeatedField<int64_t>& domain, int64_t value) {
    for (int i = 0; i + 1 < domain.size(); i += 2) {
        if (domain[i] <= value && value <= domain[i + 1]) return true;
    }
    return false;
}

// In sums a negated reference means the arithmetic negative: -3 reads variable 2 and turns a value
// of 1 into -1.
int64_t refValue(int ref, const google::protobuf::RepeatedField<int64_t>& solution) {
    return ref >= 0 ? solution[ref] : -solution[-ref - 1];
}

// As a literal, a negated reference means the logical opposite instead: -3 is true when variable 2
// is 0, where refValue would give 0.
bool litTrue(int ref, const google::protobuf::RepeatedField<int64_t>& solution) {
    return ref >= 0 ? solution[ref] == 1 : solution[-ref - 1] == 0;
}

}  // namespace

// The offset is left out, so the sum stays an exact integer. A model without an objective gives 0.
int64_t objectiveSum(const sat::CpModelProto& model, const google::protobuf::RepeatedField<int64_t>& solution) {
    int64_t sum = 0;
    for (int i = 0; i < model.objective().vars_size(); ++i) {
        sum += model.objective().coeffs(i) * refValue(model.objective().vars(i), solution);
    }
    return sum;
}

// Returns the first rule that is broken, or nothing when the solution satisfies the model. The
// size is compared first because everything after it indexes the solution by variable.
std::optional<std::string> violation(const sat::CpModelProto& model,
                                     const google::protobuf::RepeatedField<int64_t>& solution) {
    if (solution.size() != model.variables_size()) return "solution has " + std::to_string(solution.size()) + " values";
    for (int v = 0; v < model.variables_size(); ++v) {
        if (!inPairs(model.variables(v).domain(), solution[v]))
            return "variable " + std::to_string(v) + " off its domain";
    }
    for (int c = 0; c < model.constraints_size(); ++c) {
        const sat::ConstraintProto& con = model.constraints(c);
        bool enforced = true;
        // All enforcement literals must be true for the constraint to apply; an empty list leaves
        // it always in force.
        for (int ref : con.enforcement_literal()) enforced = enforced && litTrue(ref, solution);
        if (!enforced) continue;
        // A repeated literal counts once per occurrence, so a true literal listed twice breaks an
        // at-most-one.
        auto count = [&](const sat::BoolArgumentProto& arg) {
            int n = 0;
            for (int ref : arg.literals()) n += litTrue(ref, solution) ? 1 : 0;
            return n;
        };
        bool ok = true;
        // Empty literal lists follow from the counts: bool_or and exactly_one fail, bool_and and
        // at_most_one hold.
        switch (con.constraint_case()) {
            case sat::ConstraintProto::kBoolOr:
                ok = count(con.bool_or()) >= 1;
                break;
            case sat::ConstraintProto::kBoolAnd:
                ok = count(con.bool_and()) == con.bool_and().literals_size();
                break;
            case sat::ConstraintProto::kAtMostOne:
                ok = count(con.at_most_one()) <= 1;
                break;
            case sat::ConstraintProto::kExactlyOne:
                ok = count(con.exactly_one()) == 1;
                break;
            case sat::ConstraintProto::kLinear: {
                int64_t sum = 0;
                for (int i = 0; i < con.linear().vars_size(); ++i) {
                    sum += con.linear().coeffs(i) * refValue(con.linear().vars(i), solution);
                }
                ok = inPairs(con.linear().domain(), sum);
                break;
            }
            // A kind without a case above counts as satisfied, so a new kind needs its case here
            // before brute force can judge it.
            default:
                break;
        }
        if (!ok) return "constraint " + std::to_string(c) + " violated";
    }
    // For the objective an empty domain means no restriction, whereas a variable with an empty
    // domain can take no value.
    if (model.objective().domain_size() > 0 && !inPairs(model.objective().domain(), objectiveSum(model, solution))) {
        return "objective off its domain";
    }
    return std::nullopt;
}

// Tries the full product of the domains, so it suits tiny models only: seven Booleans and two
// variables of four values make 128 * 16 = 2048 assignments.
BruteForce bruteForce(const sat::CpModelProto& model) {
    std::vector<std::vector<int64_t>> values(model.variables_size());
    for (int v = 0; v < model.variables_size(); ++v) {
        const auto& d = model.variables(v).domain();
        for (int i = 0; i + 1 < d.size(); i += 2) {
            for (int64_t x = d[i]; x <= d[i + 1]; ++x) values[v].push_back(x);
        }
    }
    BruteForce result;
    google::protobuf::RepeatedField<int64_t> current;
    // The 0 for an empty domain only fills the place; the loop below returns infeasible before it
    // is evaluated.
    for (int v = 0; v < model.variables_size(); ++v) current.Add(values[v].empty() ? 0 : values[v][0]);
    std::vector<size_t> index(values.size(), 0);
    for (const auto& vals : values) {
        if (vals.empty()) return result;
    }
    while (true) {
        if (!violation(model, current)) {
            int64_t sum = objectiveSum(model, current);
            // The flag is read before it is set, so the first feasible sum is taken whatever
            // bestObjective held.
            if (!result.feasible || sum < result.bestObjective) result.bestObjective = sum;
            result.feasible = true;
        }
        // Counts like an odometer with variable 0 fastest: two Booleans go (0,0), (1,0), (0,1),
        // (1,1). When every position wraps, v reaches the end and the search is over. A model
        // without variables is checked once.
        size_t v = 0;
        for (; v < values.size(); ++v) {
            if (++index[v] < values[v].size()) {
                current[static_cast<int>(v)] = values[v][index[v]];
                break;
            }
            index[v] = 0;
            current[static_cast<int>(v)] = values[v][0];
        }
        if (v == values.size()) break;
    }
    return result;
}

// The returned index is also the positive literal of the new variable.
int addBool(sat::CpModelProto& model) {
    auto* var = model.add_variables();
    var->add_domain(0);
    var->add_domain(1);
    return model.variables_size() - 1;
}

// Bounds are written as given, reversed or overlapping too, which the tests of invalid models
// depend on.
void addDomainVar(sat::CpModelProto& model, std::initializer_list<int64_t> domain) {
    auto* var = model.add_variables();
    for (int64_t d : domain) var->add_domain(d);
}

void addExactlyOne(sat::CpModelProto& model, const std::vector<int>& lits) {
    auto* arg = model.add_constraints()->mutable_exactly_one();
    for (int lit : lits) arg->add_literals(lit);
}

void addAtMostOne(sat::CpModelProto& model, const std::vector<int>& lits) {
    auto* arg = model.add_constraints()->mutable_at_most_one();
    for (int lit : lits) arg->add_literals(lit);
}

// The lengths of vars and coeffs are not compared, so a test can build an inconsistent constraint
// on purpose.
void addLinear(sat::CpModelProto& model, const std::vector<int>& vars, const std::vector<int64_t>& coeffs,
               std::initializer_list<int64_t> domain, const std::vector<int>& enforcement) {
    auto* con = model.add_constraints();
    for (int e : enforcement) con->add_enforcement_literal(e);
    auto* lin = con->mutable_linear();
    for (int v : vars) lin->add_vars(v);
    for (int64_t c : coeffs) lin->add_coeffs(c);
    for (int64_t d : domain) lin->add_domain(d);
}

// Each draw advances the shared generator, so adding, removing or reordering one changes all later
// models of a seed.
sat::CpModelProto randomTinyModel(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    sat::CpModelProto model;
    const int bools = pick(2, 7);
    // The Booleans come first and take the indices 0 to bools - 1; literal() draws from that range
    // alone and so never picks an integer variable.
    for (int i = 0; i < bools; ++i) addBool(model);
    for (int i = pick(0, 2); i > 0; --i) {
        switch (pick(0, 3)) {
            case 0:
                addDomainVar(model, {-2, 1});
                break;
            case 1:
                addDomainVar(model, {0, 0, 2, 2, 5, 5});
                break;
            case 2:
                addDomainVar(model, {1, 1});
                break;
            default:
                addDomainVar(model, {-1, 0, 3, 4});
                break;
        }
    }
    const int vars = model.variables_size();
    auto literal = [&]() {
        int v = pick(0, bools - 1);
        return pick(0, 2) == 0 ? -v - 1 : v;
    };
    for (int c = pick(1, 6); c > 0; --c) {
        auto* con = model.add_constraints();
        if (pick(0, 3) == 0) {
            for (int e = pick(1, 2); e > 0; --e) con->add_enforcement_literal(literal());
        }
        auto fill = [&](sat::BoolArgumentProto* arg) {
            // Zero literals and repeats are both possible, which exercises the empty and duplicate
            // cases.
            for (int n = pick(0, 4); n > 0; --n) arg->add_literals(literal());
        };
        switch (pick(0, 5)) {
            case 0:
                fill(con->mutable_bool_or());
                break;
            case 1:
                fill(con->mutable_bool_and());
                break;
            case 2:
                fill(con->mutable_at_most_one());
                break;
            case 3:
                fill(con->mutable_exactly_one());
                break;
            // Covers the draws 4 and 5, so a third of the constraints are linear.
            default: {
                auto* lin = con->mutable_linear();
                for (int n = pick(1, 4); n > 0; --n) {
                    int v = pick(0, vars - 1);
                    lin->add_vars(pick(0, 4) == 0 ? -v - 1 : v);
                    // About one coefficient in seven is a multiple of a million, which mixes very
                    // different magnitudes in one sum. Zero can come from either branch.
                    lin->add_coeffs(pick(0, 6) == 0 ? 1000000 * pick(-2, 2) : pick(-3, 3));
                }
                int lo = pick(-4, 3);
                lin->add_domain(lo);
                lin->add_domain(lo + pick(-1, 3));  // sometimes reversed: an empty interval
                if (pick(0, 2) == 0) {
                    // The first interval ends at lo + 3 at the latest and this one starts at lo +
                    // 4 at the earliest, so the pairs stay ordered and disjoint.
                    int lo2 = lo + pick(4, 7);
                    lin->add_domain(lo2);
                    lin->add_domain(lo2 + pick(0, 2));
                }
                break;
            }
        }
    }
    if (pick(0, 3) != 0) {
        auto* obj = model.mutable_objective();
        for (int n = pick(1, 5); n > 0; --n) {
            int v = pick(0, vars - 1);
            obj->add_vars(pick(0, 5) == 0 ? -v - 1 : v);
            obj->add_coeffs(pick(0, 5) == 0 ? 1000000 : pick(-5, 5));
        }
        obj->set_offset(pick(-3, 3));
    }
    if (pick(0, 2) == 0) {
        auto* hint = model.mutable_solution_hint();
        // Hints may repeat a variable or give a value outside its domain. The checker ignores
        // them, so a bad hint must not change the status or the optimum.
        for (int n = pick(1, vars); n > 0; --n) {
            hint->add_vars(pick(0, vars - 1));
            hint->add_values(pick(-1, 2));
        }
    }
    return model;
}

// One hole too few makes the plain model infeasible. With allowUnplaced each pigeon may stay out
// at a cost of 1, so the optimum is 1: for 20 pigeons, 19 are placed and one is left out.
sat::CpModelProto pigeonholes(int pigeons, bool allowUnplaced) {
    sat::CpModelProto model;
    const int holes = pigeons - 1;
    std::vector<std::vector<int>> byHole(holes);
    for (int p = 0; p < pigeons; ++p) {
        std::vector<int> lits;
        for (int h = 0; h < holes; ++h) {
            lits.push_back(addBool(model));
            byHole[h].push_back(lits.back());
        }
        if (allowUnplaced) {
            int out = addBool(model);
            lits.push_back(out);
            model.mutable_objective()->add_vars(out);
            model.mutable_objective()->add_coeffs(1);
        }
        addExactlyOne(model, lits);
    }
    for (const auto& lits : byHole) addAtMostOne(model, lits);
    return model;
}

}  // namespace mvtest
