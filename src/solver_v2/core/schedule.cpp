#include "solver_v2/core/schedule.h"

#include <algorithm>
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
        if (_keys) _unindexEntry(entry);
        entry.slot = slot;
        entry.room = std::move(room);
        _days[found->second] = static_cast<std::int16_t>(slot.dayOfWeek());
        if (_keys) _indexEntry(entry);
        return;
    }
    auto& refs = _positionRefs.refs;
    const bool refsInStep = refs.size() == _entries.size();
    const auto placed = _index.emplace(id, _entries.size()).first;
    if (refsInStep) refs.push_back(&placed->second);
    _entries.push_back(Entry{id, slot, std::move(room), 0, nullptr});
    _days.push_back(static_cast<std::int16_t>(slot.dayOfWeek()));
    if (_keys) _indexEntry(_entries.back());
}

void Schedule::unassign(const Session& session) {
    unassign(session.id());
}

void Schedule::unassign(const std::string& id) {
    const auto found = _index.find(id);
    if (found == _index.end()) return;
    const auto position = found->second;
    if (_keys) _unindexEntry(_entries[position]);
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(position));
    _days.erase(_days.begin() + static_cast<std::ptrdiff_t>(position));
    _index.erase(found);
    auto& refs = _positionRefs.refs;
    if (refs.size() == _entries.size() + 1) {
        refs.erase(refs.begin() + static_cast<std::ptrdiff_t>(position));
    } else {
        refs.clear();
        for (const auto& entry : _entries) refs.push_back(&_index.find(entry.id)->second);
    }
    // Only the entries behind the removed one moved; the search withdraws its latest placement
    // most of the time, and then nothing moved at all.
    for (std::size_t k = position; k < _entries.size(); ++k) *refs[k] = k;
}

Schedule Schedule::copy() const {
    Schedule copied;
    copied._entries = _entries;
    copied._days = _days;
    copied._index = _index;
    copied._violations = _violations;
    copied._keys = _keys;
    copied._byKey = _byKey;
    copied._unkeyed = _unkeyed;
    copied._maxDay = _maxDay;
    return copied;
}

// ---- Occupancy index ----

namespace {

// Keys of rooms live apart from the table's keys (which the placement test makes small).
constexpr std::int64_t roomKeyBase = std::int64_t{1} << 60;

void eraseOne(std::vector<std::string>& list, const std::string& id) {
    const auto found = std::find(list.begin(), list.end(), id);
    if (found == list.end()) return;
    *found = std::move(list.back());
    list.pop_back();
}

}  // namespace

std::int64_t Schedule::roomKey(std::int64_t roomId) {
    return roomKeyBase + roomId;
}

void Schedule::indexBy(std::shared_ptr<const KeyTable> keys) {
    _keys = std::move(keys);
    _byKey.clear();
    _unkeyed.clear();
    _maxDay = -1;
    if (!_keys) return;
    for (const auto& entry : _entries) _indexEntry(entry);
}

void Schedule::dropIndex() {
    indexBy(nullptr);
}

void Schedule::_keysOfEntry(const Entry& entry, std::vector<std::int64_t>& out) const {
    out.clear();
    if (const auto found = _keys->find(entry.id); found != _keys->end()) out = found->second;
    if (entry.room) out.push_back(roomKey(entry.room->id));
}

void Schedule::_indexEntry(const Entry& entry) {
    const int day = entry.slot.dayOfWeek();
    _maxDay = std::max(_maxDay, day);
    if (_keys->find(entry.id) == _keys->end()) _unkeyed.push_back(entry.id);
    thread_local std::vector<std::int64_t> keys;
    _keysOfEntry(entry, keys);
    for (const auto key : keys) {
        auto& list = _byKey[DayKey{key, day}];
        // A key listed twice for one session is listed once.
        if (list.empty() || list.back() != entry.id) list.push_back(entry.id);
    }
}

void Schedule::_unindexEntry(const Entry& entry) {
    const int day = entry.slot.dayOfWeek();
    if (_keys->find(entry.id) == _keys->end()) eraseOne(_unkeyed, entry.id);
    thread_local std::vector<std::int64_t> keys;
    _keysOfEntry(entry, keys);
    for (const auto key : keys) {
        const auto found = _byKey.find(DayKey{key, day});
        if (found != _byKey.end()) eraseOne(found->second, entry.id);
    }
}

void Schedule::candidates(int day, const std::vector<std::int64_t>& keys, std::optional<std::int64_t> roomId,
                          std::vector<std::size_t>& out) const {
    out.clear();
    const auto add = [&](const std::string& id) {
        if (const auto found = _index.find(id); found != _index.end()) out.push_back(found->second);
    };
    const auto gather = [&](std::int64_t key) {
        const int first = day < 0 ? 0 : day;
        const int last = day < 0 ? _maxDay : day;
        for (int d = first; d <= last; ++d) {
            const auto found = _byKey.find(DayKey{key, d});
            if (found == _byKey.end()) continue;
            for (const auto& id : found->second) add(id);
        }
    };
    for (const auto key : keys) gather(key);
    if (roomId) gather(roomKey(*roomId));
    for (const auto& id : _unkeyed) {
        const auto found = _index.find(id);
        if (found != _index.end() && (day < 0 || _days[found->second] == day)) out.push_back(found->second);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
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
