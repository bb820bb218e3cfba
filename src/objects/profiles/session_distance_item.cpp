/*
 * Feeds an item's minimum distance between sessions, counted in slots, to
 * lecture_rules::sessionDistance together with the first starts and the usage of the week. A value
 * below 1, or none, reads as deactivated in both the check and the text.
 */
#include "objects/profiles/session_distance_item.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/lecture_profile_rules.h"

namespace morvalen {

std::string SessionDistanceItem::checkValue() const {
    const auto value = intValue();
    // No upper bound: a distance longer than the week blocks the whole week.
    if (!value || *value < 1) return "deactivated";
    return "";
}

void SessionDistanceItem::calculateFull(MVObject&, const TimeCollection& collection, LevelMatrix& levels,
                                        const DayTimes& firstStart, const DayTimes&, const std::vector<std::int64_t>&,
                                        const UsageMatrix& usage) {
    lecture_rules::sessionDistance(intValue(), collection, levels, firstStart, usage);
}

nlohmann::ordered_json SessionDistanceItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    // No integer value is written as -1, so the key holds a number in either case; a stored 0
    // stays 0.
    out["sessionDistance"] = intValue().value_or(-1);
    return out;
}

std::string SessionDistanceItem::toString() const {
    const auto value = intValue();
    if (!value || *value < 1) return "SessionDistanceItem: deactivated";
    return "SessionDistanceItem: min " + std::to_string(*value) + " slots between sessions";
}

}  // namespace morvalen
