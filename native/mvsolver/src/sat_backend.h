// The clause-level solver under the encoder. Literals are non-zero ints, -l is the negation of l.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace mvsolver {

// Thrown out of an encoding step once the stop test answers true (cancel or time limit): a single
// large constraint may take long to encode, and the caller's limit covers the whole call. The
// backend throws it too when the stop test answers while it grows its tables for new variables.
struct EncodingStopped : std::runtime_error {
    EncodingStopped() : std::runtime_error("stopped while encoding") {}
};

class SatBackend {
public:
    enum class Result { Satisfiable, Unsatisfiable, Stopped };

    virtual ~SatBackend() = default;
    virtual int newVar() = 0;
    virtual int numVars() const = 0;
    // May throw EncodingStopped when the clause brings in new variables and the stop test answers
    // while the solver makes room for them.
    virtual void addClause(const std::vector<int>& lits) = 0;
    // The value the next search tries first for this literal's variable.
    virtual void preferPhase(int lit) = 0;
    // Returns Stopped when the stop test answered true during the search.
    virtual Result solve() = 0;
    // A search in which the assumptions hold, given up (Stopped) after `conflictLimit` conflicts;
    // Unsatisfiable then only means "not under these assumptions".
    virtual Result solveAssuming(const std::vector<int>& assumptions, int conflictLimit) = 0;
    virtual bool isTrue(int lit) = 0;
    // After an Unsatisfiable solveAssuming: whether this assumption took part in the refutation.
    virtual bool failed(int lit) = 0;
    virtual int64_t conflicts() const = 0;
    virtual int64_t decisions() const = 0;
};

// The CaDiCaL backend; `shouldStop` is polled during the search.
std::unique_ptr<SatBackend> makeCadicalBackend(std::function<bool()> shouldStop);

}  // namespace mvsolver
