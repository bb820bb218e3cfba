#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/mv_object.h"
#include "time/mv_interval.h"
#include "time/mv_time.h"

namespace morvalen {

class TimeCollection;
class TimeMonitor;

// Slot types are plain integers in memory and in files. Any other value is accepted and counts as
// none of the three.
using SlotType = std::int64_t;
inline constexpr SlotType slotTypeLective = 0;
inline constexpr SlotType slotTypeBreak = 1;
inline constexpr SlotType slotTypeLunch = 2;

// What a collection needs from the school that holds it: the school's collections in order, the
// first being the main collection. The School implements it; the collection's school link is one.
class TimeCollectionOwner {
public:
    virtual ~TimeCollectionOwner() = default;
    virtual std::vector<std::shared_ptr<TimeCollection>> getTimeCollections() const = 0;
};

// A week grid: per day an ordered list of slots (intervals) and a parallel list of slot types.
// The number of day lists is the number of days of the week.
//
// Held by std::shared_ptr: its intervals are shared with whoever asks for them, and the school,
// its monitor and the objects using the grid all refer to the same collection. Notifications are
// batch-aware: inside batchEdit they are merged into one sent at the end.
class TimeCollection : public MVObject {
public:
    using IntervalList = std::vector<std::shared_ptr<MVInterval>>;

    // Smallest slot that splitting, resizing, lengthening and appending may leave.
    static constexpr std::int64_t minSlotMinutes = 5;
    // First start when setNumSlots fills a day that has no slots.
    static constexpr std::int64_t emptyDayStart = 480;
    // Bound on the number of days, so a damaged "days" value cannot make unbounded work.
    static constexpr int maxDays = 1000;

    // No days. The base name is the text as passed; the collection's name is "No name" when empty.
    explicit TimeCollection(std::string_view name = "");

    std::string className() const override { return "TimeCollection"; }

    // ---- Shape of the grid (also what wish grids and profiles size themselves by) ----

    // Number of days of the week.
    int getDays() const { return static_cast<int>(_intervals.size()); }
    // Number of slots of the day; 0 when the day is out of range.
    int getNumSlots(int day) const;
    // Largest number of slots of any day; 0 without days.
    int maxSlotsPerDay() const;
    // One entry per day: true when the day has at least one slot.
    std::vector<bool> workingDays() const;
    // Number of slots of all days.
    int getWeekTotalSlots() const;

    // ---- Slots ----

    // The day's own intervals (changing one changes the collection); an empty list when the day
    // is out of range.
    const IntervalList& getTimeSlotsForDay(int day) const;
    // The slot's own interval. Throws ArgumentError "Invalid day: ..." / "Invalid slot: ...".
    std::shared_ptr<MVInterval> getInterval(int day, int slot) const;
    // The same interval's pointer as the collection keeps it, not copied: for loops that read a
    // cell's times at every slot, where copying the pointer cost more than the reading. Valid
    // while the collection's slots stay as they are.
    const std::shared_ptr<MVInterval>& intervalAt(int day, int slot) const;
    // The interval at day and slot, or nullptr when either lies outside the grid.
    std::shared_ptr<MVInterval> findInterval(std::int64_t day, std::int64_t slot) const;
    // The slot's type, after the same range test. Throws IndexError when an inconsistent
    // collection has no type for an existing slot.
    SlotType getSlotType(int day, int slot) const;
    // True when the slot exists in the slot types and is a break; never throws.
    bool isBreakSlotAt(int day, int slot) const;
    // The first slot of the day whose [start, end) holds the minute; -1 when none or out of range.
    int getSlotContainingHour(int day, std::int64_t minute) const;
    // The slot types, one list per day.
    const std::vector<std::vector<SlotType>>& slotTypes() const noexcept { return _slotTypes; }

    // ---- Times and totals ----

    std::int64_t startHour() const noexcept { return _startHour; }
    std::int64_t startMinute() const noexcept { return _startMinute; }
    std::int64_t slotDuration() const noexcept { return _slotDuration; }
    bool allEqual() const noexcept { return _allEqual; }
    // startHour:startMinute; the range errors of MVTime::fromHoursMinutes pass through.
    MVTime getMorningStart() const;
    // The latest end of the last slot of each day, wrapped onto the day; 20:00 when none.
    MVTime getAfternoonEnd() const;
    // Mean duration of all slots, rounded half away from zero; slotDuration without slots.
    std::int64_t getAverageSlotDuration() const;
    // Number of lective slots.
    int getTeachingSlotsPerWeek() const;
    // Sum of the durations of the lective slots.
    std::int64_t getWeeklyStayMinutes() const;

    // One list per day holding one empty value per slot (0, false, null) for element types that
    // have one; other element types give empty day lists.
    template <typename T>
    std::vector<std::vector<T>> getWorkingMatrix() const;

    // ---- Identity, owner and monitor ----

