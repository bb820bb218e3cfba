#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace morvalen {

class ChangeNotifier;

// Keeps a listener registered while it lives; destroying or disconnecting it removes the listener.
// Safe to outlive the notifier.
class Connection {
public:
    Connection() = default;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    void disconnect();
    bool connected() const;
    // Gives up ownership: the listener stays registered for the notifier's whole life.
    void release();

private:
    friend class ChangeNotifier;
    struct Entry;
    explicit Connection(std::weak_ptr<Entry> entry) : _entry(std::move(entry)) {}
    std::weak_ptr<Entry> _entry;
};

// Ordered list of argument-less listeners, called synchronously in the order added.
// Notifying iterates a snapshot, so a listener may add or remove listeners (itself included);
// a listener removed during a notification is not called afterwards.
class ChangeNotifier {
public:
    using Listener = std::function<void()>;

    ChangeNotifier() = default;
    // Listeners belong to one object: copies start without any.
    ChangeNotifier(const ChangeNotifier&) {}
    ChangeNotifier& operator=(const ChangeNotifier&) { return *this; }
    virtual ~ChangeNotifier();

    [[nodiscard]] Connection addListener(Listener listener);
    virtual void notifyListeners();
    bool hasListeners() const;
    std::size_t listenerCount() const;
    // Drops every listener; later notifications reach nobody.
    void disposeListeners();

private:
    friend class Connection;
    std::vector<std::shared_ptr<Connection::Entry>> _entries;
};

struct Connection::Entry {
    ChangeNotifier::Listener listener;
    ChangeNotifier* owner = nullptr;
    bool active = true;
};

}  // namespace morvalen
