/*
 * Follows messages through MessageBus: send keeps a copy as the topic's last message, calls the
 * subscribers in subscription order and adds a history entry, and a subscriber that asks for it
 * gets that last message replayed at once. The cases read the outcome from what callbacks record,
 * from history, and from the captured log when a callback throws. Subscribing and unsubscribing
 * leave history entries too, so the order of calls in a test decides what the newest entry is.
 */
#include "messaging/message_bus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "interfaces/manual_executor.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

const std::string topic = "tree.selection.changed";

// Reduces the history, oldest first, to its event types so that a whole sequence can be compared
// at once.
std::vector<MessageEventType> types(const MessageBus& bus) {
    std::vector<MessageEventType> out;
    for (const auto& event : bus.history()) out.push_back(event.type);
    return out;
}

std::string textOf(const Message& message, std::string_view key) {
    const auto* value = message.get<std::string>(key);
    return value ? *value : "<none>";
}

}  // namespace

TEST(MessageBus, ASendWithoutSubscribersIsReplayedToALateSubscriberThatAsks) {
    MessageBus bus;
    bus.send(topic, Message{{"nodeType", "room"}});
    ASSERT_EQ(bus.history().size(), 1u);
    EXPECT_EQ(bus.history()[0].subscriberCount, 0);
    ASSERT_NE(bus.lastMessage(topic), nullptr);

    std::vector<std::string> plain, replayed;
    bus.subscribe(topic, [&](const Message& m) { plain.push_back(textOf(m, "nodeType")); });
    bus.subscribe(
        topic, [&](const Message& m) { replayed.push_back(textOf(m, "nodeType")); }, true);
    EXPECT_TRUE(plain.empty());  // without replayLast nothing arrives until the next send
    EXPECT_EQ(replayed, (std::vector<std::string>{"room"}));
    EXPECT_EQ(types(bus), (std::vector<MessageEventType>{MessageEventType::send, MessageEventType::subscribe,
                                                         MessageEventType::subscribe, MessageEventType::replay}));
    const auto& replay = bus.history().back();
    // Counts the one subscriber that received the replay, although the topic has two by now.
    EXPECT_EQ(replay.subscriberCount, 1);
    ASSERT_TRUE(replay.data);
    EXPECT_EQ(textOf(*replay.data, "nodeType"), "room");

    // Replay of a topic that never had a message does nothing beyond the subscribe entry.
    bus.subscribe(
        "other", [&](const Message&) { replayed.push_back("other"); }, true);
    EXPECT_EQ(replayed.size(), 1u);
    EXPECT_EQ(bus.history().back().type, MessageEventType::subscribe);

    bus.send(topic, Message{{"nodeType", "course"}});
    EXPECT_EQ(plain, (std::vector<std::string>{"course"}));
    EXPECT_EQ(replayed, (std::vector<std::string>{"room", "course"}));
    EXPECT_EQ(bus.history().back().subscriberCount, 2);
}

TEST(MessageBus, DeliversTheSentMessageItselfInSubscriptionOrderAndNotifiesOnlyOnSend) {
    MessageBus bus;
    int notified = 0;
    auto connection = bus.addListener([&] { ++notified; });
    std::vector<std::string> calls;
    const Message* delivered = nullptr;
    // Kept as a named Callback so that the very same function can be subscribed twice. Each
    // subscription gets its own handle, so one can be removed without the other.
    const MessageBus::Callback twice = [&](const Message&) { calls.push_back("twice"); };
    bus.subscribe(topic, [&](const Message& m) {
        calls.push_back("first");
        delivered = &m;
    });
    bus.subscribe(topic, twice);
    const auto second = bus.subscribe(topic, twice);  // the same function twice is called twice
    EXPECT_EQ(bus.subscriberCount(topic), 3u);

    const Message message{{"isMultiSelection", false}};
    bus.send(topic, message);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "twice", "twice"}));
    // Compares addresses: the callback was given the caller's own object and not the copy the bus
    // keeps.
    EXPECT_EQ(delivered, &message);
    EXPECT_EQ(notified, 1);

    bus.unsubscribe(topic, second);
    calls.clear();
    bus.send(topic, message);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "twice"}));
    EXPECT_EQ(notified, 2);  // subscribing and unsubscribing notify nobody
}

