/*
 * Cuts the school's first time collection into new slots whose edges are the start and end times
 * found in the other collections, and carries the wishes of professors and rooms over to them.
 * rebuild() takes its answer from preview(), records each wisher's grid as times instead of slot
 * numbers, reshapes the days inside one batch edit and then writes the wishes back by overlap. The
 * snapshots must come before the reshape, because a slot number can mean another time afterwards.
 * With fewer than two boundaries nothing is reshaped.
 */
#include "services/time/main_collection_rebuilder.h"

#include <algorithm>
#include <exception>

#include "exceptions/errors.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/wisher.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen {

namespace {

// The slot's interval, or none when the collection refuses the day and slot.
std::shared_ptr<MVInterval> checkedSlot(const TimeCollection& collection, int day, int slot) {
    // A standard exception from getInterval becomes a null pointer, so the loops below skip that
    // slot instead of giving up the whole collection.
    try {
        return collection.getInterval(day, slot);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Values of a that b lacks. std::set_difference needs sorted input, which std::set gives, and its
// output is ascending too: {480, 540, 600} less {480, 600} leaves {540}.
std::vector<std::int64_t> difference(const std::set<std::int64_t>& a, const std::set<std::int64_t>& b) {
    std::vector<std::int64_t> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

}  // namespace

std::int64_t MainCollectionRebuilder::_WishSnapshot::nonDefaultCount() const {
    std::int64_t count = 0;
    for (const auto& [day, records] : days) {
        for (const _WishRecord& record : records) {
            if (record.value != 0) ++count;
        }
    }
    return count;
}

// An empty list and a null first entry both throw, so callers use the result without a check.
std::shared_ptr<TimeCollection> MainCollectionRebuilder::_main() const {
    const auto collections = _school.timeCollections();
    if (collections.empty() || !collections.front()) throw StateError("School has no main time collection");
    return collections.front();
}

// All days go into one set, so a time used on a single day counts for the whole collection, and an
// edge shared by two slots appears once: 480 to 540 and 540 to 600 give 480, 540, 600.
std::set<std::int64_t> MainCollectionRebuilder::_boundariesOf(const TimeCollection& collection) {
    std::set<std::int64_t> boundaries;
    for (int day = 0; day < collection.getDays(); ++day) {
        for (int slot = 0; slot < collection.getNumSlots(day); ++slot) {
            const auto interval = checkedSlot(collection, day, slot);
            if (!interval) continue;
            boundaries.insert(interval->getStartMinutes());
            boundaries.insert(interval->getEndMinutes());
        }
    }
    return boundaries;
}

std::set<std::int64_t> MainCollectionRebuilder::combinedBoundaries() const {
    std::set<std::int64_t> combined;
    const auto collections = _school.timeCollections();
    // Starts at 1 because index 0 is the main collection, whose own edges must not decide its new
    // shape.
    for (std::size_t i = 1; i < collections.size(); ++i) {
        if (!collections[i]) continue;
        combined.merge(_boundariesOf(*collections[i]));
    }
    return combined;
}

std::vector<std::shared_ptr<Wisher>> MainCollectionRebuilder::_wishers() const {
    std::vector<std::shared_ptr<Wisher>> wishers;
    for (const auto& professor : _school.professors()) {
        if (professor && professor->getWisher()) wishers.push_back(professor->getWisher());
    }
    for (const auto& room : _school.rooms()) {
        if (room && room->getWisher()) wishers.push_back(room->getWisher());
    }
    return wishers;
}

MainCollectionRebuilder::_WishSnapshot MainCollectionRebuilder::_snapshot(const std::shared_ptr<Wisher>& wisher) const {
    const auto main = _main();
    _WishSnapshot snapshot;
    snapshot.wisher = wisher;
    for (int day = 0; day < main->getDays(); ++day) {
        // Indexing creates the entry even when the day has no slots; _restore passes over such
        // empty lists.
        std::vector<_WishRecord>& records = snapshot.days[day];
        for (int slot = 0; slot < main->getNumSlots(day); ++slot) {
            const auto interval = checkedSlot(*main, day, slot);
            if (!interval) continue;
            records.push_back({interval->getStartMinutes(), interval->getEndMinutes(), wisher->getWish(day, slot)});
        }
    }
    return snapshot;
}

RebuildOutcome MainCollectionRebuilder::preview() const {
    const auto main = _main();
    const std::set<std::int64_t> combined = combinedBoundaries();
    const std::set<std::int64_t> own = _boundariesOf(*main);
    RebuildOutcome outcome;
    // Both differences compare the merged sets, not day by day: a time that the main collection
    // uses on one day counts as present on all of them.
    outcome.addedBoundaries = difference(combined, own);
    outcome.removedBoundaries = difference(own, combined);
    // One slot needs two edges. rebuild() stops on the same condition, so the two must change
    // together.
    const bool reshapes = combined.size() >= 2;
    for (const auto& wisher : _wishers()) {
        const _WishSnapshot snapshot = _snapshot(wisher);
        if (!reshapes) {
            // Nothing is rebuilt, so every wish stays where it is.
            outcome.keptPreferenceCount += snapshot.nonDefaultCount();
            continue;
        }
        // The new slots run without a gap from the lowest to the highest boundary: a wish is kept
        // when its cell overlaps that run, and lost with the times the rebuild drops.
        const std::int64_t runStart = *combined.begin();
        const std::int64_t runEnd = *combined.rbegin();
        for (const auto& [day, records] : snapshot.days) {
            for (const _WishRecord& record : records) {
                // The comparisons are strict, so a cell that merely touches the run is lost: with
                // a run of 480 to 840, a cell of 840 to 900 does not count, while one of 800 to
                // 860 does. An old cell counts once, however many new slots it overlaps.
                if (record.value != 0 && record.start < runEnd && runStart < record.end) ++outcome.keptPreferenceCount;
            }
        }
    }
    return outcome;
}

// The main collection is asked as well, so a day on which it alone has slots is not a day off and
// gets the new slots.
bool MainCollectionRebuilder::_isDayOff(int day) const {
    for (const auto& collection : _school.timeCollections()) {
        if (collection && collection->getNumSlots(day) > 0) return false;
    }
    return true;
}

RebuildOutcome MainCollectionRebuilder::rebuild() {
    // Taken first, because the old boundaries and wishes it compares are gone after the reshape.
    const RebuildOutcome outcome = preview();
    const std::set<std::int64_t> combined = combinedBoundaries();
    const std::vector<std::int64_t> boundaries(combined.begin(), combined.end());
    if (boundaries.size() < 2) return outcome;

    const auto main = _main();
    // Taken before the reshape: the school resets every wish grid when the collection changes.
    std::vector<_WishSnapshot> snapshots;
    for (const auto& wisher : _wishers()) snapshots.push_back(_snapshot(wisher));

    main->batchEdit([&] {
        for (int day = 0; day < main->getDays(); ++day) {
            // A day that no collection teaches on stays a day off.
            if (_isDayOff(day)) continue;
            // The day is emptied only after _isDayOff has been asked, since that answer also
            // depends on the slots removed here.
            main->setNumSlots(day, 0);
            // Each pair of neighbouring boundaries makes one slot, passed as start and length:
            // 480, 540, 660 gives 480 for 60 minutes and 540 for 120. Every rebuilt day gets the
            // same slots.
            for (std::size_t k = 0; k + 1 < boundaries.size(); ++k) {
                main->addSlot(day, boundaries[k], boundaries[k + 1] - boundaries[k], slotTypeLective);
            }
        }
    });

    // Must follow the batch edit: wishes set earlier would fall to the reset that the collection's
    // change brings.
    for (const _WishSnapshot& snapshot : snapshots) _restore(snapshot, *main);
    return outcome;
}

void MainCollectionRebuilder::_restore(const _WishSnapshot& snapshot, const TimeCollection& collection) {
    for (int day = 0; day < collection.getDays(); ++day) {
        const auto found = snapshot.days.find(day);
        if (found == snapshot.days.end() || found->second.empty()) continue;
        for (int slot = 0; slot < collection.getNumSlots(day); ++slot) {
            const auto interval = checkedSlot(collection, day, slot);
            if (!interval) continue;
            const std::int64_t a = interval->getStartMinutes();
            const std::int64_t end = interval->getEndMinutes();
            std::int64_t value = 0;
            for (const _WishRecord& record : found->second) {
                // The largest overlapping value wins: old cells 480 to 540 with 1 and 540 to 600
                // with 3 give a new slot of 480 to 600 the value 3. One old cell can also fill
                // several new slots.
                if (record.start < end && a < record.end) value = std::max(value, record.value);
            }
            // Zero is not written, as the reset grid already holds the default.
            if (value != 0) snapshot.wisher->setWish(day, slot, value);
        }
    }
}

}  // namespace morvalen
