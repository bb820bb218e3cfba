#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/profiles/weekly_stay_item.h"

namespace morvalen {

// At least `value` hours a week from each day's first start to its last end; a soft limit that
// discourages rather than forbids.
class StayMinItem : public WeeklyStayItem {
public:
    std::string className() const override { return "StayMinItem"; }
    std::string getName() const override { return "StayMinItem"; }
    std::string getDescription() const override { return "Minimum Weekly Stay"; }
    std::string checkValue() const override;
    void calculateFull(MVObject& owner, const TimeCollection& collection, LevelMatrix& levels,
                       const DayTimes& firstStart, const DayTimes& lastEnd, const std::vector<std::int64_t>& load,
                       const UsageMatrix& usage) override;
    nlohmann::ordered_json toJson() const override;
    std::string toString() const override;
};

}  // namespace morvalen
