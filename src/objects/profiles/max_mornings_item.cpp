/*
 * Limits the days with a morning session by handing the item's integer and the profile's morning
 * end to the lecture rule.
 */
#include "objects/profiles/max_mornings_item.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/lecture_profile_rules.h"
#include "objects/profiles/profile.h"

namespace morvalen {

std::string MaxMorningsItem::checkValue() const {
    const std::int64_t value = intValue().value_or(-1);
    // Every day may have a morning: with five days, 5 passes and 6 is an error.
    if (value > _profileDays()) return "profile_error_too_many_max_mornings";
    if (value < 1) return "deactivated";
    return "";
}

void MaxMorningsItem::calculateFull(MVObject&, const TimeCollection& collection, LevelMatrix& levels,
                                    const DayTimes& firstStart, const DayTimes&, const std::vector<std::int64_t>&,
                                    const UsageMatrix&) {
    const auto value = intValue();
    // The profile is needed for its morning end, so an unlinked item marks nothing.
    if (!value || !_profile) return;
    lecture_rules::maxMornings(*value, _profile->getMorningEnd(), collection, levels, firstStart);
}

nlohmann::ordered_json MaxMorningsItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    out["numMornings"] = intValue().value_or(-1);
    // A constant: the boundary the rule uses comes from the profile, not from this key.
    out["timeMorningEnd"] = 0;
    return out;
}

}  // namespace morvalen
