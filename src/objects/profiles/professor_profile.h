#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "objects/profiles/free_afternoons_item.h"
#include "objects/profiles/free_days_item.h"
#include "objects/profiles/free_mornings_item.h"
#include "objects/profiles/max_continuous_sessions_item.h"
#include "objects/profiles/max_daily_stay_item.h"
#include "objects/profiles/max_gaps_item.h"
#include "objects/profiles/max_sessions_day_item.h"
#include "objects/profiles/min_gaps_item.h"
#include "objects/profiles/min_sessions_day_item.h"
#include "objects/profiles/profile.h"
#include "objects/profiles/stay_max_item.h"
#include "objects/profiles/stay_min_item.h"

namespace morvalen {

// A teacher's working profile: eleven constraint items plus five plain settings.
class ProfessorProfile : public Profile {
public:
    explicit ProfessorProfile(std::string name = "");
    ~ProfessorProfile() override;

    std::string className() const override { return "ProfessorProfile"; }

    void initItems() override;

    // The items, for the solvers, validation and the profile screens.
    const std::shared_ptr<FreeAfternoonsItem>& freeAfternoonsItem() const noexcept { return _freeAfternoonsItem; }
    const std::shared_ptr<FreeDaysItem>& freeDaysItem() const noexcept { return _freeDaysItem; }
    const std::shared_ptr<FreeMorningsItem>& freeMorningsItem() const noexcept { return _freeMorningsItem; }
    const std::shared_ptr<MaxGapsItem>& maxGapsItem() const noexcept { return _maxGapsItem; }
    const std::shared_ptr<MinGapsItem>& minGapsItem() const noexcept { return _minGapsItem; }
    const std::shared_ptr<StayMaxItem>& stayMaxItem() const noexcept { return _stayMaxItem; }
    const std::shared_ptr<StayMinItem>& stayMinItem() const noexcept { return _stayMinItem; }
    const std::shared_ptr<MaxDailyStayItem>& maxDailyStayItem() const noexcept { return _maxDailyStayItem; }
    const std::shared_ptr<MaxContinuousSessionsItem>& maxContinuousSessionsItem() const {
        return _maxContinuousSessionsItem;
    }
    const std::shared_ptr<MaxSessionsDayItem>& maxSessionsDayItem() const noexcept { return _maxSessionsDayItem; }
    const std::shared_ptr<MinSessionsDayItem>& minSessionsDayItem() const noexcept { return _minSessionsDayItem; }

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
    // Minutes per day, despite the name. The setter throws ArgumentError for minutes that make no
    // time of day (1440 or more, -60 or less).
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

    // The flat document form: 54 keys, the stay values as hours and the daily stay as minutes.
    nlohmann::ordered_json toJson() const override;
    // A present key of the wrong type throws TypeError. A daily stay outside 0 to 1439 minutes is
    // brought into that range with a warning line, so one bad value does not lose the document.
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
