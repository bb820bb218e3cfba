/*
 * Checks a service that collects usage events and sends them in batches. The fixture puts a
 * recording sender, a memory store, a seeded random source and a manual executor in place of the
 * real platform, so time moves only when a test advances it. An event passes from log into the
 * queue and leaves with a flush, the five-second timer or the tenth event. The tests set the
 * fixture's token, status, raise and gate fields to steer what happens to a batch, and install has
 * to run before events are recorded.
 */
#include "services/analytics/batched_usage_event_service.h"

#include <gtest/gtest.h>

#include <regex>

#include <nlohmann/json.hpp>

#include "interfaces/manual_executor.h"
#include "support/await_task.h"
#include "support/gate.h"
#include "support/memory_key_value_store.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

class UsageEventsTest : public ::testing::Test {
protected:
    std::unique_ptr<BatchedUsageEventService> makeService(std::string locale = "en-US") {
        BatchedUsageEventService::Platform platform;
        // The callbacks read the fixture's fields when they are called, so a test can change them
        // after the service was built. They hold a pointer to the fixture, which outlives a
        // service created in a test body.
        platform.preferences = [this] { return store; };
        platform.systemLocale = [locale] { return locale; };
        platform.appVersion = [] { return std::string("1.2.3+45"); };
        platform.random = &random;
        platform.sender = [this](OwnedJson body, std::string bearer) -> Task<ApiResponse> {
            // The batch is recorded before the gate or the exception, so batches counts the calls
            // made and not the deliveries that succeeded.
            batches.push_back(body.get());
            tokens.push_back(bearer);
            // The local copy keeps the gate alive while this call waits on it, even if the test
            // resets or replaces the field.
            std::shared_ptr<testing::Gate> held = gate;
            if (held) {
                auto waiting = held->wait();
                co_await waiting;
            }
            if (raise) throw std::runtime_error("socket closed");
            co_return ApiResponse(status, Json{{"accepted", 1}});
        };
        auto service = std::make_unique<BatchedUsageEventService>(executor, std::move(platform));
        service->setTokenProvider([this] { return token; });
        return service;
    }
    void install(BatchedUsageEventService& service) { testing::awaitTask(executor, service.install()); }
    static std::vector<std::string> names(const Json& batch) {
        std::vector<std::string> list;
        for (const auto& record : batch["events"]) list.push_back(record["event"]);
        return list;
    }
    void logNumbered(BatchedUsageEventService& service, int from, int to) {
        for (int i = from; i < to; ++i) service.log("e" + std::to_string(i));
    }

    ManualExecutor executor;
    std::shared_ptr<testing::MemoryKeyValueStore> store = std::make_shared<testing::MemoryKeyValueStore>();
    SeededRandomSource random{7};
    std::vector<Json> batches;
    std::vector<std::string> tokens;
    std::shared_ptr<testing::Gate> gate;
    std::optional<std::string> token = std::string("tok-1");
    bool raise = false;
    int status = 200;
};

TEST_F(UsageEventsTest, NineEventsLeaveFiveSecondsAfterTheFirstTheTenthSendsAllAtOnce) {
    auto service = makeService();
    install(*service);
    service->log("e0");
    executor.advance(2s);
    logNumbered(*service, 1, 9);
    // The first event starts the five seconds and later ones do not extend them: after 2 s and 3 s
    // less 1 ms nothing has left, and the last millisecond sends the batch.
    executor.advance(3s - 1ms);
    EXPECT_TRUE(batches.empty());
    executor.advance(1ms);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(names(batches[0]).size(), 9u);
    EXPECT_EQ(tokens[0], "tok-1");

    // The tenth event sends at once, without time being advanced.
    logNumbered(*service, 0, 10);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(names(batches[1]).size(), 10u);
    EXPECT_EQ(service->queuedCount(), 0u);
    // The timer of the first of them went with the flush.
    executor.advance(10s);
    EXPECT_EQ(batches.size(), 2u);
}

TEST_F(UsageEventsTest, RecordsCarryTheCommonFieldsThenTheGivenOnesInOrder) {
    auto service = makeService();
    install(*service);
    // The advance of 120456 microseconds appears unrounded in the at field, as .120456.
    executor.virtualClock().advance(120456us);
    UsageEventFields fields;
    fields.format = "pdf";
    fields.demo = true;
    fields.durationMs = 1500;
    fields.warnings = 2;
    service->log("solve_finished", fields);
    service->flush();
    ASSERT_EQ(batches.size(), 1u);
    const Json& record = batches[0]["events"][0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items()) keys.push_back(key);
    // Common fields come first, then the given ones in a fixed order. The test sets format first,
    // yet it is written last.
    EXPECT_EQ(keys, (std::vector<std::string>{"event", "at", "appVersion", "platform", "locale", "sessionOrdinal",
                                              "sessionId", "demo", "warnings", "durationMs", "format"}));
    EXPECT_EQ(record["at"], "2025-01-06T08:00:00.120456Z");
    EXPECT_EQ(record["appVersion"], "1.2.3+45");
    EXPECT_EQ(record["platform"], "linux");
    EXPECT_EQ(record["locale"], "en-US");
    EXPECT_EQ(record["sessionOrdinal"], 1);
    EXPECT_TRUE(std::regex_match(record["sessionId"].get<std::string>(), std::regex("s-[0-9a-f]+-[0-9a-f]+")));
}

