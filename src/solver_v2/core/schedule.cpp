#include "solver_v2/core/schedule.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "objects/room.h"
#include "solver_v2/core/solver_session.h"

namespace morvalen::solver {

void Schedule::assign(const Session& session, const TimeSlot& slot, std::shared_ptr<RoomInstance> room) {
    assign(session.id(), slot, std::move(room));
}

void Schedule::assign(const std::string& id, const TimeSlot& slot, std::shared_ptr<RoomInstance> room) {
    if (const auto found = _index.find(id); found != _index.end()) {
        // A re-assignment keeps the key at its first position.
        auto& entry = _entries[found->second];
        entry.slot = slot;
        entry.room = std::move(room);
        _days[found->second] = static_cast<std::int16_t>(slot.dayOfWeek());
        return;
    }
    _index.emplace(id, _entries.size());
    _entries.push_back(Entry{id, slot, std::move(room), 0, nullptr});
    _days.push_back(static_cast<std::int16_t>(slot.dayOfWeek()));
}

void Schedule::unassign(const Session& session) {
    unassign(session.id());
}

void Schedule::unassign(const std::string& id) {
    const auto found = _index.find(id);
    if (found == _index.end()) return;
    const auto position = found->second;
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(position));
    _days.erase(_days.begin() + static_cast<std::ptrdiff_t>(position));
    _index.erase(found);
    // Only the entries behind the removed one moved; the search withdraws its latest placement
    // most of the time, and then nothing moved at all.
    for (std::size_t k = position; k < _entries.size(); ++k) _index.find(_entries[k].id)->second = k;
}

Schedule Schedule::copy() const {
    Schedule copied;
    copied._entries = _entries;
    copied._days = _days;
    copied._index = _index;
    copied._violations = _violations;
    return copied;
}

std::optional<TimeSlot> Schedule::slotOf(const std::string& id) const {
    const auto found = _index.find(id);
    if (found == _index.end()) return std::nullopt;
    return _entries[found->second].slot;
}

std::shared_ptr<RoomInstance> Schedule::roomOf(const std::string& id) const {
    const auto found = _index.find(id);
    if (found == _index.end()) return nullptr;
    return _entries[found->second].room;
}

nlohmann::ordered_json Schedule::toJson() const {
    nlohmann::ordered_json assignments = nlohmann::ordered_json::object();
    nlohmann::ordered_json rooms = nlohmann::ordered_json::object();
    for (const auto& entry : _entries) {
        assignments[entry.id] = entry.slot.toJson();
        rooms[entry.id] =
            entry.room ? nlohmann::ordered_json(std::to_string(entry.room->id)) : nlohmann::ordered_json();
    }
    nlohmann::ordered_json out;
    out["assignments"] = std::move(assignments);
    out["roomAssignments"] = std::move(rooms);
    out["violations"] = nlohmann::ordered_json::array();
    out["softConstraintScore"] = softConstraintScore();
    return out;
}

std::string Schedule::toString() const {
    char score[32];
    std::snprintf(score, sizeof score, "%.2f", softConstraintScore());
    return "Schedule(assigned: " + std::to_string(assignedCount()) +
           ", violations: " + std::to_string(_violations.size()) + ", score: " + score + ")";
}

}  // namespace morvalen::solver
