#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/profiles/profile_item.h"

namespace morvalen {

// At least `value` free teaching slots between a day's sessions.
class MinGapsItem : public BaseProfileItem {
public:
    // Value -1: inactive until its profile links it and a valid value or the enabled flag arrives.
    MinGapsItem() : BaseProfileItem(ProfileValue(std::int64_t{-1})) {}

    std::string className() const override { return "MinGapsItem"; }
    std::string getName() const override { return "MinGapsItem"; }
    std::string getDescription() const override { return "Min Gaps"; }
    // Stores an integer and re-checks the activation; any other value changes nothing.
    void setValue(const ProfileValue& value) override { _setIntegerValue(value, false); }
    std::string checkValue() const override;
    void calculateFull(MVObject& owner, const TimeCollection& collection, LevelMatrix& levels,
                       const DayTimes& firstStart, const DayTimes& lastEnd, const std::vector<std::int64_t>& load,
                       const UsageMatrix& usage) override;
    nlohmann::ordered_json toJson() const override;
};

}  // namespace morvalen
