/*
 * Runs the whole start-up on a manual clock and checks which screen appears when, which service
 * steps run in which order, and what the window is told to do. The fake services take as long as a
 * test sets, and the recording view stamps each screen with the clock's time, so minimum display
 * times and timeouts can be compared to the millisecond. Failure and timeout are separate cases:
 * one ends with the reduced service set, the other keeps the full one.
 */
#include "app/app_startup.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_root.h"
#include "environment/environment_test_support.h"
#include "environment/gui_environment.h"
#include "services/storage/json_file_store.h"
#include "support/shell_fakes.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using shell_testing::FakeStartupServices;
using shell_testing::FixedScreen;
using shell_testing::QueuedSavePicker;
using shell_testing::RecordingStartupView;
using shell_testing::RecordingWindowManager;

// AppStartup holds on to the objects declared above it, so it has to stay after them: they are
// built before it and destroyed after it.
struct AppStartupTest : ::testing::Test {
    document_testing::ScratchDirectory directory;
    ManualExecutor executor;
    QueuedSavePicker picker;
    GUIEnvironment gui{executor, [this] { return std::make_shared<JsonFileStore>(directory.file("p.json")); }, picker};
    RecordingWindowManager window;
    FixedScreen screen;
    FakeStartupServices services{executor};
    OnlineServices online;
    RecordingStartupView view{executor.clock()};
    std::vector<std::string> wired;
    AppStartup startup{executor,
                       window,
                       screen,
                       gui,
                       services,
                       online,
                       view,
                       StartupWiring{[this] { wired.push_back("cpsat"); }, [this] { wired.push_back("licences"); },
                                     [this] { wired.push_back("sessions"); }}};
    bool done = false;

    // Starts the run and moves the clock in 10 ms steps until it finishes, at most 12,000 steps
    // for the default limit. The limit is manual time, so a start-up that hangs fails quickly. The
    // flag done is not reset, so call this once per test.
    void runStartup(Executor::Duration limit = 120s) {
        startTask(startup.run(), [this](TaskOutcome<void> outcome) {
            EXPECT_TRUE(outcome.ok()) << outcome.errorMessage();
            done = true;
        });
        for (auto waited = 0ms; !done && waited < limit; waited += 10ms) {
            executor.advance(10ms);
        }
        ASSERT_TRUE(done);
    }
    // When each screen went up, relative to the splash.
    std::vector<std::pair<std::string, Executor::Duration>> timeline() const {
        std::vector<std::pair<std::string, Executor::Duration>> result;
        // Times are relative to the first screen, which therefore reads 0 ms; with no screens the
        // loop is not entered and front() is not touched.
        for (const auto& [name, at] : view.shown) result.emplace_back(name, at - view.shown.front().second);
        return result;
    }
};

using Timeline = std::vector<std::pair<std::string, Executor::Duration>>;

// Notes whether the preferences were open when the usage events were installed.
class PreferencesWatchingOnline : public OnlineServices {
public:
    explicit PreferencesWatchingOnline(GUIEnvironment& gui) : _gui(gui) {}
    Task<void> installUsageEvents() override {
        // Noted at the moment of the call, because by the end of the start-up the preferences are
        // open in either case.
        installs.push_back(_gui.preferencesService().isInitialized());
        co_return;
    }
    std::vector<bool> installs;

private:
    GUIEnvironment& _gui;
};

TEST(AppStartupOrder, UsageEventsAreInstalledOnceThePreferencesAreOpen) {
    document_testing::ScratchDirectory directory;
    ManualExecutor executor;
    QueuedSavePicker picker;
    GUIEnvironment gui{executor, [&] { return std::make_shared<JsonFileStore>(directory.file("p.json")); }, picker};
    RecordingWindowManager window;
    FixedScreen screen;
    FakeStartupServices services{executor};
    PreferencesWatchingOnline online(gui);
    RecordingStartupView view{executor.clock()};
    AppStartup startup{executor, window, screen, gui, services, online, view, StartupWiring{}};
    bool done = false;
    startTask(startup.run(), [&](TaskOutcome<void>) { done = true; });
    for (auto waited = 0ms; !done && waited < 120s; waited += 10ms) executor.advance(10ms);
    ASSERT_TRUE(done);
    // One entry shows that the install ran once, and its value that the preferences were already
    // open.
    EXPECT_EQ(online.installs, std::vector<bool>{true});
    gui.dispose();
}

TEST_F(AppStartupTest, QuickServicesStillShowTheSplashForTwoSecondsThenTheBlankFrame) {
    services.languageTime = 400ms;
    services.authTime = 600ms;
    runStartup();
    // The work takes 400 + 600 = 1000 ms, less than the two-second minimum, so the splash is held
    // until 2000 ms and the root follows the blank frame by 50 ms.
    EXPECT_EQ(timeline(), (Timeline{{"splash", 0ms}, {"blank", 2000ms}, {"root", 2050ms}}));
    EXPECT_EQ(services.steps, (std::vector<std::string>{"language", "create", "auth", "session"}));
    EXPECT_EQ(wired, (std::vector<std::string>{"cpsat", "licences", "sessions"}));
    EXPECT_TRUE(gui.isInitialized());
}

TEST_F(AppStartupTest, SlowServicesGoStraightToTheBlankFrame) {
    services.authTime = 3s;
    runStartup();
    // Three seconds of work exceed the minimum, so nothing is added: the minimum runs alongside
    // the work, not after it.
    EXPECT_EQ(timeline(), (Timeline{{"splash", 0ms}, {"blank", 3000ms}, {"root", 3050ms}}));
}

TEST_F(AppStartupTest, TheWindowOpensSmallWithoutTitleBarThenTakesEightyPercentOfTheDisplay) {
    runStartup();
    // The order is checked too: the window is centred only after it has its final size. 1536x864
    // is eighty percent of 1920x1080.
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"ready Morvalen Timetable 800x600 hidden", "show", "focus", "setSize 1536x864",
                                        "center", "setMinimumSize 800x600", "titleBar normal"}));
}

TEST_F(AppStartupTest, AFailedStartUpLeavesAKnownSignedOutStateNotAnEndlessSpinner) {
    // The exception stays inside the start-up: runStartup still expects a successful outcome, and
    // the fallback is the last step taken.
    services.throwInAuth = true;
    runStartup();
    EXPECT_TRUE(startup.usedReducedSet());
    EXPECT_EQ(services.steps.back(), "reduced");
    EXPECT_EQ(AppRoot::homeFor(services), HomeScreen::login);
    EXPECT_EQ(view.shown.back().first, "root");
}

TEST_F(AppStartupTest, ASilentRenewalStopsHoldingTheSplashAtTenSecondsAndASilentLookUpAtFive) {
    // Ten minutes is longer than the 120 s limit of runStartup, so the test can finish only if the
    // start-up gives up waiting by itself.
    services.authTime = 10min;
    services.sessionTime = 10min;
    runStartup();
    // The two limits add up because the steps run one after the other: 10 s + 5 s = 15 s, then 50
    // ms of blank frame.
    EXPECT_EQ(timeline(), (Timeline{{"splash", 0ms}, {"blank", 15000ms}, {"root", 15050ms}}));
    EXPECT_EQ(services.steps, (std::vector<std::string>{"language", "create", "auth", "auth timed out", "session",
                                                        "session timed out"}));
    EXPECT_TRUE(services.isAuthStateKnown());
    // A timeout does not count as a failure, so the full set of services stays in use.
    EXPECT_FALSE(startup.usedReducedSet());
}

}  // namespace
}  // namespace morvalen
