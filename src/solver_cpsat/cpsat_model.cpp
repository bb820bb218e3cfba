/*
 * Carries a finished CP-SAT model from the compiler to the solver and reads the solver's values
 * back into placements. The message is shared and can be handed over once its bytes are made; the
 * counts are taken at construction, so they and the decoding still work afterwards. decode and
 * toSchedule follow one rule: a session takes the first candidate whose variable has the value 1,
 * found through the index list that runs parallel to its candidates.
 */
#include "solver_cpsat/cpsat_model.h"

#include "exceptions/errors.h"
#include "proto/cp_model.pb.h"
#include "solver_v2/core/schedule.h"
#include "solver_v2/core/solver_session.h"

namespace morvalen {

std::string CandidateSlot::toString() const {
    std::string text = "d";
    text.append(std::to_string(day)).append("@").append(std::to_string(startMinute));
    text.append("(idx ").append(std::to_string(slotIndex)).append(")");
    return text;
}

// The counts read the member _proto, which is declared and so initialised before them; the
// parameter of almost the same name is already moved from. A null message gives counts of 0.
CompiledModel::CompiledModel(std::shared_ptr<const operations_research::sat::CpModelProto> proto,
                             std::vector<CompiledSession> sessions)
    : _proto(std::move(proto)),
      _sessions(std::move(sessions)),
      _variables(_proto ? _proto->variables_size() : 0),
      _constraints(_proto ? _proto->constraints_size() : 0) {}

const operations_research::sat::CpModelProto& CompiledModel::proto() const {
    if (!_proto) throw StateError("The compiled model's message was handed over");
    return *_proto;
}

std::shared_ptr<const operations_research::sat::CpModelProto> CompiledModel::takeMessage() noexcept {
    // Moving from the pointer leaves it null, so proto() throws from here on and a second call
    // returns null.
    return std::move(_proto);
}

std::vector<std::uint8_t> CompiledModel::serialize() const {
    return serialize(proto());
}

std::vector<std::uint8_t> CompiledModel::serialize(const operations_research::sat::CpModelProto& proto) {
    // Written in place: a large model's bytes are tens of megabytes, held once.
    std::vector<std::uint8_t> bytes(proto.ByteSizeLong());
    // This relies on the nested sizes that ByteSizeLong has just cached, so the message must not
    // change between the two calls.
    if (!bytes.empty()) proto.SerializeWithCachedSizesToArray(bytes.data());
    return bytes;
}

int CompiledModel::numVariables() const {
    return _variables;
}

int CompiledModel::numConstraints() const {
    return _constraints;
}

std::unordered_map<std::string, CandidateSlot> CompiledModel::decode(const std::vector<std::int64_t>& values) const {
    std::unordered_map<std::string, CandidateSlot> chosen;
    for (const auto& session : _sessions) {
        for (std::size_t j = 0; j < session.lits.size() && j < session.candidates.size(); ++j) {
            const int lit = session.lits[j];
            // The range is tested before the index is used, so an empty value list, as a solve
            // without a solution gives, chooses nothing.
            if (lit >= 0 && static_cast<std::size_t>(lit) < values.size() && values[lit] == 1) {
                chosen.emplace(session.key, session.candidates[j]);
                break;
            }
        }
    }
    return chosen;
}

solver::Schedule CompiledModel::toSchedule(const std::vector<std::int64_t>& values, const YieldHook& yield) const {
    solver::Schedule schedule;
    // Thousands of sessions, each asking its room of the school: the event loop gets a turn now
    // and then.
    constexpr std::size_t sessionsPerYield = 512;
    std::size_t read = 0;
    for (const auto& session : _sessions) {
        // Counted before the session is read: the hook first runs at session 512, and a shorter
        // list does not yield at all.
        if (++read % sessionsPerYield == 0) yield();
        // The first candidate whose value is 1, as decode chooses it.
        for (std::size_t j = 0; j < session.lits.size() && j < session.candidates.size(); ++j) {
            const int lit = session.lits[j];
            if (lit < 0 || static_cast<std::size_t>(lit) >= values.size() || values[lit] != 1) continue;
            const CandidateSlot& slot = session.candidates[j];
            // The schedule takes a length and not an end: a candidate from 480 to 570 is assigned
            // with 90 minutes.
            schedule.assign(session.key,
                            solver::TimeSlot(slot.day, slot.startMinute, slot.endMinute - slot.startMinute),
                            session.adapter ? session.adapter->assignedRoom() : nullptr);
            break;
        }
    }
    return schedule;
}

}  // namespace morvalen
