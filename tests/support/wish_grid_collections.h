#pragma once

// Week grids of chosen slots for the wish grid and wishes panel tests, read through the
// collection's own reader.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "time/time_collection.h"

namespace morvalen::testing {

using Json = nlohmann::ordered_json;

// One slot: start minute, duration in minutes and slot type (0 teaching, 1 break, 2 lunch).
struct WishGridSlot {
    std::int64_t start;
    std::int64_t duration;
    std::int64_t type = 0;
};

inline std::shared_ptr<TimeCollection> makeWishGridCollection(const std::vector<std::vector<WishGridSlot>>& days,
                                                              std::int64_t id = 1) {
    Json intervals = Json::array();
    Json types = Json::array();
    for (std::size_t day = 0; day < days.size(); ++day) {
        Json slots = Json::array();
        Json dayTypes = Json::array();
        for (const auto& slot : days[day]) {
            slots.push_back(Json{{"day", day}, {"startMinutes", slot.start}, {"durationMinutes", slot.duration}});
            dayTypes.push_back(slot.type);
        }
        intervals.push_back(slots);
        types.push_back(dayTypes);
    }
    Json form{{"id", id},
              {"name", "Week " + std::to_string(id)},
              {"slotDuration", 60},
              {"allEqual", false},
              {"startHour", 8},
              {"startMinute", 0},
              {"days", days.size()},
              {"intervals", intervals},
              {"slotTypes", types}};
    return TimeCollection::fromJson(form);
}

// `days` days of `slots` slots of `minutes` each from `start`.
inline std::shared_ptr<TimeCollection> makeUniformWishGridCollection(int days, int slots, std::int64_t minutes = 60,
                                                                     std::int64_t start = 480, std::int64_t id = 1) {
    std::vector<std::vector<WishGridSlot>> grid(static_cast<std::size_t>(days));
    for (auto& day : grid) {
        for (int slot = 0; slot < slots; ++slot) day.push_back({start + slot * minutes, minutes});
    }
    return makeWishGridCollection(grid, id);
}

}  // namespace morvalen::testing
