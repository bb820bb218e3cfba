#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "interfaces/yield_hook.h"
#include "objects/model_fwd.h"

namespace operations_research::sat {
class CpModelProto;
}

namespace morvalen::solver {
class V1SessionAdapter;
class Schedule;
}  // namespace morvalen::solver

namespace morvalen {

// The model vocabulary of the CP-SAT bridge. A literal is a variable index (true when the variable
// is 1) or its bitwise complement (true when the variable is 0).

// One placement a session may take, or the span a fixed session occupies: day and the first slot
// of the span, with its start and exclusive end in minutes since midnight.
struct CandidateSlot {
    int day = 0;
    int slotIndex = 0;
    int startMinute = 0;
    int endMinute = 0;

    // "d<day>@<start>(idx <slot>)"
    std::string toString() const;

    friend bool operator==(const CandidateSlot&, const CandidateSlot&) = default;
};

// A penalty the objective minimises: weight counts when the literal is true.
struct ObjectiveTerm {
    int lit = 0;
    std::int64_t weight = 0;
};

// One movable session in the model.
struct CompiledSession {
    std::shared_ptr<solver::V1SessionAdapter> adapter;
    std::string key;
    std::shared_ptr<GroupLecture> groupLecture;
    std::string courseLectureId;
    std::vector<CandidateSlot> candidates;
    std::vector<int> lits;  // variable index of each candidate, aligned with `candidates`
    std::set<int> groupIds;
    std::set<int> professorIds;
    std::set<int> roomIds;
    bool diverMain = false;
    // The slots the session covers (at least 1).
    int length = 1;
    // The not-placed variable of a best-effort compile, or -1.
    int notPlacedLit = -1;
};

// A finished model and the sessions it places, in collection order.
class CompiledModel {
public:
    CompiledModel(std::shared_ptr<const operations_research::sat::CpModelProto> proto,
                  std::vector<CompiledSession> sessions);

    // The model message; include "proto/cp_model.pb.h" (in a .cpp) to read it. A state error once
    // the message was handed over (takeMessage).
    const operations_research::sat::CpModelProto& proto() const;
    const std::vector<CompiledSession>& sessions() const noexcept { return _sessions; }

    // The serialized CpModelProto handed to the native solver.
    std::vector<std::uint8_t> serialize() const;
    // The message alone, shared: it never changes, so a worker may serialize it.
    std::shared_ptr<const operations_research::sat::CpModelProto> protoHandle() const noexcept { return _proto; }
    // Hands the message over and keeps only what decoding needs (the sessions and the counts): a
    // large school's message is hundreds of megabytes that the solve no longer needs once its
    // bytes are made.
    std::shared_ptr<const operations_research::sat::CpModelProto> takeMessage() noexcept;
    static std::vector<std::uint8_t> serialize(const operations_research::sat::CpModelProto& proto);
    int numVariables() const;
    int numConstraints() const;

    // Session key to the chosen candidate: for each session the first candidate whose value is 1;
    // a literal beyond the solution's length counts as not chosen. Sessions without a true
    // candidate have no entry.
    std::unordered_map<std::string, CandidateSlot> decode(const std::vector<std::int64_t>& values) const;

    // The decoded placements as a heuristic-solver schedule keyed by session id, in session order:
    // the candidate's day, start and length, and the room the session's adapter already holds.
    // Calls `yield` every few hundred sessions.
    solver::Schedule toSchedule(const std::vector<std::int64_t>& values, const YieldHook& yield = {}) const;

private:
    std::shared_ptr<const operations_research::sat::CpModelProto> _proto;
    std::vector<CompiledSession> _sessions;
    int _variables = 0;
    int _constraints = 0;
};

// A session that has no legal candidate slot.
struct UnplaceableSession {
    std::shared_ptr<Session> session;
    std::string sessionId;
};

}  // namespace morvalen
