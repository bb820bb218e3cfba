#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morvalen {

// A map that remembers the order in which its keys were first added; FET lists are reported and
// converted in file order, so every lookup table of the reader keeps that order.
template <typename Key, typename Value>
class FetOrderedMap {
public:
    using Entry = std::pair<Key, Value>;

    bool contains(const Key& key) const { return _index.contains(key); }
    const Value* find(const Key& key) const {
        const auto it = _index.find(key);
        return it == _index.end() ? nullptr : &_entries[it->second].second;
    }
    Value* find(const Key& key) {
        const auto it = _index.find(key);
        return it == _index.end() ? nullptr : &_entries[it->second].second;
    }
    // The value under key, added (value-initialised) at the end when new.
    Value& operator[](const Key& key) {
        const auto it = _index.find(key);
        if (it != _index.end()) return _entries[it->second].second;
        _index.emplace(key, _entries.size());
        _entries.emplace_back(key, Value{});
        return _entries.back().second;
    }
    // Replaces the value of a present key in place; a new key goes to the end.
    void set(const Key& key, Value value) { (*this)[key] = std::move(value); }
    const std::vector<Entry>& entries() const { return _entries; }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }

private:
    std::vector<Entry> _entries;
    std::unordered_map<Key, std::size_t> _index;
};

// A set of texts in the order first added.
class FetOrderedSet {
public:
    // True when the text was new.
    bool insert(const std::string& text) {
        if (!_index.emplace(text, _items.size()).second) return false;
        _items.push_back(text);
        return true;
    }
    bool contains(const std::string& text) const { return _index.contains(text); }
    const std::vector<std::string>& items() const { return _items; }
    std::size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }

private:
    std::vector<std::string> _items;
    std::unordered_map<std::string, std::size_t> _index;
};

struct FetHour {
    std::string name;
    // Minutes since midnight when the name begins with a time ("08:30", "8.30").
    std::optional<std::int64_t> startMinutes;
};

struct FetGroup {
    std::string name;
    std::vector<std::string> subgroups;
};

struct FetYear {
    std::string name;
    std::vector<FetGroup> groups;
};

struct FetRoom {
    std::string name;
    std::optional<std::int64_t> capacity;
};

struct FetActivity {
    std::int64_t id = 0;
    std::vector<std::string> teachers;
    std::string subject;
    // Names of years, groups or subgroups.
    std::vector<std::string> students;
    std::int64_t duration = 1;
    // The "Duration" text as written, and whether it was a usable integer; a missing duration is
    // usable (1).
    std::string durationText;
    bool durationValid = true;
    bool active = true;
};

struct FetPreferredTime {
    std::string day;
    std::string hour;
    bool locked = false;
    // "Weight_Percentage"; 100 when missing or unreadable.
    double weight = 100.0;
    // False only when the constraint's "Active" text is "false".
    bool active = true;
};

// What the FET conversion uses of a ".fet" project file, in file order. Slot keys are
// "<day index>:<hour index>", both counted from 0.
struct FetData {
    std::string institutionName;
    std::vector<std::string> days;
    std::vector<FetHour> hours;
    std::vector<std::string> teachers;
    std::vector<FetYear> years;
    std::vector<FetRoom> rooms;
    std::vector<FetActivity> activities;
    // "Id" texts of activities that were skipped because the id is not a usable integer.
    std::vector<std::string> unreadableActivityIds;
    FetOrderedMap<std::string, FetOrderedSet> teacherNotAvailable;
    FetOrderedMap<std::string, FetOrderedSet> studentsNotAvailable;
    FetOrderedMap<std::int64_t, FetPreferredTime> preferredTimes;
    FetOrderedMap<std::string, std::string> preferredRooms;
    // Element name of every other constraint kind → how often it occurs.
    FetOrderedMap<std::string, std::int64_t> unmappedConstraints;
};

}  // namespace morvalen
