#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "objects/profiles/profile.h"

namespace morvalen {

class MaxConsecutiveDaysItem;
class MaxAfternoonsItem;
class MaxMorningsItem;
class MinDaysBetweenSessionsItem;
class SessionDistanceItem;

// A lecture profile: five constraint items on how a lecture's sessions spread over the week,
// plus lecture options that are stored, read, written and copied.
class LectureProfile : public Profile {
public:
    explicit LectureProfile(std::string name = "");
    ~LectureProfile() override;

    std::string className() const override { return "LectureProfile"; }

    void initItems() override;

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

    nlohmann::ordered_json toJson() const override;
    static std::shared_ptr<LectureProfile> fromJson(const nlohmann::ordered_json& map);

private:
    std::shared_ptr<MaxConsecutiveDaysItem> _maxConsecutiveDaysItem;
    std::shared_ptr<MaxAfternoonsItem> _maxAfternoonsItem;
    std::shared_ptr<MaxMorningsItem> _maxMorningsItem;
    std::shared_ptr<MinDaysBetweenSessionsItem> _minDaysBetweenSessionsItem;
    std::shared_ptr<SessionDistanceItem> _sessionDistanceItem;
};

}  // namespace morvalen
