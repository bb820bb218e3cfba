/*
 * Shows messages on a panel driven by a hand-moved clock and checks how long they stay, what the
 * history keeps and what their JSON form holds. The fixture gives each test a new executor and
 * panel, so no message carries over from one test to the next. Time moves by executor.advance,
 * which makes the closing moment exact to the millisecond without real waiting. A closed message
 * leaves the shown list but stays in the history.
 */
#include "environment/messages_panel.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "interfaces/manual_executor.h"

namespace morvalen {
namespace {

struct MessagesPanelTest : ::testing::Test {
    ManualExecutor executor;
    // Must stay below the executor: members are built in order of declaration and destroyed in
    // reverse, so the executor the panel was given outlives it.
    MessagesPanel panel{executor};
};

TEST_F(MessagesPanelTest, EachTypeStaysItsOwnTimeThenMovesToTheHistory) {
    struct Case {
        void (MessagesPanel::*show)(const std::string&, const std::optional<std::string>&);
        std::chrono::seconds stays;
    };
    for (const Case& c : {Case{&MessagesPanel::showError, std::chrono::seconds(10)},
                          Case{&MessagesPanel::showWarning, std::chrono::seconds(8)},
                          Case{&MessagesPanel::showSuccess, std::chrono::seconds(5)},
                          Case{&MessagesPanel::showInfo, std::chrono::seconds(5)}}) {
        (panel.*c.show)("title", std::nullopt);
        // One millisecond short of the time the message still shows, and the next one closes it:
        // an error is there at 9999 ms and gone at 10000 ms.
        executor.advance(c.stays - std::chrono::milliseconds(1));
        EXPECT_EQ(panel.messages().size(), 1u);
        executor.advance(std::chrono::milliseconds(1));
        EXPECT_TRUE(panel.messages().empty());
        EXPECT_TRUE(panel.messageHistory().back().isDismissed());
    }
    EXPECT_EQ(panel.messageHistory().size(), 4u);
}

TEST_F(MessagesPanelTest, MessagesOfOneMillisecondGetTheirOwnIdsAndEachCloses) {
    // A missing file gives two errors at once: both must close on their own timer.
    panel.showError("File not found", std::string("a"));
    panel.showError("Cannot access file", std::string("b"));
    const auto shown = panel.messages();
    ASSERT_EQ(shown.size(), 2u);
    // Compared as numbers, since as text "10" would sort before "9".
    EXPECT_LT(std::stoll(shown[0].id()), std::stoll(shown[1].id()));
    executor.advance(std::chrono::seconds(10));
    EXPECT_TRUE(panel.messages().empty());
    EXPECT_EQ(panel.messageHistory().size(), 2u);
}

TEST_F(MessagesPanelTest, HistoryKeepsTheLastHundredAndUnknownIdsChangeNothing) {
    // One message more than the history holds: m0 to m100 are 101, so m0 drops out and m1 becomes
    // the oldest.
    for (int i = 0; i < 101; ++i) {
        panel.showInfo("m" + std::to_string(i), std::nullopt);
    }
    executor.advance(std::chrono::seconds(5));
    const auto history = panel.messageHistory();
    ASSERT_EQ(history.size(), 100u);
    EXPECT_EQ(history.front().title(), "m1");
    EXPECT_EQ(history.back().title(), "m100");
    int notified = 0;
    auto connection = panel.addListener([&] { ++notified; });
    panel.dismissMessage("no-such-id");
    EXPECT_EQ(notified, 0);
}

TEST_F(MessagesPanelTest, JsonFormNamesTheTypeAndTheDurationInMilliseconds) {
    panel.showWarning("Window limit reached", std::nullopt);
    const auto json = panel.messages().front().toJson();
    EXPECT_EQ(json["type"], "warning");
    EXPECT_EQ(json["autoDismissAfter"], 8000);
    EXPECT_TRUE(json["description"].is_null());
    EXPECT_EQ(json["isDismissed"], false);
    EXPECT_EQ(std::vector<std::string>(
                  {"id", "type", "title", "description", "timestamp", "autoDismissAfter", "isDismissed"}),
              [&] {
                  // Collected in iteration order, so the comparison fixes the order of the keys as
                  // well as their names.
                  std::vector<std::string> keys;
                  for (const auto& [key, value] : json.items()) keys.push_back(key);
                  return keys;
              }());
}

}  // namespace
}  // namespace morvalen
