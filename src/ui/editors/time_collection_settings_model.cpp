/*
 * Turns a chosen start time and day count into edits of one time collection or of a whole
 * school's. The constructor derives the initial choices from the collection, the setters keep them
 * in range, and apply() works in three passes: plan each target, check the plans, then edit. No
 * collection is touched before the last check has passed, which is what lets a refusal leave
 * everything as it was. The first collection in the school's list counts as the main one.
 */
#include "ui/editors/time_collection_settings_model.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "generated/s.h"
#include "objects/school.h"
#include "time/mv_interval.h"
#include "time/mv_time.h"
#include "time/time_collection.h"
#include "ui/editors/time_collection_grid_rules.h"
#include "ui/editors/time_grid_geometry.h"

namespace morvalen {

namespace {

// The latest slot end of a collection as its afternoon end: 20:00 when it has no slots.
std::int64_t settingsAfternoonEnd(const TimeCollection& collection) {
    const std::int64_t end = latestSlotEnd(collection);
    return end == 0 ? 20 * 60 : end;
}

std::int64_t settingsMorningStart(const TimeCollection& collection) {
    return collection.getMorningStart().getDayMinute();
}

// What Apply does to one collection: rebuilt with default slots from its new start, or shifted.
struct SettingsTargetPlan {
    std::shared_ptr<TimeCollection> collection;
    // True replaces the slots with default ones; false keeps them and moves them in time.
    bool rebuilt = false;
    std::int64_t newStart = 0;
    // Minutes since midnight, not wrapped, so a value above 1440 reveals a day that would run past
    // 24:00.
    std::int64_t newEnd = 0;
};

}  // namespace

TimeCollectionSettingsModel::TimeCollectionSettingsModel(std::shared_ptr<TimeCollection> collection,
                                                         std::shared_ptr<School> school)
    : _collection(std::move(collection)), _school(std::move(school)) {
    const int start = _collection->getMorningStart().getDayMinute();
    int hour = start / 60;
    // Rounded to the nearest 5 minutes, which can reach 60: 8:58 gives 58 / 5 = 11.6, then 12 * 5
    // = 60, and the carry below makes it 9:00.
    int minute = static_cast<int>(std::lround((start % 60) / 5.0)) * 5;
    if (minute == 60) {
        ++hour;
        minute = 0;
    }
    // Only the hour is clamped; the minute stays, so 5:40 becomes 6:40.
    _startHour = std::clamp(hour, firstHour, lastHour);
    _startMinute = minute;
    if (isSecondary()) {
        // Taken from the main collection as it is, without the clamp to 5 to 7 used for a free
        // choice.
        _days = _main()->getDays();
    } else {
        _days = std::clamp(_collection->getDays(), 5, 7);
    }
}

std::shared_ptr<TimeCollection> TimeCollectionSettingsModel::_main() const {
    if (!_school) return nullptr;
    const auto all = _school->timeCollections();
    return all.empty() ? nullptr : all.front();
}

// False also without a school or with an empty one: the collection then stands alone and its day
// count is free.
bool TimeCollectionSettingsModel::isSecondary() const {
    const auto main = _main();
    return main && main != _collection;
}

std::vector<int> TimeCollectionSettingsModel::hourChoices() {
    std::vector<int> hours;
    for (int hour = firstHour; hour <= lastHour; ++hour) hours.push_back(hour);
    return hours;
}

std::vector<int> TimeCollectionSettingsModel::minuteChoices() {
    std::vector<int> minutes;
    for (int minute = 0; minute < 60; minute += 5) minutes.push_back(minute);
    return minutes;
}

std::vector<int> TimeCollectionSettingsModel::dayChoices() const {
    if (daysFixed()) return {_days};
    return {5, 6, 7};
}

void TimeCollectionSettingsModel::setStartHour(int hour) {
    _startHour = std::clamp(hour, firstHour, lastHour);
    _error.reset();
}

void TimeCollectionSettingsModel::setStartMinute(int minute) {
    // Integer division rounds down here, unlike the constructor: 58 gives 11 * 5 = 55, so no carry
    // into the hour can arise.
    _startMinute = std::clamp(minute / 5 * 5, 0, 55);
    _error.reset();
}

void TimeCollectionSettingsModel::setDays(int days) {
    if (!daysFixed()) _days = std::clamp(days, 5, 7);
    _error.reset();
}

bool TimeCollectionSettingsModel::apply(const S& texts) {
    const auto main = _main();
    const bool secondary = isSecondary();
    // For a secondary collection `_days` is the main one's count, so a differing count of its own
    // leads to a rebuild even when only the start was chosen.
    const bool daysChanged = _days != _collection->getDays();
    // A start-only change moves every collection by the same difference, so one that started
    // later than the main collection keeps its offset.
    const std::int64_t shift = startMinutes() - settingsMorningStart(*_collection);

    std::vector<std::shared_ptr<TimeCollection>> targets;
    if (secondary || !main) {
        targets.push_back(_collection);
    } else {
        targets = _school->timeCollections();
    }
    std::vector<SettingsTargetPlan> plans;
    for (const auto& target : targets) {
        if (!target) continue;
        SettingsTargetPlan plan;
        plan.collection = target;
        plan.rebuilt = daysChanged || target->getNumSlots(0) == 0;
        if (plan.rebuilt) {
            plan.newStart = startMinutes();
            // With 55-minute slots and a start at 8:00 this is 480 + 8 * 55 = 920, or 15:20.
            plan.newEnd = plan.newStart + defaultSlotsPerDay * target->slotDuration();
        } else {
            // If the main start goes from 8:00 to 7:30, the shift is -30 and a collection starting
            // at 9:00 gets 8:30. The clamp keeps the start within 0 to 1439.
            plan.newStart = std::clamp<std::int64_t>(settingsMorningStart(*target) + shift, 0, gridDayEndMinutes - 1);
            plan.newEnd = latestSlotEnd(*target) + shift;
        }
        plans.push_back(std::move(plan));
    }

    // Equal times pass both checks: a secondary collection may start and end exactly with the main
    // one. A main one without slots counts as ending at 20:00.
    if (secondary) {
        if (startMinutes() < settingsMorningStart(*main)) {
            _error = texts.timeCollectionSettingsDialogStartTimeTooEarly(main->getMorningStart().toString());
            return false;
        }
        const std::int64_t mainEnd = settingsAfternoonEnd(*main);
        if (!plans.empty() && plans.front().newEnd > mainEnd) {
            _error = texts.timeCollectionSettingsDialogEndTimeExceeds(MVTime::fromMinutes(mainEnd).toString());
            return false;
        }
    }
    for (const SettingsTargetPlan& plan : plans) {
        // An end at exactly 24:00 is allowed.
        if (plan.newEnd > gridDayEndMinutes) {
            _error = texts.timeCollectionSettingsDialogEndPastMidnight();
            return false;
        }
    }

    for (const SettingsTargetPlan& plan : plans) {
        TimeCollection& target = *plan.collection;
        target.batchEdit([&] {
            target.setStartHour(plan.newStart / 60);
            target.setStartMinute(plan.newStart % 60);
            if (plan.rebuilt) {
                target.initialize(_days);
                return;
            }
            for (int day = 0; day < target.getDays(); ++day) {
                const auto& slots = target.getTimeSlotsForDay(day);
                if (slots.empty()) continue;
                try {
                    // Each day moves from its own first slot, so days that begin at different
                    // times keep that difference.
                    target.moveStart(day, slots.front()->getStartMinutes() + shift);
                } catch (const std::exception&) {
                    // This day keeps its slots; the others still move.
                }
            }
        });
    }
    _error.reset();
    return true;
}

}  // namespace morvalen
