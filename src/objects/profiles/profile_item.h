#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/model_fwd.h"
#include "time/mv_time.h"

namespace morvalen {

// The value of a profile item: none, an integer or a time of day.
using ProfileValue = std::variant<std::monostate, std::int64_t, MVTime>;
// The type by which a value given as text is converted. No item answers `boolean` today; the
// by-name setter still knows how to convert for it.
enum class ProfileValueType { integer, time, boolean };

// Day-by-slot matrix of levels a profile calculation raises: 0 none, 1 discouraged, 2 impossible.
using LevelMatrix = std::vector<std::vector<std::int64_t>>;
// Per day, per slot: covered by a placed session.
using UsageMatrix = std::vector<std::vector<bool>>;
// Per day: a time of day, or none.
using DayTimes = std::vector<std::optional<MVTime>>;

// The contract of a constraint item of a profile.
class ProfileItem {
public:
    virtual ~ProfileItem() = default;

    // The item's class name ("FreeDaysItem"): its "type" in JSON and a name the by-name setter accepts.
    virtual std::string className() const = 0;
    virtual std::string getName() const = 0;
    virtual std::string getDescription() const = 0;
    virtual ProfileValue getValue() const = 0;
    virtual void setValue(const ProfileValue& value) = 0;
    virtual ProfileValueType getType() const = 0;
    // Empty when valid and acting, "deactivated" when the value switches it off, else an error key.
    virtual std::string checkValue() const = 0;
    // Raises cells of `levels` by the item's rule.
    virtual void calculateFull(MVObject& owner, const TimeCollection& collection, LevelMatrix& levels,
                               const DayTimes& firstStart, const DayTimes& lastEnd,
                               const std::vector<std::int64_t>& load, const UsageMatrix& usage) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual Profile* getProfile() const = 0;
    virtual nlohmann::ordered_json toJson() const = 0;
    virtual std::string toString() const = 0;
    // Identity unless an item compares by its value.
    virtual bool equals(const ProfileItem& other) const { return this == &other; }
    virtual std::size_t hashCode() const;
};

// The base of the sixteen items: the fields and the activation rule every item shares.
class BaseProfileItem : public ProfileItem {
public:
    std::string getName() const override { return getDescription(); }
    ProfileValue getValue() const override { return _value; }
    ProfileValueType getType() const override { return ProfileValueType::integer; }
    bool isEnabled() const override { return _enabled; }
    // Stores the flag; with a profile, true activates the item there and false deactivates it.
    // The value is not checked: the user's switch wins.
    void setEnabled(bool enabled) override;
    Profile* getProfile() const override { return _profile; }
    // The owning profile links its items; it outlives them.
    void setProfile(Profile* profile) { _profile = profile; }
    // "type", "isMust", "enabled", "severity", "priority", "value"; items append their own keys.
    nlohmann::ordered_json toJson() const override;
    // "Name: value (enabled)".
    std::string toString() const override;

    // The value as an integer; none when it holds none or a time.
    std::optional<std::int64_t> intValue() const;

    bool isMust = false;
    std::int64_t severity = 1;
    // Written only by the item's own toJson, never by the profiles.
    std::int64_t priority = 0;

protected:
    BaseProfileItem() = default;
    explicit BaseProfileItem(ProfileValue initial) : _value(initial) {}
    // Without a profile nothing; otherwise deactivated on a non-empty checkValue, else activated.
    void _updateProfileActivation();
    // Stores an integer and re-checks the activation; another kind of value changes nothing and,
    // unless recheckAlways, is not followed by a re-check.
    void _setIntegerValue(const ProfileValue& value, bool recheckAlways);
    // Number of days of the profile's time collection; 0 without profile or collection.
    int _profileDays() const;
    // Same class, value, isMust and enabled: the comparison of the items that compare by value.
    bool _sameSettings(const ProfileItem& other) const;
    std::size_t _settingsHash() const;

    Profile* _profile = nullptr;
    bool _enabled = true;
    ProfileValue _value;
};

// The text form of a value in debugging texts: the integer, "HH:MM" or "none".
std::string profileValueText(const ProfileValue& value);

// A profile stores each item flat under its key: the value (written by the profile itself), then
// "<key>_must", "<key>_severity" and "<key>_enabled".
void writeItemFlags(nlohmann::ordered_json& out, const std::string& key, const BaseProfileItem& item);
// Reads the three flags back; call it after the value is applied, so the stored enabled flag
// decides whether the item is active.
void readItemFlags(const nlohmann::ordered_json& map, const std::string& key, BaseProfileItem& item);

}  // namespace morvalen
