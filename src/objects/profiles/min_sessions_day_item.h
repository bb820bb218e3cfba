#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/profiles/profile_item.h"

namespace morvalen {

// At least `value` used slots in a day.
class MinSessionsDayItem : public BaseProfileItem {
public:
    // Value -1: inactive until its profile links it and a valid value or the enabled flag arrives.
    MinSessionsDayItem() : BaseProfileItem(ProfileValue(std::int64_t{-1})) {}

    std::string className() const override { return "MinSessionsDayItem"; }
    std::string getName() const override { return "MinSessionsDayItem"; }
    std::string getDescription() const override { return "Minimum Sessions Per Day"; }
    // Stores an integer and re-checks the activation; any other value changes nothing.
    void setValue(const ProfileValue& value) override { _setIntegerValue(value, false); }
    std::string checkValue() const override;
    void calculateFull(MVObject& owner, const TimeCollection& collection, LevelMatrix& levels,
                       const DayTimes& firstStart, const DayTimes& lastEnd, const std::vector<std::int64_t>& load,
                       const UsageMatrix& usage) override;
    nlohmann::ordered_json toJson() const override;
    std::string toString() const override;
    // Same class, value, isMust and enabled; the hash combines the same fields.
    bool equals(const ProfileItem& other) const override { return _sameSettings(other); }
    std::size_t hashCode() const override { return _settingsHash(); }
};

}  // namespace morvalen
