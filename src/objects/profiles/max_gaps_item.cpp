/*
 * Limits the free slots between a day's sessions through the teacher rule, which reads the usage
 * matrix. Zero is a working limit here, so only negative or missing values count as off.
 */
#include "objects/profiles/max_gaps_item.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/teacher_profile_rules.h"

namespace morvalen {

std::string MaxGapsItem::checkValue() const {
    // 0 is a valid limit: no gap at all.
    if (intValue().value_or(-1) < 0) return "deactivated";
    return "";
}

void MaxGapsItem::calculateFull(MVObject&, const TimeCollection& collection, LevelMatrix& levels, const DayTimes&,
                                const DayTimes&, const std::vector<std::int64_t>&, const UsageMatrix& usage) {
    // Zero must pass, so the test is for the presence of an integer, not for its size.
    if (const auto value = intValue()) teacher_rules::maxGaps(*value, collection, levels, usage);
}

nlohmann::ordered_json MaxGapsItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    out["maxGaps"] = intValue().value_or(-1);
    out["numSessions"] = 0;
    return out;
}

std::string MaxGapsItem::toString() const {
    const std::int64_t value = intValue().value_or(-1);
    // Uses the same threshold as the check, so a limit of 0 is printed as a number.
    if (value < 0) return "Max Gaps: disabled";
    return "Max Gaps: " + std::to_string(value);
}

}  // namespace morvalen
