#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "objects/profiles/max_afternoons_item.h"
#include "objects/profiles/max_consecutive_days_item.h"
#include "objects/profiles/max_mornings_item.h"
#include "objects/profiles/min_days_between_sessions_item.h"
#include "objects/profiles/profile.h"
#include "objects/profiles/session_distance_item.h"

namespace morvalen {

// A lecture profile: five constraint items on how a lecture's sessions spread over the week,
// plus lecture options that are stored, read, written and copied.
class LectureProfile : public Profile {
public:
    explicit LectureProfile(std::string name = "");
    ~LectureProfile() override;

    std::string className() const override { return "LectureProfile"; }

    void initItems() override;

    // The items, for the solvers, validation and the profile screens.
    const std::shared_ptr<MaxConsecutiveDaysItem>& maxConsecutiveDaysItem() const noexcept {
        return _maxConsecutiveDaysItem;
    }
    const std::shared_ptr<MaxAfternoonsItem>& maxAfternoonsItem() const noexcept { return _maxAfternoonsItem; }
    const std::shared_ptr<MaxMorningsItem>& maxMorningsItem() const noexcept { return _maxMorningsItem; }
    const std::shared_ptr<MinDaysBetweenSessionsItem>& minDaysBetweenSessionsItem() const {
        return _minDaysBetweenSessionsItem;
    }
    const std::shared_ptr<SessionDistanceItem>& sessionDistanceItem() const noexcept { return _sessionDistanceItem; }

    bool distributeDays = false;
    bool concentrateDays = false;
    // Compared in lower case with "morning" and "afternoon" by the solvers.
    std::string preferredTimeOfDay;
    bool allowDoubleSessions = false;
    bool allowTripleSessions = false;
    std::int64_t maxSessionDuration = 0;
    std::int64_t minSessionDuration = 0;
    std::int64_t preferredSessionDuration = 0;
    bool allowRoomSplit = false;
    bool allowProfessorSplit = false;
    std::int64_t priority = 5;
    std::int64_t difficulty = 0;
    std::int64_t ludic = 0;

    // The flat document form: 38 keys, the items' priority and the boundaries left out.
    nlohmann::ordered_json toJson() const override;
    // A present key of the wrong type throws TypeError.
    static std::shared_ptr<LectureProfile> fromJson(const nlohmann::ordered_json& map);

private:
    std::shared_ptr<MaxConsecutiveDaysItem> _maxConsecutiveDaysItem;
    std::shared_ptr<MaxAfternoonsItem> _maxAfternoonsItem;
    std::shared_ptr<MaxMorningsItem> _maxMorningsItem;
    std::shared_ptr<MinDaysBetweenSessionsItem> _minDaysBetweenSessionsItem;
    std::shared_ptr<SessionDistanceItem> _sessionDistanceItem;
};

}  // namespace morvalen
