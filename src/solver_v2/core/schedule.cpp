/*
 * Holds the placed sessions of a timetable in pool cells that are reused, with a separate list
 * giving their order of assignment. With an index set by indexBy, each placement is also filed
 * under its dense keys and its day, so candidates() finds possible conflicts without walking all
 * entries. assign and unassign keep pool, order, days and index in step, which is why the order of
 * their steps matters. A position is an entry's place in the order and shifts when an earlier
 * entry goes; a cell number stays put while the entry is placed.
 */
#include "solver_v2/core/schedule.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "objects/room.h"
#include "solver_v2/core/solver_session.h"

namespace morvalen::solver {

// Numbers the ids and keys of a KeyTable from 0 so the index can use plain arrays. It is filled by
// indexBy and not changed afterwards; rooms met later get their numbers in _roomKeys.
struct Schedule::DenseTable {
    std::unordered_map<std::string, std::int32_t> sessionOf;
    std::unordered_map<std::int64_t, std::int32_t> keyOf;
    // Per dense session: its dense keys, each once.
    std::vector<std::vector<std::int32_t>> keysOf;
};

void Schedule::assign(const Session& session, const TimeSlot& slot, std::shared_ptr<RoomInstance> room) {
    assign(session.id(), slot, std::move(room));
}

void Schedule::assign(const std::string& id, const TimeSlot& slot, std::shared_ptr<RoomInstance> room) {
    const auto day = static_cast<std::int16_t>(slot.dayOfWeek());
    // One look-up for both cases: an id met first gets its cell below.
    const auto [found, added] = _index.try_emplace(id, 0U);
    if (!added) {
        // A re-assignment keeps the key at its first position.
        const auto cell = found->second;
        auto& entry = _pool[cell];
        const auto position = _positionOfCell[cell];
        // The old entry must leave the index before slot, room and day are overwritten, because
        // its lists are found through the old room and day.
        if (_table) _unindexEntry(cell, _days[position]);
        entry.slot = slot;
        entry.room = std::move(room);
        _days[position] = day;
        if (_table) _indexEntry(cell, day);
        return;
    }
    std::uint32_t cell;
    // The dense session of the id, when the cell last held this very id (the repair walk puts
    // back the sessions it just took out, into the cells they left).
    std::int32_t session = unknownSession;
    if (!_free.empty()) {
        cell = _free.back();
        _free.pop_back();
        auto& entry = _pool[cell];
        if (entry.id == id) {
            // A note belongs to the id, so the cell's note still holds.
            session = _freedSession[cell];
        } else {
            // The cell last belonged to another id, whose note must not pass to this one.
            entry.id = id;
            entry.noteTag = 0;
            entry.note = nullptr;
        }
        entry.slot = slot;
        entry.room = std::move(room);
    } else {
        cell = static_cast<std::uint32_t>(_pool.size());
        _pool.push_back(Entry{id, slot, std::move(room), 0, nullptr});
        _positionOfCell.push_back(0);
        _freedSession.push_back(unknownSession);
        // _sessionAt is kept only while there is an index, and then it needs one element for each
        // pool cell.
        if (_table) _sessionAt.push_back(-1);
    }
    // Replaces the placeholder 0 that try_emplace stored before the cell was known.
    found->second = cell;
    _positionOfCell[cell] = static_cast<std::uint32_t>(_order.size());
    _order.push_back(cell);
    _days.push_back(day);
    if (_table) {
        // The look-up by text is needed only when the reused cell did not already remember this
        // id's dense number.
        if (session == unknownSession) session = _sessionOfId(id);
        _sessionAt[cell] = session;
        if (session >= 0) _cellOf[static_cast<std::size_t>(session)] = static_cast<std::int32_t>(cell);
        // Comes last because it reads the cell's entry and its dense session, which must both be
        // set by now.
        _indexEntry(cell, day);
    }
}

void Schedule::unassign(const Session& session) {
    unassign(session.id());
}

// Taking out an id that is not placed does nothing.
void Schedule::unassign(const std::string& id) {
    const auto found = _index.find(id);
    if (found == _index.end()) return;
    const auto cell = found->second;
    const auto position = _positionOfCell[cell];
    // The index goes first, while the room and the dense session are still there to find the
    // lists. The dense number is then kept in _freedSession for a return of the same id.
    if (_table) {
        _unindexEntry(cell, _days[position]);
        if (const auto session = _sessionAt[cell]; session >= 0) _cellOf[static_cast<std::size_t>(session)] = -1;
        _freedSession[cell] = _sessionAt[cell];
        _sessionAt[cell] = -1;
    }
    // Erasing keeps the order of the others. With cells 4, 7, 2 in order, removing position 0
    // moves cell 7 to position 0 and cell 2 to position 1.
    _order.erase(_order.begin() + static_cast<std::ptrdiff_t>(position));
    _days.erase(_days.begin() + static_cast<std::ptrdiff_t>(position));
    // Only the entries behind the removed one moved; the search withdraws its latest placement
    // most of the time, and then nothing moved at all.
    for (std::size_t k = position; k < _order.size(); ++k) _positionOfCell[_order[k]] = static_cast<std::uint32_t>(k);
    // The cell keeps its id and note until another id takes it.
    _pool[cell].room.reset();
    _free.push_back(cell);
    _index.erase(found);
}

Schedule Schedule::copy() const {
    return *this;
}

// ---- Occupancy index ----

namespace {

// Keys of rooms live apart from the table's keys (which the placement test makes small).
constexpr std::int64_t roomKeyBase = std::int64_t{1} << 60;

// Fills the gap with the last element instead of shifting the rest. The order within a list may
// change because candidates() sorts what it returns.
void eraseOne(std::vector<std::int32_t>& list, std::int32_t session) {
    const auto found = std::find(list.begin(), list.end(), session);
    if (found == list.end()) return;
    *found = list.back();
    list.pop_back();
}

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

// Throws away the old index and builds a new one from the entries now placed. A null table leaves
// the schedule without an index.
void Schedule::indexBy(std::shared_ptr<const KeyTable> keys) {
    _table.reset();
    _sessionAt.clear();
    _cellOf.clear();
    _roomKeys.clear();
    _keyCount = 0;
    _byKey.clear();
    _dayStride = 0;
    _unkeyed.clear();
    _maxDay = -1;
    if (!keys) return;
    auto table = std::make_shared<DenseTable>();
    table->sessionOf.reserve(keys->size());
    table->keysOf.reserve(keys->size());
    for (const auto& [id, held] : *keys) {
        table->sessionOf.emplace(id, static_cast<std::int32_t>(table->keysOf.size()));
        auto& dense = table->keysOf.emplace_back();
        for (const auto key : held) {
            // The next number is used only if the key is new; otherwise emplace returns the one it
            // has. Sessions with keys 50, 70 and 70, 90 thus get 0, 1 and 1, 2.
            const auto next = static_cast<std::int32_t>(table->keyOf.size());
            dense.push_back(table->keyOf.emplace(key, next).first->second);
        }
        // A key named twice would file the session twice, while removal takes out just one
        // occurrence.
        std::sort(dense.begin(), dense.end());
        dense.erase(std::unique(dense.begin(), dense.end()), dense.end());
    }
    _keyCount = static_cast<std::int32_t>(table->keyOf.size());
    _cellOf.assign(table->keysOf.size(), -1);
    _sessionAt.assign(_pool.size(), -1);
    // Numbers remembered for freed cells belong to the former table and would point at the wrong
    // sessions under the new one.
    _freedSession.assign(_pool.size(), unknownSession);
    _table = std::move(table);
    for (const auto cell : _order) {
        const std::int32_t session = _sessionOfId(_pool[cell].id);
        _sessionAt[cell] = session;
        if (session >= 0) _cellOf[static_cast<std::size_t>(session)] = static_cast<std::int32_t>(cell);
    }
    for (std::size_t k = 0; k < _order.size(); ++k) _indexEntry(_order[k], _days[k]);
}

// Needs a table. The answer -1 marks an id the table does not know, which is then filed in
// _unkeyed.
std::int32_t Schedule::_sessionOfId(const std::string& id) const {
    const auto known = _table->sessionOf.find(id);
    return known == _table->sessionOf.end() ? -1 : known->second;
}

void Schedule::dropIndex() {
    indexBy(nullptr);
}

std::int32_t Schedule::_denseKey(std::int64_t key) const {
    if (const auto found = _table->keyOf.find(key); found != _table->keyOf.end()) return found->second;
    if (const auto found = _roomKeys.find(key); found != _roomKeys.end()) return found->second;
    return -1;
}

// Rooms outside the table are numbered on from its keys: after 3 keys the first such room gets 3.
// Lists are laid out key by key, so the new key's row goes at the end and the others stay where
// they are.
std::int32_t Schedule::_denseKey(std::int64_t key, bool create) {
    const auto known = static_cast<const Schedule&>(*this)._denseKey(key);
    if (known >= 0 || !create) return known;
    const auto added = _keyCount++;
    _roomKeys.emplace(key, added);
    _byKey.resize(static_cast<std::size_t>(_keyCount) * static_cast<std::size_t>(_dayStride));
    return added;
}

// The list for a key and day sits at key * stride + day, so a wider stride moves the rows. Going
// from stride 2 to 4, key 1 on day 0 moves from element 2 to element 4.
void Schedule::_widenDays(int day) {
    if (day < _dayStride) return;
    const int stride = day + 1;
    std::vector<std::vector<std::int32_t>> widened(static_cast<std::size_t>(_keyCount) *
                                                   static_cast<std::size_t>(stride));
    for (std::int32_t key = 0; key < _keyCount; ++key) {
        for (int d = 0; d < _dayStride; ++d) {
            widened[static_cast<std::size_t>(key * stride + d)] =
                std::move(_byKey[static_cast<std::size_t>(key * _dayStride + d)]);
        }
    }
    _byKey = std::move(widened);
    _dayStride = stride;
}

void Schedule::_indexEntry(std::uint32_t cell, int day) {
    const auto& entry = _pool[cell];
    // The highest day only grows until the next indexBy. After a removal it may be too high, which
    // costs a look at empty lists but loses no entry.
    _maxDay = std::max(_maxDay, day);
    const auto session = _sessionAt[cell];
    // An entry the table does not know is a candidate on its day whatever it holds.
    if (session < 0) {
        _unkeyed.push_back(entry.id);
        return;
    }
    // No look-up asks for a day before the first.
    if (day < 0) return;
    _widenDays(day);
    const auto listOf = [&](std::int32_t key) -> std::vector<std::int32_t>& {
        return _byKey[static_cast<std::size_t>(key * _dayStride + day)];
    };
    for (const auto key : _table->keysOf[static_cast<std::size_t>(session)]) listOf(key).push_back(session);
    if (entry.room) {
        // Creating the key may resize _byKey, so the list is fetched after that. The test of the
        // last element is enough because the session was appended just above to the lists of its
        // own keys.
        auto& list = listOf(_denseKey(roomKey(entry.room->id), true));
        // A room the session also books is listed once.
        if (list.empty() || list.back() != session) list.push_back(session);
    }
}

// Undoes _indexEntry and must see the same day, room and dense session as were filed.
void Schedule::_unindexEntry(std::uint32_t cell, int day) {
    const auto& entry = _pool[cell];
    const auto session = _sessionAt[cell];
    if (session < 0) {
        eraseOne(_unkeyed, entry.id);
        return;
    }
    if (day < 0) return;
    const auto listOf = [&](std::int32_t key) -> std::vector<std::int32_t>& {
        return _byKey[static_cast<std::size_t>(key * _dayStride + day)];
    };
    for (const auto key : _table->keysOf[static_cast<std::size_t>(session)]) eraseOne(listOf(key), session);
    if (entry.room) {
        // The room's list may have been cleared of the session by the loop above; eraseOne then
        // finds nothing. No key is created for a room that is not indexed.
        if (const auto key = _denseKey(roomKey(entry.room->id), false); key >= 0) eraseOne(listOf(key), session);
    }
}

// Fills out with the positions of entries that share a key or the room with the request, on the
// given day or, for a negative day, on all days. The keys are looked up in the table, so an index
// must be set.
void Schedule::candidates(int day, const std::vector<std::int64_t>& keys, std::optional<std::int64_t> roomId,
                          std::vector<std::size_t>& out) const {
    out.clear();
    // A session met through several of the keys is handed out once: each gathering marks the
    // sessions it met with a number of its own.
    thread_local std::vector<std::uint32_t> met;
    thread_local std::uint32_t gathering = 0;
    if (met.size() < _cellOf.size()) met.resize(_cellOf.size(), 0);
    // Raising the number makes all earlier marks stale without clearing them. When it wraps round
    // to 0, the value of an unmarked session, the marks are reset and counting restarts at 1.
    if (++gathering == 0) {
        std::fill(met.begin(), met.end(), 0);
        gathering = 1;
    }
    const int first = day < 0 ? 0 : day;
    // Limits the scan to days that have lists. With 5 days stored, asking for day 6 gives first 6
    // and last 4, so the loop does not run.
    const int last = std::min(day < 0 ? _maxDay : day, _dayStride - 1);
    const auto gather = [&](std::int64_t key) {
        const auto dense = _denseKey(key);
        if (dense < 0) return;
        for (int d = first; d <= last; ++d) {
            for (const auto session : _byKey[static_cast<std::size_t>(dense * _dayStride + d)]) {
                auto& mark = met[static_cast<std::size_t>(session)];
                if (mark == gathering) continue;
                mark = gathering;
                // The lists hold dense sessions; the cell and then its present position are looked
                // up now, so removals need not touch the lists of other sessions.
                out.push_back(_positionOfCell[static_cast<std::size_t>(_cellOf[static_cast<std::size_t>(session)])]);
            }
        }
    };
    for (const auto key : keys) gather(key);
    if (roomId) gather(roomKey(*roomId));
    // The keys of these entries are unknown, so a conflict cannot be ruled out and only the day
    // filters them.
    for (const auto& id : _unkeyed) {
        const auto found = _index.find(id);
        if (found == _index.end()) continue;
        const auto position = _positionOfCell[found->second];
        if (day < 0 || _days[position] == day) out.push_back(position);
    }
    // Positions come out ascending, whatever order the keys and lists gave them in.
    std::sort(out.begin(), out.end());
}

// The pointer leads into a pool cell, which another id can take over once this one is unassigned.
const Schedule::Entry* Schedule::entryOf(const std::string& id) const {
    const auto found = _index.find(id);
    return found == _index.end() ? nullptr : &_pool[found->second];
}

std::optional<TimeSlot> Schedule::slotOf(const std::string& id) const {
    const auto found = _index.find(id);
    if (found == _index.end()) return std::nullopt;
    return _pool[found->second].slot;
}

// Null means either that the id is not placed or that it is placed without a room; entryOf tells
// the two apart.
std::shared_ptr<RoomInstance> Schedule::roomOf(const std::string& id) const {
    const auto found = _index.find(id);
    if (found == _index.end()) return nullptr;
    return _pool[found->second].room;
}

nlohmann::ordered_json Schedule::toJson() const {
    nlohmann::ordered_json assignments = nlohmann::ordered_json::object();
    nlohmann::ordered_json rooms = nlohmann::ordered_json::object();
    for (const auto& entry : this->assignments()) {
        assignments[entry.id] = entry.slot.toJson();
        // Room ids are written as text, and a session without a room gets null, so both objects
        // have the same ids in the order of assignment.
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
