/*
 * Asks for a least number of free slots between a day's sessions, through the teacher rule and the
 * usage matrix.
 */
#include "objects/profiles/min_gaps_item.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/teacher_profile_rules.h"

namespace morvalen {

std::string MinGapsItem::checkValue() const {
    // Zero counts as off here, unlike in the maximum item, because a minimum of no gaps demands
    // nothing.
    if (intValue().value_or(-1) > 0) return "";
    return "deactivated";
}

void MinGapsItem::calculateFull(MVObject&, const TimeCollection& collection, LevelMatrix& levels, const DayTimes&,
                                const DayTimes&, const std::vector<std::int64_t>&, const UsageMatrix& usage) {
    if (const auto value = intValue()) teacher_rules::minGaps(*value, collection, levels, usage);
}

nlohmann::ordered_json MinGapsItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    out["minGaps"] = intValue().value_or(-1);
    out["numSessions"] = 0;
    return out;
}

}  // namespace morvalen
