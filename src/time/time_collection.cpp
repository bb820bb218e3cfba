/*
 * Answers questions about a week grid of time slots, fills it with default days, mends it, and
 * turns it into JSON and back. Its state is two parallel structures, one list of intervals and one
 * list of slot types per day, and a valid grid has the same shape in both. Code that reads types
 * bounds itself by the type lists, since a loaded grid may not fit yet. Loading sets start and
 * slot length first, then reads intervals, then types, and repairs or replaces the grid last; a
 * grid that still does not fit is refused.
 */
#include "time/time_collection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/school.h"
#include "utils/json_read.h"
#include "utils/log_sink.h"
#include "utils/logging_system.h"
#include "utils/saturating_math.h"
#include "utils/text.h"

namespace morvalen {

std::shared_ptr<School> TimeCollection::documentSchool() const {
    return std::dynamic_pointer_cast<School>(_school.lock());
}

namespace {

const TimeCollection::IntervalList& emptyIntervalList() {
    // One empty list that lives as long as the program, so getTimeSlotsForDay can return a
    // reference for a day that does not exist.
    static const TimeCollection::IntervalList empty;
    return empty;
}

// The largest end of the last slot of each non-empty day; 0 when there is none.
std::int64_t latestDayEnd(const std::vector<TimeCollection::IntervalList>& days) {
    std::int64_t latest = 0;
    for (const auto& day : days) {
        if (!day.empty()) latest = std::max(latest, day.back()->getEndMinutes());
    }
    return latest;
}

}  // namespace

TimeCollection::TimeCollection(std::string_view name)
    : MVObject(std::string(name)), _collectionName(name.empty() ? "No name" : std::string(name)) {}

// ---- Shape ----

int TimeCollection::getNumSlots(int day) const {
    if (day < 0 || day >= getDays()) return 0;
    return static_cast<int>(_intervals[day].size());
}

int TimeCollection::maxSlotsPerDay() const {
    std::size_t most = 0;
    for (const auto& day : _intervals) most = std::max(most, day.size());
    return static_cast<int>(most);
}

std::vector<bool> TimeCollection::workingDays() const {
    std::vector<bool> days;
    days.reserve(_intervals.size());
    for (const auto& day : _intervals) days.push_back(!day.empty());
    return days;
}

int TimeCollection::getWeekTotalSlots() const {
    std::size_t total = 0;
    for (const auto& day : _intervals) total += day.size();
    return static_cast<int>(total);
}

// ---- Slots ----

const TimeCollection::IntervalList& TimeCollection::getTimeSlotsForDay(int day) const {
    if (day < 0 || day >= getDays()) return emptyIntervalList();
    return _intervals[day];
}

void TimeCollection::_validateDay(int day) const {
    if (day < 0 || day >= getDays()) {
        throw ArgumentError("Invalid day: " + std::to_string(day) + " (must be 0-" + std::to_string(getDays() - 1) +
                            ")");
    }
}

void TimeCollection::_validateDaySlot(int day, int slot) const {
    // The day goes first: getNumSlots answers 0 for an unknown day, so without this test a wrong
    // day would be reported as a wrong slot.
    _validateDay(day);
    const int slots = getNumSlots(day);
    if (slot < 0 || slot >= slots) {
        throw ArgumentError("Invalid slot: " + std::to_string(slot) + " (must be 0-" + std::to_string(slots - 1) + ")");
    }
}

std::shared_ptr<MVInterval> TimeCollection::getInterval(int day, int slot) const {
    return intervalAt(day, slot);
}

const std::shared_ptr<MVInterval>& TimeCollection::intervalAt(int day, int slot) const {
    // Asked at every slot a check looks at: the common case answers before the checks that throw.
    if (day >= 0 && static_cast<std::size_t>(day) < _intervals.size()) {
        const auto& slots = _intervals[static_cast<std::size_t>(day)];
        if (slot >= 0 && static_cast<std::size_t>(slot) < slots.size()) return slots[static_cast<std::size_t>(slot)];
    }
    _validateDaySlot(day, slot);
    return _intervals[day][slot];
}

std::shared_ptr<MVInterval> TimeCollection::findInterval(std::int64_t day, std::int64_t slot) const {
    // Compared in 64 bits, and the day before its slots, so the casts lose nothing. With a 32-bit
    // int, day 4294967296 narrowed first would become day 0 and find a slot.
    if (day < 0 || slot < 0 || day >= getDays() || slot >= getNumSlots(static_cast<int>(day))) return nullptr;
    return getInterval(static_cast<int>(day), static_cast<int>(slot));
}

SlotType TimeCollection::getSlotType(int day, int slot) const {
    _validateDaySlot(day, slot);
    // An unrepaired collection may have fewer types than slots; answer an error, never read past the list.
    if (static_cast<std::size_t>(day) >= _slotTypes.size() ||
        static_cast<std::size_t>(slot) >= _slotTypes[day].size()) {
        throw IndexError("No slot type for day " + std::to_string(day) + ", slot " + std::to_string(slot));
    }
    return _slotTypes[day][slot];
}

bool TimeCollection::isBreakSlotAt(int day, int slot) const {
    if (day < 0 || static_cast<std::size_t>(day) >= _slotTypes.size()) return false;
    const auto& types = _slotTypes[day];
    if (slot < 0 || static_cast<std::size_t>(slot) >= types.size()) return false;
    return types[slot] == slotTypeBreak;
}

int TimeCollection::getSlotContainingHour(int day, std::int64_t minute) const {
    if (day < 0 || day >= getDays()) return -1;
    const auto& slots = _intervals[day];
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // The end is exclusive: with slots 480-540 and 540-600, minute 540 gives index 1. The
        // argument is in minutes despite the method's name, and it is not wrapped onto the day. A
        // minute in a gap matches no slot.
        if (slots[i]->getStartMinutes() <= minute && minute < slots[i]->getEndMinutes()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ---- Times and totals ----

MVTime TimeCollection::getMorningStart() const {
    // Reads the stored start fields, not the first slot, so the two can differ: moveStart writes
    // slot starts and leaves these fields alone.
    return MVTime::fromHoursMinutes(_startHour, _startMinute);
}

MVTime TimeCollection::getAfternoonEnd() const {
    const std::int64_t latest = latestDayEnd(_intervals);
    // 0 stands for a week without slots, hence the fixed 20:00. Other ends wrap: 1020 gives 17:00
    // and 1500 gives 01:00.
    if (latest == 0) return MVTime::fromHoursMinutes(20, 0);
    return MVTime::fromMinutes(latest);
}

std::int64_t TimeCollection::getAverageSlotDuration() const {
    long double sum = 0;
    std::size_t count = 0;
    for (const auto& day : _intervals) {
        for (const auto& slot : day) {
            sum += static_cast<long double>(slot->getDurationMinutes());
            ++count;
        }
    }
    if (count == 0) return _slotDuration;
    // Real arithmetic: a sum of stored durations may exceed 64 bits.
    const long double mean = std::round(sum / static_cast<long double>(count));
    // Casting a value beyond the 64-bit range is undefined, so the mean is clamped first. Where
    // long double is no wider than double, this constant rounds up to 2^63, and >= still keeps
    // that value from the cast.
    constexpr long double highest = 9223372036854775807.0L;
    if (mean >= highest) return std::numeric_limits<std::int64_t>::max();
    if (mean <= -highest) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(mean);
}

int TimeCollection::getTeachingSlotsPerWeek() const {
    int count = 0;
    for (const auto& day : _slotTypes) {
        count += static_cast<int>(std::count(day.begin(), day.end(), slotTypeLective));
    }
    return count;
}

std::int64_t TimeCollection::getWeeklyStayMinutes() const {
    std::int64_t total = 0;
    // Only cells with both a slot and a type take part, so the shorter list decides. Five days of
    // eight lective 60-minute slots give 2400.
    const std::size_t days = std::min(_intervals.size(), _slotTypes.size());
    for (std::size_t d = 0; d < days; ++d) {
        const std::size_t slots = std::min(_intervals[d].size(), _slotTypes[d].size());
        for (std::size_t s = 0; s < slots; ++s) {
            if (_slotTypes[d][s] == slotTypeLective) {
                total = saturatingAdd(total, _intervals[d][s]->getDurationMinutes());
            }
        }
    }
    return total;
}

// ---- Identity, owner and monitor ----

void TimeCollection::setName(std::string_view name) {
    _name = std::string(name);
    _collectionName = std::string(name);
}

std::optional<std::int64_t> TimeCollection::mainEnd() const {
    auto school = getSchool();
    if (!school) return std::nullopt;
    const auto collections = school->getTimeCollections();
    // The first collection in the school's list sets the limit for the others and has none itself.
    // It is recognised by object identity, not by id or name.
    if (collections.empty() || !collections.front() || collections.front().get() == this) return std::nullopt;
    const std::int64_t latest = latestDayEnd(collections.front()->_intervals);
    // A main collection without slots must not hold the others to minute 0, so it sets no limit.
    if (latest == 0) return std::nullopt;
    return latest;
}

// ---- Validity ----

bool TimeCollection::isValid() const {
    // True exactly when validate returns an empty list, so a change to one belongs in the other
    // too. Each day needs a slot: a week with one empty day is invalid.
    if (_intervals.empty()) return false;
    if (_slotTypes.size() != _intervals.size()) return false;
    for (std::size_t d = 0; d < _intervals.size(); ++d) {
        if (_intervals[d].empty() || _slotTypes[d].size() != _intervals[d].size()) return false;
    }
    return true;
}

std::vector<std::string> TimeCollection::validate() const {
    std::vector<std::string> problems;
    if (_intervals.empty()) {
        problems.emplace_back("TimeCollection has 0 days");
        return problems;
    }
    for (std::size_t d = 0; d < _intervals.size(); ++d) {
        if (_intervals[d].empty()) problems.push_back("Day " + std::to_string(d) + " has 0 slots");
    }
    if (_slotTypes.size() != _intervals.size()) {
        problems.push_back("slotTypes length (" + std::to_string(_slotTypes.size()) + ") != intervals length (" +
                           std::to_string(_intervals.size()) + ")");
    }
    const std::size_t both = std::min(_slotTypes.size(), _intervals.size());
    for (std::size_t d = 0; d < both; ++d) {
        if (_slotTypes[d].size() != _intervals[d].size()) {
            problems.push_back("Day " + std::to_string(d) + ": slotTypes length (" +
                               std::to_string(_slotTypes[d].size()) + ") != intervals length (" +
                               std::to_string(_intervals[d].size()) + ")");
        }
    }
    return problems;
}

// ---- Building and repairing ----

TimeCollection::IntervalList TimeCollection::_defaultDay(int day) const {
    IntervalList slots;
    // Saturating, since fromJson takes start and slot length from the file without a range test of
    // its own. With start 8:30 and 50-minute slots, the eight starts run from 510 to 860 and the
    // day ends at 910.
    const std::int64_t first = saturatingAdd(saturatingMul(_startHour, 60), _startMinute);
    for (int i = 0; i < 8; ++i) {
        const std::int64_t start = saturatingAdd(first, saturatingMul(i, _slotDuration));
        slots.push_back(std::make_shared<MVInterval>(day, start, _slotDuration));
    }
    return slots;
}

void TimeCollection::initialize(int days) {
    if (days < 0 || days > maxDays) {
        throw ArgumentError("Number of days must be between 0 and " + std::to_string(maxDays) + ", got " +
                            std::to_string(days));
    }
    // Built aside and moved in at the end, so a failure while building leaves the old grid whole.
    // The old interval objects are dropped, not reused.
    std::vector<IntervalList> intervals;
    std::vector<std::vector<SlotType>> types;
    intervals.reserve(days);
    types.reserve(days);
    for (int d = 0; d < days; ++d) {
        intervals.push_back(_defaultDay(d));
        types.emplace_back(intervals.back().size(), slotTypeLective);
    }
    _intervals = std::move(intervals);
    _slotTypes = std::move(types);
    notifyListeners();
}

bool TimeCollection::repair() {
    if (_intervals.empty()) {
        initialize(7);
        return true;
    }
    // The order matters: empty days are filled first, then the number of type lists is matched,
    // then the length of each, because the later steps measure against the intervals.
    bool changed = false;
    for (std::size_t d = 0; d < _intervals.size(); ++d) {
        if (!_intervals[d].empty()) continue;
        // The repair day is fixed, whatever the collection's own start and slot length say.
        for (std::int64_t start = 480; start < 1020; start += 60) {
            _intervals[d].push_back(std::make_shared<MVInterval>(static_cast<std::int64_t>(d), start, 60));
        }
        // Stored types of a day that had no slots cannot belong to the new ones, so they are
        // overwritten. A day beyond the type lists gets its list in the next step.
        if (d < _slotTypes.size()) _slotTypes[d].assign(_intervals[d].size(), slotTypeLective);
        changed = true;
    }
    if (_slotTypes.size() != _intervals.size()) {
        std::vector<std::vector<SlotType>> rebuilt;
        rebuilt.reserve(_intervals.size());
        for (std::size_t d = 0; d < _intervals.size(); ++d) {
            if (d < _slotTypes.size()) {
                rebuilt.push_back(std::move(_slotTypes[d]));
            } else {
                rebuilt.emplace_back(_intervals[d].size(), slotTypeLective);
            }
        }
        _slotTypes = std::move(rebuilt);
        changed = true;
    }
    for (std::size_t d = 0; d < _intervals.size(); ++d) {
        // The step above made both outer lists equally long, so the index holds. A day whose count
        // differs loses all its types, not just the surplus: seven types for eight slots become
        // eight lective ones.
        if (_slotTypes[d].size() != _intervals[d].size()) {
            _slotTypes[d].assign(_intervals[d].size(), slotTypeLective);
            changed = true;
        }
    }
    return changed;
}

nlohmann::ordered_json TimeCollection::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = _collectionName;
    json["slotDuration"] = _slotDuration;
    json["allEqual"] = _allEqual;
    json["startHour"] = _startHour;
    json["startMinute"] = _startMinute;
    json["days"] = getDays();
    Json intervals = Json::array();
    for (const auto& day : _intervals) {
        Json slots = Json::array();
        for (const auto& slot : day) slots.push_back(slot->toJson());
        intervals.push_back(std::move(slots));
    }
    json["intervals"] = std::move(intervals);
    Json types = Json::array();
    for (const auto& day : _slotTypes) types.push_back(Json(day));
    json["slotTypes"] = std::move(types);
    json["masterID"] = nullptr;
    return json;
}

namespace {

// The start of the first slot of the first day, when the stored grid has one: (hour, minute);
// 08:00 when an element on the way has the wrong type.
std::pair<std::int64_t, std::int64_t> startFromIntervals(const Json& intervals) {
    const std::pair<std::int64_t, std::int64_t> fallback{8, 0};
    if (intervals.empty()) return fallback;
    const Json& firstDay = intervals.front();
    if (!firstDay.is_array()) return fallback;
    if (firstDay.empty()) return fallback;
    const Json& firstSlot = firstDay.front();
    if (!firstSlot.is_object()) return fallback;
    auto it = firstSlot.find("startMinutes");
    if (it == firstSlot.end() || !it->is_number_integer()) return fallback;
    std::int64_t start = 0;
    // The JSON library stores parsed non-negative integers as unsigned, so both kinds are handled.
    // A value above the signed maximum would turn negative in the cast, hence the fallback.
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return fallback;
        start = static_cast<std::int64_t>(u);
    } else {
        start = it->get<std::int64_t>();
    }
    return {floorDiv(start, 60), floorMod(start, 60)};
}

}  // namespace

std::shared_ptr<TimeCollection> TimeCollection::fromJson(const nlohmann::ordered_json& map) {
    const std::string name = readText(map, "name", "No name");
    auto collection = std::make_shared<TimeCollection>(name);
    collection->id = readInt(map, "id", 0);
    collection->_collectionName = name;
    const std::string idText = std::to_string(collection->id);

    // Start and slot length must be set before any initialize call below, as the default slots are
    // computed from them.
    collection->_slotDuration = readInt(map, "slotDuration", 60);
    collection->_allEqual = readBool(map, "allEqual", true);

    const auto startHour = readOptionalInt(map, "startHour");
    const auto startMinute = readOptionalInt(map, "startMinute");
    const Json* intervals = readList(map, "intervals");
    const std::int64_t days = readInt(map, "days", 7);
    // A stored hour wins, and a stored minute counts only beside one. Without an hour the start
    // comes from the first slot, and without intervals either, the default 8:00 stays.
    if (startHour) {
        collection->_startHour = *startHour;
        collection->_startMinute = startMinute.value_or(0);
    } else if (intervals) {
        std::tie(collection->_startHour, collection->_startMinute) = startFromIntervals(*intervals);
    }

    if (!intervals) {
        // Tested here although initialize tests too: the cast to int could bring a huge count back
        // into range, and a bad file is answered with FormatError instead of ArgumentError.
        if (days < 0 || days > maxDays) {
            throw FormatError("TimeCollection " + idText + ": invalid number of days " + std::to_string(days));
        }
        // With startHour 9, slotDuration 45 and days 5 this makes five days of eight slots from
        // 09:00 to 15:00. Types read further down replace the lective ones made here, so they must
        // come eight to a day.
        collection->initialize(static_cast<int>(days));
    }

    // A failure is kept and dealt with after the types are read; defaults built at once would get
    // the file's types laid over them, which need not fit.
    std::optional<std::string> failure;
    bool foundEmptyDay = false;
    if (intervals) {
        try {
            std::vector<IntervalList> loaded;
            for (const Json& dayJson : *intervals) {
                if (!dayJson.is_array()) {
                    throw TypeError("Day entry of type '" + jsonTypeName(dayJson) + "' is not a List");
                }
                IntervalList slots;
                slots.reserve(dayJson.size());
                for (const Json& slotJson : dayJson) {
                    slots.push_back(std::make_shared<MVInterval>(MVInterval::fromJson(slotJson)));
                }
                loaded.push_back(std::move(slots));
            }
            collection->_intervals = std::move(loaded);
            for (std::size_t d = 0; d < collection->_intervals.size(); ++d) {
                if (collection->_intervals[d].empty()) {
                    foundEmptyDay = true;
                    LogSink::write("WARNING: TimeCollection " + idText + ": Day " + std::to_string(d) +
                                   " has 0 slots, will initialize with defaults");
                }
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }

    if (const Json* types = readList(map, "slotTypes")) {
        std::vector<std::vector<SlotType>> loaded;
        loaded.reserve(types->size());
        for (const Json& dayTypes : *types) {
            // No try block surrounds this part, so a wrong type list reaches the caller as an
            // exception instead of leading to default days.
            if (!dayTypes.is_array()) throwTypeError("slotTypes", dayTypes, "List<int>");
            std::vector<SlotType> dayList;
            dayList.reserve(dayTypes.size());
            for (const Json& type : dayTypes) {
                if (!type.is_number_integer()) throwTypeError("slotTypes", type, "int");
                if (type.is_number_unsigned() &&
                    type.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<SlotType>::max())) {
                    throwTypeError("slotTypes", type, "int");
                }
                dayList.push_back(type.get<SlotType>());
            }
            loaded.push_back(std::move(dayList));
        }
        collection->_slotTypes = std::move(loaded);
    }

    // Waits until the types are loaded, because repair fits them to the slots. It runs only when a
    // day was empty; if every day has slots but the types do not match them, the grid goes
    // unmended to the final check.
    if (intervals && !failure && foundEmptyDay) {
        try {
            collection->repair();
            LoggingSystem::logWarning("TimeCollection " + idText + ": Repaired " +
                                      std::to_string(collection->getDays()) + " days with default slots");
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }

    if (failure) {
        LoggingSystem::logError("TimeCollection " + idText + ": Failed to load intervals: " + *failure +
                                ". Initializing with defaults.");
        // Replaces slots and types together, so nothing of the stored grid remains; the start and
        // slot length read above still shape the seven days.
        collection->initialize(7);
    }

    // Catches what was not mended, such as a "days" of 0, an empty intervals list, or types of
    // another shape than the slots.
    if (!collection->isValid()) {
        LoggingSystem::logError("TimeCollection " + idText +
                                ": Validation failed after loading: " + text::join(collection->validate(), ", "));
        throw StateError("TimeCollection " + idText + " is invalid after deserialization");
    }
    return collection;
}

}  // namespace morvalen
