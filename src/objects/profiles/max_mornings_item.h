#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/profiles/profile_item.h"

namespace morvalen {

// At most `value` days with a morning session of the lecture (1 to the number of days).
class MaxMorningsItem : public BaseProfileItem {
public:
    // Value -1: inactive until its profile links it and a valid value or the enabled flag arrives.
    MaxMorningsItem() : BaseProfileItem(ProfileValue(std::int64_t{-1})) {}

    std::string className() const override { return "MaxMorningsItem"; }
    std::string getDescription() const override { return "MaxMorningsItem"; }
    // Stores an integer; re-checks the activation whatever it was given.
    void setValue(const ProfileValue& value) override { _setIntegerValue(value, true); }
    std::string checkValue() const override;
    void calculateFull(MVObject& owner, const TimeCollection& collection, LevelMatrix& levels,
                       const DayTimes& firstStart, const DayTimes& lastEnd, const std::vector<std::int64_t>& load,
                       const UsageMatrix& usage) override;
    nlohmann::ordered_json toJson() const override;
};

}  // namespace morvalen
