/*
 * Holds listeners as shared entries: the notifier's list owns them, while a connection has only a
 * weak reference. The active flag and the owner pointer in an entry tell one side what the other
 * has done, so either may be destroyed first.
 */
#include "utils/change_notifier.h"

#include <algorithm>

namespace morvalen {

Connection::Connection(Connection&& other) noexcept : _entry(std::move(other._entry)) {
    other._entry.reset();
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        disconnect();
        _entry = std::move(other._entry);
        other._entry.reset();
    }
    return *this;
}

Connection::~Connection() {
    disconnect();
}

void Connection::disconnect() {
    if (auto entry = _entry.lock()) {
        // Cleared as well as taken from the list, because a running notification may still hold
        // the entry in its snapshot.
        entry->active = false;
        if (entry->owner) {
            auto& list = entry->owner->_entries;
            list.erase(std::remove(list.begin(), list.end(), entry), list.end());
        }
    }
    _entry.reset();
}

bool Connection::connected() const {
    auto entry = _entry.lock();
    return entry && entry->active;
}

void Connection::release() {
    _entry.reset();
}

ChangeNotifier::~ChangeNotifier() {
    disposeListeners();
}

Connection ChangeNotifier::addListener(Listener listener) {
    auto entry = std::make_shared<Connection::Entry>();
    entry->listener = std::move(listener);
    entry->owner = this;
    _entries.push_back(entry);
    return Connection(entry);
}

void ChangeNotifier::notifyListeners() {
    if (_entries.empty()) return;
    // The copied pointers keep a listener's function alive while it runs, even if it removes
    // itself. Listeners added meanwhile wait for the next notification.
    const auto snapshot = _entries;
    for (const auto& entry : snapshot) {
        if (entry->active && entry->listener) {
            entry->listener();
        }
    }
}

bool ChangeNotifier::hasListeners() const {
    return !_entries.empty();
}

std::size_t ChangeNotifier::listenerCount() const {
    return _entries.size();
}

void ChangeNotifier::disposeListeners() {
    for (auto& entry : _entries) {
        entry->active = false;
        // Keeps a later disconnect from reaching into a destroyed notifier.
        entry->owner = nullptr;
    }
    _entries.clear();
}

}  // namespace morvalen
