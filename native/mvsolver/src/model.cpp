/*
 * Reads a protobuf model into plain vectors, refusing what the solver cannot represent, and checks
 * a finished assignment against that model. Variables are read first, since Reader tests
 * references against the domains already loaded. Errors come back as text and an empty string
 * means success; after a failure the model may be partly filled. satisfies evaluates the
 * constraints directly from the model, without clauses, so it gives a check independent of the
 * encoder.
 */
#include "model.h"

#include <algorithm>
#include <limits>

#include <google/protobuf/arena.h>
#include <google/protobuf/unknown_field_set.h>

#include "mvsolver_wire.pb.h"

namespace mvsolver {
namespace {

namespace wire = ::mvsolver::wire;

// Larger domains would need another encoding than one literal per value.
constexpr size_t kMaxDomainValues = 1 << 16;
// Limit over all variables together: 256 domains of the largest allowed size reach it exactly.
constexpr size_t kMaxTotalValues = 1 << 24;
// Keeps every partial sum of a linear expression inside 64 bits with room to spare.
constexpr __int128 kMaxMagnitude = static_cast<__int128>(1) << 61;

// Taking 128 bits matters: the magnitude of the lowest 64-bit number does not fit in 64 bits.
__int128 abs128(__int128 v) {
    return v < 0 ? -v : v;
}

// The parser keeps fields its schema does not know. Looking at them lets readModel refuse such a
// model instead of silently solving a different one.
const google::protobuf::UnknownFieldSet& unknownFields(const google::protobuf::Message& message) {
    return message.GetReflection()->GetUnknownFields(message);
}

// Variable domains must already be well formed.
std::string readVariableDomain(const google::protobuf::RepeatedField<int64_t>& raw, Domain& out) {
    // Bounds come in pairs, low then high, so a valid list has an even, nonzero length.
    if (raw.empty()) return "empty domain";
    if (raw.size() % 2 != 0) return "domain with an odd number of bounds";
    out.clear();
    for (int i = 0; i < raw.size(); i += 2) {
        Interval iv{raw[i], raw[i + 1]};
        if (iv.lo > iv.hi) return "domain interval with lower bound above upper bound";
        // This limit also keeps the hi + 1 below from overflowing.
        if (abs128(iv.lo) > kMaxMagnitude || abs128(iv.hi) > kMaxMagnitude) return "domain bound too large";
        if (!out.empty() && iv.lo <= out.back().hi) return "domain intervals not sorted and disjoint";
        // Intervals that touch are joined: [0, 0] and [1, 1] become [0, 1].
        if (!out.empty() && iv.lo == out.back().hi + 1) {
            out.back().hi = iv.hi;
        } else {
            out.push_back(iv);
        }
    }
    return "";
}

// Constraint domains are taken as a set of values: reversed intervals hold nothing, and the
// intervals may come in any order. An empty set makes the constraint unsatisfiable, not invalid.
std::string readConstraintDomain(const google::protobuf::RepeatedField<int64_t>& raw, Domain& out) {
    // An empty list passes and yields the empty set.
    if (raw.size() % 2 != 0) return "linear domain with an odd number of bounds";
    Domain parts;
    for (int i = 0; i < raw.size(); i += 2) {
        if (raw[i] <= raw[i + 1]) parts.push_back({raw[i], raw[i + 1]});
    }
    // Sorting and merging give the sorted, disjoint intervals that the encoder's bisection needs:
    // [5, 9], [1, 3], [4, 4] become [1, 9].
    std::sort(parts.begin(), parts.end(), [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
    out.clear();
    for (const Interval& iv : parts) {
        // Bounds are not capped here and hi may be the largest 64-bit number, so the + 1 is done
        // in 128 bits.
        if (!out.empty() && static_cast<__int128>(iv.lo) <= static_cast<__int128>(out.back().hi) + 1) {
            // The maximum covers an interval lying inside the previous one, such as [2, 3] after
            // [1, 9].
            out.back().hi = std::max(out.back().hi, iv.hi);
        } else {
            out.push_back(iv);
        }
    }
    return "";
}

// Checks references and copies them out of the messages. It reads the domains through a reference
// to the model, so the variables must be complete before the first call.
class Reader {
public:
    explicit Reader(Model& model) : _model(model) {}

    // With n variables the valid references run from -n to n - 1; for three variables, -3 to 2.
    // The size is made signed before it is negated, as an unsigned value would wrap.
    std::string variableRef(int ref, const char* where) const {
        if (ref < -static_cast<int64_t>(_model.values.size()) || ref >= static_cast<int64_t>(_model.values.size())) {
            return std::string("variable index out of range in ") + where;
        }
        return "";
    }

    // The index is checked before the domain is looked up. Values are ascending, so the first and
    // last show whether they lie in 0..1; a variable fixed at 0 or 1 passes.
    std::string literal(int ref, const char* where) const {
        std::string err = variableRef(ref, where);
        if (!err.empty()) return err;
        const auto& vals = _model.values[refVar(ref)];
        if (vals.front() < 0 || vals.back() > 1) return std::string("literal on a non-Boolean variable in ") + where;
        return "";
    }

    // The references are copied before they are checked, so on an error out holds unchecked ones.
    std::string literals(const google::protobuf::RepeatedField<int32_t>& refs, std::vector<int>& out,
                         const char* where) const {
        out.assign(refs.begin(), refs.end());
        for (int ref : out) {
            std::string err = literal(ref, where);
            if (!err.empty()) return err;
        }
        return "";
    }

    // Adds up the largest size each term can take, so that no choice of values takes the sum
    // beyond the limit. The values are ascending, so the largest magnitude is at one end:
    // coefficient 3 on values from -5 to 2 counts as 15.
    std::string terms(const google::protobuf::RepeatedField<int32_t>& vars,
                      const google::protobuf::RepeatedField<int64_t>& coeffs, std::vector<Term>& out,
                      const char* where) const {
        if (vars.size() != coeffs.size()) return std::string("vars and coeffs differ in length in ") + where;
        out.clear();
        __int128 magnitude = 0;
        for (int i = 0; i < vars.size(); ++i) {
            std::string err = variableRef(vars[i], where);
            if (!err.empty()) return err;
            const auto& vals = _model.values[refVar(vars[i])];
            __int128 biggest = std::max(abs128(vals.front()), abs128(vals.back()));
            magnitude += abs128(coeffs[i]) * biggest;
            // The coefficient is tested separately because a variable fixed at 0 adds nothing to
            // the magnitude, however large its coefficient. Testing on each round also keeps the
            // running total within 128 bits.
            if (abs128(coeffs[i]) > kMaxMagnitude || magnitude > kMaxMagnitude) {
                return std::string("possible integer overflow in ") + where;
            }
            out.push_back({vars[i], coeffs[i]});
        }
        return "";
    }

private:
    Model& _model;
};

}  // namespace

// Takes 128 bits so that a sum can be tested without narrowing it first.
bool domainContains(const Domain& domain, __int128 value) {
    for (const Interval& iv : domain) {
        if (value >= iv.lo && value <= iv.hi) return true;
    }
    return false;
}

// The failures up to the unknown-field check leave the caller's model as it was; after that it is
// reset and filled step by step.
std::string readModel(const uint8_t* data, size_t size, Model& model, const std::function<bool()>& stop) {
    // On an arena: a model of millions of small messages is parsed and freed in large blocks.
    google::protobuf::Arena arena;
    // The arena owns the message and frees it on return, so whatever the model keeps is copied
    // out.
    wire::CpModelProto& proto = *google::protobuf::Arena::CreateMessage<wire::CpModelProto>(&arena);
    // ParseFromArray takes its length as an int.
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return "model too large";
    if (!proto.ParseFromArray(data, static_cast<int>(size))) return "model bytes do not parse";
    // Reading a model of millions of constraints takes seconds on a busy machine: the limit
    // covers it too.
    const auto stopped = [&stop](int step) { return (step & 1023) == 0 && stop && stop(); };
    // Parsing itself is not interrupted, so the stop test is asked right after it, then at every
    // 1024th variable and constraint.
    if (stopped(0)) return kReadingStopped;
    // Assumptions and a floating-point objective change the meaning of the model.
    for (int i = 0; i < unknownFields(proto).field_count(); ++i) {
        int number = unknownFields(proto).field(i).number();
        // Other unknown fields at this level are ignored. Inside a constraint, by contrast, an
        // unknown field is refused below, as it may be the constraint's kind.
        if (number == 7 || number == 9) return "unsupported model field " + std::to_string(number);
    }

    model = Model{};
    model.name = proto.name();
    size_t totalValues = 0;
    model.values.reserve(proto.variables_size());
    for (int v = 0; v < proto.variables_size(); ++v) {
        if (stopped(v)) return kReadingStopped;
        Domain dom;
        std::string err = readVariableDomain(proto.variables(v).domain(), dom);
        if (!err.empty()) return err + " of variable " + std::to_string(v);
        std::vector<int64_t> vals;
        for (const Interval& iv : dom) {
            // Counts the values before expanding them, so an oversized interval is refused without
            // filling memory. [0, 65535] is accepted and [0, 65536] is not; values from earlier
            // intervals count as well.
            if (static_cast<__int128>(iv.hi) - iv.lo + vals.size() >= kMaxDomainValues) {
                return "domain of variable " + std::to_string(v) + " too large for this solver";
            }
            for (int64_t x = iv.lo;; ++x) {
                vals.push_back(x);
                if (x == iv.hi) break;
            }
        }
        totalValues += vals.size();
        if (totalValues > kMaxTotalValues) return "variable domains too large for this solver";
        model.values.push_back(std::move(vals));
    }

    Reader reader(model);
    model.constraints.reserve(proto.constraints_size());
    for (int c = 0; c < proto.constraints_size(); ++c) {
        if (stopped(c)) return kReadingStopped;
        const wire::ConstraintProto& in = proto.constraints(c);
        if (unknownFields(in).field_count() > 0) {
            return "unsupported constraint kind (field " + std::to_string(unknownFields(in).field(0).number()) +
                   ") in constraint " + std::to_string(c);
        }
        Constraint out;
        // Enforcement is read before the kind, and an error here skips the reading below. It is
        // checked even when the constraint has no kind.
        std::string err = reader.literals(in.enforcement_literal(), out.enforcement, "enforcement literals");
        switch (in.constraint_case()) {
            case wire::ConstraintProto::kBoolOr:
                out.kind = Kind::BoolOr;
                if (err.empty()) err = reader.literals(in.bool_or().literals(), out.literals, "bool_or");
                break;
            case wire::ConstraintProto::kBoolAnd:
                out.kind = Kind::BoolAnd;
                if (err.empty()) err = reader.literals(in.bool_and().literals(), out.literals, "bool_and");
                break;
            case wire::ConstraintProto::kAtMostOne:
                out.kind = Kind::AtMostOne;
                if (err.empty()) err = reader.literals(in.at_most_one().literals(), out.literals, "at_most_one");
                break;
            case wire::ConstraintProto::kExactlyOne:
                out.kind = Kind::ExactlyOne;
                if (err.empty()) err = reader.literals(in.exactly_one().literals(), out.literals, "exactly_one");
                break;
            case wire::ConstraintProto::kLinear:
                out.kind = Kind::Linear;
                if (err.empty()) err = reader.terms(in.linear().vars(), in.linear().coeffs(), out.terms, "linear");
                if (err.empty()) err = readConstraintDomain(in.linear().domain(), out.domain);
                break;
            case wire::ConstraintProto::CONSTRAINT_NOT_SET:
                // Kept as an entry rather than skipped, so that positions in the model match the
                // input and error texts name the right constraint.
                out.kind = Kind::Empty;
                break;
        }
        if (!err.empty()) return err + " (constraint " + std::to_string(c) + ")";
        model.constraints.push_back(std::move(out));
    }

    if (proto.has_objective()) {
        const wire::CpObjectiveProto& obj = proto.objective();
        std::string err = reader.terms(obj.vars(), obj.coeffs(), model.objective, "objective");
        if (!err.empty()) return err;
        model.hasObjective = true;
        model.objectiveOffset = obj.offset();
        // An unset scaling factor reads as 0 in protobuf and means no scaling.
        model.objectiveScaling = obj.scaling_factor() == 0 ? 1.0 : obj.scaling_factor();
        // No bounds means no restriction here, while for a linear constraint it means the empty
        // set. Reversed intervals alone count as given and leave nothing allowed.
        if (!obj.domain().empty()) {
            err = readConstraintDomain(obj.domain(), model.objectiveDomain);
            if (!err.empty()) return err + " (objective)";
            model.hasObjectiveDomain = true;
        }
    }

    if (proto.has_solution_hint()) {
        const wire::PartialVariableAssignment& hint = proto.solution_hint();
        if (hint.vars_size() != hint.values_size()) return "solution hint vars and values differ in length";
        for (int i = 0; i < hint.vars_size(); ++i) {
            int var = hint.vars(i);
            // Hints name variables, not references, so negative numbers are refused. Hinted values
            // are not compared with the domains.
            if (var < 0 || var >= static_cast<int>(model.values.size()))
                return "variable index out of range in solution hint";
            model.hint.emplace_back(var, hint.values(i));
        }
    }
    return "";
}

namespace {

// A negative reference gives minus the value, matching linearize. Widening first lets the negation
// and the product stay exact.
__int128 termValue(const Term& t, const std::vector<int64_t>& values) {
    __int128 x = values[refVar(t.ref)];
    return static_cast<__int128>(t.coeff) * (t.ref >= 0 ? x : -x);
}

// A negative reference is true when the variable is 0; the value has to be 0 or 1.
bool litTrue(int ref, const std::vector<int64_t>& values) {
    int64_t x = values[refVar(ref)];
    return ref >= 0 ? x == 1 : x == 0;
}

}  // namespace

// The plain sum without offset or scaling, which is what the objective's domain applies to.
__int128 objectiveSum(const Model& model, const std::vector<int64_t>& values) {
    __int128 sum = 0;
    for (const Term& t : model.objective) sum += termValue(t, values);
    return sum;
}

// Reports the first failure it meets; why may be null when the reason is not wanted.
bool satisfies(const Model& model, const std::vector<int64_t>& values, std::string* why) {
    auto fail = [why](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    // Has to come first, as the code below indexes values by variable.
    if (values.size() != model.values.size()) return fail("wrong number of values");
    for (size_t v = 0; v < values.size(); ++v) {
        // The search relies on readModel storing the values in ascending order.
        if (!std::binary_search(model.values[v].begin(), model.values[v].end(), values[v])) {
            return fail("variable " + std::to_string(v) + " outside its domain");
        }
    }
    for (size_t c = 0; c < model.constraints.size(); ++c) {
        const Constraint& con = model.constraints[c];
        // With no enforcement literals this is true, so the constraint applies unconditionally.
        bool enforced =
            std::all_of(con.enforcement.begin(), con.enforcement.end(), [&](int ref) { return litTrue(ref, values); });
        if (!enforced) continue;
        size_t trueCount = 0;
        // Counts entries rather than distinct variables: a true literal listed twice breaks an
        // at-most-one.
        for (int ref : con.literals) trueCount += litTrue(ref, values) ? 1 : 0;
        bool ok = true;
        switch (con.kind) {
            case Kind::Empty:
                break;
            case Kind::BoolOr:
                ok = trueCount >= 1;
                break;
            case Kind::BoolAnd:
                // Holds for an empty list, whereas an empty "or" fails; the encoder's clauses
                // treat them the same way.
                ok = trueCount == con.literals.size();
                break;
            case Kind::AtMostOne:
                ok = trueCount <= 1;
                break;
            case Kind::ExactlyOne:
                ok = trueCount == 1;
                break;
            case Kind::Linear: {
                __int128 sum = 0;
                for (const Term& t : con.terms) sum += termValue(t, values);
                ok = domainContains(con.domain, sum);
                break;
            }
        }
        if (!ok) return fail("constraint " + std::to_string(c) + " violated");
    }
    // Checked outside the loop because the objective's domain has no enforcement and holds for the
    // whole model.
    if (model.hasObjectiveDomain && !domainContains(model.objectiveDomain, objectiveSum(model, values))) {
        return fail("objective outside its domain");
    }
    return true;
}

}  // namespace mvsolver
