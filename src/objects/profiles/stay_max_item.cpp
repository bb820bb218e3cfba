/*
 * Caps the weekly stay: the check is left to the shared _checkStay with this item's own error key,
 * and the hours go to teacher_rules::stayMax, which marks slots impossible once the rounded stay
 * exceeds them.
 */
#include "objects/profiles/stay_max_item.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/profile.h"
#include "objects/profiles/teacher_profile_rules.h"
#include "time/time_collection.h"

namespace morvalen {

std::string StayMaxItem::checkValue() const {
    return _checkStay("profile_error_too_many_stay_max");
}

void StayMaxItem::calculateFull(MVObject&, const TimeCollection& collection, LevelMatrix& levels,
                                const DayTimes& firstStart, const DayTimes& lastEnd, const std::vector<std::int64_t>&,
                                const UsageMatrix&) {
    // Without a profile that has a school, no level is raised, even for a valid value.
    if (!_profile || !_profile->getSchool()) return;
    teacher_rules::stayMax(intValue(), collection, levels, firstStart, lastEnd);
}

nlohmann::ordered_json StayMaxItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    // A missing result is written as 0 minutes.
    out["stayMinutes"] = stayMinutes().value_or(0);
    out["numSessions"] = 0;
    return out;
}

std::string StayMaxItem::toString() const {
    const auto hours = intValue();
    if (!hours || *hours < 1) return "StayMaxItem: deactivated";
    return "StayMaxItem: max " + std::to_string(*hours) + " hours weekly stay";
}

}  // namespace morvalen
