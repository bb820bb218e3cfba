/*
 * Writes a model into the SAT backend as clauses and turns the solver's answer back into values.
 * encodeVariables has to run first, because boolLit, linearize and decode all read the step
 * literals it stores in _geq. Linear constraints and the objective domain are normalised by
 * linearize to positive coefficients plus a constant; encodeLinear then tries a diagram and, past
 * its node budget, a binary adder with comparators. The negated enforcement literals travel along
 * as negE: a constraint that cannot hold becomes the clause negE alone. Clauses go out through
 * addClause, which folds the constant _true and may throw EncodingStopped midway.
 */
#include "encoder.h"

#include <algorithm>
#include <numeric>

namespace mvsolver {
namespace {

// Diagram nodes per linear constraint before it falls back to adders; diagrams propagate better
// but grow with the number of distinct partial sums.
constexpr size_t kConstraintDiagramBudget = 1 << 18;
// Node limit for the diagram of one objective bound. A bound the running sums do not cover gets a
// diagram of its own, and its clauses stay in the solver.
constexpr size_t kObjectiveDiagramBudget = 1 << 17;
// Running sums of the objective (terms times the first bound) built once, so that the bounds of
// the objective search after it cost a clause each instead of a diagram each.
constexpr size_t kObjectiveCountBudget = 1 << 20;
// Up to this many literals, at-most-one is written pairwise.
constexpr size_t kPairwiseLimit = 5;
// From this many literals on, at-most-one is a grid (below).
constexpr size_t kGridFrom = 10;

// The position must stay below 128, the width of the type. binarySum stops at a coefficient's
// highest bit and the comparators at the number of sum bits.
bool bitSet(__int128 value, size_t bit) {
    return ((value >> bit) & 1) != 0;
}

}  // namespace

// Coefficients are positive, so the largest sum has every literal true and the smallest is 0. The
// constant is left out.
__int128 LinearSum::maxSum() const {
    __int128 sum = 0;
    for (const auto& [lit, coeff] : terms) sum += coeff;
    return sum;
}

// Keeps references to both arguments, so the backend and the model must outlive the encoder.
Encoder::Encoder(SatBackend& sat, const Model& model) : _sat(sat), _model(model) {
    _true = fresh();
    addClause({_true});
}

// Folds the constant before the solver sees the clause: one that contains _true already holds and
// is dropped, and -_true is removed, so {-_true, 5} is sent as {5}. The work is counted first, so
// a stop throws before this clause is added.
void Encoder::addClause(std::vector<int> lits) {
    didWork(static_cast<int64_t>(lits.size()) + 1);
    // The write index does not pass the read position, so no literal is overwritten before it is
    // read.
    size_t out = 0;
    for (int lit : lits) {
        if (lit == _true) return;
        if (lit == -_true) continue;
        lits[out++] = lit;
    }
    // If only -_true was in the clause, the empty clause goes out and makes the whole formula
    // unsatisfiable.
    lits.resize(out);
    _sat.addClause(lits);
    ++_clauses;
}

// A variable with n values gets n - 1 step literals, and the clauses make a true step imply the
// one before it. Values {2, 5, 9} get a and b: both false is 2, a alone is 5, both true is 9, and
// b without a is excluded. A fixed variable gets none. An empty domain would wrap size() - 1;
// readModel refuses those.
void Encoder::encodeVariables() {
    _geq.resize(_model.values.size());
    for (size_t v = 0; v < _model.values.size(); ++v) {
        size_t steps = _model.values[v].size() - 1;
        auto& geq = _geq[v];
        geq.reserve(steps);
        for (size_t k = 0; k < steps; ++k) {
            geq.push_back(fresh());
            if (k > 0) addClause({-geq[k], geq[k - 1]});
        }
    }
}

// Expects a domain inside 0..1, which readModel checks for literals. With both values present, the
// one step literal "at least 1" is the Boolean itself; a fixed variable gives the constant, so a
// negative reference to a variable fixed at 0 yields _true.
int Encoder::boolLit(int ref) const {
    int var = refVar(ref);
    const auto& vals = _model.values[var];
    int lit;
    if (vals.size() == 2) {
        lit = _geq[var][0];
    } else {
        lit = vals.front() == 1 ? _true : -_true;
    }
    return ref >= 0 ? lit : -lit;
}

// Writes a variable as its lowest value plus the gaps whose step literals are true. A term 4x with
// x in {2, 5, 9} gives constant 8 and the terms 12a + 16b; at x = 5 only a is true and the sum is
// 20.
LinearSum Encoder::linearize(const std::vector<Term>& terms) const {
    LinearSum sum;
    std::vector<std::pair<int, __int128>> byVar;  // positive SAT variable, coefficient
    auto add = [&](int lit, __int128 coeff) {
        if (coeff == 0 || lit == -_true) return;
        if (lit == _true) {
            sum.constant += coeff;
        } else if (lit > 0) {
            byVar.emplace_back(lit, coeff);
        } else {
            sum.constant += coeff;
            byVar.emplace_back(-lit, -coeff);
        }
    };
    for (const Term& t : terms) {
        int var = refVar(t.ref);
        // A negative reference in a linear term stands for minus the variable, not for 1 - x as in
        // a literal.
        __int128 coeff = t.ref >= 0 ? t.coeff : -static_cast<__int128>(t.coeff);
        const auto& vals = _model.values[var];
        sum.constant += coeff * vals[0];
        for (size_t k = 0; k + 1 < vals.size(); ++k) add(_geq[var][k], coeff * (vals[k + 1] - vals[k]));
    }
    // Sorting brings repeated variables together so that their coefficients add up; 3x - 3x
    // disappears here.
    std::sort(byVar.begin(), byVar.end());
    for (size_t i = 0; i < byVar.size();) {
        int var = byVar[i].first;
        __int128 coeff = 0;
        for (; i < byVar.size() && byVar[i].first == var; ++i) coeff += byVar[i].second;
        if (coeff > 0) {
            sum.terms.emplace_back(var, static_cast<int64_t>(coeff));
        } else if (coeff < 0) {
            // Flips a negative coefficient onto the negated literal: -5v becomes -5 + 5(not v),
            // which is -5 for v true and 0 for v false.
            sum.constant += coeff;
            sum.terms.emplace_back(-var, static_cast<int64_t>(-coeff));
        }
    }
    return sum;
}

// Lists of up to 5 literals are written in pairs, 6 to 9 as a ladder, longer ones as a grid. A
// literal listed twice counts twice and is forced false, in line with the count in satisfies.
void Encoder::atMostOne(const std::vector<int>& input, const std::vector<int>& negE) {
    std::vector<int> lits;
    size_t trueCount = 0;
    for (int lit : input) {
        if (lit == -_true) continue;
        // A single constant true stays in the list, so that the clauses below force the other
        // literals false.
        if (lit == _true) ++trueCount;
        lits.push_back(lit);
    }
    auto withPrefix = [&](std::initializer_list<int> extra) {
        std::vector<int> clause = negE;
        clause.insert(clause.end(), extra);
        addClause(std::move(clause));
    };
    // Two constants are already true, so the constraint can only be left unenforced.
    if (trueCount >= 2) {
        addClause(negE);
        return;
    }
    if (lits.size() <= kPairwiseLimit) {
        for (size_t i = 0; i < lits.size(); ++i) {
            for (size_t j = i + 1; j < lits.size(); ++j) withPrefix({-lits[i], -lits[j]});
        }
        return;
    }
    if (lits.size() >= kGridFrom) {
        // The literals laid out in a grid of about sqrt(n) rows and columns: each implies its
        // row and its column, and at most one row and one column may be true. Unit propagation
        // still rules out every other literal once one is true, with 2 sqrt(n) new variables
        // instead of the ladder's n - 1: the solver's tables grow with its variables, and a
        // school of 5,000 sessions had 2.6 million of them, most on ladders.
        size_t side = 1;
        while (side * side < lits.size()) ++side;
        // Both divisions round up so that every literal has a cell. Ten literals give side 4, 3
        // columns and 4 rows; the literal at index 7 sits in row 2, column 1.
        const size_t columns = (lits.size() + side - 1) / side;
        std::vector<int> row((lits.size() + columns - 1) / columns);
        std::vector<int> column(columns);
        for (int& lit : row) lit = fresh();
        for (int& lit : column) lit = fresh();
        // Two different cells differ in row or column, so two true literals would make two row
        // literals or two column literals true. The implication from cell to row and column is
        // enough for that.
        for (size_t i = 0; i < lits.size(); ++i) {
            withPrefix({-lits[i], row[i / columns]});
            withPrefix({-lits[i], column[i % columns]});
        }
        // The recursion ends because rows and columns are far fewer than the literals: 100
        // literals give two lists of 10, and each of those gives lists of 4 and 3, written in
        // pairs.
        atMostOne(row, negE);
        atMostOne(column, negE);
        return;
    }
    // Sequential ladder: s[i] is true once one of lits[0..i] is true.
    int previous = 0;
    // Once lits[1] is true, s[1] and the later s follow, and each of them refuses the next
    // literal. The last literal needs no s, as nothing comes after it.
    for (size_t i = 0; i < lits.size(); ++i) {
        if (previous != 0) withPrefix({-lits[i], -previous});
        if (i + 1 == lits.size()) break;
        int s = fresh();
        withPrefix({-lits[i], s});
        if (previous != 0) withPrefix({-previous, s});
        previous = s;
    }
}

// Enforcement works in one direction: a constraint that is not enforced may hold or fail.
// Enforcement by a and b of "c or d" becomes {-a, -b, c, d}. Enforcement literals known true are
// left out.
void Encoder::encodeConstraint(const Constraint& con) {
    std::vector<int> negE;
    for (int ref : con.enforcement) {
        int lit = boolLit(ref);
        if (lit == -_true) return;  // never enforced
        if (lit != _true) negE.push_back(-lit);
    }
    std::vector<int> lits;
    for (int ref : con.literals) lits.push_back(boolLit(ref));
    switch (con.kind) {
        case Kind::Empty:
            return;
        // With no literals this is negE alone, so an empty "or" may not be enforced.
        case Kind::BoolOr: {
            std::vector<int> clause = negE;
            clause.insert(clause.end(), lits.begin(), lits.end());
            addClause(std::move(clause));
            return;
        }
        case Kind::BoolAnd:
            for (int lit : lits) {
                std::vector<int> clause = negE;
                clause.push_back(lit);
                addClause(std::move(clause));
            }
            return;
        case Kind::AtMostOne:
            atMostOne(lits, negE);
            return;
        case Kind::ExactlyOne: {
            // The at-most-one part and the clause below are both conditional on negE; the clause
            // adds that at least one literal is true.
            atMostOne(lits, negE);
            std::vector<int> clause = negE;
            clause.insert(clause.end(), lits.begin(), lits.end());
            addClause(std::move(clause));
            return;
        }
        case Kind::Linear:
            encodeLinear(linearize(con.terms), con.domain, negE);
            return;
    }
}

// The objective's domain is unconditional, hence the empty prefix: a domain the sum cannot reach
// adds the empty clause. It limits the plain sum, before offset and scaling.
void Encoder::encodeObjectiveDomain() {
    if (_model.hasObjective && _model.hasObjectiveDomain) {
        encodeLinear(linearize(_model.objective), _model.objectiveDomain, {});
    }
}

// The domain has to be sorted and disjoint, as the diagram searches its intervals by bisection.
void Encoder::encodeLinear(const LinearSum& sum, const Domain& domain, const std::vector<int>& negE) {
    // Target set for the sum of the terms alone, clipped to what the terms can reach.
    __int128 reach = sum.maxSum();
    // With 3a + 5b + 2 and domain [4, 100], the constant moves over and reach is 8, so the target
    // is [2, 8]. Clipping also makes the bounds fit 64 bits.
    Domain target;
    for (const Interval& iv : domain) {
        __int128 lo = std::max<__int128>(static_cast<__int128>(iv.lo) - sum.constant, 0);
        __int128 hi = std::min<__int128>(static_cast<__int128>(iv.hi) - sum.constant, reach);
        if (lo <= hi) target.push_back({static_cast<int64_t>(lo), static_cast<int64_t>(hi)});
    }
    if (target.empty()) {
        addClause(negE);
        return;
    }
    // Whatever the terms do, the sum lies in the target, so no clause is needed.
    if (target.size() == 1 && target[0].lo == 0 && target[0].hi == reach) return;

    std::vector<std::pair<int, int64_t>> terms = sum.terms;
    // Dividing by the coefficients' common divisor shrinks the sums and settles parity at once.
    int64_t divisor = 0;
    // For 6a + 4b in [3, 7] the divisor is 2 and the target becomes [2, 3] for 3a + 2b. A target
    // of [3, 3] would round to [2, 1] and vanish: an even sum is not 3.
    for (const auto& term : terms) divisor = std::gcd(divisor, term.second);
    if (divisor > 1) {
        for (auto& term : terms) term.second /= divisor;
        Domain scaled;
        for (const Interval& iv : target) {
            int64_t lo = (iv.lo + divisor - 1) / divisor;  // both bounds are at least 0 here
            int64_t hi = iv.hi / divisor;
            if (lo <= hi) scaled.push_back({lo, hi});
        }
        target = std::move(scaled);
        if (target.empty()) {
            addClause(negE);
            return;
        }
    }
    // Large coefficients first leave little to add further down, so partial sums are decided
    // sooner. The stable sort keeps equal coefficients in variable order, so the clauses come out
    // the same each time.
    std::stable_sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (encodeByDiagram(terms, target, negE, kConstraintDiagramBudget)) return;

    ++_linearByAdders;
    // A diagram that ran over its budget has added no variables or clauses, so the adder starts
    // from a clean state.
    std::vector<int> bits = binarySum(terms);
    if (target.size() == 1) {
        clauseAtLeast(bits, target[0].lo, negE);
        clauseAtMost(bits, target[0].hi, negE);
        return;
    }
    // One selector per interval, each implying both of its bounds. The enforcement prefix is
    // needed only on the final clause: when the constraint is not enforced, the selectors can all
    // be false.
    std::vector<int> choice = negE;
    for (const Interval& iv : target) {
        int t = fresh();
        choice.push_back(t);
        clauseAtLeast(bits, iv.lo, {-t});
        clauseAtMost(bits, iv.hi, {-t});
    }
    addClause(std::move(choice));
}

// A node stands for a partial sum after the first i terms, and its literal implies that the
// remaining terms bring the sum into the target. The first pass counts nodes, the second writes
// them, so returning false leaves nothing behind. For 3a + 2b + 2c at most 4 there are three
// nodes: sum 0 at the start, 3 after a, and 3 after b is refused; with a false, the rest reaches 4
// at most and needs no node.
bool Encoder::encodeByDiagram(const std::vector<std::pair<int, int64_t>>& terms, const Domain& target,
                              const std::vector<int>& negE, size_t budget) {
    const size_t n = terms.size();
    std::vector<__int128> rest(n + 1, 0);  // rest[i] = sum of coefficients from term i on
    for (size_t i = n; i-- > 0;) rest[i] = rest[i + 1] + terms[i].second;

    enum Status { kFalse, kTrue, kNode };
    // From s the final sum can lie anywhere in [s, s + rest[level]]. The search finds the first
    // interval ending at or after s: no overlap is false, full cover is true, the rest is
    // undecided. At level n nothing remains to add, so a sum there is decided.
    auto status = [&](size_t level, __int128 s) {
        __int128 lo = s;
        __int128 hi = s + rest[level];
        auto it = std::lower_bound(target.begin(), target.end(), lo,
                                   [](const Interval& iv, __int128 value) { return iv.hi < value; });
        if (it == target.end() || it->lo > hi) return kFalse;
        if (it->lo <= lo && it->hi >= hi) return kTrue;
        return kNode;
    };

    // Decided before the first term; the clauses below rely on a root node existing.
    if (status(0, 0) != kNode) {
        if (status(0, 0) == kFalse) addClause(negE);
        return true;
    }
    // Reachable undecided partial sums per level.
    std::vector<std::vector<int64_t>> states(n + 1);
    states[0].push_back(0);
    size_t nodes = 1;
    for (size_t i = 0; i < n; ++i) {
        didWork(static_cast<int64_t>(states[i].size()) * 2 + 1);
        auto& next = states[i + 1];
        for (int64_t s : states[i]) {
            for (__int128 child : {static_cast<__int128>(s), static_cast<__int128>(s) + terms[i].second}) {
                if (status(i + 1, child) == kNode) next.push_back(static_cast<int64_t>(child));
            }
        }
        // Different choices with the same partial sum share one node, which keeps the diagram
        // small. childLit also needs the order for its search.
        std::sort(next.begin(), next.end());
        next.erase(std::unique(next.begin(), next.end()), next.end());
        nodes += next.size();
        if (nodes > budget) return false;
    }

    std::vector<std::vector<int>> lits(n + 1);
    for (size_t i = 0; i <= n; ++i) {
        lits[i].reserve(states[i].size());
        for (size_t k = 0; k < states[i].size(); ++k) lits[i].push_back(fresh());
    }
    // The first pass stored a sum exactly when status called it undecided, so the search finds the
    // sum itself.
    auto childLit = [&](size_t level, __int128 s) {
        Status st = status(level, s);
        if (st == kTrue) return _true;
        if (st == kFalse) return -_true;
        auto it = std::lower_bound(states[level].begin(), states[level].end(), static_cast<int64_t>(s));
        return lits[level][static_cast<size_t>(it - states[level].begin())];
    };
    for (size_t i = 0; i < n; ++i) {
        const int x = terms[i].first;
        for (size_t k = 0; k < states[i].size(); ++k) {
            const int node = lits[i][k];
            const __int128 s = states[i][k];
            // One clause for x false and one for x true. addClause drops the clause when the child
            // is constant true and shortens it to a refusal when the child is constant false.
            addClause({-node, x, childLit(i + 1, s)});
            addClause({-node, -x, childLit(i + 1, s + terms[i].second)});
        }
    }
    // Only the root carries the enforcement. Without it the node literals may all be false, which
    // satisfies the other clauses.
    std::vector<int> root = negE;
    root.push_back(lits[0][0]);
    addClause(std::move(root));
    return true;
}

// Column b collects the literals of weight 2^b, so 5a puts a in columns 0 and 2. Adders reduce a
// column to one literal and send carries to the next, and the result lists the sum's bits, lowest
// first.
std::vector<int> Encoder::binarySum(const std::vector<std::pair<int, int64_t>>& terms) {
    std::vector<std::vector<int>> columns;
    for (const auto& [lit, coeff] : terms) {
        for (size_t b = 0; (static_cast<uint64_t>(coeff) >> b) != 0; ++b) {
            if (columns.size() <= b) columns.resize(b + 1);
            if (bitSet(coeff, b)) columns[b].push_back(lit);
        }
    }
    std::vector<int> bits;
    for (size_t b = 0; b < columns.size(); ++b) {
        // FIFO reduction keeps the adder trees shallow.
        for (size_t head = 0; columns[b].size() - head >= 2;) {
            // The carry needs a column. The outer loop reads columns.size() again on each round,
            // so columns added here are reduced too.
            if (columns.size() <= b + 1) columns.resize(b + 2);
            const int x = columns[b][head];
            const int y = columns[b][head + 1];
            const int s = fresh();
            const int c = fresh();
            if (columns[b].size() - head >= 3) {
                const int z = columns[b][head + 2];
                head += 3;
                for (int mask = 0; mask < 8; ++mask) {
                    bool bx = mask & 1, by = mask & 2, bz = mask & 4;
                    // Each input pattern gets a clause that rules out the wrong sum bit: for x and
                    // y true and z false the parity is 0, giving {-x, -y, z, -s}.
                    bool parity = bx ^ by ^ bz;
                    addClause({bx ? -x : x, by ? -y : y, bz ? -z : z, parity ? s : -s});
                }
                // The carry is the majority of the three. Both directions are written because the
                // bits are compared from below as well as from above.
                addClause({-x, -y, c});
                addClause({-x, -z, c});
                addClause({-y, -z, c});
                addClause({x, y, -c});
                addClause({x, z, -c});
                addClause({y, z, -c});
            } else {
                head += 2;
                addClause({-x, -y, -s});
                addClause({x, y, -s});
                addClause({-x, y, s});
                addClause({x, -y, s});
                addClause({-c, x});
                addClause({-c, y});
                addClause({-x, -y, c});
            }
            columns[b].push_back(s);
            columns[b + 1].push_back(c);
        }
        // An empty column is a bit that stays 0: a single term with coefficient 4 leaves columns 0
        // and 1 empty.
        bits.push_back(columns[b].size() > 0 ? columns[b].back() : -_true);
    }
    return bits;
}

// A sum exceeds the bound if it has a 1 where the bound has a 0 while holding all higher 1 bits of
// the bound. With four bits and bound 5 (0101) the clauses are {-b1, -b2} and {-b3}; the sum 6
// breaks the first.
void Encoder::clauseAtMost(const std::vector<int>& bits, __int128 bound, const std::vector<int>& prefix) {
    if (bound < 0) {
        addClause(prefix);
        return;
    }
    const size_t width = bits.size();
    // The bound is at least the largest number the bits can show. The width test keeps the shift
    // inside 128 bits.
    if (width < 100 && bound >= (static_cast<__int128>(1) << width) - 1) return;
    for (size_t p = 0; p < width; ++p) {
        if (bitSet(bound, p)) continue;
        std::vector<int> clause = prefix;
        clause.push_back(-bits[p]);
        for (size_t q = p + 1; q < width; ++q) {
            if (bitSet(bound, q)) clause.push_back(-bits[q]);
        }
        addClause(std::move(clause));
    }
}

// Mirror image of clauseAtMost: for each 1 in the bound, the sum has that bit or a higher bit
// where the bound has 0. With three bits and bound 5 (101) the clauses are {b0, b1} and {b2}; the
// sum 4 breaks the first.
void Encoder::clauseAtLeast(const std::vector<int>& bits, __int128 bound, const std::vector<int>& prefix) {
    if (bound <= 0) return;
    const size_t width = bits.size();
    if (bound > (static_cast<__int128>(1) << width) - 1) {
        addClause(prefix);
        return;
    }
    for (size_t p = 0; p < width; ++p) {
        if (!bitSet(bound, p)) continue;
        std::vector<int> clause = prefix;
        clause.push_back(bits[p]);
        for (size_t q = p + 1; q < width; ++q) {
            if (!bitSet(bound, q)) clause.push_back(bits[q]);
        }
        addClause(std::move(clause));
    }
}

// The first bound fixes how far the running sums reach. After a first bound of 10, a later bound
// of 7 looks up "at least 8" and denies it; a later bound above 10 takes the diagram or the adder.
// Since the clauses are permanent, a looser bound does not undo a tighter one.
void Encoder::boundObjective(const LinearSum& objective, __int128 hi) {
    std::vector<std::pair<int, int64_t>> terms = objective.terms;
    std::stable_sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (hi < 0) {
        addClause({});
        return;
    }
    // The first bound builds the running sums (when they fit), every later one is a unit clause.
    if (!_objectiveCountTried) {
        // Set before the attempt: when the sums do not fit, the table stays empty and later bounds
        // go straight to the diagram.
        _objectiveCountTried = true;
        buildObjectiveCount(terms, hi);
    }
    if (hi < static_cast<__int128>(_objectiveAtLeast.size())) {
        const int atLeast = _objectiveAtLeast[static_cast<size_t>(hi)];
        // A 0 entry means the terms cannot exceed hi, so there is nothing to forbid.
        if (atLeast != 0) addClause({-atLeast});
        return;
    }
    Domain target{{0, static_cast<int64_t>(hi)}};
    if (encodeByDiagram(terms, target, {}, kObjectiveDiagramBudget)) return;
    // The bits do not depend on the bound, so one adder serves the later bounds as well.
    if (!_objectiveBitsBuilt) {
        ++_linearByAdders;
        _objectiveBits = binarySum(terms);
        _objectiveBitsBuilt = true;
    }
    clauseAtMost(_objectiveBits, hi, {});
}

// Goes through the terms one by one, keeping a literal for each reachable threshold. With 3x + 2y
// and hi = 4, top is 5: x implies "at least 3", and y together with that implies "at least 5".
// Denying the last literal then excludes x and y together.
void Encoder::buildObjectiveCount(const std::vector<std::pair<int, int64_t>>& terms, __int128 hi) {
    const size_t top = static_cast<size_t>(hi) + 1;  // sums of top and more count as top
    if (hi >= static_cast<__int128>(kObjectiveCountBudget) ||
        static_cast<__int128>(terms.size()) * static_cast<__int128>(top) > kObjectiveCountBudget)
        return;
    // at[v]: "the terms so far sum to at least v"; 0 stands for a value known false. Only the
    // upward implications are needed, as the sums are only bounded from above.
    std::vector<int> at(top + 1, 0);
    std::vector<int> next(top + 1, 0);
    at[0] = _true;
    next[0] = _true;
    for (size_t i = 0; i < terms.size(); ++i) {
        didWork(static_cast<int64_t>(top));
        const auto [x, w] = terms[i];
        for (size_t v = 1; v <= top; ++v) {
            const int kept = at[v];
            // A weight of v or more reaches v by itself; otherwise the earlier terms must have
            // reached v - w.
            const int below = static_cast<int64_t>(v) <= w ? _true : at[v - static_cast<size_t>(w)];
            // Out of reach for the terms so far, so no variable is spent.
            if (kept == 0 && below == 0) {
                next[v] = 0;
                continue;
            }
            next[v] = fresh();
            if (kept != 0) addClause({-kept, next[v]});
            if (below == _true) {
                addClause({-x, next[v]});
            } else if (below != 0) {
                addClause({-x, -below, next[v]});
            }
        }
        // The old row is reused as scratch space; the next round rewrites its entries from 1 to
        // top.
        std::swap(at, next);
    }
    // Shifted by one: entry k holds "at least k + 1", which is "more than k".
    _objectiveAtLeast.assign(top, 0);
    for (size_t v = 1; v <= top; ++v) _objectiveAtLeast[v - 1] = at[v];
}

// Call after a satisfiable result. The clauses of encodeVariables make the true steps a run from
// the start, so the last true one gives the value: in {2, 5, 9}, the first step true and the
// second false give index 1, the value 5.
std::vector<int64_t> Encoder::decode() {
    std::vector<int64_t> out(_model.values.size());
    for (size_t v = 0; v < _model.values.size(); ++v) {
        size_t index = 0;
        for (size_t k = 0; k < _geq[v].size(); ++k) {
            if (_sat.isTrue(_geq[v][k])) index = k + 1;
        }
        out[v] = _model.values[v][index];
    }
    return out;
}

}  // namespace mvsolver
