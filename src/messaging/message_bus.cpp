/*
 * Delivers messages by topic to subscribers in the same process and keeps a bounded history for
 * diagnostics. A send stores the message, calls the subscribers, records the event and then
 * notifies the bus's own listeners. Callbacks may call back into the bus, so delivery and replay
 * work on copies and shared subscriber records. The JSON helpers serve the diagnostic form;
 * delivery itself passes the values untouched.
 */
#include "messaging/message_bus.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "utils/iso_time.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

// std::any keeps the exact type, so a literal stored as const char* would be missed by
// get<std::string>. Converting also copies the text, so the caller's buffer may go away; a null
// pointer becomes "".
std::any normalised(std::any value) {
    if (value.type() == typeid(const char*)) {
        const char* text = std::any_cast<const char*>(value);
        return std::string(text ? text : "");
    }
    if (value.type() == typeid(char*)) {
        const char* text = std::any_cast<char*>(value);
        return std::string(text ? text : "");
    }
    return value;
}

template <typename T>
bool tryWrite(const std::any& value, Json& out) {
    if (const T* typed = std::any_cast<T>(&value)) {
        out = *typed;
        return true;
    }
    return false;
}

Json valueToJson(const std::any& value) {
    Json out;  // null unless a known type matches
    if (!value.has_value()) {
        return out;
    }
    if (const auto* nested = std::any_cast<Message>(&value)) {
        return nested->toJson();
    }
    // Stops at the first match. any_cast makes no numeric conversions, so a type not listed, such
    // as short, matches nothing and leaves null.
    tryWrite<std::string>(value, out) || tryWrite<bool>(value, out) || tryWrite<int>(value, out) ||
        tryWrite<long>(value, out) || tryWrite<long long>(value, out) || tryWrite<unsigned>(value, out) ||
        tryWrite<unsigned long>(value, out) || tryWrite<unsigned long long>(value, out) ||
        tryWrite<double>(value, out) || tryWrite<float>(value, out) || tryWrite<Json>(value, out) ||
        tryWrite<std::vector<std::string>>(value, out);
    return out;
}

// Needs a non-null error, which holds when it is called with current_exception inside a catch
// block.
std::string failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

Message::Message(std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries) {
        set(key, value);
    }
}

