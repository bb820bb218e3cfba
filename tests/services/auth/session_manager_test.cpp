#include "services/auth/session_manager.h"

#include <gtest/gtest.h>

#include "interfaces/manual_executor.h"
#include "services/auth/system_host_resolver.h"
#include "support/await_task.h"
#include "support/fake_host_resolver.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

class SessionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection = manager.addListener([this] { ++notifications; });
    }

    ManualExecutor executor;
    testing::FakeHostResolver resolver;
    SessionManager manager{executor, resolver, "backend.example"};
    Connection connection;
    int notifications = 0;
};

TEST_F(SessionManagerTest, OfflineAtStartTellsNobodyUntilTheNetworkReturns) {
    awaitTask(executor, manager.initialize());
    EXPECT_FALSE(manager.isOnline());
    EXPECT_EQ(resolver.hosts, std::vector<std::string>{"backend.example"});
    // The session manager's own announcement that it is ready.
    EXPECT_EQ(notifications, 1);

    executor.advance(30s);
    EXPECT_EQ(resolver.calls, 2);
    EXPECT_EQ(notifications, 1);

    resolver.failing = false;
    resolver.addresses = {"192.0.2.7"};
    executor.advance(30s);
    EXPECT_TRUE(manager.isOnline());
    EXPECT_EQ(notifications, 2);

    // The same answer again tells nobody.
    executor.advance(60s);
    EXPECT_EQ(resolver.calls, 5);
    EXPECT_EQ(notifications, 2);

    // An empty list, or an empty first address, is offline.
    resolver.addresses = {};
    executor.advance(30s);
    EXPECT_FALSE(manager.isOnline());
    resolver.addresses = {"", "192.0.2.7"};
    executor.advance(30s);
    EXPECT_FALSE(manager.isOnline());
    EXPECT_EQ(notifications, 3);
}

TEST_F(SessionManagerTest, NoChecksAfterDispose) {
    resolver.failing = false;
    resolver.addresses = {"192.0.2.7"};
    awaitTask(executor, manager.initialize());
    EXPECT_TRUE(manager.isOnline());
    manager.dispose();
    executor.advance(10min);
    EXPECT_EQ(resolver.calls, 1);
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST_F(SessionManagerTest, ALookUpEndingAfterDisposeChangesNothing) {
    resolver.failing = false;
    resolver.addresses = {"192.0.2.7"};
    resolver.gate = std::make_shared<testing::Gate>(executor);
    auto starting = testing::launchTask(manager.initialize());
    manager.dispose();
    resolver.gate->open();
    executor.runUntilIdle();
    EXPECT_TRUE(starting->has_value());
    EXPECT_FALSE(manager.isOnline());
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST_F(SessionManagerTest, SlowLookUpsOverlapAndTheLastToEndDecides) {
    awaitTask(executor, manager.initialize());
    resolver.gate = std::make_shared<testing::Gate>(executor);
    resolver.failing = false;
    resolver.addresses = {"192.0.2.7"};
    executor.advance(60s);  // two ticks, both waiting
    EXPECT_EQ(resolver.calls, 3);
    resolver.gate->open();
    executor.runUntilIdle();
    EXPECT_TRUE(manager.isOnline());
    EXPECT_EQ(notifications, 2);
}

TEST(SystemHostResolverTest, ResolvesNumericAndLocalNamesAndFailsOnBadOnes) {
    ManualExecutor executor;
    SystemHostResolver resolver(executor);
    EXPECT_EQ(awaitTask(executor, resolver.resolve("127.0.0.1")), std::vector<std::string>{"127.0.0.1"});
    EXPECT_FALSE(awaitTask(executor, resolver.resolve("localhost")).empty());
    EXPECT_THROW(awaitTask(executor, resolver.resolve("")), StateError);
}

}  // namespace
}  // namespace morvalen
