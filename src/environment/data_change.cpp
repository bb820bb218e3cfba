/*
 * Builds change records stamped from a single clock reading and renders them as JSON or as a line
 * of text. Both forms take the type's name from nameOf.
 */
#include "environment/data_change.h"

#include <nlohmann/json.hpp>

#include "utils/iso_time.h"

namespace morvalen {

std::string_view nameOf(ChangeType type) {
    switch (type) {
        case ChangeType::created:
            return "created";
        case ChangeType::updated:
            return "updated";
        case ChangeType::loaded:
            return "loaded";
        case ChangeType::saved:
            return "saved";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "updated";
}

std::string toString(ChangeType type) {
    return "ChangeType." + std::string(nameOf(type));
}

DataChange::DataChange(ChangeType changeType, std::string entityType, std::optional<std::string> entityId,
                       OwnedJson newValue, std::optional<std::string> description, const Clock& clock)
    : _timestamp(clock.wallNow()),
      _changeType(changeType),
      _entityType(std::move(entityType)),
      _entityId(std::move(entityId)),
      _newValue(std::move(newValue)),
      _description(std::move(description)) {
    // Derived from the stored timestamp instead of a second clock reading, so id and time cannot
    // disagree. The cast drops fractions: 12.9 ms gives "12".
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(_timestamp.time_since_epoch()).count();
    _id = std::to_string(millis);
}

nlohmann::ordered_json DataChange::toJson() const {
    using Json = nlohmann::ordered_json;
    // The ordered JSON type keeps keys in the order they are inserted here.
    Json map = Json::object();
    map["id"] = _id;
    map["timestamp"] = toLocalIsoString(_timestamp);
    map["changeType"] = std::string(nameOf(_changeType));
    map["entityType"] = _entityType;
    // A default-constructed Json is null, so the key is present even without an id.
    map["entityId"] = _entityId ? Json(*_entityId) : Json();
    map["oldValue"] = _oldValue.valueOrNull();
    map["newValue"] = _newValue.valueOrNull();
    map["description"] = _description ? Json(*_description) : Json();
    return map;
}

std::string DataChange::toString() const {
    // The qualification is needed because the member toString hides the free function of that
    // name.
    return "DataChange(id: " + _id + ", type: " + morvalen::toString(_changeType) + ", entity: " + _entityType +
           ", entityId: " + (_entityId ? *_entityId : std::string("null")) + ", time: " + toLocalIsoString(_timestamp) +
           ")";
}

}  // namespace morvalen
