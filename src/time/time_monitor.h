#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "utils/change_notifier.h"

namespace morvalen {

class TimeCollection;

// The registry of one school's time collections (the School will own one). It admits only valid
// collections, refuses the same object twice, and after every change of its membership or of a
// registered grid recomputes which slots of each collection overlap which slots of every other
// on the same day. Change-notifying: listeners hear of every registration change and of every
// successful calculation.
//
// Registered collections are held by shared pointer, so a registered collection outlives its
// registration; each one's monitor link points back here until it is removed or the monitor ends.
class TimeMonitor : public ChangeNotifier {
public:
    // Indexed by position of collection A, position of collection B, day, slot of A: the ascending
    // slots of B on that day colliding with that slot. The entry of A with itself has an empty
    // list per day.
    using CollisionMatrix = std::vector<std::vector<std::vector<std::vector<std::vector<int>>>>>;

    TimeMonitor() = default;
    TimeMonitor(const TimeMonitor&) = delete;
    TimeMonitor& operator=(const TimeMonitor&) = delete;
    ~TimeMonitor() override;

    // Registers a valid collection not yet registered (by identity), recalculates and notifies;
    // answers false, with a warning, for an invalid collection or a repeat.
    bool addCollection(const std::shared_ptr<TimeCollection>& collection);
    // Unregisters the collection, recalculates and notifies; nothing when it is not registered.
    void removeCollection(const std::shared_ptr<TimeCollection>& collection);
    // The registered collections, in registration order.
    std::vector<std::shared_ptr<TimeCollection>> collections() const { return _collections; }

    // Rebuilds the collision matrix; does nothing while loading. All collections must have the
    // same number of days, else an error is logged and no matrix remains.
    void calculate();
    // None before a successful calculation, with fewer than two collections, or after a day-count mismatch.
    const std::optional<CollisionMatrix>& collisionMatrix() const noexcept { return _matrix; }

    // While loading, calculations are skipped (the school sets this with its own loading flag).
    void setLoading(bool loading) { _loading = loading; }
    bool isLoading() const noexcept { return _loading; }

private:
    std::optional<CollisionMatrix> _matrix;
    std::vector<std::shared_ptr<TimeCollection>> _collections;
    // The collections as they were at the last calculation; positions in it index the matrix.
    std::vector<std::shared_ptr<TimeCollection>> _snapshot;
    bool _loading = false;
};

}  // namespace morvalen
