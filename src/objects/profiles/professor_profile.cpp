/*
 * Turns a teacher profile into a flat JSON document and back, and gives each constraint item a
 * plain integer accessor pair. Two tables tie a document key to its getter, its setter and the
 * item behind it; toJson and fromJson walk the same tables, so reading and writing agree on keys
 * and order. The values live in the items, not in the profile, so an accessor needs initItems to
 * have run, which the constructor ensures. The remaining plain settings are read and written
 * directly between and after the tables.
 */
#include "objects/profiles/professor_profile.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/free_afternoons_item.h"
#include "objects/profiles/free_days_item.h"
#include "objects/profiles/free_mornings_item.h"
#include "objects/profiles/max_continuous_sessions_item.h"
#include "objects/profiles/max_daily_stay_item.h"
#include "objects/profiles/max_gaps_item.h"
#include "objects/profiles/max_sessions_day_item.h"
#include "objects/profiles/min_gaps_item.h"
#include "objects/profiles/min_sessions_day_item.h"
#include "objects/profiles/stay_max_item.h"
#include "objects/profiles/stay_min_item.h"
#include "utils/json_read.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {

namespace {

// 23 * 60 + 59, the last minute that still has a time of day; 1440 would be hour 24.
constexpr std::int64_t lastMinuteOfDay = 1439;

// One group of flat keys: the value key, its accessor pair and the item behind it.
struct ItemKeys {
    // Names the value in the document and is also handed to the flag helpers, so a changed key
    // affects the flags as well as the value.
    const char* key;
    std::int64_t (ProfessorProfile::*get)() const;
    void (ProfessorProfile::*set)(std::int64_t);
    // A plain function pointer, because the item accessors return shared pointers to different
    // classes and one member pointer type could not hold them all.
    BaseProfileItem* (*item)(const ProfessorProfile&);
};

// Instantiated once per item accessor. The function converts the concrete item pointer to
// BaseProfileItem*, which gives the table entries a common signature. The result is a bare
// pointer; the profile keeps the ownership.
template <auto Member>
BaseProfileItem* itemOf(const ProfessorProfile& profile) {
    return (profile.*Member)().get();
}

// The groups before "exactCenterPermanenceHours" and those after it, in the order of the document.
const ItemKeys leadingGroups[] = {
    {"freeAfternoons", &ProfessorProfile::freeAfternoons, &ProfessorProfile::setFreeAfternoons,
     &itemOf<&ProfessorProfile::freeAfternoonsItem>},
    {"freeDays", &ProfessorProfile::freeDays, &ProfessorProfile::setFreeDays, &itemOf<&ProfessorProfile::freeDaysItem>},
    {"freeMornings", &ProfessorProfile::freeMornings, &ProfessorProfile::setFreeMornings,
     &itemOf<&ProfessorProfile::freeMorningsItem>},
    {"maxGaps", &ProfessorProfile::maxGaps, &ProfessorProfile::setMaxGaps, &itemOf<&ProfessorProfile::maxGapsItem>},
    {"minGaps", &ProfessorProfile::minGaps, &ProfessorProfile::setMinGaps, &itemOf<&ProfessorProfile::minGapsItem>},
    {"maxPermanenceHours", &ProfessorProfile::maxPermanenceHours, &ProfessorProfile::setMaxPermanenceHours,
     &itemOf<&ProfessorProfile::stayMaxItem>},
    {"minPermanenceHours", &ProfessorProfile::minPermanenceHours, &ProfessorProfile::setMinPermanenceHours,
     &itemOf<&ProfessorProfile::stayMinItem>},
    {"maxDailyPermanenceHours", &ProfessorProfile::maxDailyPermanenceHours,
     &ProfessorProfile::setMaxDailyPermanenceHours, &itemOf<&ProfessorProfile::maxDailyStayItem>},
};
// Kept apart from the leading table only so that one plain setting can be written between the two.
// Moving an entry from one table to the other changes the key order of the document.
const ItemKeys trailingGroups[] = {
    {"maxContinuousSessions", &ProfessorProfile::maxContinuousSessions, &ProfessorProfile::setMaxContinuousSessions,
     &itemOf<&ProfessorProfile::maxContinuousSessionsItem>},
    {"maxDailySessions", &ProfessorProfile::maxDailySessions, &ProfessorProfile::setMaxDailySessions,
     &itemOf<&ProfessorProfile::maxSessionsDayItem>},
    {"minDailySessions", &ProfessorProfile::minDailySessions, &ProfessorProfile::setMinDailySessions,
     &itemOf<&ProfessorProfile::minSessionsDayItem>},
};

// Writes the value first and the item's flags after it. The item pointer is dereferenced
// unchecked, so the items must have been created.
void writeGroup(Json& out, const ProfessorProfile& profile, const ItemKeys& group) {
    const std::string key = group.key;
    const BaseProfileItem& item = *group.item(profile);
    out[key] = (profile.*group.get)();
    writeItemFlags(out, key, item);
}

// A daily stay no time of day can hold would make the whole document fail to open; the one value
// is brought into 0 to 1439 minutes instead (1440 or more: 23:59, no practical limit; below 0:
// 00:00, switched off).
std::int64_t repairedDailyStay(const ProfessorProfile& profile, std::int64_t minutes) {
    // Both ends are allowed: 0 and 1439 pass unchanged and log nothing, while -5 becomes 0 and
    // 1500 becomes 1439.
    if (minutes >= 0 && minutes <= lastMinuteOfDay) return minutes;
    const std::int64_t repaired = minutes < 0 ? 0 : lastMinuteOfDay;
    // The message carries the profile's id and name, so fromJson must have set both before it
    // reads the groups.
    LoggingSystem::logWarning("ProfessorProfile " + std::to_string(profile.id) + " (\"" + profile.getName() +
                              "\"): maxDailyPermanenceHours " + std::to_string(minutes) +
                              " is outside 0-1439 minutes, read as " + std::to_string(repaired));
    return repaired;
}

// Reads one table entry in the reverse direction of writeGroup. The fallback handed to readInt is
// 0, not the -1 that several getters use for an item without an integer.
void readGroup(const Json& map, ProfessorProfile& profile, const ItemKeys& group) {
    const std::string key = group.key;
    std::int64_t value = readInt(map, key, 0);
    // Comparing the setter pointer singles out the one group whose value is a time of day. The
    // repair has to come before the setter call, since that setter throws for minutes such as
    // 1500.
    if (group.set == &ProfessorProfile::setMaxDailyPermanenceHours) value = repairedDailyStay(profile, value);
    // The value first (activation by the item's own check), the enabled flag last, so the stored
    // flag decides.
    (profile.*group.set)(value);
    readItemFlags(map, key, *group.item(profile));
}

// get_if gives null when the value holds another type, so a non-integer value leads to the
// fallback instead of an exception.
std::int64_t integerOr(const ProfileValue& value, std::int64_t fallback) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    return fallback;
}

}  // namespace

