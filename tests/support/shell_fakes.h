/*
 * Lets a test play the world around the shell: it queues answers, sets flags and step durations,
 * runs the shell, then reads back what was asked, shown or called. Queues are consumed from the
 * front, one answer per request, so they are filled in the order in which the shell will ask. The
 * start-up fakes take time from the executor and the clock the test hands in and hold them by
 * reference, so both must outlive the fakes. The folder guard stands apart: it changes the
 * environment of the whole process until it is destroyed.
 */
#pragma once

// Fakes of what the application shell talks to: the save picker, the screen with its dialogs,
// the main window, the display and the account services.

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_startup.h"
#include "app/startup_services.h"
#include "environment/screen_context.h"
#include "interfaces/completion.h"
#include "interfaces/executor.h"
#include "interfaces/task.h"
#include "interfaces/window_manager.h"
#include "persistence/file_dialog_service.h"
#include "utils/change_notifier.h"

namespace morvalen::shell_testing {

// Points the system's temporary folder (TMPDIR) at path while it lives.
class TemporaryFolderAt {
public:
    explicit TemporaryFolderAt(const std::string& path) {
        if (const char* previous = std::getenv("TMPDIR")) _previous = previous;
        // Made before the variable changes, because the standard library's temp_directory_path()
        // fails on a folder that does not exist. If this throws, TMPDIR is still untouched, which
        // matters as the destructor would not run.
        std::filesystem::create_directories(path);
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    ~TemporaryFolderAt() {
        // A variable that was not set before is removed again, not left behind as an empty string.
        if (_previous) {
            ::setenv("TMPDIR", _previous->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    // A copy would put the old folder back as soon as it died, while the original still counts on
    // the new one.
    TemporaryFolderAt(const TemporaryFolderAt&) = delete;
    TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;

private:
    // Empty when TMPDIR was not set; a variable set to "" is kept as a value.
    std::optional<std::string> _previous;
};

// Answers the queued paths in turn ("" is a cancel, none "no picker"); remembers the proposals.
class QueuedSavePicker : public SaveFilePicker {
public:
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> proposals;

    Task<std::optional<std::string>> pickSavePath(std::string, std::string proposedName, std::string) override {
        proposals.push_back(proposedName);
        // An empty queue answers "", a cancel. The "no picker" case happens only when a test
        // queues nullopt itself.
        if (answers.empty()) {
            co_return std::string();
        }
        auto answer = answers.front();
        answers.pop_front();
        co_return answer;
    }
};

// Answers the queued dialog answers in turn (none when the queue is empty: closed without one).
class ScriptedScreen : public ScreenContext {
public:
    bool mounted = true;
    std::deque<std::optional<std::string>> answers;
    std::vector<ChoiceDialog> shown;

    bool isMounted() const override { return mounted; }
    Task<std::optional<std::string>> showChoiceDialog(ChoiceDialog dialog) override {
        // Recorded before the answer is looked up, so a dialog that gets no answer still appears
        // in titles().
        shown.push_back(std::move(dialog));
        if (answers.empty()) {
            co_return std::nullopt;
        }
        auto answer = answers.front();
        answers.pop_front();
        co_return answer;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const auto& d : shown) result.push_back(d.title);
        return result;
    }
};

// Records every call as a line ("setSize 1536x864").
class RecordingWindowManager : public WindowManager {
public:
    // Holds the lines in call order. The title, the close prevention, the two listeners and
    // destroy() add no line; they only set the fields below.
    std::vector<std::string> calls;
    std::string title;
    bool preventClose = false;
    bool destroyed = false;
    // Kept so that a test can fire it as the window would. It is empty until the shell sets it,
    // and calling an empty std::function throws.
    std::function<void()> closeListener;
    std::function<void(LifecycleState)> lifecycleListener;

    void waitUntilReadyToShow(const WindowOptions& options, std::function<void()> ready) override {
        // Sizes are cut to whole numbers: 1536.8 by 864.2 with a hidden title bar gives "ready
        // <title> 1536x864 hidden".
        calls.push_back("ready " + options.title + " " + std::to_string(int(options.width)) + "x" +
                        std::to_string(int(options.height)) + (options.titleBarHidden ? " hidden" : ""));
        // Called at once, before this method returns, so whatever the callback does to the window
        // is listed right after the "ready" line.
        ready();
    }
    void show() override { calls.push_back("show"); }
    void focus() override { calls.push_back("focus"); }
    void setSize(double w, double h) override {
        calls.push_back("setSize " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
    }
    void center() override { calls.push_back("center"); }
    void setMinimumSize(double w, double h) override {
        calls.push_back("setMinimumSize " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
    }
    void setTitleBarHidden(bool hidden) override { calls.push_back(hidden ? "titleBar hidden" : "titleBar normal"); }
    void setTitle(const std::string& t) override { title = t; }
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    void setCloseListener(std::function<void()> listener) override { closeListener = std::move(listener); }
    void setLifecycleListener(std::function<void(LifecycleState)> listener) override {
        lifecycleListener = std::move(listener);
    }
    void destroy() override { destroyed = true; }
};

// Reports one display of 1920 by 1080 unless the test sets another size, or nullopt for no
// display.
class FixedScreen : public ScreenRetriever {
public:
    std::optional<DisplaySize> display = DisplaySize{1920, 1080};
    std::optional<DisplaySize> primaryDisplay() override { return display; }
};

// Account services whose start-up steps take as long as the test says.
class FakeStartupServices : public StartupServices {
public:
    explicit FakeStartupServices(Executor& executor) : _executor(executor) {}

    Executor::Duration languageTime{0};
    Executor::Duration authTime{0};
    Executor::Duration sessionTime{0};
    bool throwInAuth = false;
    // Each step is added when it begins, before its wait, so a step that is cut off by a timeout
    // is listed too.
    std::vector<std::string> steps;
    bool known = false;
    bool authenticated = false;
    bool ended = false;
    bool needsSchool = false;
    bool claims = false;
    std::optional<std::string> schoolNameClaim;
    std::optional<std::string> token;
    int profileSyncs = 0;
    int renewals = 0;
    // Fired by the auth steps below. No method here fires the language notifier, so a test that
    // needs a language change notifies it directly.
    ChangeNotifier auth;
    ChangeNotifier language;

    Task<void> initializeLanguage() override {
        steps.push_back("language");
        auto waiting = sleepFor(_executor, languageTime);
        co_await waiting;
    }
    void createAccountServices() override { steps.push_back("create"); }
    Task<void> initializeAuth() override {
        steps.push_back("auth");
        auto waiting = sleepFor(_executor, authTime);
        co_await waiting;
        // Thrown after the wait and before the state becomes known, so a failed start leaves the
        // flag unchanged and tells no listener.
        if (throwInAuth) throw std::runtime_error("renewal exploded");
        // Set before the listeners run, since they may ask isAuthStateKnown() at once. Whether the
        // user is signed in stays as the test set it.
        known = true;
        auth.notifyListeners();
    }
    // Makes the state known without an answer from initializeAuth(). It does not stop a wait
    // already under way there, which would notify a second time if it still ran to its end.
    void authInitializationTimedOut() override {
        steps.push_back("auth timed out");
        known = true;
        auth.notifyListeners();
    }
    Task<void> initializeSessionManager() override {
        steps.push_back("session");
        auto waiting = sleepFor(_executor, sessionTime);
        co_await waiting;
    }
    void sessionCheckTimedOut() override { steps.push_back("session timed out"); }
    // Ends in a known, signed-out state without claims, then notifies. The token and the school
    // name claim keep their values.
    void installReducedSet() override {
        steps.push_back("reduced");
        known = true;
        authenticated = false;
        claims = false;
        auth.notifyListeners();
    }
    ChangeNotifier& authChanges() override { return auth; }
    ChangeNotifier& languageChanges() override { return language; }
    bool isAuthStateKnown() const override { return known; }
    bool isAuthenticated() const override { return authenticated; }
    bool sessionEnded() const override { return ended; }
    bool needsSchoolName() const override { return needsSchool; }
    bool hasClaims() const override { return claims; }
    // Answers for "schoolName" alone and does not look at the claims flag, so a test sets the two
    // separately.
    std::optional<std::string> claim(const std::string& name) const override {
        return name == "schoolName" ? schoolNameClaim : std::nullopt;
    }
    bool isAdmin() const override { return false; }
    std::optional<std::string> accessToken() const override { return token; }
    // Counts the call and finishes without a wait; no flag changes and no listener is told.
    Task<void> renewAuth() override {
        ++renewals;
        co_return;
    }
    void syncProfileLanguage() override { ++profileSyncs; }
    void disposeSessionManager() override {}

private:
    Executor& _executor;
};

// Records what start-up puts on screen and when (monotonic time).
class RecordingStartupView : public StartupView {
public:
    explicit RecordingStartupView(const Clock& clock) : _clock(clock) {}
    // Pairs a screen with its moment on the monotonic clock, so differences between entries give
    // the time each screen stayed up.
    std::vector<std::pair<std::string, Clock::Duration>> shown;
    void showSplash() override { shown.emplace_back("splash", _clock.monotonicNow()); }
    void showBlank() override { shown.emplace_back("blank", _clock.monotonicNow()); }
    void showRoot() override { shown.emplace_back("root", _clock.monotonicNow()); }

private:
    const Clock& _clock;
};

}  // namespace morvalen::shell_testing
