#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

class School;
class TimeCollection;
class Wisher;

// What a rebuild of the main collection changes (or would change).
struct RebuildOutcome {
    // Boundaries of the other collections that the main collection lacks, ascending.
    std::vector<std::int64_t> addedBoundaries;
    // Boundaries of the main collection that no other collection has, ascending.
    std::vector<std::int64_t> removedBoundaries;
    // Non-default wish cells of all teachers and rooms on the main collection that keep a place:
    // those overlapping the rebuilt slots (all of them when nothing would be rebuilt).
    std::int64_t keptPreferenceCount = 0;

    bool changesAnything() const { return !addedBoundaries.empty() || !removedBoundaries.empty(); }
};

// Reshapes the main time collection so that its slots run between every boundary that the
// school's other collections use, keeping teachers' and rooms' wishes at their times of day.
// Made for one use; reads the school afresh on every call.
class MainCollectionRebuilder {
public:
    explicit MainCollectionRebuilder(School& school) : _school(school) {}

    // Union of the slot boundaries (minutes since midnight) of every collection but the first.
    std::set<std::int64_t> combinedBoundaries() const;
    // What a rebuild would change; changes nothing. StateError without a main collection.
    RebuildOutcome preview() const;
    // Rebuilds the main collection and restores the wishes; answers the preview taken first. A day
    // without slots in every collection stays empty.
    RebuildOutcome rebuild();

private:
    struct _WishRecord {
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::int64_t value = 0;
    };
    struct _WishSnapshot {
        std::shared_ptr<Wisher> wisher;
        std::map<int, std::vector<_WishRecord>> days;
        std::int64_t nonDefaultCount() const;
    };

    std::shared_ptr<TimeCollection> _main() const;
    static std::set<std::int64_t> _boundariesOf(const TimeCollection& collection);
    std::vector<std::shared_ptr<Wisher>> _wishers() const;
    // True when no collection of the school has a slot on that day.
    bool _isDayOff(int day) const;
    _WishSnapshot _snapshot(const std::shared_ptr<Wisher>& wisher) const;
    static void _restore(const _WishSnapshot& snapshot, const TimeCollection& collection);

    School& _school;
};

}  // namespace morvalen
