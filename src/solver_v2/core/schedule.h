#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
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
    const std::vector<Entry>& assignments() const { return _entries; }
    // The day of every entry, position by position: the placement tests look at one day at a
    // time, and scanning these bytes is far cheaper than walking the entries.
    const std::vector<std::int16_t>& entryDays() const { return _days; }
    std::optional<TimeSlot> slotOf(const std::string& id) const;
    std::shared_ptr<RoomInstance> roomOf(const std::string& id) const;

    const std::vector<ConstraintViolation>& violations() const { return _violations; }
    double softConstraintScore() const { return 0.0; }

    nlohmann::ordered_json toJson() const;
    std::string toString() const;

private:
    std::vector<Entry> _entries;
    std::vector<std::int16_t> _days;
    std::unordered_map<std::string, std::size_t> _index;
    std::vector<ConstraintViolation> _violations;
};

}  // namespace morvalen::solver
