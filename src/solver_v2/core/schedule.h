#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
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

    // The entries in schedule order, by position. A view of the schedule: it follows later
    // changes, and positions are those of the schedule at the time of the read.
    class EntryList {
    public:
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Entry;
            using difference_type = std::ptrdiff_t;
            using pointer = const Entry*;
            using reference = const Entry&;
            Iterator() = default;
            reference operator*() const { return (*_pool)[*_at]; }
            pointer operator->() const { return &(*_pool)[*_at]; }
            Iterator& operator++() {
                ++_at;
                return *this;
            }
            Iterator operator++(int) {
                Iterator before = *this;
                ++_at;
                return before;
            }
            friend bool operator==(const Iterator& a, const Iterator& b) { return a._at == b._at; }

        private:
            friend class EntryList;
            Iterator(const std::vector<Entry>* pool, const std::uint32_t* at) : _pool(pool), _at(at) {}
            const std::vector<Entry>* _pool = nullptr;
            const std::uint32_t* _at = nullptr;
        };
        std::size_t size() const { return _order->size(); }
        bool empty() const { return _order->empty(); }
        const Entry& operator[](std::size_t position) const { return (*_pool)[(*_order)[position]]; }
        const Entry& at(std::size_t position) const { return (*_pool)[_order->at(position)]; }
        const Entry& front() const { return (*this)[0]; }
        const Entry& back() const { return (*this)[size() - 1]; }
        Iterator begin() const { return Iterator(_pool, _order->data()); }
        Iterator end() const { return Iterator(_pool, _order->data() + _order->size()); }

    private:
        friend class Schedule;
        EntryList(const std::vector<Entry>* pool, const std::vector<std::uint32_t>* order)
            : _pool(pool), _order(order) {}
        const std::vector<Entry>* _pool;
        const std::vector<std::uint32_t>* _order;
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

    bool isEmpty() const { return _order.empty(); }
    std::size_t assignedCount() const { return _order.size(); }
    bool contains(const std::string& id) const { return _index.count(id) != 0; }

    // The entries in insertion order: `assignments` and `roomAssignments` side by side.
    EntryList assignments() const noexcept { return EntryList(&_pool, &_order); }
    // The day of every entry, position by position: the placement tests look at one day at a
    // time, and scanning these bytes is far cheaper than walking the entries.
    const std::vector<std::int16_t>& entryDays() const noexcept { return _days; }
    std::optional<TimeSlot> slotOf(const std::string& id) const;
    // The id's entry, valid until the next change of the schedule; null when the id has none.
    const Entry* entryOf(const std::string& id) const;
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
    // Entries stay where they were first stored (a removed one's cell is reused by a later id), and
    // the order lists their cells: the repair walk throws out sessions from anywhere in a schedule
    // of a thousand entries, and taking one out then moves small integers, not entries, and no
    // id's look-up changes.
    std::vector<Entry> _pool;
    std::vector<std::uint32_t> _free;
    std::vector<std::uint32_t> _order;
    // Per cell: its position in the order (stale while the cell is free).
    std::vector<std::uint32_t> _positionOfCell;
    std::vector<std::int16_t> _days;
    // Id to cell.
    std::unordered_map<std::string, std::uint32_t> _index;
    std::vector<ConstraintViolation> _violations;

    // The index numbers the table's sessions and keys densely once (shared by copies), so a look-up
    // walks small integer lists: a session of a school with many subgroups holds a hundred keys,
    // and the lists of its keys name the same few sessions over and over.
    struct DenseTable;
    void _indexEntry(std::uint32_t cell, int day);
    void _unindexEntry(std::uint32_t cell, int day);
    // The dense number of a key, a room's key first met among the entries getting the next free one
    // when `create`; -1 for a key nothing holds.
    std::int32_t _denseKey(std::int64_t key, bool create);
    std::int32_t _denseKey(std::int64_t key) const;
    void _widenDays(int day);
    std::int32_t _sessionOfId(const std::string& id) const;
    std::shared_ptr<const DenseTable> _table;
    // Per cell: the entry's dense session number, -1 when the table does not know its id.
    std::vector<std::int32_t> _sessionAt;
    // Per free cell: the dense session number of the id it last held (unknownSession when not
    // noted since the last indexBy), so putting that id back needs no look-up.
    static constexpr std::int32_t unknownSession = -2;
    std::vector<std::int32_t> _freedSession;
    // Per dense session: its cell, -1 while unassigned.
    std::vector<std::int32_t> _cellOf;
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
