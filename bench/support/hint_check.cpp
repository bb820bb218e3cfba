/*
 * Tests a model's solution hint by propagation alone, without any search. The hint is loaded as
 * starting values, each hinted session is narrowed to one candidate, and the constraints are then
 * swept until nothing more follows from them. A constraint that cannot hold any more is counted
 * and, for the first few, described with the values of that moment. Since nothing is ever tried
 * and taken back, an open variable means only that propagation could not decide it.
 */
#include "bench/support/hint_check.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "proto/cp_model.pb.h"
#include "solver_cpsat/cpsat_model.h"

namespace morvalen::bench {

namespace {

using operations_research::sat::ConstraintProto;
using operations_research::sat::CpModelProto;

// Holds one value per variable: -1 for open, else 0 or 1. Constraints refer to variables through
// literals, where a negative number is the negation of variable ~lit. It keeps a reference to the
// model's proto, which must outlive it.
class Propagation {
public:
    explicit Propagation(const CpModelProto& proto) : _proto(proto), _values(proto.variables_size(), -1) {}

    // Literal 3 and literal -4 both belong to variable 3, as ~(-4) is 3.
    int varOf(int lit) const { return lit >= 0 ? lit : ~lit; }
    // The value of the literal, not of its variable: with variable 3 at 0, literal -4 gives 1. An
    // open variable gives -1 for both signs.
    int valueOf(int lit) const {
        const int v = _values[varOf(lit)];
        if (v < 0) return -1;
        return lit >= 0 ? v : 1 - v;
    }
    // False when the literal is already false.
    bool set(int lit) {
        const int var = varOf(lit);
        const int value = lit >= 0 ? 1 : 0;
        if (_values[var] == value) return true;
        if (_values[var] >= 0) return false;
        // Only a newly settled variable raises the flag, which asks run() for another pass, since
        // constraints visited earlier may now have consequences.
        _values[var] = static_cast<std::int8_t>(value);
        _changed = true;
        return true;
    }
    // Loads starting values before run(). Unlike set() it overwrites, so a later call wins, and it
    // does not raise the change flag. Values other than 0 and 1 are ignored, which leaves an
    // integer variable hinted at 5 open.
    void setValue(int var, std::int64_t value) {
        if (var >= 0 && var < static_cast<int>(_values.size()) && (value == 0 || value == 1))
            _values[var] = static_cast<std::int8_t>(value);
    }

    // Sweeps the constraints until a pass settles nothing new, with 200 passes as the upper limit.
    // A violated constraint is skipped from then on, so it is counted once and propagates no
    // further.
    void run(HintCheck& check) {
        std::set<int> reported;
        for (int pass = 0; pass < 200; ++pass) {
            _changed = false;
            for (int c = 0; c < _proto.constraints_size(); ++c) {
                if (reported.count(c)) continue;
                if (!_propagate(_proto.constraints(c))) {
                    reported.insert(c);
                    ++check.violatedCount;
                    // Described at once, because later propagation could change the values shown;
                    // beyond eight, violations are only counted.
                    if (check.violated.size() < 8) check.violated.push_back(_describe(c));
                }
            }
            if (!_changed) break;
        }
        for (const auto v : _values) check.unassignedVariables += v < 0 ? 1 : 0;
    }

private:
    // The value printed is the literal's: an unnamed variable 3 at 0, used negated, reads "!v3=1".
    std::string _name(int lit) const {
        const int var = varOf(lit);
        std::string text = lit >= 0 ? "" : "!";
        text += _proto.variables(var).name().empty() ? "v" + std::to_string(var) : _proto.variables(var).name();
        const int v = valueOf(lit);
        text += v < 0 ? "=?" : (v == 1 ? "=1" : "=0");
        return text;
    }

