/*
 * Asks for a minimum weekly stay: the check is left to the shared _checkStay with this item's own
 * error key, and the hours go to teacher_rules::stayMin, which marks slots discouraged while the
 * rounded stay is below them.
 */
#include "objects/profiles/stay_min_item.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/profile.h"
#include "objects/profiles/teacher_profile_rules.h"
#include "time/time_collection.h"

namespace morvalen {

std::string StayMinItem::checkValue() const {
    return _checkStay("profile_error_too_many_stay_min");
}

void StayMinItem::calculateFull(MVObject&, const TimeCollection& collection, LevelMatrix& levels,
                                const DayTimes& firstStart, const DayTimes& lastEnd, const std::vector<std::int64_t>&,
                                const UsageMatrix&) {
    // Without a profile that has a school, no level is raised, even for a valid value.
    if (!_profile || !_profile->getSchool()) return;
    teacher_rules::stayMin(intValue(), collection, levels, firstStart, lastEnd);
}

nlohmann::ordered_json StayMinItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    out["stayMinutes"] = stayMinutes().value_or(0);
    out["numSessions"] = 0;
    // Fixed to true, whatever the value or the flags.
    out["isYellow"] = true;
    return out;
}

std::string StayMinItem::toString() const {
    const auto hours = intValue();
    if (!hours || *hours < 1) return "StayMinItem: deactivated";
    return "StayMinItem: min " + std::to_string(*hours) + " hours weekly stay (soft constraint)";
}

}  // namespace morvalen
