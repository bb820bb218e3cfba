#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/profiles/profile_item.h"

namespace morvalen {

// At most this long a day from the first start to the last end: a time of day read as a duration.
class MaxDailyStayItem : public BaseProfileItem {
public:
    // 23:59: no practical limit.
    MaxDailyStayItem() : BaseProfileItem(ProfileValue(MVTime::fromMinutes(1439))) {}

    std::string className() const override { return "MaxDailyStayItem"; }
    std::string getName() const override { return "MaxDailyStayItem"; }
    std::string getDescription() const override { return "Maximum Daily Stay Time"; }
    ProfileValueType getType() const override { return ProfileValueType::time; }
    // Stores a time; re-checks the activation whatever it was given.
    void setValue(const ProfileValue& value) override;
    // Minutes since midnight of the time; none without a time.
    std::optional<std::int64_t> minutes() const;
    std::string checkValue() const override;
    void calculateFull(MVObject& owner, const TimeCollection& collection, LevelMatrix& levels,
                       const DayTimes& firstStart, const DayTimes& lastEnd, const std::vector<std::int64_t>& load,
                       const UsageMatrix& usage) override;
    nlohmann::ordered_json toJson() const override;
    std::string toString() const override;
};

}  // namespace morvalen
