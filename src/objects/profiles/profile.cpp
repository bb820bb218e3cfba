/*
 * Implements what the concrete profiles share: the item list, the list of active items, the
 * morning and afternoon boundaries, access by name and the per-day summary of an owner's sessions.
 * Boundaries come from the time collection and the school's lunch or break, so they are derived
 * again when either is supplied. updateArrays rebuilds the day arrays, while calculate works on
 * the arrays its caller passes in and runs the active items over one shared level matrix. Standard
 * exceptions in boundary derivation and access by name are caught here, but those in calculate
 * reach the caller.
 */
#include "objects/profiles/profile.h"

#include <algorithm>
#include <exception>

#include "exceptions/errors.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/session_owner.h"
#include "objects/sessions/session.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

namespace {

// The window [start, end) in minutes of the day, widened by each slot or session that adds to it.
struct Window {
    // Both ends are set together by the first add, so they are either both present or both
    // missing.
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;

    // The result is one span, including any gap between its parts: 720-780 followed by 840-900
    // gives 720-900.
    void add(std::int64_t from, std::int64_t to) {
        if (!start || from < *start) start = from;
        if (!end || to > *end) end = to;
    }
    bool empty() const { return !start || !end; }
};

// Earliest lunch-slot start and latest lunch-slot end over the whole collection.
Window lunchSlotWindow(const TimeCollection& collection) {
    Window window;
    const auto& types = collection.slotTypes();
    for (int day = 0; day < collection.getDays(); ++day) {
        const auto& slots = collection.getTimeSlotsForDay(day);
        // Types and slots are separate structures that may differ in length. Once a day has no
        // types, later days have none either, so the scan can stop.
        if (static_cast<std::size_t>(day) >= types.size()) break;
        const auto& dayTypes = types[static_cast<std::size_t>(day)];
        for (std::size_t slot = 0; slot < slots.size() && slot < dayTypes.size(); ++slot) {
            // A lunch type alone is not enough; a null slot has no times to add.
            if (dayTypes[slot] != slotTypeLunch || !slots[slot]) continue;
            window.add(slots[slot]->getStartMinutes(), slots[slot]->getEndMinutes());
        }
    }
    return window;
}

// The span of the placed sessions of the school's pseudo-lecture with the given course-lecture id.
Window pseudoLectureWindow(const School& school, const TimeCollection& collection, std::int64_t courseLectureId) {
    Window window;
    // During a validation run the school's lectures of that course lecture come from its index.
    std::vector<std::shared_ptr<GroupLecture>> all;
    // With an index the lectures come from there and the copy stays empty. Without one, the
    // school's whole lecture list is scanned.
    auto* lookups = SchoolLookups::of(school);
    if (!lookups) all = school.getGroupLectures();
    for (const auto& lecture : lookups ? lookups->groupLecturesOfCourseLecture(courseLectureId) : all) {
        const auto& courseId = lecture->courseLectureID();
        // The id is stored as text. Text that does not parse as a number cannot equal the wanted
        // id, so such a lecture is skipped like one without an id.
        if (!courseId || text::parseDecimal(*courseId) != courseLectureId) continue;
        for (const auto& session : lecture->getSessions()) {
            if (!session || session->day < 0 || session->hour < 0) continue;
            // A length below 1 counts as one slot. A session at hour 3 with length 2 ends in slot
            // 4, one with length 0 ends in slot 3.
            const std::int64_t length = std::max<std::int64_t>(session->length(), 1);
            const std::int64_t lastSlot = session->hour + length - 1;
            if (session->day >= collection.getDays() ||
                lastSlot >= collection.getNumSlots(static_cast<int>(session->day))) {
                continue;  // the session's slots do not exist in this collection
            }
            const auto first = collection.getInterval(static_cast<int>(session->day), static_cast<int>(session->hour));
            const auto last = collection.getInterval(static_cast<int>(session->day), static_cast<int>(lastSlot));
            window.add(first->getStartMinutes(), last->getEndMinutes());
        }
    }
    return window;
}

}  // namespace

Profile::Profile(std::string name) : MVObject(std::move(name)) {}

Profile::~Profile() = default;

// The school is stored first because the derivation reads it back through getSchool. Only a weak
// reference is kept, so the profile does not keep the school alive. Passing null detaches the
// school but leaves the boundaries as they were. Existing items are kept, so their values survive
// a change of school.
void Profile::setSchool(const std::shared_ptr<School>& school) {
    _school = school;
    if (school && school->getTimeCollection()) _deriveTimeBoundaries();
    if (_items.empty()) initItems();
}

// Linking waits until the whole list is in place. Each entry must be non-null and derive from
// BaseProfileItem, because the static_cast does not check it.
void Profile::_setItems(std::vector<std::shared_ptr<ProfileItem>> items) {
    _items = std::move(items);
    for (const auto& item : _items) static_cast<BaseProfileItem&>(*item).setProfile(this);
}

