/*
 * Limits a profile by a number of free days, checking the count and passing it to the shared
 * teacher rules.
 */
#include "objects/profiles/free_days_item.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/teacher_profile_rules.h"

namespace morvalen {

std::string FreeDaysItem::checkValue() const {
    // If _profileDays() is 5, then 6 gives the error, 5 the empty text, and 0 or no count gives
    // deactivated.
    const std::int64_t value = intValue().value_or(-1);
    if (value > _profileDays()) return "profile_error_too_many_free_days";
    if (value > 0) return "";
    return "deactivated";
}

void FreeDaysItem::calculateFull(MVObject&, const TimeCollection&, LevelMatrix& levels, const DayTimes& firstStart,
                                 const DayTimes& lastEnd, const std::vector<std::int64_t>&, const UsageMatrix&) {
    // Tests presence, not size: a stored 0 still reaches the rule.
    if (const auto value = intValue()) teacher_rules::freeDays(*value, levels, firstStart, lastEnd);
}

nlohmann::ordered_json FreeDaysItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    out["numDays"] = intValue().value_or(-1);
    return out;
}

}  // namespace morvalen
