// Turns a validated model into clauses: every variable in order encoding, Boolean constraints as
// clauses, linear constraints as decision diagrams over partial sums (or, when those grow too
// large, as binary adders with comparators).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model.h"
#include "sat_backend.h"

namespace mvsolver {

// A linear sum over SAT literals with positive coefficients plus a constant.
struct LinearSum {
    std::vector<std::pair<int, int64_t>> terms;
    __int128 constant = 0;
    __int128 maxSum() const;
};

class Encoder {
public:
    Encoder(SatBackend& sat, const Model& model);
    // Asked every few thousand clauses and at every level of a decision diagram.
    void setStop(std::function<bool()> stop) { _stop = std::move(stop); }

    void encodeVariables();
    void encodeConstraint(const Constraint& constraint);
    void encodeObjectiveDomain();

    int boolLit(int ref) const;
    // The literal "variable >= its (k+1)-th value".
    int boolLitOfStep(int var, size_t k) const { return _geq[var][k]; }
    LinearSum linearize(const std::vector<Term>& terms) const;
    // Adds, for good, that the objective's sum of terms (without its constant) is at most `hi`.
    // The first call builds running sums up to its bound when they fit, so later bounds are a
    // clause each.
    void boundObjective(const LinearSum& objective, __int128 hi);

    std::vector<int64_t> decode();
    int64_t clauses() const { return _clauses; }
    int64_t linearByAdders() const { return _linearByAdders; }

private:
    void addClause(std::vector<int> lits);
    void atMostOne(const std::vector<int>& lits, const std::vector<int>& negEnforcement);
    void encodeLinear(const LinearSum& sum, const Domain& domain, const std::vector<int>& negEnforcement);
    bool encodeByDiagram(const std::vector<std::pair<int, int64_t>>& terms, const Domain& target,
                         const std::vector<int>& negEnforcement, size_t budget);
    std::vector<int> binarySum(const std::vector<std::pair<int, int64_t>>& terms);
    void clauseAtMost(const std::vector<int>& bits, __int128 bound, const std::vector<int>& prefix);
    void clauseAtLeast(const std::vector<int>& bits, __int128 bound, const std::vector<int>& prefix);
    int fresh() { return _sat.newVar(); }

    SatBackend& _sat;
    const Model& _model;
    int _true = 0;
    std::vector<std::vector<int>> _geq;  // per variable: literal "x >= values[k+1]"
    int64_t _clauses = 0;
    int64_t _linearByAdders = 0;
    std::vector<int> _objectiveBits;  // binary sum of the objective, built on first need
    bool _objectiveBitsBuilt = false;
    // _objectiveAtLeast[k]: "the objective's terms sum to more than k", up to the first bound.
    void buildObjectiveCount(const std::vector<std::pair<int, int64_t>>& terms, __int128 hi);
    std::vector<int> _objectiveAtLeast;
    bool _objectiveCountTried = false;
    std::function<bool()> _stop;
    void checkStop() const {
        if (_stop && _stop()) throw EncodingStopped();
    }
    // Asks the stop test after a fixed amount of work (literals written, partial sums visited), so
    // the time between two asks stays short whatever the shape of the constraints.
    static constexpr int64_t kWorkPerStopTest = 1 << 16;
    int64_t _work = 0;
    void didWork(int64_t amount) {
        _work += amount;
        if (_work < kWorkPerStopTest) return;
        _work = 0;
        checkStop();
    }
};

}  // namespace mvsolver
