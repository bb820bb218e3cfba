#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morvalen {

// A map that remembers the order in which its keys were first added: importers report and
// convert foreign lists in file order, so their lookup tables keep that order.
template <typename Key, typename Value>
class OrderedMap {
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
    const std::vector<Entry>& entries() const noexcept { return _entries; }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }

private:
    std::vector<Entry> _entries;
    std::unordered_map<Key, std::size_t> _index;
};

// A set of texts in the order first added.
class OrderedSet {
public:
    // True when the text was new.
    bool insert(const std::string& text) {
        if (!_index.emplace(text, _items.size()).second) return false;
        _items.push_back(text);
        return true;
    }
    bool contains(const std::string& text) const { return _index.contains(text); }
    const std::vector<std::string>& items() const noexcept { return _items; }
    std::size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }

private:
    std::vector<std::string> _items;
    std::unordered_map<std::string, std::size_t> _index;
};

}  // namespace morvalen
