/*
 * Everything that judges values rests on one test: whether a constraint can still hold under a
 * partial assignment. With all variables assigned that test is exact, which gives the list of
 * violations; with some open it prunes a backtracking search for a full assignment. The
 * constructor indexes constraints by variable, so the search rechecks only those touched by its
 * latest choice. The structural check stands apart and looks at the shape of the model, not at
 * values. A negative reference -k-1 means the negation of variable k throughout.
 */
#pragma once

// An independent reader of compiled models for the tests: evaluates an assignment against every
// constraint of a CpModelProto, and finds by exhaustive search whether some assignment extends a
// partial one (tiny models only).

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "proto/cp_model.pb.h"

namespace morvalen::testing {

namespace sat = operations_research::sat;

class CpModelChecker {
public:
    // Keeps a reference, not a copy: the model has to outlive the checker and must not change, or
    // the index built here no longer fits it.
    explicit CpModelChecker(const sat::CpModelProto& model) : _model(model) {
        _byVar.resize(model.variables_size());
        for (int c = 0; c < model.constraints_size(); ++c) {
            for (const int v : varsOf(model.constraints(c))) _byVar[v].push_back(c);
        }
    }

    // Indices of the constraints the full assignment breaks (domains are checked as constraint -1).
    std::vector<int> violations(const std::vector<std::int64_t>& values) const {
        std::vector<int> broken;
        for (int v = 0; v < _model.variables_size(); ++v) {
            // values needs an entry for every variable, since at() throws on a shorter vector. The
            // loop stops at the first value outside its domain, so -1 appears at most once.
            if (!inDomain(_model.variables(v).domain(), values.at(v))) {
                broken.push_back(-1);
                break;
            }
        }
        // With nothing left open, possible() gives a definite answer: literal counts are final and
        // a linear sum has a single value.
        std::vector<std::optional<std::int64_t>> partial(values.begin(), values.end());
        for (int c = 0; c < _model.constraints_size(); ++c) {
            if (!possible(_model.constraints(c), partial)) broken.push_back(c);
        }
        return broken;
    }

    // The plain sum of coefficient times value; an offset or scaling factor in the model's
    // objective is not applied.
    std::int64_t objective(const std::vector<std::int64_t>& values) const {
        std::int64_t sum = 0;
        const auto& objective = _model.objective();
        for (int i = 0; i < objective.vars_size(); ++i) sum += objective.coeffs(i) * values.at(objective.vars(i));
        return sum;
    }

    // A full assignment that keeps the given values and satisfies every constraint, or none.
    std::optional<std::vector<std::int64_t>> complete(const std::map<int, std::int64_t>& given) const {
        std::vector<std::optional<std::int64_t>> values(_model.variables_size());
        for (const auto& [v, value] : given) values[v] = value;
        // search() rechecks only constraints of variables it assigns itself. One that involves
        // given variables alone, or an empty bool_or, would never be looked at without this pass.
        for (int c = 0; c < _model.constraints_size(); ++c) {
            if (!possible(_model.constraints(c), values)) return std::nullopt;
        }
        if (!search(values, 0)) return std::nullopt;
        std::vector<std::int64_t> result;
        // A successful search leaves no entry open, so each one can be dereferenced.
        for (const auto& value : values) result.push_back(*value);
        return result;
    }

    // Whether some full assignment with these values satisfies the model.
    bool feasibleWith(const std::map<int, std::int64_t>& given) const { return complete(given).has_value(); }

