/*
 * Keeps a list of time collections and works out, day by day, which time slots of one collide with
 * which slots of another. Adding or removing a collection updates the list and the collection's
 * link back here, then runs calculate(), then notifies. calculate() copies the list into _snapshot
 * and fills a fresh matrix indexed by positions in that copy. On success it notifies too, so an
 * add or remove that ends in a matrix is announced twice.
 */
#include "time/time_monitor.h"

#include <algorithm>
#include <string>

#include "time/time_collection.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {

namespace {

std::string describe(const TimeCollection& collection) {
    return std::to_string(collection.id) + " (" + collection.getName() + ")";
}

}  // namespace

TimeMonitor::~TimeMonitor() {
    for (const auto& collection : _collections) {
        // Shared pointers held elsewhere can keep a collection alive after this monitor, so its
        // link must not dangle. The test leaves the link alone when a later registration with
        // another monitor has taken it over.
        if (collection->_monitor == this) collection->_monitor = nullptr;
    }
}

bool TimeMonitor::addCollection(const std::shared_ptr<TimeCollection>& collection) {
    if (!collection) return false;
    if (!collection->isValid()) {
        LoggingSystem::logWarning("TimeMonitor: Rejecting invalid TimeCollection " + std::to_string(collection->id) +
                                  ": " + text::join(collection->validate(), ", "));
        return false;
    }
    if (std::find(_collections.begin(), _collections.end(), collection) != _collections.end()) {
        LoggingSystem::logWarning("TimeMonitor: Collection " + describe(*collection) + " already added");
        return false;
    }
    _collections.push_back(collection);
    collection->_monitor = this;
    LoggingSystem::logInfo("TimeMonitor: Added collection " + describe(*collection) +
                           ". Total collections: " + std::to_string(_collections.size()));
    // The notification after this call also covers the cases where calculate() returns early
    // without one: loading, fewer than two collections, or differing day counts.
    calculate();
    notifyListeners();
    return true;
}

void TimeMonitor::removeCollection(const std::shared_ptr<TimeCollection>& collection) {
    auto it = std::find(_collections.begin(), _collections.end(), collection);
    if (!collection || it == _collections.end()) return;
    _collections.erase(it);
    if (collection->_monitor == this) collection->_monitor = nullptr;
    calculate();
    notifyListeners();
    LoggingSystem::logInfo("TimeMonitor: Removed collection " + describe(*collection));
}

void TimeMonitor::calculate() {
    // While loading, the earlier matrix and snapshot stay as they were. setLoading(false) does not
    // recalculate, so calculate() has to be run afterwards.
    if (_loading) return;
    if (_collections.size() < 2) {
        _matrix.reset();
        _snapshot.clear();
        LoggingSystem::logInfo("TimeMonitor: Less than 2 collections, no collision matrix needed");
        return;
    }
    LoggingSystem::logInfo("TimeMonitor: Calculating collision matrix for " + std::to_string(_collections.size()) +
                           " collections");
    _snapshot = _collections;

    const int days = _snapshot.front()->getDays();
    for (std::size_t i = 1; i < _snapshot.size(); ++i) {
        if (_snapshot[i]->getDays() != days) {
            LoggingSystem::logError("TimeMonitor: All collections must have same number of days. Collection 0 has " +
                                    std::to_string(days) + " days, collection " + std::to_string(i) + " has " +
                                    std::to_string(_snapshot[i]->getDays()) + " days");
            _matrix.reset();
            return;
        }
    }
    LoggingSystem::logInfo("TimeMonitor: All collections have " + std::to_string(days) + " days");

    const std::size_t count = _snapshot.size();
    CollisionMatrix matrix(count, std::vector<std::vector<std::vector<std::vector<int>>>>(
                                      count, std::vector<std::vector<std::vector<int>>>(days)));
    long long collisions = 0;
    for (int day = 0; day < days; ++day) {
        for (std::size_t a = 0; a < count; ++a) {
            const auto& slotsA = _snapshot[a]->getTimeSlotsForDay(day);
            for (std::size_t b = 0; b < count; ++b) {
                if (a == b) continue;
                const auto& slotsB = _snapshot[b]->getTimeSlotsForDay(day);
                auto& entry = matrix[a][b][day];
                // One list per slot of A is made even when B has no slots that day, so the entry
                // can be indexed by any slot of A.
                entry.resize(slotsA.size());
                for (std::size_t sa = 0; sa < slotsA.size(); ++sa) {
                    for (std::size_t sb = 0; sb < slotsB.size(); ++sb) {
                        if (slotsA[sa]->isCollidingWith(*slotsB[sb])) {
                            // If slot 1 of A on day 0 collides with slots 0 and 2 of B,
                            // matrix[a][b][0][1] becomes {0, 2}. Both orders of a pair are
                            // visited, so an overlap reported from both sides adds 2 to the total.
                            entry[sa].push_back(static_cast<int>(sb));
                            ++collisions;
                        }
                    }
                }
            }
        }
    }
    _matrix = std::move(matrix);
    LoggingSystem::logInfo("TimeMonitor: Collision matrix calculated. Total collisions: " + std::to_string(collisions));
    notifyListeners();
}

}  // namespace morvalen
