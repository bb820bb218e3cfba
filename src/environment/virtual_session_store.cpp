/*
 * Keeps positions and statuses in two separate nested lists, looked up first by text key and then
 * by session id. Both share the same templates: innerOf reads, store writes and removeEverywhere
 * erases, all by linear scan, so entries stay in insertion order. Nothing here notifies the board
 * listeners; that happens only through reloadBoards.
 */
#include "environment/virtual_session_store.h"

#include <algorithm>
#include <iterator>

namespace morvalen {

namespace {

template <typename V>
const VirtualSessionStore::IdMap<V>* innerOf(const VirtualSessionStore::KeyMap<V>& maps, const std::string& key) {
    // The result points into the vector itself, so it holds only until a new key is added or the
    // store is cleared.
    const auto it = std::find_if(maps.begin(), maps.end(), [&](const auto& entry) { return entry.first == key; });
    return it == maps.end() ? nullptr : &it->second;
}

template <typename V>
void store(VirtualSessionStore::KeyMap<V>& maps, const std::string& key, std::int64_t sessionId, V value) {
    auto it = std::find_if(maps.begin(), maps.end(), [&](const auto& entry) { return entry.first == key; });
    if (it == maps.end()) {
        maps.emplace_back(key, VirtualSessionStore::IdMap<V>{});
        // Adding an element invalidates the old end iterator, so the position is taken again from
        // the new last element.
        it = std::prev(maps.end());
    }
    auto& inner = it->second;
    const auto held =
        std::find_if(inner.begin(), inner.end(), [&](const auto& entry) { return entry.first == sessionId; });
    if (held == inner.end()) {
        inner.emplace_back(sessionId, std::move(value));
    } else {
        held->second = std::move(value);
    }
}

template <typename V>
void removeEverywhere(VirtualSessionStore::KeyMap<V>& maps, std::int64_t sessionId) {
    for (auto& entry : maps) {
        std::erase_if(entry.second, [&](const auto& inner) { return inner.first == sessionId; });
    }
}

}  // namespace

const VirtualSessionStore::IdMap<VirtualSessionStore::Position>* VirtualSessionStore::locationsOf(
    const std::string& key) const {
    return innerOf(_locations, key);
}

const VirtualSessionStore::IdMap<std::int64_t>* VirtualSessionStore::statusesOf(const std::string& key) const {
    return innerOf(_statuses, key);
}

void VirtualSessionStore::setLocation(const std::string& key, std::int64_t sessionId, Position position) {
    store(_locations, key, sessionId, position);
}

void VirtualSessionStore::setStatus(const std::string& key, std::int64_t sessionId, std::int64_t statusIndex) {
    store(_statuses, key, sessionId, statusIndex);
}

void VirtualSessionStore::removeLocation(std::int64_t sessionId) {
    removeEverywhere(_locations, sessionId);
}

void VirtualSessionStore::removeStatus(std::int64_t sessionId) {
    removeEverywhere(_statuses, sessionId);
}

void VirtualSessionStore::syncStatus(std::int64_t sessionId, std::int64_t statusIndex) {
    constexpr std::int64_t freeIndex = 4;
    for (auto& entry : _statuses) {
        auto& inner = entry.second;
        const auto held =
            std::find_if(inner.begin(), inner.end(), [&](const auto& item) { return item.first == sessionId; });
        if (held == inner.end()) continue;
        // With an id held as 1 under one key and 2 under another, status 3 makes both 3, while 4
        // erases both and leaves the two keys in place. Erasing touches only the inner vector, so
        // the outer loop stays valid.
        if (statusIndex == freeIndex) {
            inner.erase(held);
        } else {
            held->second = statusIndex;
        }
    }
}

void VirtualSessionStore::clear() {
    // The keys go too, so a later lookup gives null instead of an empty map.
    _locations.clear();
    _statuses.clear();
}

}  // namespace morvalen