// Items are built here because the accessors dereference them without a check. A later setSchool
// finds a filled list and therefore keeps these items and their values. The qualified call spells
// out that a further subclass's override would not be reached from this constructor.
ProfessorProfile::ProfessorProfile(std::string name) : Profile(std::move(name)) {
    ProfessorProfile::initItems();
}

ProfessorProfile::~ProfessorProfile() = default;

// Creates a new object for each item, so values set on earlier items are not carried over. The
// typed members are filled first, because the list handed to the base class is made from them.
void ProfessorProfile::initItems() {
    _freeAfternoonsItem = std::make_shared<FreeAfternoonsItem>();
    _freeDaysItem = std::make_shared<FreeDaysItem>();
    _freeMorningsItem = std::make_shared<FreeMorningsItem>();
    _maxGapsItem = std::make_shared<MaxGapsItem>();
    _minGapsItem = std::make_shared<MinGapsItem>();
    _stayMaxItem = std::make_shared<StayMaxItem>();
    _stayMinItem = std::make_shared<StayMinItem>();
    _maxDailyStayItem = std::make_shared<MaxDailyStayItem>();
    _maxContinuousSessionsItem = std::make_shared<MaxContinuousSessionsItem>();
    _maxSessionsDayItem = std::make_shared<MaxSessionsDayItem>();
    _minSessionsDayItem = std::make_shared<MinSessionsDayItem>();
    // The base list and the typed members share the same objects, so a change through a flat
    // setter is seen through items() too. The order matters for lookups by name, where the first
    // match wins.
    _setItems({_freeAfternoonsItem, _freeDaysItem, _freeMorningsItem, _maxGapsItem, _minGapsItem, _stayMaxItem,
               _stayMinItem, _maxDailyStayItem, _maxContinuousSessionsItem, _maxSessionsDayItem, _minSessionsDayItem});
}

// Reads through to the item; -1 stands in when the item holds no integer. The other getters follow
// this pattern, some with 0 as the fallback.
std::int64_t ProfessorProfile::freeAfternoons() const {
    return integerOr(_freeAfternoonsItem->getValue(), -1);
}
void ProfessorProfile::setFreeAfternoons(std::int64_t value) {
    _freeAfternoonsItem->setValue(ProfileValue(value));
}
std::int64_t ProfessorProfile::freeDays() const {
    return integerOr(_freeDaysItem->getValue(), -1);
}
void ProfessorProfile::setFreeDays(std::int64_t value) {
    _freeDaysItem->setValue(ProfileValue(value));
}
std::int64_t ProfessorProfile::freeMornings() const {
    return integerOr(_freeMorningsItem->getValue(), -1);
}
void ProfessorProfile::setFreeMornings(std::int64_t value) {
    _freeMorningsItem->setValue(ProfileValue(value));
}
std::int64_t ProfessorProfile::maxGaps() const {
    return integerOr(_maxGapsItem->getValue(), -1);
}
void ProfessorProfile::setMaxGaps(std::int64_t value) {
    _maxGapsItem->setValue(ProfileValue(value));
}
std::int64_t ProfessorProfile::minGaps() const {
    return integerOr(_minGapsItem->getValue(), -1);
}
void ProfessorProfile::setMinGaps(std::int64_t value) {
    _minGapsItem->setValue(ProfileValue(value));
}