    // What a real CP-SAT checks before solving: every reference names a variable, every domain
    // is a sorted list of non-empty intervals. Empty when the model is valid.
    std::string invalidity() const {
        const int n = _model.variables_size();
        // Bounds come in pairs, so an odd count is bad. [0, 5, 3, 8] fails because the second
        // interval starts before the first has ended, and [0, 2, 5, 3] because its second interval
        // is empty.
        const auto badDomain = [](const auto& domain) {
            if (domain.size() == 0 || domain.size() % 2 != 0) return true;
            for (int i = 0; i + 1 < domain.size(); i += 2) {
                if (domain[i] > domain[i + 1] || (i > 0 && domain[i - 1] >= domain[i])) return true;
            }
            return false;
        };
        // Literal -1 is the negation of variable 0, so -lit - 1 recovers the index: -3 refers to
        // variable 2.
        const auto badLit = [n](int lit) { return (lit >= 0 ? lit : -lit - 1) >= n; };
        for (int v = 0; v < n; ++v) {
            if (badDomain(_model.variables(v).domain())) return "domain of variable " + std::to_string(v);
        }
        for (int c = 0; c < _model.constraints_size(); ++c) {
            const auto& constraint = _model.constraints(c);
            for (const int lit : constraint.enforcement_literal()) {
                if (badLit(lit)) return "enforcement of constraint " + std::to_string(c);
            }
            for (const int v : varsOf(constraint)) {
                if (v >= n) return "reference in constraint " + std::to_string(c);
            }
            if (constraint.has_linear()) {
                const auto& linear = constraint.linear();
                if (linear.vars_size() != linear.coeffs_size() || badDomain(linear.domain())) {
                    return "linear constraint " + std::to_string(c);
                }
                // Linear terms name plain variables; a negation is written through the
                // coefficients and the domain instead.
                for (const int v : linear.vars()) {
                    if (v < 0) return "negated variable in linear constraint " + std::to_string(c);
                }
            }
        }
        const auto& objective = _model.objective();
        if (objective.vars_size() != objective.coeffs_size()) return "objective";
        for (const int v : objective.vars()) {
            if (badLit(v)) return "objective reference";
        }
        const auto& hint = _model.solution_hint();
        if (hint.vars_size() != hint.values_size()) return "hint";
        for (const int v : hint.vars()) {
            if (v < 0 || v >= n) return "hint reference";
        }
        return "";
    }

    // The lowest index with that name, or -1 if there is none.
    int variableNamed(const std::string& name) const {
        for (int v = 0; v < _model.variables_size(); ++v) {
            if (_model.variables(v).name() == name) return v;
        }
        return -1;
    }

private:
    // The variables behind a constraint's literals or terms, enforcement literals included, since
    // assigning one of those can switch the constraint on.
    static std::vector<int> varsOf(const sat::ConstraintProto& c) {
        std::vector<int> vars;
        const auto add = [&vars](int lit) { vars.push_back(lit >= 0 ? lit : -lit - 1); };
        for (const int lit : c.enforcement_literal()) add(lit);
        const sat::BoolArgumentProto* list = nullptr;
        if (c.has_bool_or()) list = &c.bool_or();
        if (c.has_bool_and()) list = &c.bool_and();
        if (c.has_at_most_one()) list = &c.at_most_one();
        if (c.has_exactly_one()) list = &c.exactly_one();
        if (list) {
            for (const int lit : list->literals()) add(lit);
        }
        if (c.has_linear()) {
            for (const int v : c.linear().vars()) add(v);
        }
        // A variable may occur several times, say in the enforcement and in the body. Without
        // duplicates, each constraint is listed, and later rechecked, once per variable.
        std::sort(vars.begin(), vars.end());
        vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
        return vars;
    }

    // The domain is a flat list of inclusive pairs: [0, 1, 5, 7] accepts 1 and 6 but not 3. An
    // empty list accepts nothing.
    static bool inDomain(const google::protobuf::RepeatedField<std::int64_t>& domain, std::int64_t value) {
        for (int i = 0; i + 1 < domain.size(); i += 2) {
            if (domain[i] <= value && value <= domain[i + 1]) return true;
        }
        return false;
    }

    // The literal's truth: none while its variable is unassigned.
    static std::optional<bool> truth(int lit, const std::vector<std::optional<std::int64_t>>& values) {
        const auto& value = values[lit >= 0 ? lit : -lit - 1];
        if (!value) return std::nullopt;
        // For variable 2 at value 0, literal 2 is false and literal -3 is true.
        return lit >= 0 ? *value == 1 : *value == 0;
    }

