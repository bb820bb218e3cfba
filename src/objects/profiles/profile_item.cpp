/*
 * Keeps an item's value and enabled flag in step with the profile that owns it, and turns the item
 * into JSON, text and a hash. A value change reaches the profile through checkValue, while the
 * enabled switch goes straight to activate or deActivate, so the later of the two calls decides.
 * For that reason the flags of a stored item are read after its value. An item without a profile
 * just holds its state.
 */
#include "objects/profiles/profile_item.h"

#include <functional>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "objects/profiles/profile.h"
#include "time/time_collection.h"
#include "utils/json_read.h"

namespace morvalen {

// Hashes the address to match the default equals, which compares by identity; an item that
// overrides one has to override the other.
std::size_t ProfileItem::hashCode() const {
    return std::hash<const void*>{}(this);
}

void BaseProfileItem::setEnabled(bool enabled) {
    _enabled = enabled;
    if (!_profile) return;
    if (enabled) {
        _profile->activate(this);
    } else {
        _profile->deActivate(this);
    }
}

void BaseProfileItem::_updateProfileActivation() {
    if (!_profile) return;
    // An error key deactivates just as "deactivated" does. _enabled is neither read nor written
    // here.
    if (!checkValue().empty()) {
        _profile->deActivate(this);
    } else {
        _profile->activate(this);
    }
}

void BaseProfileItem::_setIntegerValue(const ProfileValue& value, bool recheckAlways) {
    if (std::holds_alternative<std::int64_t>(value)) {
        _value = value;
        _updateProfileActivation();
    } else if (recheckAlways) {
        _updateProfileActivation();
    }
}

std::optional<std::int64_t> BaseProfileItem::intValue() const {
    if (const auto* number = std::get_if<std::int64_t>(&_value)) return *number;
    return std::nullopt;
}

int BaseProfileItem::_profileDays() const {
    if (!_profile) return 0;
    const auto collection = _profile->getTimeCollection();
    return collection ? collection->getDays() : 0;
}

bool BaseProfileItem::_sameSettings(const ProfileItem& other) const {
    if (&other == this) return true;
    if (typeid(other) != typeid(*this)) return false;
    const auto& item = static_cast<const BaseProfileItem&>(other);
    return item._value == _value && item.isMust == isMust && item._enabled == _enabled;
}

// Mixes the same four things _sameSettings compares, so equal items hash equally; a field added to
// one belongs in the other. Severity and priority count in neither.
std::size_t BaseProfileItem::_settingsHash() const {
    std::size_t hash = std::hash<std::string>{}(className());
    hash = hash * 31 + std::hash<std::string>{}(profileValueText(_value));
    hash = hash * 31 + (isMust ? 1u : 0u);
    return hash * 31 + (_enabled ? 1u : 0u);
}

nlohmann::ordered_json BaseProfileItem::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["type"] = className();
    out["isMust"] = isMust;
    out["enabled"] = _enabled;
    out["severity"] = severity;
    out["priority"] = priority;
    const ProfileValue value = getValue();
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        out["value"] = *number;
    } else if (const auto* time = std::get_if<MVTime>(&value)) {
        out["value"] = time->toJson();
    } else {
        out["value"] = nullptr;
    }
    return out;
}

std::string BaseProfileItem::toString() const {
    return getName() + ": " + profileValueText(getValue()) + (_enabled ? " (enabled)" : " (disabled)");
}

std::string profileValueText(const ProfileValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    if (const auto* time = std::get_if<MVTime>(&value)) return time->toString();
    return "none";
}

void writeItemFlags(nlohmann::ordered_json& out, const std::string& key, const BaseProfileItem& item) {
    out[key + "_must"] = item.isMust;
    out[key + "_severity"] = item.severity;
    out[key + "_enabled"] = item.isEnabled();
}

void readItemFlags(const nlohmann::ordered_json& map, const std::string& key, BaseProfileItem& item) {
    // A missing must flag falls back to false, but a missing severity or enabled flag leaves the
    // item as it is; without a stored enabled flag, the activation decided by the value stands.
    item.isMust = readBool(map, key + "_must", false);
    if (const auto severity = readOptionalInt(map, key + "_severity")) item.severity = *severity;
    if (const auto enabled = readOptionalBool(map, key + "_enabled")) item.setEnabled(*enabled);
}

}  // namespace morvalen