    std::string _describe(int c) const {
        const ConstraintProto& constraint = _proto.constraints(c);
        std::string text = "#" + std::to_string(c) + " ";
        std::vector<int> lits;
        switch (constraint.constraint_case()) {
            case ConstraintProto::kBoolOr:
                text += "or";
                lits.assign(constraint.bool_or().literals().begin(), constraint.bool_or().literals().end());
                break;
            case ConstraintProto::kBoolAnd:
                text += "and";
                lits.assign(constraint.bool_and().literals().begin(), constraint.bool_and().literals().end());
                break;
            case ConstraintProto::kAtMostOne:
                text += "at-most-one";
                lits.assign(constraint.at_most_one().literals().begin(), constraint.at_most_one().literals().end());
                break;
            case ConstraintProto::kExactlyOne:
                text += "exactly-one";
                lits.assign(constraint.exactly_one().literals().begin(), constraint.exactly_one().literals().end());
                break;
            case ConstraintProto::kLinear: {
                const auto& linear = constraint.linear();
                // Shows only the outer bounds: a domain of 0 to 2 and 5 to 7 is printed as [0, 7].
                text += "linear in [" + std::to_string(linear.domain(0)) + ", " +
                        std::to_string(linear.domain(linear.domain_size() - 1)) + "]";
                lits.assign(linear.vars().begin(), linear.vars().end());
                break;
            }
            default:
                text += "?";
        }
        if (constraint.enforcement_literal_size() > 0) {
            text += " if";
            for (const int lit : constraint.enforcement_literal()) text += " " + _name(lit);
        }
        text += ":";
        std::size_t shown = 0;
        for (const int lit : lits) {
            // The literals that decide it first: true ones and open ones.
            if (valueOf(lit) == 0 && lits.size() > 10) continue;
            if (++shown > 10) {
                text += " …";
                break;
            }
            text += " " + _name(lit);
        }
        // The total includes the terms left out above.
        text += " (" + std::to_string(lits.size()) + " terms)";
        return text;
    }