// The fallback is 0 here, unlike the -1 of the free-time and gap getters above.
std::int64_t ProfessorProfile::maxPermanenceHours() const {
    return integerOr(_stayMaxItem->getValue(), 0);
}
void ProfessorProfile::setMaxPermanenceHours(std::int64_t hours) {
    _stayMaxItem->setValue(ProfileValue(hours));
}
std::int64_t ProfessorProfile::minPermanenceHours() const {
    return integerOr(_stayMinItem->getValue(), 0);
}
void ProfessorProfile::setMinPermanenceHours(std::int64_t hours) {
    _stayMinItem->setValue(ProfileValue(hours));
}

// The item holds a time of day, so the limit is read as minutes since midnight: 08:30 comes back
// as 510. An item without a time reads as 0.
std::int64_t ProfessorProfile::maxDailyPermanenceHours() const {
    return _maxDailyStayItem->minutes().value_or(0);
}

void ProfessorProfile::setMaxDailyPermanenceHours(std::int64_t minutes) {
    // Hours rounded toward zero, minutes the non-negative remainder.
    std::int64_t minute = minutes % 60;
    // In C++ the remainder takes the sign of the dividend, so a negative one is shifted into the
    // range 0 to 59.
    if (minute < 0) minute += 60;
    // For 510 minutes this passes 8 hours and 30 minutes, which maxDailyPermanenceHours turns back
    // into 510.
    _maxDailyStayItem->setValue(ProfileValue(MVTime::fromHoursMinutes(minutes / 60, minute)));
}

std::int64_t ProfessorProfile::maxContinuousSessions() const {
    return integerOr(_maxContinuousSessionsItem->getValue(), 0);
}
void ProfessorProfile::setMaxContinuousSessions(std::int64_t value) {
    _maxContinuousSessionsItem->setValue(ProfileValue(value));
}
std::int64_t ProfessorProfile::maxDailySessions() const {
    return integerOr(_maxSessionsDayItem->getValue(), -1);
}
void ProfessorProfile::setMaxDailySessions(std::int64_t value) {
    _maxSessionsDayItem->setValue(ProfileValue(value));
}
std::int64_t ProfessorProfile::minDailySessions() const {
    return integerOr(_minSessionsDayItem->getValue(), -1);
}
void ProfessorProfile::setMinDailySessions(std::int64_t value) {
    _minSessionsDayItem->setValue(ProfileValue(value));
}

// maxSessions is a plain field, not an item, so the base class, which looks only at boundaries and
// items, would not store it.
void ProfessorProfile::setValue(std::string_view name, std::string_view text) {
    if (name == "maxSessions") {
        const auto parsed = text::parseDecimalTrimmed(text);
        // "12" gives 12, while text that is no number and negative numbers such as "-5" both give
        // -1. This is stricter than fromJson, which keeps a negative number as it is.
        maxSessions = parsed && *parsed >= 0 ? *parsed : -1;
        return;
    }
    Profile::setValue(name, text);
}

// An ordered_json keeps insertion order, so the order of these statements is the order of keys in
// the document.
nlohmann::ordered_json ProfessorProfile::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = getName();
    for (const auto& group : leadingGroups) writeGroup(out, *this, group);
    out["exactCenterPermanenceHours"] = exactCenterPermanenceHours;
    for (const auto& group : trailingGroups) writeGroup(out, *this, group);
    out["maxSessions"] = maxSessions;
    out["maxConsecutiveDays"] = maxConsecutiveDays;
    out["compactSessions"] = compactSessions;
    out["balancedDays"] = balancedDays;
    writeImportMembersJson(out);
    return out;
}

// The new profile already has its items from the constructor, so the group setters have something
// to write to. No school is attached here; that takes a separate setSchool call.
std::shared_ptr<ProfessorProfile> ProfessorProfile::fromJson(const nlohmann::ordered_json& map) {
    auto profile = std::make_shared<ProfessorProfile>(readText(map, "name"));
    profile->id = readInt(map, "id", 0);
    for (const auto& group : leadingGroups) readGroup(map, *profile, group);
    profile->exactCenterPermanenceHours = readInt(map, "exactCenterPermanenceHours", 0);
    for (const auto& group : trailingGroups) readGroup(map, *profile, group);
    // A stored limit is taken unchanged, also below -1.
    profile->maxSessions = readInt(map, "maxSessions", -1);
    profile->maxConsecutiveDays = readInt(map, "maxConsecutiveDays", 0);
    profile->compactSessions = readBool(map, "compactSessions", false);
    profile->balancedDays = readBool(map, "balancedDays", false);

    profile->readImportMembers(map);
    return profile;
}

}  // namespace morvalen
