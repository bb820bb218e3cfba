#include "objects/profiles/min_sessions_day_item.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "objects/profiles/teacher_profile_rules.h"
#include "objects/session_owner.h"
#include "objects/sessions/session.h"

namespace morvalen {

namespace {

// The owner's sessions in slots, placed or not: the unit of the per-day load, so that the total
// minus the load is what is still to place. (The teacher's session count in minutes would never
// match the load.)
std::int64_t sessionSlotsOf(MVObject& owner) {
    auto* sessionOwner = dynamic_cast<SessionOwner*>(&owner);
    if (!sessionOwner) return 0;
    std::int64_t slots = 0;
    for (const auto& session : sessionOwner->getSessions()) {
        if (session) slots += std::max<std::int64_t>(session->length(), 0);
    }
    return slots;
}

}  // namespace

std::string MinSessionsDayItem::checkValue() const {
    if (intValue().value_or(-1) > 0) return "";
    return "deactivated";
}

void MinSessionsDayItem::calculateFull(MVObject& owner, const TimeCollection&, LevelMatrix& levels, const DayTimes&,
                                       const DayTimes&, const std::vector<std::int64_t>& load, const UsageMatrix&) {
    const auto value = intValue();
    if (!value || *value <= 0) return;
    teacher_rules::minSessionsDay(*value, sessionSlotsOf(owner), levels, load);
}

nlohmann::ordered_json MinSessionsDayItem::toJson() const {
    auto out = BaseProfileItem::toJson();
    out["minSessionsPerDay"] = intValue().value_or(-1);
    out["numSessions"] = 0;
    return out;
}

std::string MinSessionsDayItem::toString() const {
    const std::int64_t value = intValue().value_or(-1);
    if (value <= 0) return "Min Sessions Per Day: disabled";
    return "Min Sessions Per Day: " + std::to_string(value) + " sessions";
}

}  // namespace morvalen