    // False when the constraint cannot hold under the values set so far.
    bool _propagate(const ConstraintProto& constraint) {
        // One false enforcement literal switches the constraint off, so there is nothing to check.
        // It is enforced when none is open, which includes having no enforcement literals at all.
        int openEnforcement = -1;
        int openCount = 0;
        for (const int lit : constraint.enforcement_literal()) {
            const int v = valueOf(lit);
            if (v == 0) return true;
            if (v < 0) {
                openEnforcement = lit;
                ++openCount;
            }
        }
        const bool enforced = openCount == 0;
        // Called when the body cannot hold; true means a real violation. With a single open
        // enforcement literal, that literal is set false, and with two or more nothing can be
        // concluded yet. Callers return the negation.
        const auto fails = [&]() {
            // A broken constraint with one open enforcement literal switches it off instead.
            if (enforced) return true;
            if (openCount == 1) set(~openEnforcement);
            return false;
        };
        // lastOpen is meaningful only when open is above 0; the callers use it when exactly one
        // literal is open.
        const auto countOf = [&](const auto& literals, int& trues, int& open, int& lastOpen) {
            trues = open = 0;
            for (const int lit : literals) {
                const int v = valueOf(lit);
                if (v == 1) ++trues;
                if (v < 0) {
                    ++open;
                    lastOpen = lit;
                }
            }
        };
        int trues = 0;
        int open = 0;
        int lastOpen = 0;
        switch (constraint.constraint_case()) {
            case ConstraintProto::kBoolOr:
                countOf(constraint.bool_or().literals(), trues, open, lastOpen);
                if (trues > 0) return true;
                if (open == 0) return !fails();
                // The last open literal of an enforced clause has to be true, as all the others
                // are false.
                if (open == 1 && enforced) set(lastOpen);
                return true;
            case ConstraintProto::kBoolAnd:
                for (const int lit : constraint.bool_and().literals()) {
                    if (valueOf(lit) == 0) return !fails();
                }
                if (enforced) {
                    for (const int lit : constraint.bool_and().literals()) set(lit);
                }
                return true;
            case ConstraintProto::kAtMostOne:
            case ConstraintProto::kExactlyOne: {
                const bool exactly = constraint.constraint_case() == ConstraintProto::kExactlyOne;
                const auto& literals =
                    exactly ? constraint.exactly_one().literals() : constraint.at_most_one().literals();
                countOf(literals, trues, open, lastOpen);
                // Two true literals break both kinds; having none true and none open breaks only
                // exactly-one.
                if (trues > 1) return !fails();
                if (exactly && trues == 0 && open == 0) return !fails();
                if (!enforced) return true;
                if (trues == 1) {
                    // One true literal forces the open rest to false, by setting their negations
                    // true.
                    for (const int lit : literals) {
                        if (valueOf(lit) < 0) set(~lit);
                    }
                } else if (exactly && open == 1) {
                    set(lastOpen);
                }
                return true;
            }
            case ConstraintProto::kLinear: {
                const auto& linear = constraint.linear();
                // The sum's smallest and largest possible values. 128 bits leave room for products
                // of 64-bit coefficients and bounds. For 2x - 3y with x in 0 to 4 and y in 0 to 1,
                // low is -3 and high is 8.
                __int128 low = 0;
                __int128 high = 0;
                for (int i = 0; i < linear.vars_size(); ++i) {
                    const int ref = linear.vars(i);
                    const int var = varOf(ref);
                    // In a linear term a negative reference means minus the variable, not 1 minus
                    // it as in a literal, so only the coefficient's sign changes.
                    const __int128 coeff = ref >= 0 ? linear.coeffs(i) : -static_cast<__int128>(linear.coeffs(i));
                    const auto& domain = _proto.variables(var).domain();
                    __int128 lo = domain.empty() ? 0 : domain.Get(0);
                    __int128 hi = domain.empty() ? 0 : domain.Get(domain.size() - 1);
                    if (_values[var] >= 0) lo = hi = _values[var];
                    low += coeff >= 0 ? coeff * lo : coeff * hi;
                    high += coeff >= 0 ? coeff * hi : coeff * lo;
                }
                // The domain is a list of closed intervals, stored as pairs, and touching one is
                // enough. With 0 to 1 and 5 to 6 allowed, a sum between 2 and 4 fails while one
                // between 2 and 5 passes. The terms' variables are not narrowed from this.
                bool meets = false;
                for (int i = 0; i + 1 < linear.domain_size(); i += 2) {
                    if (low <= linear.domain(i + 1) && high >= linear.domain(i)) meets = true;
                }
                return meets || !fails();
            }
            default:
                // Other kinds of constraint are passed over, so a hint that breaks only those is
                // not reported.
                return true;
        }
    }

    const CpModelProto& _proto;
    std::vector<std::int8_t> _values;
    bool _changed = false;
};

}  // namespace

HintCheck checkHint(const CompiledModel& model) {
    HintCheck check;
    const CpModelProto& proto = model.proto();
    Propagation propagation(proto);
    std::set<int> hintedTrue;
    for (int i = 0; i < proto.solution_hint().vars_size(); ++i) {
        propagation.setValue(proto.solution_hint().vars(i), proto.solution_hint().values(i));
        if (proto.solution_hint().values(i) == 1) hintedTrue.insert(proto.solution_hint().vars(i));
    }
    for (const auto& session : model.sessions()) {
        // The first candidate hinted true is kept. If a second one is hinted true as well, the
        // loop below overwrites it with 0.
        const auto chosen = std::find_if(session.lits.begin(), session.lits.end(),
                                         [&hintedTrue](int lit) { return hintedTrue.count(lit) != 0; });
        if (chosen == session.lits.end()) {
            // Such a session's candidates keep the values the hint gave them, and the rest stay
            // open for propagation.
            check.unhintedSessions.push_back(session.key);
            continue;
        }
        ++check.hintedSessions;
        for (const int lit : session.lits) {
            if (lit != *chosen) propagation.setValue(lit, 0);
        }
        // A negative notPlacedLit is skipped; otherwise a session with a chosen candidate cannot
        // also count as not placed.
        if (session.notPlacedLit >= 0) propagation.setValue(session.notPlacedLit, 0);
    }
    propagation.run(check);
    return check;
}

}  // namespace morvalen::bench
