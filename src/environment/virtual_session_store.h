#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "utils/change_notifier.h"

namespace morvalen {

// Where the timetable boards of one open document keep the positions and statuses they gave to
// virtual sessions (placeholders for sessions a lecture still lacks, which the school does not
// hold). Keyed by a board's source key, then by session id, both in insertion order. Memory only,
// never saved; it lives and dies with its data environment, so entries never reach the sessions
// of another document, nor of the same document opened again.
class VirtualSessionStore {
public:
    // [day index, slot index].
    using Position = std::array<std::int64_t, 2>;
    template <typename V>
    using IdMap = std::vector<std::pair<std::int64_t, V>>;
    template <typename V>
    using KeyMap = std::vector<std::pair<std::string, IdMap<V>>>;

    const KeyMap<Position>& locations() const noexcept { return _locations; }
    const KeyMap<std::int64_t>& statuses() const noexcept { return _statuses; }
    // The inner map of a source key, or none.
    const IdMap<Position>* locationsOf(const std::string& key) const;
    const IdMap<std::int64_t>* statusesOf(const std::string& key) const;

    // Stores under the key, keeping an existing entry's place; creates the key's map when missing.
    void setLocation(const std::string& key, std::int64_t sessionId, Position position);
    void setStatus(const std::string& key, std::int64_t sessionId, std::int64_t statusIndex);
    // Removes the id from every inner map (the maps themselves stay, also when empty).
    void removeLocation(std::int64_t sessionId);
    void removeStatus(std::int64_t sessionId);
    void remove(std::int64_t sessionId) {
        removeLocation(sessionId);
        removeStatus(sessionId);
    }
    // What a "session" record means for the stored statuses: every inner map that holds the id
    // takes the status, and free (4) removes the entry; maps without the id stay as they are.
    void syncStatus(std::int64_t sessionId, std::int64_t statusIndex);
    void clear();

    // Every board of the document listens here while it is on screen; reloadBoards makes them
    // all load again (what a change record coming back through the change stream does).
    [[nodiscard]] Connection addBoardListener(ChangeNotifier::Listener listener) {
        return _boards.addListener(std::move(listener));
    }
    void reloadBoards() { _boards.notifyListeners(); }

private:
    KeyMap<Position> _locations;
    KeyMap<std::int64_t> _statuses;
    ChangeNotifier _boards;
};

}  // namespace morvalen
