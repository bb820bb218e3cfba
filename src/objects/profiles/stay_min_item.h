#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/profiles/profile_item.h"

namespace morvalen {

// At least `value` hours a week from each day's first start to its last end; a soft limit that
// discourages rather than forbids.
class StayMinItem : public BaseProfileItem {
public:
    // Value -1: inactive until its profile links it and a valid value or the enabled flag arrives.
    StayMinItem() : BaseProfileItem(ProfileValue(std::int64_t{-1})) {}

    std::string className() const override { return "StayMinItem"; }
    std::string getName() const override { return "StayMinItem"; }
    std::string getDescription() const override { return "Minimum Weekly Stay"; }
    // Stores an integer; re-checks the activation whatever it was given.
    void setValue(const ProfileValue& value) override { _setIntegerValue(value, true); }
    // The value in minutes (hours × 60).
    std::optional<std::int64_t> stayMinutes() const;
    std::string checkValue() const override;
    void calculateFull(MVObject& owner, const TimeCollection& collection, LevelMatrix& levels,
                       const DayTimes& firstStart, const DayTimes& lastEnd,
                       const std::vector<std::int64_t>& load, const UsageMatrix& usage) override;
    nlohmann::ordered_json toJson() const override;
    std::string toString() const override;
};

}  // namespace morvalen
