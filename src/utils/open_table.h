#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace morvalen {

// Values found by a small key in one flat list, for passes that number or look up every session
// or resource of a school: open addressing with linear probing, kept at most half full, so adding
// and finding allocate nothing but the list's growth. `Mix` turns a key into 64 bits; the table
// spreads them. Keys are compared with ==.
template <typename Key, typename Value, typename Mix>
class OpenTable {
public:
    // The key's value, and whether it was added now (as Value{}).
    std::pair<Value&, bool> tryEmplace(const Key& key) {
        if ((_count + 1) * 2 > _slots.size()) _grow(_slots.size() * 2);
        auto& slot = _slots[_slotOf(key)];
        // A free slot holds Value{} already.
        const bool added = !slot.used;
        if (added) {
            slot.key = key;
            slot.used = true;
            ++_count;
        }
        return {slot.value, added};
    }
    // The key's value, null when none was added.
    const Value* find(const Key& key) const {
        if (_slots.empty()) return nullptr;
        const auto& slot = _slots[_slotOf(key)];
        return slot.used ? &slot.value : nullptr;
    }
    std::size_t size() const noexcept { return _count; }
    // Room for `keys` keys without growing.
    void reserve(std::size_t keys) {
        if (keys * 2 > _slots.size()) _grow(keys * 2);
    }
    // Forgets every key, keeping the room.
    void clear() {
        std::fill(_slots.begin(), _slots.end(), Slot{});
        _count = 0;
    }

private:
    struct Slot {
        Key key{};
        Value value{};
        bool used = false;
    };
    // Where the key is, or the free slot where it would go.
    std::size_t _slotOf(const Key& key) const {
        const std::size_t mask = _slots.size() - 1;
        auto at = static_cast<std::size_t>((Mix{}(key)*0x9E3779B97F4A7C15ULL) >> 32) & mask;
        while (_slots[at].used && !(_slots[at].key == key)) at = (at + 1) & mask;
        return at;
    }
    void _grow(std::size_t atLeast) {
        // A pass meets hundreds of keys at least: growing from fewer cost more than the room.
        std::size_t size = 1024;
        while (size < atLeast) size *= 2;
        auto old = std::exchange(_slots, std::vector<Slot>(size));
        for (auto& slot : old) {
            if (slot.used) _slots[_slotOf(slot.key)] = std::move(slot);
        }
    }

    std::vector<Slot> _slots;
    std::size_t _count = 0;
};

}  // namespace morvalen
