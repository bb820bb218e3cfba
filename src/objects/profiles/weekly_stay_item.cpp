/*
 * Converts a weekly stay from hours to minutes and checks it against the week of the profile's
 * time collection.
 */
#include "objects/profiles/weekly_stay_item.h"

#include "objects/profiles/profile.h"
#include "time/time_collection.h"

namespace morvalen {

std::optional<std::int64_t> WeeklyStayItem::stayMinutes() const {
    const auto hours = intValue();
    if (!hours) return std::nullopt;
    return *hours * 60;
}

std::string WeeklyStayItem::_checkStay(const std::string& tooLongKey) const {
    const auto hours = intValue();
    const auto collection = _profile ? _profile->getTimeCollection() : nullptr;
    if (!hours || !collection) return "deactivated";
    // A stay as long as the week still passes: 40 hours are 2400 minutes, refused only below 2400.
    if (*stayMinutes() > collection->getWeeklyStayMinutes()) return tooLongKey;
    if (*hours > 0) return "";
    return "deactivated";
}

}  // namespace morvalen
