/*
 * Limits a profile by a number of free afternoons. The stored count is checked against the
 * profile's days and the school's day end, and the same count later drives the level calculation
 * in the shared teacher rules. The boundary comes from the owning profile, so without one the
 * calculation changes nothing.
 */
#include "objects/profiles/free_afternoons_item.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/profile.h"
#include "objects/profiles/teacher_profile_rules.h"
#include "objects/school.h"
#include "time/time_collection.h"

namespace morvalen {

std::string FreeAfternoonsItem::checkValue() const {
    // A missing count becomes -1, which passes the upper limit and ends as deactivated, just as 0
    // does.
    const std::int64_t value = intValue().value_or(-1);
    if (value > _profileDays()) return "profile_error_too_many__free_afternoons";
    if (value > 0 && _profile) {
        // The stored boundary, against the end of the school's own collection.
        const auto afternoonStart = _profile->getAfternoonStart();
        const auto school = _profile->getSchool();
        const auto collection = school ? school->getTimeCollection() : nullptr;
        // With a stored start of 13:00, a collection whose afternoon ends at 13:00 or earlier is
        // rejected.
        if (afternoonStart && collection && !(collection->getAfternoonEnd() > *afternoonStart)) {
            return "profile_error_wrong_afternoon_start";
        }
    }
    if (value > 0) return "";
    return "deactivated";
}

void FreeAfternoonsItem::calculateFull(MVObject&, const TimeCollection& collection, LevelMatrix& levels,
                                       const DayTimes&, const DayTimes& lastEnd, const std::vector<std::int64_t>&,
                                       const UsageMatrix&) {
    const auto value = intValue();
    if (!value || !_profile) return;
    teacher_rules::freeAfternoons(*value, _profile->getAfternoonStart(), collection, levels, lastEnd);
}

nlohmann::ordered_json FreeAfternoonsItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    out["numAfternoons"] = intValue().value_or(-1);
    out["timeAfternoon"] = 0;
    return out;
}

}  // namespace morvalen
