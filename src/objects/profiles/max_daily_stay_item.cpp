/*
 * Limits the time between a day's first start and last end. The limit is held as a time of day and
 * turned into minutes since midnight for the check and the rule, so 08:05 means 485 minutes.
 */
#include "objects/profiles/max_daily_stay_item.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "objects/profiles/profile.h"
#include "objects/profiles/teacher_profile_rules.h"

namespace morvalen {

void MaxDailyStayItem::setValue(const ProfileValue& value) {
    // A value of another type leaves the stored time in place.
    if (std::holds_alternative<MVTime>(value)) _value = value;
    _updateProfileActivation();
}

std::optional<std::int64_t> MaxDailyStayItem::minutes() const {
    if (const auto* time = std::get_if<MVTime>(&_value)) return time->getDayMinute();
    return std::nullopt;
}

std::string MaxDailyStayItem::checkValue() const {
    // 00:00 would forbid every day; it switches the item off instead.
    if (minutes().value_or(0) != 0) return "";
    return "deactivated";
}

void MaxDailyStayItem::calculateFull(MVObject&, const TimeCollection& collection, LevelMatrix& levels,
                                     const DayTimes& firstStart, const DayTimes& lastEnd,
                                     const std::vector<std::int64_t>&, const UsageMatrix&) {
    const auto limit = minutes();
    // Repeats the check's treatment of 00:00, so a zero limit never reaches the rule.
    if (!limit || *limit == 0) return;
    if (!_profile || !_profile->getSchool()) return;
    teacher_rules::maxDailyStay(*limit, collection, levels, firstStart, lastEnd);
}

nlohmann::ordered_json MaxDailyStayItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    // 0 can mean 00:00 or no time at all; the null in timeValue tells them apart.
    out["maxDailyStayMinutes"] = minutes().value_or(0);
    const auto* time = std::get_if<MVTime>(&_value);
    out["timeValue"] = time ? time->toJson() : nlohmann::ordered_json(nullptr);
    return out;
}

std::string MaxDailyStayItem::toString() const {
    const auto* time = std::get_if<MVTime>(&_value);
    if (!time) return "MaxDailyStayItem: deactivated";
    char minute[8];
    // Two digits keep the leading zero: 485 minutes leave 5 past the hour, printed as "05".
    std::snprintf(minute, sizeof minute, "%02d", time->getDayMinute() % 60);
    return "MaxDailyStayItem: max " + std::to_string(time->getHour()) + ":" + minute + " daily stay";
}

}  // namespace morvalen