// The applied collection is held weakly, so once its owner releases it the profile falls back to
// the school's collection by itself.
std::shared_ptr<TimeCollection> Profile::getTimeCollection() const {
    if (auto applied = _appliedTimeCollection.lock()) return applied;
    if (auto school = getSchool()) return school->getTimeCollection();
    return nullptr;
}

// Passing null drops the applied collection, and the boundaries are then derived from the school's
// own collection if there is one.
void Profile::applyTimeCollection(const std::shared_ptr<TimeCollection>& collection) {
    _appliedTimeCollection = collection;
    _deriveTimeBoundaries();
}

// One missing boundary is enough to derive both again, so a single value set by hand may be
// replaced or cleared. With both present nothing happens.
void Profile::ensureTimeBoundaries() {
    if (!_morningEnd || !_afternoonStart) _deriveTimeBoundaries();
}

void Profile::_deriveTimeBoundaries() {
    const auto collection = getTimeCollection();
    // Without a collection there is nothing to derive from, and the current boundaries stay.
    if (!collection) return;
    try {
        Window window = lunchSlotWindow(*collection);
        const auto school = getSchool();
        // Lunch slots in the collection take precedence. The sessions of the lunch lecture count
        // only when there are none, and those of the break lecture only when lunch gives nothing
        // either.
        if (window.empty() && school) {
            window = pseudoLectureWindow(*school, *collection, School::lunchLectureId);
            if (window.empty()) window = pseudoLectureWindow(*school, *collection, School::breakLectureId);
        }
        if (window.empty()) {
            _morningEnd.reset();
            _afternoonStart.reset();
        } else {
            // The morning ends where lunch starts and the afternoon starts where lunch ends: a
            // window of 720-780 gives 12:00 and 13:00.
            _morningEnd = MVTime::fromMinutes(*window.start);
            _afternoonStart = MVTime::fromMinutes(*window.end);
        }
    } catch (const std::exception&) {
        // The boundaries keep what they held; a profile without them simply restricts less.
    }
    // Seeds the lunch range as a zero-length range at the end of the morning. It happens only
    // while no range end is held, so later derivations do not move a range that has one.
    if (_morningEnd && !_lunchRangeEnd) {
        _lunchRangeEnd = _morningEnd;
        _lunchRangeStart = _morningEnd;
    }
}

void Profile::activate(ProfileItem* item) {
    if (!item) return;
    // The version rises only on a real change, so activating an already active item while
    // calculate runs does not make it throw.
    if (std::find(_activeItems.begin(), _activeItems.end(), item) == _activeItems.end()) {
        // The list holds bare pointers in order of activation, which is also the order calculate
        // uses; ownership lies with _items.
        _activeItems.push_back(item);
        ++_activeVersion;
    }
}

void Profile::deActivate(ProfileItem* item) {
    // Removing an item that was not active erases nothing and leaves the version alone.
    if (std::erase(_activeItems, item) > 0) ++_activeVersion;
}

ProfileItem* Profile::_findItem(std::string_view name, bool byClassName) const {
    const std::string wanted = text::toUpper(name);
    // The suffix is added to the wanted name only: "minSessionsDay" finds an item named
    // "MinSessionsDayItem", but a wanted name that ends in "Item" does not find a candidate
    // lacking it.
    const std::string wantedItem = wanted + "ITEM";
    const auto matches = [&](const std::string& candidate) {
        const std::string upper = text::toUpper(candidate);
        return upper == wanted || upper == wantedItem;
    };
    for (const auto& item : _items) {
        if (!item) continue;
        if (matches(item->getDescription()) || matches(item->getName())) return item.get();
        if (byClassName && matches(item->className())) return item.get();
    }
    return nullptr;
}

// Boundary names are compared in exact case and before the items, whose names ignore case. An
// unset boundary, an unknown name and a caught exception all give the same empty value.
ProfileValue Profile::getValue(std::string_view name) const {
    try {
        if (name == "morningEnd") return _morningEnd ? ProfileValue(*_morningEnd) : ProfileValue();
        if (name == "afternoonStart") return _afternoonStart ? ProfileValue(*_afternoonStart) : ProfileValue();
        if (name == "lunchRangeEnd") return _lunchRangeEnd ? ProfileValue(*_lunchRangeEnd) : ProfileValue();
        if (name == "lunchRangeStart") return _lunchRangeStart ? ProfileValue(*_lunchRangeStart) : ProfileValue();
        if (const ProfileItem* item = _findItem(name, false)) return item->getValue();
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error in Profile.getValue: ") + error.what());
    }
    return {};
}

