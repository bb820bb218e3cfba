/*
 * Keeps a lecture's sessions a least number of days apart, measured as the difference of day
 * indexes. The calculation needs only the matrix and the per-day load, while the check also needs
 * a linked profile with a time collection.
 */
#include "objects/profiles/min_days_between_sessions_item.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/lecture_profile_rules.h"
#include "objects/profiles/profile.h"

namespace morvalen {

std::string MinDaysBetweenSessionsItem::checkValue() const {
    const auto value = intValue();
    if (!value || !_profile || !_profile->getTimeCollection()) return "deactivated";
    // In a week of five days the indexes differ by at most 4, so 5 can never be met and is an
    // error.
    if (*value > _profileDays() - 1) return "profile_error_too_many_days_between_sessions";
    if (*value < 1) return "deactivated";
    return "";
}

void MinDaysBetweenSessionsItem::calculateFull(MVObject&, const TimeCollection&, LevelMatrix& levels, const DayTimes&,
                                               const DayTimes&, const std::vector<std::int64_t>& load,
                                               const UsageMatrix&) {
    // No test is needed here, since the rule itself returns on a missing value or one below 1.
    lecture_rules::minDaysBetweenSessions(intValue(), levels, load);
}

nlohmann::ordered_json MinDaysBetweenSessionsItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    out["minDaysBetween"] = intValue().value_or(-1);
    return out;
}

std::string MinDaysBetweenSessionsItem::toString() const {
    const auto value = intValue();
    if (!value || *value < 1) return "MinDaysBetweenSessionsItem: deactivated";
    return "MinDaysBetweenSessionsItem: min " + std::to_string(*value) + " days between sessions";
}

}  // namespace morvalen