TEST_F(UsageEventsTest, WhileABatchIsOutTheQueueKeepsTheNewestHundred) {
    auto service = makeService();
    install(*service);
    gate = std::make_shared<testing::Gate>(executor);
    logNumbered(*service, 0, 10);
    ASSERT_TRUE(service->isSending());
    // The first ten events are held at the gate, so these 150 stay in the queue. It keeps the
    // newest hundred, e60 to e159, and no second batch starts meanwhile.
    logNumbered(*service, 10, 160);
    EXPECT_EQ(service->queuedCount(), 100u);
    EXPECT_EQ(service->queuedEvents().front(), "e60");
    EXPECT_EQ(batches.size(), 1u);
    gate->open();
    executor.runUntilIdle();
    EXPECT_FALSE(service->isSending());
    service->flush();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(names(batches[1]).size(), 100u);
}

TEST_F(UsageEventsTest, ARaisingCallPutsTheBatchBackBeforeTheNewOnesCutToAHundred) {
    auto service = makeService();
    install(*service);
    raise = true;
    LogCapture log;
    // The failed ten go back in front of the newer events. With 3 newer ones all 13 fit; with 95
    // there are 105, so the oldest five are cut and e5 leads.
    for (const int meanwhile : {3, 95}) {
        gate = std::make_shared<testing::Gate>(executor);
        logNumbered(*service, 0, 10);
        logNumbered(*service, 100, 100 + meanwhile);
        gate->open();
        executor.runUntilIdle();
        const auto queued = service->queuedEvents();
        ASSERT_EQ(queued.size(), std::min<std::size_t>(100, 10 + static_cast<std::size_t>(meanwhile)));
        EXPECT_EQ(queued.front(), meanwhile == 3 ? "e0" : "e5");
        EXPECT_EQ(queued.back(), "e" + std::to_string(99 + meanwhile));
        // Without a gate and without the exception, this flush goes straight through and empties
        // the queue for the next round.
        gate.reset();
        raise = false;
        service->flush();
        raise = true;
        EXPECT_EQ(service->queuedCount(), 0u);
    }
    EXPECT_TRUE(log.contains("[UsageEvent] send failed, will retry: socket closed"));
}

TEST_F(UsageEventsTest, RejectedOrLostBatchesAreDropped) {
    auto service = makeService();
    install(*service);
    LogCapture log;
    status = 401;
    service->log("a");
    service->flush();
    // Status 0 drops the batch just as 401 does, but without a rejected message in the log.
    status = 0;
    service->log("b");
    service->flush();
    EXPECT_EQ(batches.size(), 2u);
    EXPECT_EQ(service->queuedCount(), 0u);
    EXPECT_TRUE(log.contains("[UsageEvent] rejected (401), dropping batch"));
    EXPECT_FALSE(log.containsSubstring("rejected (0)"));
}

TEST_F(UsageEventsTest, NothingIsRecordedBeforeInstallAndTheOrdinalCountsRuns) {
    auto first = makeService();
    first->log("early");
    EXPECT_EQ(first->queuedCount(), 0u);
    install(*first);
    EXPECT_EQ(first->sessionOrdinal(), 1);
    // The ordinal is kept in the store as a double, and the next run counts on from it.
    EXPECT_EQ(store->getDouble(BatchedUsageEventService::ordinalKey), 1.0);
    auto second = makeService();
    install(*second);
    EXPECT_EQ(second->sessionOrdinal(), 2);
    EXPECT_NE(first->sessionId(), second->sessionId());
    // A store that fails still gives the run an ordinal.
    store->failWrites = true;
    LogCapture log;
    auto third = makeService();
    install(*third);
    // Reading still works, so the stored 2 gives 3 although the new value cannot be written.
    // Install reports the failure and carries on.
    EXPECT_EQ(third->sessionOrdinal(), 3);
    EXPECT_TRUE(log.containsSubstring("[UsageEvent] install failed: "));
    EXPECT_FALSE(third->sessionId().empty());
}

TEST_F(UsageEventsTest, TheLocaleIsCutToSixteenAndEmptyIsUnd) {
    const std::pair<std::string, std::string> cases[] = {
        {"de-AT", "de-AT"}, {"sr-Latn-RS-x-private-use", "sr-Latn-RS-x-pri"}, {"", "und"}};
    for (const auto& [system, sent] : cases) {
        auto service = makeService(system);
        EXPECT_EQ(service->_locale(), sent) << system;
    }
}

TEST_F(UsageEventsTest, AppOpenedIsLoggedOnceWhenATokenFirstAppears) {
    auto service = makeService();
    install(*service);
    token.reset();
    service->logAppOpenedOnce();
    EXPECT_EQ(service->queuedCount(), 0u);
    token = "tok-2";
    // The call made without a token did not use up the one chance; this one logs the event and the
    // one after it adds nothing.
    service->logAppOpenedOnce();
    service->logAppOpenedOnce();
    EXPECT_EQ(service->queuedEvents(), std::deque<std::string>{"app_opened"});
}

TEST_F(UsageEventsTest, AFlushWhileSignedOutDiscardsTheQueue) {
    auto service = makeService();
    install(*service);
    token.reset();
    logNumbered(*service, 0, 4);
    service->flush();
    EXPECT_EQ(service->queuedCount(), 0u);
    // An empty token counts as signed out, like a missing one, and the timer's flush discards the
    // queue in the same way.
    token = "";
    service->log("x");
    executor.advance(BatchedUsageEventService::flushDelay);
    EXPECT_EQ(service->queuedCount(), 0u);
    token = "tok-3";
    service->flush();
    // Signing in again and flushing sends nothing, which shows that the earlier events were
    // discarded and not merely held back.
    EXPECT_TRUE(batches.empty());
}

}  // namespace
}  // namespace morvalen
