/*
 * Holds the scheduling preferences of a lecture as five rule items plus plain fields, and converts
 * them to and from a JSON map. The constructor creates the items, so fromJson fills existing
 * objects instead of making its own. Writing and reading both walk the items in the order of
 * itemPrefixes, which supplies the key prefix for each. The import members come last in both
 * directions.
 */
#include "objects/profiles/lecture_profile.h"

#include <nlohmann/json.hpp>

#include "objects/profiles/max_afternoons_item.h"
#include "objects/profiles/max_consecutive_days_item.h"
#include "objects/profiles/max_mornings_item.h"
#include "objects/profiles/min_days_between_sessions_item.h"
#include "objects/profiles/session_distance_item.h"
#include "utils/json_read.h"

namespace morvalen {

namespace {

// The key prefixes of the five items, in the order of initItems.
constexpr const char* itemPrefixes[] = {"maxConsecutiveDays", "maxAfternoons", "maxMornings", "minDaysBetweenSessions",
                                        "sessionDistance"};

}  // namespace

LectureProfile::LectureProfile(std::string name) : Profile(std::move(name)) {
    LectureProfile::initItems();
}

LectureProfile::~LectureProfile() = default;

// Each call replaces all five items with new ones, so values set on the earlier items are no
// longer part of the members.
void LectureProfile::initItems() {
    _maxConsecutiveDaysItem = std::make_shared<MaxConsecutiveDaysItem>();
    _maxAfternoonsItem = std::make_shared<MaxAfternoonsItem>();
    _maxMorningsItem = std::make_shared<MaxMorningsItem>();
    _minDaysBetweenSessionsItem = std::make_shared<MinDaysBetweenSessionsItem>();
    _sessionDistanceItem = std::make_shared<SessionDistanceItem>();
    // The list receives the same shared objects as the named members, so a change made through a
    // member is also seen through the list.
    _setItems({_maxConsecutiveDaysItem, _maxAfternoonsItem, _maxMorningsItem, _minDaysBetweenSessionsItem,
               _sessionDistanceItem});
}

nlohmann::ordered_json LectureProfile::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = getName();
    // The position pairs an item with its prefix: index 1 joins _maxAfternoonsItem with
    // maxAfternoons and writes maxAfternoons_value. Reordering only one of the two arrays would
    // store values under another item's key.
    const BaseProfileItem* items[] = {_maxConsecutiveDaysItem.get(), _maxAfternoonsItem.get(), _maxMorningsItem.get(),
                                      _minDaysBetweenSessionsItem.get(), _sessionDistanceItem.get()};
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const std::string prefix = itemPrefixes[i];
        // An item without a value is written as -1, so the key is present in every written map.
        out[prefix + "_value"] = items[i]->intValue().value_or(-1);
        writeItemFlags(out, prefix, *items[i]);
    }
    out["distributeDays"] = distributeDays;
    out["concentrateDays"] = concentrateDays;
    out["preferredTimeOfDay"] = preferredTimeOfDay;
    out["allowDoubleSessions"] = allowDoubleSessions;
    out["allowTripleSessions"] = allowTripleSessions;
    out["maxSessionDuration"] = maxSessionDuration;
    out["minSessionDuration"] = minSessionDuration;
    out["preferredSessionDuration"] = preferredSessionDuration;
    out["allowRoomSplit"] = allowRoomSplit;
    out["allowProfessorSplit"] = allowProfessorSplit;
    out["priority"] = priority;
    out["difficulty"] = difficulty;
    out["ludic"] = ludic;
    writeImportMembersJson(out);
    return out;
}

std::shared_ptr<LectureProfile> LectureProfile::fromJson(const nlohmann::ordered_json& map) {
    auto profile = std::make_shared<LectureProfile>(readText(map, "name"));
    profile->id = readInt(map, "id", 0);

    // These pointers are borrowed from the new profile, which keeps the items alive. The order
    // must match itemPrefixes here too, or a saved map would load into the wrong items.
    BaseProfileItem* items[] = {profile->_maxConsecutiveDaysItem.get(), profile->_maxAfternoonsItem.get(),
                                profile->_maxMorningsItem.get(), profile->_minDaysBetweenSessionsItem.get(),
                                profile->_sessionDistanceItem.get()};
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const std::string prefix = itemPrefixes[i];
        BaseProfileItem& item = *items[i];
        // The value first (activation by its own check), the flags after it.
        if (const auto value = readOptionalInt(map, prefix + "_value")) item.setValue(ProfileValue(*value));
        // Stored flags have to win over the activation that setting the value may cause, so
        // reading them earlier could lose them.
        readItemFlags(map, prefix, item);
    }

    profile->distributeDays = readBool(map, "distributeDays", false);
    profile->concentrateDays = readBool(map, "concentrateDays", false);
    profile->preferredTimeOfDay = readText(map, "preferredTimeOfDay", "");
    profile->allowDoubleSessions = readBool(map, "allowDoubleSessions", false);
    profile->allowTripleSessions = readBool(map, "allowTripleSessions", false);
    profile->maxSessionDuration = readInt(map, "maxSessionDuration", 0);
    profile->minSessionDuration = readInt(map, "minSessionDuration", 0);
    profile->preferredSessionDuration = readInt(map, "preferredSessionDuration", 0);
    profile->allowRoomSplit = readBool(map, "allowRoomSplit", false);
    profile->allowProfessorSplit = readBool(map, "allowProfessorSplit", false);
    // A map without this key gets 5, whereas the other numeric fields read here fall back to 0.
    profile->priority = readInt(map, "priority", 5);
    profile->difficulty = readInt(map, "difficulty", 0);
    profile->ludic = readInt(map, "ludic", 0);

    profile->readImportMembers(map);
    return profile;
}

}  // namespace morvalen
