#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/clock.h"
#include "utils/change_notifier.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

// A message on the bus: text keys to values of any type, in insertion order. Values travel as
// they are: a shared_ptr to a list of model objects reaches the receiver as that very list, and
// a copy of the message shares it. Receivers read values with get<T>, which answers nullptr when
// the key is missing or holds another type. A C string value is stored as std::string.
class Message {
public:
    using Entry = std::pair<std::string, std::any>;

    Message() = default;
    Message(std::initializer_list<Entry> entries);

    // Replaces the value of an existing key in place, else appends the key.
    void set(std::string key, std::any value);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    const std::any* find(std::string_view key) const;
    template <typename T>
    const T* get(std::string_view key) const {
        const std::any* value = find(key);
        return value ? std::any_cast<T>(value) : nullptr;
    }

    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

    // JSON form for diagnostics: texts, booleans, numbers, JSON values, text lists and nested
    // messages as themselves; an empty value and values without a JSON form (model objects) as null.
    Json toJson() const;

private:
    std::vector<Entry> _entries;
};

enum class MessageEventType { send, subscribe, unsubscribe, replay };

// The name ("send") and the text form ("MessageEventType.send").
std::string messageEventTypeName(MessageEventType type);
std::string toString(MessageEventType type);

// One entry of the bus's history.
struct MessageEvent {
    MessageEventType type = MessageEventType::send;
    std::string topic;
    std::optional<Message> data;
    Clock::WallTime timestamp;
    int subscriberCount = 0;

    // {"type", "topic", "data" (null when none), "timestamp" (local ISO-8601), "subscriberCount"}.
    Json toJson() const;
};

// Names one subscription, for unsubscribe. Subscribing the same function twice gives two.
struct MessageSubscription {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(MessageSubscription, MessageSubscription) = default;
};

// Topics between parts of the user interface that do not know each other (the school tree
// publishes its selection; the panels listen). Each document window has a bus of its own, so
// selections never cross documents. The bus keeps the last message of every topic for late
// subscribers and a history of its last 100 events; its listeners hear of every send.
// User-interface thread only; delivery is synchronous, inside send.
class MessageBus : public ChangeNotifier {
public:
    using Callback = std::function<void(const Message&)>;
    static constexpr std::size_t historyLimit = 100;

    // Time stamps of the history come from clock, which must outlive the bus.
    explicit MessageBus(const Clock& clock = systemClock());
    MessageBus(const MessageBus&) = delete;
    MessageBus& operator=(const MessageBus&) = delete;

    // A new, empty bus (one per document window).
    static std::shared_ptr<MessageBus> local(const Clock& clock = systemClock());
    // The process's shared bus, made on first use.
    static MessageBus& instance();

    // Keeps a copy as the topic's last message, then calls the topic's subscribers in order with
    // message itself. A subscriber that throws is logged and the next one is still called.
    void send(const std::string& topic, const Message& message);
    // With replayLast, a topic that has a last message delivers a copy of it to callback at once.
    MessageSubscription subscribe(const std::string& topic, Callback callback, bool replayLast = false);
    // Records the attempt even when nothing was subscribed under that name.
    void unsubscribe(const std::string& topic, MessageSubscription subscription);

    // The last message sent under topic, or nullptr.
    const Message* lastMessage(std::string_view topic) const;
    std::size_t subscriberCount(std::string_view topic) const;
    // Oldest first, at most historyLimit entries.
    const std::deque<MessageEvent>& history() const noexcept { return _history; }

private:
    struct Subscriber {
        std::uint64_t id = 0;
        Callback callback;
        bool active = true;
    };

    void _record(MessageEventType type, const std::string& topic, std::optional<Message> data, int count);

    const Clock& _clock;
    std::map<std::string, std::vector<std::shared_ptr<Subscriber>>, std::less<>> _subscribers;
    std::map<std::string, Message, std::less<>> _lastMessages;
    std::deque<MessageEvent> _history;
    std::uint64_t _nextId = 1;
};

}  // namespace morvalen
