#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "time/time_collection.h"

namespace morvalen::time_testing {

using Slots = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Starts and durations of one day, for compact comparisons.
inline Slots dayOf(const TimeCollection& c, int day) {
    Slots out;
    for (const auto& slot : c.getTimeSlotsForDay(day)) out.emplace_back(slot->getStartMinutes(), slot->getDuration());
    return out;
}

// The owner a collection asks for the school's collections, without a whole school.
struct FakeSchool : TimeCollectionOwner {
    std::vector<std::shared_ptr<TimeCollection>> collections;
    std::vector<std::shared_ptr<TimeCollection>> getTimeCollections() const override { return collections; }
};

}  // namespace morvalen::time_testing