    // False only when the constraint can no longer hold, whatever the unassigned variables take.
    bool possible(const sat::ConstraintProto& c, const std::vector<std::optional<std::int64_t>>& values) const {
        // The body matters only once every enforcement literal is true. A false one switches the
        // constraint off, and an open one could still do so, hence true in both cases.
        for (const int lit : c.enforcement_literal()) {
            const auto t = truth(lit, values);
            if (!t) return true;
            if (!*t) return true;
        }
        const auto count = [&](const sat::BoolArgumentProto& list, int& trueCount, int& openCount) {
            trueCount = openCount = 0;
            for (const int lit : list.literals()) {
                const auto t = truth(lit, values);
                if (!t)
                    ++openCount;
                else if (*t)
                    ++trueCount;
            }
        };
        int trues = 0;
        int open = 0;
        if (c.has_bool_or()) {
            count(c.bool_or(), trues, open);
            return trues > 0 || open > 0;
        }
        if (c.has_bool_and()) {
            count(c.bool_and(), trues, open);
            // Fails as soon as one literal is false, the only state that neither counter records.
            return trues + open == c.bool_and().literals_size();
        }
        if (c.has_at_most_one()) {
            count(c.at_most_one(), trues, open);
            // Open literals can all still become false, so only a second true one breaks this.
            return trues <= 1;
        }
        if (c.has_exactly_one()) {
            count(c.exactly_one(), trues, open);
            // Two true literals are too many, and none with nothing open is too few.
            return trues == 1 || (trues == 0 && open > 0);
        }
        if (c.has_linear()) {
            const auto& linear = c.linear();
            // The smallest and largest sum still reachable. For 2x - 3y with y = 1 and x open in
            // 0..4, lo is -3 and hi is 5.
            std::int64_t lo = 0;
            std::int64_t hi = 0;
            for (int i = 0; i < linear.vars_size(); ++i) {
                const int v = linear.vars(i);
                const auto coeff = linear.coeffs(i);
                if (values[v]) {
                    lo += coeff * *values[v];
                    hi += coeff * *values[v];
                    continue;
                }
                const auto& domain = _model.variables(v).domain();
                const auto a = coeff * domain[0];
                const auto b = coeff * domain[domain.size() - 1];
                // A negative coefficient swaps the ends: -3 over 0..4 gives 0 and -12, so the
                // lower bound comes from the upper end.
                lo += std::min(a, b);
                hi += std::max(a, b);
            }
            const auto& domain = linear.domain();
            // A single reachable sum is tested exactly, gaps in the domain included.
            if (lo == hi) return inDomain(domain, lo);
            // Only the outer ends are compared here. A range of 2..4 against [0, 1, 5, 6] still
            // passes and is rejected later, when the sum is settled.
            return !(hi < domain[0] || lo > domain[domain.size() - 1]);
        }
        // A constraint kind without a branch above rules nothing out, so such constraints have no
        // say in the result.
        return true;
    }

    // Depth-first over the variables in index order, skipping those already given; everything
    // below from is assigned. On success values holds the full assignment, on failure it is as it
    // was on entry.
    bool search(std::vector<std::optional<std::int64_t>>& values, int from) const {
        int v = from;
        while (v < static_cast<int>(values.size()) && values[v]) ++v;
        if (v == static_cast<int>(values.size())) return true;
        const auto& domain = _model.variables(v).domain();
        // Walks from the lowest to the highest bound and skips the gaps, so the cost grows with
        // the width of the domain.
        for (std::int64_t value = domain[0]; value <= domain[domain.size() - 1]; ++value) {
            if (!inDomain(domain, value)) continue;
            values[v] = value;
            bool ok = true;
            // Other constraints do not mention v, so their state has not changed since they were
            // last checked.
            for (const int c : _byVar[v]) {
                if (!possible(_model.constraints(c), values)) {
                    ok = false;
                    break;
                }
            }
            if (ok && search(values, v + 1)) return true;
        }
        // Reopened before backtracking; a stale value would make the caller's next attempt skip
        // this variable and judge constraints by it.
        values[v].reset();
        return false;
    }

    const sat::CpModelProto& _model;
    // For each variable, the indices of the constraints that mention it.
    std::vector<std::vector<int>> _byVar;
};

}  // namespace morvalen::testing
