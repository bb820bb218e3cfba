#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvalen {

class S;
class School;
class TimeCollection;

// The rules of the time-collection settings dialog: the start of the day and the number of days
// of one collection. A change on the main collection applies to every collection of the school;
// one on another collection to that collection alone, which stays inside the main one's hours.
class TimeCollectionSettingsModel {
public:
    static constexpr int firstHour = 6;
    static constexpr int lastHour = 21;
    // Slots of a rebuilt day.
    static constexpr int defaultSlotsPerDay = 8;

    TimeCollectionSettingsModel(std::shared_ptr<TimeCollection> collection, std::shared_ptr<School> school);

    int startHour() const noexcept { return _startHour; }
    int startMinute() const noexcept { return _startMinute; }
    int startMinutes() const noexcept { return _startHour * 60 + _startMinute; }
    int days() const noexcept { return _days; }
    // Another collection than the main one: its day count is the main one's, not a choice.
    bool isSecondary() const;
    bool daysFixed() const { return isSecondary(); }

    static std::vector<int> hourChoices();
    static std::vector<int> minuteChoices();
    std::vector<int> dayChoices() const;

    // Each choice clears the error.
    void setStartHour(int hour);
    void setStartMinute(int minute);
    void setDays(int days);
    const std::optional<std::string>& error() const noexcept { return _error; }

    // Applies the values to the collection (or to every collection, from the main one). When a
    // check fails it sets the error, changes nothing and answers false.
    bool apply(const S& texts);

private:
    std::shared_ptr<TimeCollection> _main() const;

    std::shared_ptr<TimeCollection> _collection;
    std::shared_ptr<School> _school;
    int _startHour = 8;
    int _startMinute = 0;
    int _days = 5;
    std::optional<std::string> _error;
};

}  // namespace morvalen
