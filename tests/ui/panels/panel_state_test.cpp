/*
 * Exercises three layers of panel state: the cache that keeps states by panel class and entity,
 * the state value with its text and JSON forms, and the mounted object that listens to a document.
 * Cache cases save under a pair of names and read back through the same pair, so the key rule is
 * tested along with the storage. The listening case queues records on a manual executor, and they
 * are heard only once the test runs it, which lets the test place start and dispose between
 * sending and delivery.
 */
#include "ui/panels/panel_state.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/school.h"
#include "ui/panels/base_panel.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;

// The save time is passed in rather than read from the clock, so a test decides which state is
// older. Form values and expanded sections stay empty.
PanelState stateAt(std::chrono::system_clock::time_point time, double scroll = 0.0) {
    return PanelState(scroll, {}, {}, time);
}

TEST(PanelStateCache, KeepsFiftyStatesAndDropsTheOldest) {
    PanelStateCache cache;
    const auto start = std::chrono::system_clock::now();
    // One save more than the 50 that remain. The times lie 1 ms apart, so teacher 0 is the oldest
    // and is the one dropped, while teachers 1 to 50 stay.
    for (int index = 0; index < 51; ++index) {
        cache.saveState("WishesPanel", "teacher " + std::to_string(index), stateAt(start + index * 1ms));
    }
    EXPECT_EQ(cache.size(), 50u);
    EXPECT_FALSE(cache.getState("WishesPanel", "teacher 0"));
    EXPECT_TRUE(cache.getState("WishesPanel", "teacher 1"));
    EXPECT_TRUE(cache.getState("WishesPanel", "teacher 50"));

    // Saving under a stored key replaces the state and drops nothing.
    cache.saveState("WishesPanel", "teacher 1", stateAt(start + 100ms, 42.0));
    EXPECT_EQ(cache.size(), 50u);
    EXPECT_EQ(cache.getState("WishesPanel", "teacher 1")->scrollPosition(), 42.0);
    EXPECT_TRUE(cache.getState("WishesPanel", "teacher 2"));
}

TEST(PanelStateCache, AnEntityOfNoneReadsTheNullKey) {
    PanelStateCache cache;
    cache.saveState("FreeFormPanel", std::nullopt, PanelState(3.5));
    EXPECT_EQ(PanelStateCache::generateKey("FreeFormPanel", std::nullopt), "FreeFormPanel_null");
    EXPECT_EQ(cache.getState("FreeFormPanel", std::nullopt)->scrollPosition(), 3.5);
    // The text "null_" is an entity of its own and must not reach the state saved for no entity,
    // however close the two keys look.
    EXPECT_FALSE(cache.getState("FreeFormPanel", std::string("null_")));
}

TEST(PanelState, TextAndJsonForms) {
    EXPECT_EQ(PanelState().toString(), "PanelState(scrollPosition: 0.0, formValues: 0 fields, expandedSections: 0)");
    // The section "a" is given twice but counts once: the text reports 2 sections and the JSON
    // lists "a" before "b".
    const PanelState state(12.5, Message{{"selectedCells", std::string("0:1")}}, {"a", "b", "a"});
    EXPECT_EQ(state.toString(), "PanelState(scrollPosition: 12.5, formValues: 1 fields, expandedSections: 2)");
    const auto json = state.toJson();
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    // The JSON type keeps insertion order, so this comparison fixes the order of the keys as well
    // as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"scrollPosition", "formValues", "expandedSections", "savedAt"}));
    EXPECT_EQ(json["formValues"]["selectedCells"], "0:1");
    EXPECT_EQ(json["expandedSections"], nlohmann::ordered_json::array({"a", "b"}));
}

// Counts the records it hears.
class CountingState : public BasePanelState {
public:
    using BasePanelState::BasePanelState;
    void onDataChanged(const DataChange& change) override { heard.push_back(change.entityType()); }
    std::vector<std::string> heard;
};

TEST(BasePanelState, HearsTheDocumentsChangesOnlyWhileMounted) {
    ManualExecutor executor;
    auto environment = std::make_shared<DataEnvironment>(executor, "untitled.mvx", School::create("Panel school"));
    auto panel = std::make_shared<BasePanel>(environment, "Plain");
    CountingState state(panel);
    EXPECT_EQ(panel->createState()->captureState().toString(), PanelState().toString());

    // Sent before start() but with the executor not yet run. The record must still be missing from
    // the list after runUntilIdle(), so what counts is being mounted when it was sent.
    environment->broadcastChange(DataChange(ChangeType::updated, "before"));
    state.start();
    environment->broadcastChange(DataChange(ChangeType::updated, "professor"));
    executor.runUntilIdle();
    EXPECT_EQ(state.heard, (std::vector<std::string>{"professor"}));

    // A record already queued when the state ends does not reach it.
    environment->broadcastChange(DataChange(ChangeType::updated, "room"));
    state.dispose();
    environment->broadcastChange(DataChange(ChangeType::updated, "course"));
    executor.runUntilIdle();
    EXPECT_EQ(state.heard, (std::vector<std::string>{"professor"}));
    EXPECT_FALSE(state.mounted());
    environment->dispose();
}

}  // namespace
}  // namespace morvalen
