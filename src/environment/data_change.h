#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/clock.h"
#include "utils/owned_json.h"

namespace morvalen {

// Kinds of document change. Records store the name only.
enum class ChangeType { created, updated, loaded, saved };

// "created", "updated", "loaded" or "saved".
std::string_view nameOf(ChangeType type);
// "ChangeType." followed by the name.
std::string toString(ChangeType type);

// One change of the open document, as screens hand it to the data environment. Records carry
// new values only; oldValue exists in the form but nothing fills it.
class DataChange {
public:
    // id and timestamp come from the clock at this moment.
    DataChange(ChangeType changeType, std::string entityType, std::optional<std::string> entityId = std::nullopt,
               OwnedJson newValue = {}, std::optional<std::string> description = std::nullopt,
               const Clock& clock = systemClock());

    // Decimal milliseconds since the epoch at creation; records of one millisecond share it.
    const std::string& id() const noexcept { return _id; }
    Clock::WallTime timestamp() const { return _timestamp; }
    ChangeType changeType() const noexcept { return _changeType; }
    const std::string& entityType() const noexcept { return _entityType; }
    const std::optional<std::string>& entityId() const noexcept { return _entityId; }
    // A JSON object when present.
    const OwnedJson& newValue() const noexcept { return _newValue; }
    const std::optional<std::string>& description() const noexcept { return _description; }

    // "id", "timestamp", "changeType", "entityType", "entityId", "oldValue", "newValue",
    // "description"; absent values as null.
    nlohmann::ordered_json toJson() const;
    // "DataChange(id: …, type: ChangeType.…, entity: …, entityId: …, time: …)".
    std::string toString() const;

private:
    std::string _id;
    Clock::WallTime _timestamp;
    ChangeType _changeType;
    std::string _entityType;
    std::optional<std::string> _entityId;
    OwnedJson _oldValue;
    OwnedJson _newValue;
    std::optional<std::string> _description;
};

}  // namespace morvalen
