/*
 * Limits a profile by a number of free mornings. The check compares the count with the profile's
 * days and the profile's morning end with the school's morning start. The calculation passes the
 * same count and morning end to the shared teacher rules, which work on the level matrix.
 */
#include "objects/profiles/free_mornings_item.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "objects/profiles/profile.h"
#include "objects/profiles/teacher_profile_rules.h"
#include "objects/school.h"
#include "time/time_collection.h"

namespace morvalen {

namespace {

// The morning start of the school's own collection; none without one or when it cannot be told.
std::optional<MVTime> schoolMorningStart(const Profile& profile) {
    const auto school = profile.getSchool();
    const auto collection = school ? school->getTimeCollection() : nullptr;
    if (!collection) return std::nullopt;
    // A failing lookup counts as no start, so checkValue skips the boundary test instead of
    // letting the exception out.
    try {
        return collection->getMorningStart();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::string FreeMorningsItem::checkValue() const {
    const std::int64_t value = intValue().value_or(-1);
    if (value > _profileDays()) return "profile_error_too_many_free_mornings";
    if (value > 0 && _profile) {
        // The stored boundary, not a freshly derived one.
        const auto morningEnd = _profile->getMorningEnd();
        const auto morningStart = schoolMorningStart(*_profile);
        // The end must lie strictly after the start: with a start of 08:00, an end of 08:00 is an
        // error and 08:05 passes. If either time is absent, the count alone decides.
        if (morningEnd && morningStart && !(*morningEnd > *morningStart)) return "profile_error_wrong_morning_end";
    }
    if (value > 0) return "";
    return "deactivated";
}

void FreeMorningsItem::calculateFull(MVObject&, const TimeCollection& collection, LevelMatrix& levels,
                                     const DayTimes& firstStart, const DayTimes& lastEnd,
                                     const std::vector<std::int64_t>&, const UsageMatrix&) {
    const auto value = intValue();
    if (!value || !_profile) return;
    teacher_rules::freeMornings(*value, _profile->getMorningEnd(), collection, levels, firstStart, lastEnd);
}

nlohmann::ordered_json FreeMorningsItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    out["numMornings"] = intValue().value_or(-1);
    out["timeMorningEnd"] = 0;
    return out;
}

}  // namespace morvalen
