// The solver's own view of a CP model: validated, with explicit variable domains, independent of
// the wire messages it was read from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mvsolver {

struct Interval {
    int64_t lo = 0;
    int64_t hi = 0;
};

// Sorted, disjoint, non-adjacent closed intervals; empty means no value.
using Domain = std::vector<Interval>;

bool domainContains(const Domain& domain, __int128 value);

// A term of a linear expression; `ref` follows the reference convention (negative = -x).
struct Term {
    int ref = 0;
    int64_t coeff = 0;
};

enum class Kind { Empty, BoolOr, BoolAnd, AtMostOne, ExactlyOne, Linear };

struct Constraint {
    Kind kind = Kind::Empty;
    std::vector<int> enforcement;  // literals; all true means the constraint applies
    std::vector<int> literals;     // Boolean kinds
    std::vector<Term> terms;       // Linear
    Domain domain;                 // Linear
};

struct Model {
    std::string name;
    std::vector<std::vector<int64_t>> values;  // every variable's values, ascending
    std::vector<Constraint> constraints;
    bool hasObjective = false;
    std::vector<Term> objective;
    double objectiveOffset = 0;
    double objectiveScaling = 1;
    bool hasObjectiveDomain = false;
    Domain objectiveDomain;
    std::vector<std::pair<int, int64_t>> hint;
};

// What readModel answers when `stop` ended the reading (cancel or the time limit).
inline constexpr const char* kReadingStopped = "stopped while reading";

// Reads and validates a serialized model. Returns "" on success, kReadingStopped when `stop`
// answered true (asked once the bytes are parsed and every thousand constraints), otherwise why
// the model is invalid.
std::string readModel(const uint8_t* data, size_t size, Model& model, const std::function<bool()>& stop = {});

inline int refVar(int ref) {
    return ref >= 0 ? ref : -ref - 1;
}

// The raw (unscaled, offset-free) objective sum of an assignment.
__int128 objectiveSum(const Model& model, const std::vector<int64_t>& values);

// Whether an assignment satisfies every constraint and domain; `why` names the first violation.
bool satisfies(const Model& model, const std::vector<int64_t>& values, std::string* why);

}  // namespace mvsolver