    std::string getName() const override { return _collectionName; }
    // Stores the text unchanged as both names; notifies nobody.
    void setName(std::string_view name) override;
    std::shared_ptr<TimeCollectionOwner> getSchool() const noexcept { return _school.lock(); }
    void setSchool(std::weak_ptr<TimeCollectionOwner> school) { _school = std::move(school); }
    // The owner when it is a school.
    std::shared_ptr<School> documentSchool() const override;
    TimeMonitor* getTimeMonitor() const noexcept { return _monitor; }
    // The latest end of the main collection's days, which appended and lengthened slots may not
    // pass; none for the main collection itself, without a school, or when that end is 0.
    std::optional<std::int64_t> mainEnd() const;

    // ---- Validity ----

    bool isValid() const;
    // Problem texts, empty for a valid collection.
    std::vector<std::string> validate() const;

    // ---- Building and repairing ----

    // Replaces the grid by `days` days of default slots and notifies. Throws ArgumentError for a
    // count outside 0 to maxDays.
    void initialize(int days);
    // Mends a grid read from a file; answers whether it changed anything. Does not notify (except
    // through initialize when there were no days).
    bool repair();

    nlohmann::ordered_json toJson() const;
    // Reads a collection, repairing empty days and falling back to seven default days when the
    // intervals cannot be read. Throws TypeError for a wrongly typed key, StateError when the
    // result is still invalid.
    static std::shared_ptr<TimeCollection> fromJson(const nlohmann::ordered_json& map);

    // ---- Editing (each refusal happens before anything changes) ----

    // Appends or removes slots at the end of the day; appended slots stop at the main end.
    void setNumSlots(int day, int count);
    // setNumSlots(day, count) for every day that has slots.
    void setSessionsPerDay(int count);
    // Only the number of entries counts: a different number of days rebuilds the grid.
    void setWorkingDays(const std::vector<bool>& days);
    // Splits the slot `offset` minutes after its start; both parts keep its type.
    void insertSlotDivider(int day, int slot, std::int64_t offset);
    // Joins slot `second` (= first + 1) into `first`, which keeps its start and type.
    void mergeSlots(int day, int first, int second);
    // Lengthens (or shortens) the slot by delta and moves every later slot of the day by delta.
    void moveSlotDivider(int day, int slot, std::int64_t delta);
    // Lengthens the last slot of the day (of every day with allEqual) by delta, not past the main end.
    void extendLastSlot(int day, std::int64_t delta);
    // With true, every day after the first becomes a copy of the first.
    void setAllEqual(bool allEqual);
    // Moves every slot of the day so that the first starts at newStart.
    void moveStart(int day, std::int64_t newStart);
    void setStartHour(std::int64_t hour);
    void setStartMinute(std::int64_t minute);
    // Appends a slot without any test; a day out of range is ignored.
    void addSlot(int day, std::int64_t start, std::int64_t duration, SlotType type = slotTypeLective);
    // Stores the type; a second lunch slot on one day is refused with StateError.
    void setSlotType(int day, int slot, SlotType type);

    // Runs the action with notifications merged into one, sent when it ends. Nested batches add
    // nothing. When the action throws, the notification its completed edits owe is still sent,
    // then the failure passes on.
    void batchEdit(const std::function<void()>& action);
    bool isInBatch() const noexcept { return _inBatch; }

    // Batch-aware: inside a batch only marks a notification as pending. Hides the base's
    // notification so every change made through the collection honours batches.
    void notifyListeners() override;

private:
    friend class TimeMonitor;

    void _validateDaySlot(int day, int slot) const;
    void _validateDay(int day) const;
    void _recalculate();
    IntervalList _defaultDay(int day) const;
    std::vector<SlotType>& _typesOfDay(int day);
    void _extendLastSlotOfDay(int day, std::int64_t delta, std::optional<std::int64_t> mainEnd);

    std::vector<IntervalList> _intervals;
    std::vector<std::vector<SlotType>> _slotTypes;
    std::int64_t _slotDuration = 60;
    std::string _collectionName = "No name";
    std::int64_t _startHour = 8;
    std::int64_t _startMinute = 0;
    bool _allEqual = true;
    TimeMonitor* _monitor = nullptr;
    bool _inBatch = false;
    bool _pendingNotification = false;
    std::weak_ptr<TimeCollectionOwner> _school;
};

namespace detail {
template <typename T>
struct IsNullable : std::false_type {};
template <typename T>
struct IsNullable<std::optional<T>> : std::true_type {};
template <typename T>
struct IsNullable<std::shared_ptr<T>> : std::true_type {};
template <typename T>
struct IsNullable<std::weak_ptr<T>> : std::true_type {};
}  // namespace detail

template <typename T>
std::vector<std::vector<T>> TimeCollection::getWorkingMatrix() const {
    std::vector<std::vector<T>> matrix(_intervals.size());
    if constexpr (std::is_arithmetic_v<T> || std::is_pointer_v<T> || detail::IsNullable<T>::value) {
        for (std::size_t day = 0; day < _intervals.size(); ++day) {
            matrix[day].assign(_intervals[day].size(), T{});
        }
    }
    return matrix;
}

}  // namespace morvalen