TEST(MessageBus, AFailingCallbackIsLoggedAndDoesNotStopTheOthers) {
    LogCapture log;
    MessageBus bus;
    // Sent before anyone subscribes, so it logs nothing. The two plain subscriptions below do not
    // receive it either, which is why "bad panel" is logged just once.
    bus.send(topic, Message{});
    int after = 0;
    bus.subscribe(topic, [](const Message&) { throw std::runtime_error("bad panel"); });
    bus.subscribe(topic, [&](const Message&) { ++after; });
    bus.send(topic, Message{});
    EXPECT_EQ(after, 1);
    EXPECT_EQ(bus.history().back().type, MessageEventType::send);
    // A callback that throws still counts as a subscriber.
    EXPECT_EQ(bus.history().back().subscriberCount, 2);

    bus.subscribe(
        topic, [](const Message&) { throw std::runtime_error("bad replay"); }, true);
    EXPECT_EQ(bus.history().back().type, MessageEventType::subscribe);  // no replay entry after a failure
    EXPECT_EQ(bus.subscriberCount(topic), 3u);                          // yet the subscription stands
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"Error in message callback for topic tree.selection.changed: bad panel",
                                        "Error replaying message for topic tree.selection.changed: bad replay"}));
}

TEST(MessageBus, HistoryKeepsTheLast100Entries) {
    MessageBus bus;
    // With no subscribers, each send adds one entry. The 101st pushes out the oldest, so the
    // history runs from n = 2 to n = 101.
    for (int i = 1; i <= 101; ++i) {
        bus.send(topic, Message{{"n", i}});
        ASSERT_LE(bus.history().size(), MessageBus::historyLimit);
    }
    ASSERT_EQ(bus.history().size(), 100u);
    EXPECT_EQ(*bus.history().front().data->get<int>("n"), 2);
    EXPECT_EQ(*bus.history().back().data->get<int>("n"), 101);
}

TEST(MessageBus, TheLastMessageIsACopyYetSharesTheObjectsItCarries) {
    MessageBus bus;
    auto selection = std::make_shared<std::vector<int>>(std::vector<int>{1, 2});
    Message message{{"nodeType", "room"}, {"selectedEntities", selection}};
    bus.send(topic, message);
    // These edits come after the send and touch only the local message; the replay below must
    // still show "room" and no "extra".
    message.set("nodeType", "course");
    message.set("extra", true);

    std::optional<Message> replayed;
    bus.subscribe(
        topic, [&](const Message& m) { replayed = m; }, true);
    ASSERT_TRUE(replayed);
    EXPECT_EQ(textOf(*replayed, "nodeType"), "room");
    EXPECT_FALSE(replayed->contains("extra"));
    // The stored type has to be named exactly, here the shared_ptr and not the vector it points
    // to.
    const auto* list = replayed->get<std::shared_ptr<std::vector<int>>>("selectedEntities");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->get(), selection.get());              // the very list, not a copy of it
    EXPECT_EQ(replayed->get<bool>("nodeType"), nullptr);  // another type reads as absent
}

TEST(MessageBus, UnsubscribingUnknownOrLastCallbacks) {
    MessageBus bus;
    bus.unsubscribe(topic, MessageSubscription{12345});
    // Even an unsubscribe that matches nothing is recorded, with a count of 0 and no data.
    EXPECT_EQ(types(bus), (std::vector<MessageEventType>{MessageEventType::unsubscribe}));
    EXPECT_EQ(bus.history().back().subscriberCount, 0);
    EXPECT_FALSE(bus.history().back().data);

    int calls = 0;
    const auto only = bus.subscribe(topic, [&](const Message&) { ++calls; });
    bus.send(topic, Message{{"n", 1}});
    // A subscription is looked up by topic and handle together, so the handle alone is not enough
    // to remove it.
    bus.unsubscribe("another topic", only);  // the right name under another topic removes nothing
    EXPECT_EQ(bus.subscriberCount(topic), 1u);
    bus.unsubscribe(topic, only);
    EXPECT_EQ(bus.subscriberCount(topic), 0u);
    bus.send(topic, Message{{"n", 2}});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bus.history().back().subscriberCount, 0);
    ASSERT_NE(bus.lastMessage(topic), nullptr);  // the topic's last message outlives its subscribers
    EXPECT_EQ(*bus.lastMessage(topic)->get<int>("n"), 2);
}