// Text is parsed before anything is assigned, so when parsing throws, the old value stays and the
// error is only logged. An unknown name is ignored without a log line.
void Profile::setValue(std::string_view name, std::string_view text) {
    try {
        if (name == "morningEnd") {
            _morningEnd = MVTime::parse(text);
        } else if (name == "afternoonStart") {
            _afternoonStart = MVTime::parse(text);
        } else if (name == "lunchRangeEnd") {
            _lunchRangeEnd = MVTime::parse(text);
        } else if (name == "lunchRangeStart") {
            _lunchRangeStart = MVTime::parse(text);
        } else if (ProfileItem* item = _findItem(name, true)) {
            switch (item->getType()) {
                case ProfileValueType::integer:
                    // Text that is not a number is handed over as -1 instead of being rejected.
                    item->setValue(ProfileValue(text::parseDecimalTrimmed(text).value_or(-1)));
                    break;
                case ProfileValueType::time:
                    item->setValue(ProfileValue(MVTime::parse(text)));
                    break;
                case ProfileValueType::boolean:
                    // No item stores a flag; it is handed over as 1 or 0.
                    item->setValue(ProfileValue(std::int64_t{text::toLower(text) == "true" ? 1 : 0}));
                    break;
            }
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error in Profile.setValue: ") + error.what());
    }
}

// Starts from scratch on each call, so the arrays reflect the sessions at that moment and must be
// rebuilt after sessions change. An owner without a collection gets 5 days of 8 slots.
void Profile::updateArrays(MVObject& owner) {
    const auto collection = owner.getTimeCollection();
    const int days = collection ? collection->getDays() : 5;
    const int slots = collection ? collection->getNumSlots(0) : 8;

    _firstStart.assign(static_cast<std::size_t>(days), std::nullopt);
    _lastEnd.assign(static_cast<std::size_t>(days), std::nullopt);
    _load.assign(static_cast<std::size_t>(days), 0);
    // Every row has the length of day 0, whatever the other days hold; readers index defensively.
    _usage = UsageMatrix(static_cast<std::size_t>(days), std::vector<bool>(static_cast<std::size_t>(slots), false));

    // For an owner that holds no sessions the arrays keep their size but stay blank.
    auto* sessionOwner = dynamic_cast<SessionOwner*>(&owner);
    if (!sessionOwner) return;
    for (const auto& session : sessionOwner->getSessions()) {
        if (!session || !takesItsSlot(session->status)) continue;
        const std::int64_t day = session->day;
        const std::int64_t hour = session->hour;
        if (day < 0 || hour < 0 || day >= days) continue;
        const auto d = static_cast<std::size_t>(day);
        const std::int64_t length = std::max<std::int64_t>(session->length(), 0);

        auto& row = (*_usage)[d];
        // Marks only slots that exist in the row: with 8 slots, hour 6 and length 4, slots 6 and 7
        // are set. For an hour past the row, such as 9, the result is -1 and the loop does not
        // run, which relies on the signed arithmetic.
        const std::int64_t covered = std::min<std::int64_t>(length, static_cast<std::int64_t>(row.size()) - hour);
        for (std::int64_t i = 0; i < covered; ++i) row[static_cast<std::size_t>(hour + i)] = true;
        // The load takes the full length, so the session above adds 4 although only 2 slots are
        // marked.
        _load[d] += length;

        // A session without an interval still counts in usage and load but does not affect the
        // day's first start or last end.
        if (const auto interval = session->getInterval()) {
            const MVTime start = interval->getStart();
            const MVTime end = interval->getEnd();
            if (!_firstStart[d] || *_firstStart[d] > start) _firstStart[d] = start;
            if (!_lastEnd[d] || *_lastEnd[d] < end) _lastEnd[d] = end;
        }
    }
}

// Hands out a copy, so later updates do not change a matrix the caller already holds.
UsageMatrix Profile::getUsage() const {
    return _usage ? *_usage : UsageMatrix{};
}

void Profile::calculate(MVObject& owner, const TimeCollection& collection, LevelMatrix& levels,
                        const DayTimes& firstStart, const DayTimes& lastEnd, const std::vector<std::int64_t>& load,
                        const UsageMatrix& usage) {
    const std::uint64_t version = _activeVersion;
    // Iterates over a copy, because an item that activates or deactivates another would otherwise
    // invalidate the loop's iterators.
    const std::vector<ProfileItem*> active = _activeItems;
    for (ProfileItem* item : active) {
        item->calculateFull(owner, collection, levels, firstStart, lastEnd, load, usage);
        // Checked after each item, the last one included. What the items have written to the
        // levels by then is not undone when this throws.
        if (_activeVersion != version) {
            throw StateError("Concurrent modification of the active items of profile " + std::to_string(id) +
                             " during calculate");
        }
    }
}

}  // namespace morvalen
