/*
 * Limits how many sessions may follow one another without a break, using the shared teacher rule.
 * The check reads the profile's time collection, while the calculation reads the owner's, so the
 * two can work on different grids.
 */
#include "objects/profiles/max_continuous_sessions_item.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/profile.h"
#include "objects/profiles/teacher_profile_rules.h"
#include "time/time_collection.h"

namespace morvalen {

std::string MaxContinuousSessionsItem::checkValue() const {
    const auto value = intValue();
    const auto collection = _profile ? _profile->getTimeCollection() : nullptr;
    // An item without a profile or collection has no bound to compare with and is reported as off.
    // With five days, 5 passes, 6 is an error and 0 is off.
    if (!value || !collection) return "deactivated";
    // Bounded by the number of days of the collection, not by its slots.
    if (*value > collection->getDays()) return "profile_error_too_many_continuous_sessions";
    if (*value > 0) return "";
    return "deactivated";
}

void MaxContinuousSessionsItem::calculateFull(MVObject& owner, const TimeCollection&, LevelMatrix& levels,
                                              const DayTimes&, const DayTimes&, const std::vector<std::int64_t>& load,
                                              const UsageMatrix& usage) {
    // The run is judged on the owner's own grid, which shaped `usage`.
    const auto ownerCollection = owner.getTimeCollection();
    // The optional value and the pointer go on as they are, even when empty or null. The local
    // ownerCollection holds the collection during the call.
    teacher_rules::maxContinuousSessions(intValue(), ownerCollection.get(), levels, load, usage);
}

nlohmann::ordered_json MaxContinuousSessionsItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    out["maxContinuousSessions"] = intValue().value_or(-1);
    return out;
}

// Looks at the value alone, so an item with no profile, which the check calls deactivated, still
// prints its maximum.
std::string MaxContinuousSessionsItem::toString() const {
    const auto value = intValue();
    if (!value || *value < 1) return "MaxContinuousSessionsItem: deactivated";
    return "MaxContinuousSessionsItem: max " + std::to_string(*value) + " continuous sessions";
}

}  // namespace morvalen
