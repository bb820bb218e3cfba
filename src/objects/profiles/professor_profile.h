#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "objects/profiles/profile.h"

namespace morvalen {

class FreeAfternoonsItem;
class FreeDaysItem;
class FreeMorningsItem;
class MaxGapsItem;
class MinGapsItem;
class StayMaxItem;
class StayMinItem;
class MaxDailyStayItem;
class MaxContinuousSessionsItem;
class MaxSessionsDayItem;
class MinSessionsDayItem;

// A teacher's working profile: eleven constraint items plus five plain settings.
class ProfessorProfile : public Profile {
public:
    explicit ProfessorProfile(std::string name = "");
    ~ProfessorProfile() override;

    std::string className() const override { return "ProfessorProfile"; }

    void initItems() override;

    // Stored and written back.
    std::int64_t exactCenterPermanenceHours = 0;
    bool compactSessions = false;
    bool balancedDays = false;
    // Any value below 1 means no limit.
    std::int64_t maxSessions = -1;
    std::int64_t maxConsecutiveDays = 0;

    // Flat accessors of the items' values (each setter re-checks the item's activation).
    std::int64_t freeAfternoons() const;
    void setFreeAfternoons(std::int64_t value);
    std::int64_t freeDays() const;
    void setFreeDays(std::int64_t value);
    std::int64_t freeMornings() const;
    void setFreeMornings(std::int64_t value);
    std::int64_t maxGaps() const;
    void setMaxGaps(std::int64_t value);
    std::int64_t minGaps() const;
    void setMinGaps(std::int64_t value);
    std::int64_t maxPermanenceHours() const;
    void setMaxPermanenceHours(std::int64_t hours);
    std::int64_t minPermanenceHours() const;
    void setMinPermanenceHours(std::int64_t hours);
    // Minutes per day, despite the name.
    std::int64_t maxDailyPermanenceHours() const;
    void setMaxDailyPermanenceHours(std::int64_t minutes);
    std::int64_t maxContinuousSessions() const;
    void setMaxContinuousSessions(std::int64_t value);
    std::int64_t maxDailySessions() const;
    void setMaxDailySessions(std::int64_t value);
    std::int64_t minDailySessions() const;
    void setMinDailySessions(std::int64_t value);

    // "maxSessions" (exact case) sets maxSessions; any other name goes to Profile::setValue.
    void setValue(std::string_view name, std::string_view text) override;

    nlohmann::ordered_json toJson() const override;
    static std::shared_ptr<ProfessorProfile> fromJson(const nlohmann::ordered_json& map);

private:
    std::shared_ptr<FreeAfternoonsItem> _freeAfternoonsItem;
    std::shared_ptr<FreeDaysItem> _freeDaysItem;
    std::shared_ptr<FreeMorningsItem> _freeMorningsItem;
    std::shared_ptr<MaxGapsItem> _maxGapsItem;
    std::shared_ptr<MinGapsItem> _minGapsItem;
    std::shared_ptr<StayMaxItem> _stayMaxItem;
    std::shared_ptr<StayMinItem> _stayMinItem;
    std::shared_ptr<MaxDailyStayItem> _maxDailyStayItem;
    std::shared_ptr<MaxContinuousSessionsItem> _maxContinuousSessionsItem;
    std::shared_ptr<MaxSessionsDayItem> _maxSessionsDayItem;
    std::shared_ptr<MinSessionsDayItem> _minSessionsDayItem;
};

}  // namespace morvalen