// The linear search keeps keys unique and in order: setting a, b and then a again leaves a first,
// with its new value.
void Message::set(std::string key, std::any value) {
    value = normalised(std::move(value));
    for (auto& entry : _entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    _entries.emplace_back(std::move(key), std::move(value));
}

// The pointer leads into the entry vector, so a later set that appends a key may invalidate it.
const std::any* Message::find(std::string_view key) const {
    for (const auto& entry : _entries) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

Json Message::toJson() const {
    Json out = Json::object();
    for (const auto& [key, value] : _entries) {
        out[key] = valueToJson(value);
    }
    return out;
}

std::string messageEventTypeName(MessageEventType type) {
    switch (type) {
        case MessageEventType::send:
            return "send";
        case MessageEventType::subscribe:
            return "subscribe";
        case MessageEventType::unsubscribe:
            return "unsubscribe";
        case MessageEventType::replay:
            return "replay";
    }
    return "send";
}

std::string toString(MessageEventType type) {
    return "MessageEventType." + messageEventTypeName(type);
}

Json MessageEvent::toJson() const {
    Json out = Json::object();
    out["type"] = messageEventTypeName(type);
    out["topic"] = topic;
    out["data"] = data ? data->toJson() : Json();
    out["timestamp"] = toLocalIsoString(timestamp);
    out["subscriberCount"] = subscriberCount;
    return out;
}

MessageBus::MessageBus(const Clock& clock) : _clock(clock) {}

std::shared_ptr<MessageBus> MessageBus::local(const Clock& clock) {
    return std::make_shared<MessageBus>(clock);
}

MessageBus& MessageBus::instance() {
    static MessageBus bus;
    return bus;
}

void MessageBus::send(const std::string& topic, const Message& message) {
    // Stored before delivery, so a subscriber that calls lastMessage during the send already sees
    // this message.
    _lastMessages.insert_or_assign(topic, message);

    int count = 0;
    if (const auto found = _subscribers.find(topic); found != _subscribers.end()) {
        // A snapshot: subscribers added while delivering wait for the next send. One removed while
        // delivering is skipped, since its owner may be gone already.
        const auto snapshot = found->second;
        // Counts the snapshot: with three subscribers, one of them removed during delivery, the
        // history still says 3.
        count = static_cast<int>(snapshot.size());
        for (const auto& subscriber : snapshot) {
            if (!subscriber->active) {
                continue;
            }
            try {
                subscriber->callback(message);
            } catch (...) {
                LogSink::write("Error in message callback for topic " + topic + ": " +
                               failureText(std::current_exception()));
            }
        }
    }

    // Recorded after delivery, so sends made by the callbacks stand earlier in the history than
    // this one.
    _record(MessageEventType::send, topic, message, count);
    notifyListeners();
}

MessageSubscription MessageBus::subscribe(const std::string& topic, Callback callback, bool replayLast) {
    auto subscriber = std::make_shared<Subscriber>();
    // Ids start at 1, which leaves 0 to mean no subscription.
    subscriber->id = _nextId++;
    subscriber->callback = std::move(callback);
    // Registered before the replay, so a callback that throws there still stays subscribed.
    _subscribers[topic].push_back(subscriber);
    _record(MessageEventType::subscribe, topic, std::nullopt, 0);

    if (replayLast) {
        if (const auto last = _lastMessages.find(topic); last != _lastMessages.end()) {
            // Copied because the callback may send on the same topic, which overwrites the stored
            // message.
            const Message stored = last->second;
            try {
                const Message fresh = stored;
                subscriber->callback(fresh);
                // Reached only when the callback returned, so a failed replay is logged but leaves
                // no replay event.
                _record(MessageEventType::replay, topic, stored, 1);
            } catch (...) {
                LogSink::write("Error replaying message for topic " + topic + ": " +
                               failureText(std::current_exception()));
            }
        }
    }
    return MessageSubscription{subscriber->id};
}

void MessageBus::unsubscribe(const std::string& topic, MessageSubscription subscription) {
    if (const auto found = _subscribers.find(topic); found != _subscribers.end()) {
        auto& list = found->second;
        const auto entry = std::find_if(list.begin(), list.end(),
                                        [&](const auto& subscriber) { return subscriber->id == subscription.id; });
        if (entry != list.end()) {
            (*entry)->active = false;
            // Erasing alone would not stop a delivery in progress, whose snapshot still holds this
            // subscriber; the flag set above does.
            list.erase(entry);
        }
        if (list.empty()) {
            // Invalidates list, which refers into this map entry.
            _subscribers.erase(found);
        }
    }
    _record(MessageEventType::unsubscribe, topic, std::nullopt, 0);
}

// The pointer stays valid across later sends, as the map keeps its nodes, but a send on this topic
// changes what it points to.
const Message* MessageBus::lastMessage(std::string_view topic) const {
    const auto found = _lastMessages.find(topic);
    return found == _lastMessages.end() ? nullptr : &found->second;
}

std::size_t MessageBus::subscriberCount(std::string_view topic) const {
    const auto found = _subscribers.find(topic);
    return found == _subscribers.end() ? 0 : found->second.size();
}

void MessageBus::_record(MessageEventType type, const std::string& topic, std::optional<Message> data, int count) {
    // Makes room first, so the limit is not passed: at 100 entries the oldest goes and the new one
    // makes 100 again.
    if (_history.size() >= historyLimit) {
        _history.pop_front();
    }
    _history.push_back(MessageEvent{type, topic, std::move(data), _clock.wallNow(), count});
}

}  // namespace morvalen