TEST(MessageBus, ChangesDuringDeliveryWaitForTheNextSendExceptThatRemovedCallbacksStop) {
    MessageBus bus;
    std::vector<std::string> calls;
    // Declared before the first callback, which captures it by reference, and filled in only after
    // that callback is subscribed. That order matters: the remover has to run before its victim.
    MessageSubscription victim;
    bool added = false;
    bus.subscribe(topic, [&](const Message&) {
        calls.push_back("first");
        bus.unsubscribe(topic, victim);  // its owner is going away: it must not be called any more
        // Limits the callback to one new subscription; otherwise the second send would add
        // another.
        if (!added) {
            added = true;
            bus.subscribe(topic, [&](const Message&) { calls.push_back("added"); });
        }
    });
    victim = bus.subscribe(topic, [&](const Message&) { calls.push_back("victim"); });
    bus.send(topic, Message{});
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    // The two are "first" and the victim, although the victim was never called. The send's entry
    // is the newest one, after the entries for the changes made during delivery.
    EXPECT_EQ(bus.history().back().subscriberCount, 2);  // counted before delivery
    calls.clear();
    bus.send(topic, Message{});
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(MessageBus, HistoryEntriesInJson) {
    const char* previousZone = std::getenv("TZ");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::optional<std::string> savedZone = previousZone ? std::optional<std::string>(previousZone) : std::nullopt;
    setenv("TZ", "UTC0", 1);
    // Makes the C library read the new TZ, so that the local times in the entries come out as UTC.
    tzset();

    ManualExecutor executor;  // its virtual clock stamps the entries
    MessageBus bus(executor.clock());
    // A type with no JSON form; it is written as null, just like the empty std::any.
    struct Opaque {};
    // Moves the virtual clock 1.5 s past its default start, which gives the stamps their seconds
    // part of 01.500.
    executor.advance(std::chrono::milliseconds(1500));
    bus.send(topic, Message{{"nodeType", "room"},
                            {"count", 3},
                            {"ids", std::vector<std::string>{"1", "2"}},
                            {"nested", Message{{"ok", true}}},
                            {"object", Opaque{}},
                            {"empty", std::any()}});
    bus.subscribe(topic, [](const Message&) {});

    // Keys appear in the order they were listed, so the whole text can be compared. A failed
    // EXPECT lets the test go on to restore the time zone below, where an ASSERT would return
    // first.
    EXPECT_EQ(bus.history()[0].toJson().dump(),
              R"({"type":"send","topic":"tree.selection.changed","data":{"nodeType":"room","count":3,)"
              R"("ids":["1","2"],"nested":{"ok":true},"object":null,"empty":null},)"
              R"("timestamp":"2025-01-06T08:00:01.500","subscriberCount":0})");
    EXPECT_EQ(bus.history()[1].toJson().dump(), R"({"type":"subscribe","topic":"tree.selection.changed","data":null,)"
                                                R"("timestamp":"2025-01-06T08:00:01.500","subscriberCount":0})");
    // The two functions differ in form: toString adds the type name in front, while
    // messageEventTypeName gives the bare word used in the JSON.
    EXPECT_EQ(toString(MessageEventType::unsubscribe), "MessageEventType.unsubscribe");
    EXPECT_EQ(messageEventTypeName(MessageEventType::replay), "replay");

    // An unset TZ is not the same as an empty one, so a variable that was absent before is removed
    // again.
    if (savedZone) {
        setenv("TZ", savedZone->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(MessageBus, EachLocalBusIsSeparateAndTheSharedOneIsOne) {
    auto first = MessageBus::local();
    auto second = MessageBus::local();
    int heard = 0;
    second->subscribe(topic, [&](const Message&) { ++heard; });
    first->send(topic, Message{});
    EXPECT_EQ(heard, 0);
    // The topic's last message belongs to one bus, so the send on first leaves nothing for second
    // to replay.
    EXPECT_EQ(second->lastMessage(topic), nullptr);
    EXPECT_EQ(&MessageBus::instance(), &MessageBus::instance());
}

}  // namespace morvalen
