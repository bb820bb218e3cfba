/*
 * Limits runs of consecutive days by passing the item's integer to the lecture rule. Unlike the
 * morning and afternoon items it needs no profile to calculate, because the rule uses no time
 * boundary.
 */
#include "objects/profiles/max_consecutive_days_item.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/lecture_profile_rules.h"

namespace morvalen {

std::string MaxConsecutiveDaysItem::checkValue() const {
    const std::int64_t value = intValue().value_or(-1);
    // The limit does not depend on the number of days.
    if (value > 4) return "profile_error_too_many_consecutive_days";
    // A missing integer was read as -1, so it counts as switched off, not as an error.
    if (value < 1) return "deactivated";
    return "";
}

void MaxConsecutiveDaysItem::calculateFull(MVObject&, const TimeCollection& collection, LevelMatrix& levels,
                                           const DayTimes& firstStart, const DayTimes&,
                                           const std::vector<std::int64_t>&, const UsageMatrix&) {
    const auto value = intValue();
    if (!value) return;
    lecture_rules::maxConsecutiveDays(*value, collection, levels, firstStart);
}

nlohmann::ordered_json MaxConsecutiveDaysItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    // Here -1 stands for a missing integer, the same substitute the check uses.
    out["numDays"] = intValue().value_or(-1);
    return out;
}

}  // namespace morvalen
