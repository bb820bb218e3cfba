#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "objects/profiles/profile_item.h"

namespace morvalen {

// What the weekly-stay items share: a value in hours from each day's first start to its last end,
// checked against the stay the owner's week allows.
class WeeklyStayItem : public BaseProfileItem {
public:
    // Stores an integer; re-checks the activation whatever it was given.
    void setValue(const ProfileValue& value) override { _setIntegerValue(value, true); }
    // The value in minutes (hours × 60).
    std::optional<std::int64_t> stayMinutes() const;

protected:
    // Value -1: inactive until its profile links it and a valid value or the enabled flag arrives.
    WeeklyStayItem() : BaseProfileItem(ProfileValue(std::int64_t{-1})) {}
    // "" when active, `tooLongKey` when the week cannot hold that stay, else "deactivated".
    std::string _checkStay(const std::string& tooLongKey) const;
};

}  // namespace morvalen
