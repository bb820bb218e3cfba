/*
 * Limits the days with an afternoon session by handing the item's integer and the profile's
 * afternoon start to the lecture rule. The check answers with an empty string for a usable value,
 * "deactivated" or an error key.
 */
#include "objects/profiles/max_afternoons_item.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/lecture_profile_rules.h"
#include "objects/profiles/profile.h"

namespace morvalen {

std::string MaxAfternoonsItem::checkValue() const {
    const std::int64_t value = intValue().value_or(-1);
    // Up to one less than the days of the week, unlike the mornings.
    if (value > _profileDays() - 1) return "profile_error_too_many_max_afternoons";
    // A missing integer was read as -1 and ends here.
    if (value < 1) return "deactivated";
    return "";
}

void MaxAfternoonsItem::calculateFull(MVObject&, const TimeCollection& collection, LevelMatrix& levels, const DayTimes&,
                                      const DayTimes& lastEnd, const std::vector<std::int64_t>&, const UsageMatrix&) {
    const auto value = intValue();
    if (!value || !_profile) return;
    // A value of -1 marks nothing, since the rule's count of days never equals it.
    lecture_rules::maxAfternoons(*value, _profile->getAfternoonStart(), collection, levels, lastEnd);
}

nlohmann::ordered_json MaxAfternoonsItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    out["numAfternoons"] = intValue().value_or(-1);
    out["timeAfternoon"] = 0;
    return out;
}

}  // namespace morvalen
