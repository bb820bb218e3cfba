/*
 * Checks who gets called when listeners come and go, including in the middle of a notification. A
 * Connection owns its registration: when it ends, the listener is dropped, unless release was
 * called first. The tests record calls in a local list or counter and compare it after each round.
 */
#include "utils/change_notifier.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace morvalen {

TEST(ChangeNotifier, CallsListenersInOrderAndStopsWhenConnectionEnds) {
    ChangeNotifier n;
    std::vector<int> calls;
    auto a = n.addListener([&] { calls.push_back(1); });
    {
        auto b = n.addListener([&] { calls.push_back(2); });
        n.notifyListeners();
    }
    n.notifyListeners();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(n.listenerCount(), 1u);
}

TEST(ChangeNotifier, ListenerMayDisconnectItselfAndOthersDuringNotification) {
    ChangeNotifier n;
    std::vector<int> calls;
    // Declared before the first listener because that lambda captures it by reference; it is
    // assigned before anything is notified.
    Connection second;
    Connection first = n.addListener([&] {
        calls.push_back(1);
        first.disconnect();
        second.disconnect();  // removed mid-notification: must not be called any more
    });
    second = n.addListener([&] { calls.push_back(2); });
    auto third = n.addListener([&] { calls.push_back(3); });
    n.notifyListeners();
    n.notifyListeners();
    // The first round calls 1, which drops itself and 2, then 3; the second round finds just 3.
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 3}));
}

TEST(ChangeNotifier, ListenerAddedDuringNotificationWaitsForTheNextOne) {
    ChangeNotifier n;
    int late = 0;
    std::optional<Connection> added;
    auto c = n.addListener([&] {
        // Without this guard the second round would replace the connection, and so drop the added
        // listener before its turn, leaving late at 0.
        if (!added) added.emplace(n.addListener([&] { ++late; }));
    });
    n.notifyListeners();
    EXPECT_EQ(late, 0);
    n.notifyListeners();
    EXPECT_EQ(late, 1);
}

TEST(ChangeNotifier, ConnectionMayOutliveNotifierAndCopiesHaveNoListeners) {
    Connection c;
    int calls = 0;
    {
        ChangeNotifier n;
        c = n.addListener([&] { ++calls; });
        ChangeNotifier copy(n);
        copy.notifyListeners();
        EXPECT_FALSE(copy.hasListeners());
    }
    // The notifier is gone by now, so the connection reads as ended and disconnect has nothing to
    // do.
    EXPECT_FALSE(c.connected());
    c.disconnect();
    EXPECT_EQ(calls, 0);
}

TEST(ChangeNotifier, DisposeDropsEveryListenerAndReleaseKeepsOne) {
    ChangeNotifier n;
    int calls = 0;
    n.addListener([&] { ++calls; }).release();
    n.notifyListeners();
    EXPECT_EQ(calls, 1);
    n.disposeListeners();
    n.notifyListeners();
    EXPECT_EQ(calls, 1);
}

}  // namespace morvalen
