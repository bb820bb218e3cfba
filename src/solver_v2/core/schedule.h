#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "solver_v2/core/time_slot.h"

namespace morvalen {
class RoomInstance;
}

namespace morvalen::solver {

class Session;

// Nothing creates one; the schedule keeps the list for its JSON form.
struct ConstraintViolation {
    std::string description;
};

// Where each session starts and which room it has, keyed by the solver session's id, in
// insertion order. Every assigned id has both a slot and a room entry (the room may be absent),
// so the two maps of the data model are held as one ordered list of entries.
class Schedule {
public:
    struct Entry {
        std::string id;
        TimeSlot slot;
        std::shared_ptr<RoomInstance> room;
        // Lets a placement test find what it resolved for this id without a look-up per check;
        // the tag names the one test instance the note belongs to (never reused).
        mutable std::uint64_t noteTag = 0;
        mutable void* note = nullptr;
    };

    // What each session id holds that two sessions may compete for (its teachers, groups, group
    // lecture, diversification group), as opaque keys; the placement test builds it once per solve.
    using KeyTable = std::unordered_map<std::string, std::vector<std::int64_t>>;

    Schedule() = default;

    void assign(const Session& session, const TimeSlot& slot, std::shared_ptr<RoomInstance> room = nullptr);
    void assign(const std::string& id, const TimeSlot& slot, std::shared_ptr<RoomInstance> room = nullptr);
    void unassign(const Session& session);
    void unassign(const std::string& id);

    // A new schedule with the same entries in the same order; changes to either stay apart.
    Schedule copy() const;

    bool isEmpty() const { return _entries.empty(); }
    std::size_t assignedCount() const { return _entries.size(); }
    bool contains(const std::string& id) const { return _index.count(id) != 0; }

    // The entries in insertion order: `assignments` and `roomAssignments` side by side.
    const std::vector<Entry>& assignments() const noexcept { return _entries; }
    // The day of every entry, position by position: the placement tests look at one day at a
    // time, and scanning these bytes is far cheaper than walking the entries.
    const std::vector<std::int16_t>& entryDays() const noexcept { return _days; }
    std::optional<TimeSlot> slotOf(const std::string& id) const;
    std::shared_ptr<RoomInstance> roomOf(const std::string& id) const;

    // ---- Occupancy index ----
    // From now on the schedule keeps, per key and day, the entries whose session holds the key
    // (the room of an entry is a key of its own), up to date through every assign and unassign;
    // copies keep it too. An id the table does not know is listed apart and always a candidate.
    void indexBy(std::shared_ptr<const KeyTable> keys);
    // Forgets the index (a schedule handed out of a solve carries none).
    void dropIndex();
    bool indexed() const { return _table != nullptr; }
    static std::int64_t roomKey(std::int64_t roomId);
    // The positions of the entries on `day` (every day when it is negative) that hold one of
    // `keys` or stand in room `roomId`, together with every entry the table does not key, in
    // schedule order, each once. Only for an indexed schedule.
    void candidates(int day, const std::vector<std::int64_t>& keys, std::optional<std::int64_t> roomId,
                    std::vector<std::size_t>& out) const;

    const std::vector<ConstraintViolation>& violations() const noexcept { return _violations; }
    double softConstraintScore() const { return 0.0; }

    nlohmann::ordered_json toJson() const;
    std::string toString() const;

private:
    std::vector<Entry> _entries;
    std::vector<std::int16_t> _days;
    std::unordered_map<std::string, std::size_t> _index;
    // Where each entry's position lives in _index, position by position (nodes of an unordered
    // map keep their address), so an unassign renumbers the entries behind the removed one
    // without a string look-up each: the repair walk throws out sessions from anywhere in a
    // schedule of a thousand entries. Rebuilt when out of step (a copy starts without it).
    struct PositionRefs {
        std::vector<std::size_t*> refs;
        PositionRefs() = default;
        PositionRefs(const PositionRefs&) {}
        PositionRefs(PositionRefs&&) noexcept = default;
        PositionRefs& operator=(const PositionRefs&) {
            refs.clear();
            return *this;
        }
        PositionRefs& operator=(PositionRefs&&) noexcept = default;
        ~PositionRefs() = default;
    };
    PositionRefs _positionRefs;
    std::vector<ConstraintViolation> _violations;

    // The index numbers the table's sessions and keys densely once (shared by copies), so a look-up
    // walks small integer lists: a session of a school with many subgroups holds a hundred keys,
    // and the lists of its keys name the same few sessions over and over.
    struct DenseTable;
    void _indexEntry(std::size_t position);
    void _unindexEntry(std::size_t position);
    // The dense number of a key, a room's key first met among the entries getting the next free one
    // when `create`; -1 for a key nothing holds.
    std::int32_t _denseKey(std::int64_t key, bool create);
    std::int32_t _denseKey(std::int64_t key) const;
    void _widenDays(int day);
    std::shared_ptr<const DenseTable> _table;
    // Per position: the entry's dense session number, -1 when the table does not know its id.
    std::vector<std::int32_t> _sessionAt;
    // Per dense session: its position, -1 while unassigned.
    std::vector<std::int32_t> _positionOf;
    // Keys of rooms that entries stand in and the table does not name.
    std::unordered_map<std::int64_t, std::int32_t> _roomKeys;
    std::int32_t _keyCount = 0;
    // The dense sessions holding a key on a day, at key * _dayStride + day.
    std::vector<std::vector<std::int32_t>> _byKey;
    int _dayStride = 0;
    std::vector<std::string> _unkeyed;
    int _maxDay = -1;
};

}  // namespace morvalen::solver
