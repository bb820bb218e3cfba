/*
 * Keeps a grid of wish values by day and slot, finds the worst wish over an interval, and moves
 * the grid to and from JSON. The grid takes its shape from the bound time collection or from
 * stored data, so the two may disagree and indices are checked against the grid itself. Interval
 * queries turn minutes into slots through the collection, then scan one row in _worstInSlots. The
 * collection is held weakly, so each use locks it and copes with its being gone.
 */
#include "objects/wisher.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "objects/object_writing.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/json_read.h"
#include "utils/json_text_writer.h"
#include "utils/logging_system.h"
#include "utils/saturating_math.h"

namespace morvalen {
namespace {

// A stored number as an integer: reals are truncated toward zero, and whatever lies beyond the
// 64-bit range is held at its edge, so no file value is undefined behaviour.
std::int64_t cellOf(const Json& value) {
    constexpr auto maxValue = std::numeric_limits<std::int64_t>::max();
    constexpr auto minValue = std::numeric_limits<std::int64_t>::min();
    // Unsigned is tested first because the library's is_number_integer is true for unsigned
    // numbers too. Read as signed, a stored 9223372036854775808 would turn negative; here it is
    // held at the maximum.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(maxValue) ? maxValue : static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    const double d = value.get<double>();
    // NaN compares false with both limits below, so it would otherwise reach the cast, which is
    // undefined for it.
    if (std::isnan(d)) {
        return 0;
    }
    // 2^63 as a double: anything at or beyond cannot be held.
    if (d >= 9223372036854775808.0) {
        return maxValue;
    }
    // Strictly less, unlike the upper test: -2^63 itself fits in 64 bits, while +2^63 does not.
    if (d < -9223372036854775808.0) {
        return minValue;
    }
    return static_cast<std::int64_t>(std::trunc(d));
}

}  // namespace

void Wisher::setTimeCollection(const std::shared_ptr<TimeCollection>& collection) {
    _timeCollection = collection;
    // Wishes loaded before the binding survive it; only a grid without days is filled here.
    if (_wishes.empty()) {
        timeChanged();
    }
}

void Wisher::timeChanged() {
    auto collection = _timeCollection.lock();
    if (!collection) {
        return;
    }
    // The new grid is built aside and moved in when complete, so an exception from the collection
    // leaves the old one intact.
    Grid grid(static_cast<std::size_t>(collection->getDays()));
    for (std::size_t day = 0; day < grid.size(); ++day) {
        grid[day].assign(static_cast<std::size_t>(collection->getNumSlots(static_cast<int>(day))), good);
    }
    _wishes = std::move(grid);
}

std::int64_t Wisher::getWish(int day, int slot) const {
    if (day < 0 || static_cast<std::size_t>(day) >= _wishes.size()) {
        return good;
    }
    const auto& row = _wishes[static_cast<std::size_t>(day)];
    if (slot < 0 || static_cast<std::size_t>(slot) >= row.size()) {
        return good;
    }
    return row[static_cast<std::size_t>(slot)];
}

void Wisher::setWish(int day, int slot, std::int64_t value) {
    if (day < 0 || static_cast<std::size_t>(day) >= _wishes.size()) {
        // The size is made signed before 1 is subtracted: an empty grid then prints an upper bound
        // of -1 instead of a huge unsigned number.
        LoggingSystem::logWarning("Wisher.setWish: Invalid day index " + std::to_string(day) + " (valid range: 0-" +
                                  std::to_string(static_cast<long long>(_wishes.size()) - 1) + ")");
        return;
    }
    auto& row = _wishes[static_cast<std::size_t>(day)];
    if (slot < 0 || static_cast<std::size_t>(slot) >= row.size()) {
        LoggingSystem::logWarning("Wisher.setWish: Invalid slot index " + std::to_string(slot) + " for day " +
                                  std::to_string(day) + " (valid range: 0-" +
                                  std::to_string(static_cast<long long>(row.size()) - 1) + ")");
        return;
    }
    // The value is not range-checked, and listeners are told even when it equals the old one.
    row[static_cast<std::size_t>(slot)] = value;
    notifyListeners();
}

std::int64_t Wisher::getWishForInterval(const MVInterval& interval) const {
    auto collection = _timeCollection.lock();
    const std::int64_t day = interval.getDay();
    // The day is checked here because _worstInSlots indexes the row without a check of its own.
    if (!collection || day < 0 || static_cast<std::size_t>(day) >= _wishes.size()) {
        return good;
    }
    const int dayIndex = static_cast<int>(day);
    // The last covered minute is taken before wrapping onto the day: a slot that ends at
    // midnight ends at minute 1440, and its last minute 1439 lies in that slot.
    const int first = collection->getSlotContainingHour(dayIndex, interval.getStartMinutes());
    // With slots 480-540 and 540-600, an interval ending at 540 looks up minute 539 and stays in
    // the first slot; looking up 540 would draw in the second. The saturating subtraction keeps
    // the smallest 64-bit end from overflowing.
    const int last = collection->getSlotContainingHour(dayIndex, saturatingSub(interval.getEndMinutes(), 1));
    return _worstInSlots(day, first, last);
}

std::int64_t Wisher::getWishForSlots(const MVInterval& interval, const TimeCollection& collection, int first,
                                     int last) const {
    // Collections are compared by address, not by content, since slot numbers belong to one
    // collection. An unbound or expired collection locks to null, which never equals the address,
    // so that case also goes to getWishForInterval and yields good.
    if (_timeCollection.lock().get() != &collection) return getWishForInterval(interval);
    const std::int64_t day = interval.getDay();
    if (day < 0 || static_cast<std::size_t>(day) >= _wishes.size()) return good;
    return _worstInSlots(day, first, last);
}

// Callers must pass a day that is within the grid. Both slots are inclusive, and a last slot
// before the first scans nothing and gives good.
std::int64_t Wisher::_worstInSlots(std::int64_t day, int first, int last) const {
    if (first == -1 || last == -1) {
        return good;
    }
    const auto& row = _wishes[static_cast<std::size_t>(day)];
    // Starting from good makes 0 the floor, so negative cells have no effect: a row of 1, -3 and 4
    // gives 1, as 4 is skipped and -3 loses to the start.
    std::int64_t result = good;
    // The row may be shorter than the collection's day when it came from stored data; the cells it
    // lacks count as good.
    for (int slot = first; slot <= last && static_cast<std::size_t>(slot) < row.size(); ++slot) {
        const std::int64_t value = row[static_cast<std::size_t>(slot)];
        // Larger values are not wishes (a combined value of 4 is never stored on purpose).
        if (value <= impossible) {
            result = std::max(result, value);
        }
    }
    return result;
}

Json Wisher::toJson() const {
    Json grid = Json::array();
    for (const auto& row : _wishes) {
        grid.push_back(Json(row));
    }
    Json map = Json::object();
    map["wishes"] = std::move(grid);
    return map;
}

// Must stay in step with toJson: a key added to one has to be added to the other, in the same
// place.
void Wisher::writeJson(JsonTextWriter& out) const {
    out.beginObject();
    out.member("wishes", _wishes);
    out.endObject();
}

std::shared_ptr<Wisher> Wisher::fromJson(const Json& map) {
    auto wisher = std::make_shared<Wisher>();
    try {
        const Json* wishes = findValue(map, "wishes");
        if (wishes == nullptr) {
            LoggingSystem::logWarning("Wisher.fromJson: wishes field is missing or null, creating empty wisher");
            return wisher;
        }
        if (!wishes->is_array()) {
            LoggingSystem::logWarning("Wisher.fromJson: wishes field is not a List (type: " + jsonTypeName(*wishes) +
                                      "), creating empty wisher");
            return wisher;
        }
        Grid grid;
        grid.reserve(wishes->size());
        for (const Json& dayData : *wishes) {
            // The row is added before its data is checked, so a bad day still takes its place and
            // later days keep their index: [[0,1], 5, [2]] gives the rows {0,1}, {} and {2}.
            auto& row = grid.emplace_back();
            if (!dayData.is_array()) {
                LoggingSystem::logWarning("Wisher.fromJson: Invalid day data type " + jsonTypeName(dayData) +
                                          ", using empty list");
                continue;
            }
            row.reserve(dayData.size());
            for (const Json& cell : dayData) {
                if (cell.is_number()) {
                    row.push_back(cellOf(cell));
                } else {
                    LoggingSystem::logWarning("Wisher.fromJson: Invalid slot value type " + jsonTypeName(cell) +
                                              ", defaulting to good (0)");
                    // A placeholder is stored rather than the cell skipped, or every later slot of
                    // the day would shift by one.
                    row.push_back(good);
                }
            }
        }
        // Handed over only after every day is read, so a failure midway cannot leave half a grid.
        wisher->_wishes = std::move(grid);
    } catch (const std::exception& error) {
        // No portable stack trace exists here; the failure's text is what the line carries.
        LoggingSystem::logError(std::string("Wisher.fromJson: Error deserializing wishes data: ") + error.what());
        wisher->_wishes.clear();
    }
    return wisher;
}

// The key is written even without a wisher, with null as its value. The caller must have an object
// open in the writer.
void writeWisherMember(JsonTextWriter& out, const std::shared_ptr<Wisher>& wisher) {
    out.key("wisher");
    if (wisher) {
        wisher->writeJson(out);
    } else {
        out.null();
    }
}

}  // namespace morvalen
