#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/model_fwd.h"
#include "objects/mv_object.h"
#include "objects/profiles/profile_item.h"
#include "time/mv_time.h"

namespace morvalen {

// A named, reusable set of constraint items that teachers or group lectures point to by id:
// the base of ProfessorProfile and LectureProfile, both of entity kind "Profile". It owns its
// items, knows which are active, derives the school's time boundaries and summarises its owner's
// placed sessions per day.
class Profile : public MVObject {
public:
    ~Profile() override;

    std::string className() const override { return "Profile"; }
    std::string entityKind() const override { return "Profile"; }

    // Replaces the items with the subclass's items in its fixed order and links them.
    virtual void initItems() = 0;
    // Stores the school, derives the boundaries from its main collection, creates items when none.
    void setSchool(const std::shared_ptr<School>& school);
    std::shared_ptr<School> getSchool() const noexcept { return _school.lock(); }
    std::shared_ptr<School> documentSchool() const override { return _school.lock(); }
    // The applied collection, else the school's main collection, else none.
    std::shared_ptr<TimeCollection> getTimeCollection() const override;
    void applyTimeCollection(const std::shared_ptr<TimeCollection>& collection);
    void ensureTimeBoundaries();

    std::optional<MVTime> getMorningEnd() const { return _morningEnd; }
    std::optional<MVTime> getAfternoonStart() const { return _afternoonStart; }
    std::optional<MVTime> getLunchRangeStart() const { return _lunchRangeStart; }
    std::optional<MVTime> getLunchRangeEnd() const { return _lunchRangeEnd; }
    void setMorningEnd(std::optional<MVTime> time) { _morningEnd = time; }
    void setAfternoonStart(std::optional<MVTime> time) { _afternoonStart = time; }
    void setLunchRangeStart(std::optional<MVTime> time) { _lunchRangeStart = time; }
    void setLunchRangeEnd(std::optional<MVTime> time) { _lunchRangeEnd = time; }

    const std::vector<std::shared_ptr<ProfileItem>>& items() const noexcept { return _items; }
    const std::vector<ProfileItem*>& activeItems() const noexcept { return _activeItems; }
    // Appends the item unless that very item is active already.
    void activate(ProfileItem* item);
    void deActivate(ProfileItem* item);

    // By boundary name or item name; none when nothing matches.
    ProfileValue getValue(std::string_view name) const;
    // By boundary name or item name, converting the text by the item's type.
    virtual void setValue(std::string_view name, std::string_view text);

    // Rebuilds the per-day arrays from the owner's fixed, locked and autolocated sessions.
    void updateArrays(MVObject& owner);
    // Empty before the first updateArrays.
    UsageMatrix getUsage() const;
    const DayTimes& firstStart() const noexcept { return _firstStart; }
    const DayTimes& lastEnd() const noexcept { return _lastEnd; }
    const std::vector<std::int64_t>& load() const noexcept { return _load; }
    // Every active item's calculateFull, in order. Activating or deactivating an item while it runs
    // throws StateError.
    void calculate(MVObject& owner, const TimeCollection& collection, LevelMatrix& levels, const DayTimes& firstStart,
                   const DayTimes& lastEnd, const std::vector<std::int64_t>& load, const UsageMatrix& usage);

    virtual nlohmann::ordered_json toJson() const = 0;

protected:
    // The base construction (`withName`): empty lists, no school, no boundaries.
    explicit Profile(std::string name);
    // The list becomes `items`, in their fixed order, each linked to this profile; after their
    // construction, so building the items activates nothing.
    void _setItems(std::vector<std::shared_ptr<ProfileItem>> items);
    void _deriveTimeBoundaries();
    // The first item whose description or name (or, with byClassName, class name) equals the name in
    // upper case, with or without the suffix "ITEM".
    ProfileItem* _findItem(std::string_view name, bool byClassName) const;

    std::vector<std::shared_ptr<ProfileItem>> _items;
    std::vector<ProfileItem*> _activeItems;
    std::weak_ptr<School> _school;
    std::weak_ptr<TimeCollection> _appliedTimeCollection;
    std::optional<UsageMatrix> _usage;
    std::optional<MVTime> _morningEnd;
    std::optional<MVTime> _afternoonStart;
    std::optional<MVTime> _lunchRangeStart;
    std::optional<MVTime> _lunchRangeEnd;
    DayTimes _lastEnd;
    DayTimes _firstStart;
    std::vector<std::int64_t> _load;
    // Counts changes of the active items, so calculate notices a change made while it runs.
    std::uint64_t _activeVersion = 0;
};

// Gap helpers of the teacher items. A teaching slot is one of slot type 0; break and lunch slots,
// and slots the collection does not have, are never gaps.
// The unused teaching slots strictly between the day's first and last used slot; 0 on a free day.
int dayGapSlots(const UsageMatrix& usage, const TimeCollection& collection, int day);
// The day's gap count if `slot` were used too.
int gapSlotsAfterPlacing(const UsageMatrix& usage, const TimeCollection& collection, int day, int slot);

// Where a teacher's morning ends or afternoon begins, in minutes of the day: the profile's own
// time, or when it has none (or 00:00) the middle of the collection's day (the mean of its morning
// start and afternoon end, rounded down). A session uses the afternoon when it ends after this
// minute and the morning when it starts before it. Validation and both solvers read it so.
int dayPartThreshold(const std::optional<MVTime>& own, const TimeCollection& collection);

// A teacher's sessions in a day are counted in slots: a session weighs the slots it covers (at
// least 1), so a double lesson is two of the day's sessions. Validation, the heuristic's
// placement test and the CP-SAT model all count and compare them through these.
std::int64_t daySessionWeight(std::int64_t lengthInSlots);
// More than the day's limit; a limit of 0 or less is none.
bool tooManySessionsInDay(std::int64_t count, std::int64_t limit);
// A day that holds sessions but fewer than the minimum; a minimum of 0 or less is none.
bool tooFewSessionsInDay(std::int64_t count, std::int64_t minimum);

// A teacher's daily stay runs from the start of the day's first lesson to the end of its last, in
// minutes of the clock: breaks, lunch and the time between slots count. Longer than the limit
// (minutes; 0 or less is none) is too long. Validation, the heuristic and the CP-SAT model ask this.
bool dailyStayTooLong(std::int64_t firstStart, std::int64_t lastEnd, std::int64_t limitMinutes);

}  // namespace morvalen
