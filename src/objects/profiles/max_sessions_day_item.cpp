/*
 * Limits the sessions of a day through the teacher rule, which compares against the per-day load
 * and not the usage matrix.
 */
#include "objects/profiles/max_sessions_day_item.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/teacher_profile_rules.h"

namespace morvalen {

std::string MaxSessionsDayItem::checkValue() const {
    // There is no upper bound, so any positive integer is valid; 0, negative and missing values
    // switch the item off.
    if (intValue().value_or(-1) > 0) return "";
    return "deactivated";
}

void MaxSessionsDayItem::calculateFull(MVObject&, const TimeCollection& collection, LevelMatrix& levels,
                                       const DayTimes&, const DayTimes&, const std::vector<std::int64_t>& load,
                                       const UsageMatrix&) {
    // The sign is not tested here: any stored integer is passed on.
    if (const auto value = intValue()) teacher_rules::maxSessionsDay(*value, collection, levels, load);
}

nlohmann::ordered_json MaxSessionsDayItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    out["maxSessionsPerDay"] = intValue().value_or(-1);
    return out;
}

std::string MaxSessionsDayItem::toString() const {
    const std::int64_t value = intValue().value_or(-1);
    if (value <= 0) return "Max Sessions Per Day: disabled";
    return "Max Sessions Per Day: " + std::to_string(value) + " sessions";
}

}  // namespace morvalen
