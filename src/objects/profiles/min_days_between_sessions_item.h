#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/profiles/profile_item.h"

namespace morvalen {

// Two sessions of the lecture at least `value` days apart (the least difference of their day indexes).
class MinDaysBetweenSessionsItem : public BaseProfileItem {
public:
    // Value -1: inactive until its profile links it and a valid value or the enabled flag arrives.
    MinDaysBetweenSessionsItem() : BaseProfileItem(ProfileValue(std::int64_t{-1})) {}

    std::string className() const override { return "MinDaysBetweenSessionsItem"; }
    std::string getDescription() const override { return "Minimum Days Between Sessions"; }
    std::string getName() const override { return "MinDaysBetweenSessionsItem"; }
    // Stores an integer; re-checks the activation whatever it was given.
    void setValue(const ProfileValue& value) override { _setIntegerValue(value, true); }
    std::string checkValue() const override;
    void calculateFull(MVObject& owner, const TimeCollection& collection, LevelMatrix& levels,
                       const DayTimes& firstStart, const DayTimes& lastEnd, const std::vector<std::int64_t>& load,
                       const UsageMatrix& usage) override;
    nlohmann::ordered_json toJson() const override;
    std::string toString() const override;
};

}  // namespace morvalen
