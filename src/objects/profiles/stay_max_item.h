#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/profiles/weekly_stay_item.h"

namespace morvalen {

// At most `value` hours a week from each day's first start to its last end.
class StayMaxItem : public WeeklyStayItem {
public:
    std::string className() const override { return "StayMaxItem"; }
    std::string getName() const override { return "StayMaxItem"; }
    std::string getDescription() const override { return "Maximum Weekly Stay"; }
    std::string checkValue() const override;
    void calculateFull(MVObject& owner, const TimeCollection& collection, LevelMatrix& levels,
                       const DayTimes& firstStart, const DayTimes& lastEnd, const std::vector<std::int64_t>& load,
                       const UsageMatrix& usage) override;
    nlohmann::ordered_json toJson() const override;
    std::string toString() const override;
};

}  // namespace morvalen
