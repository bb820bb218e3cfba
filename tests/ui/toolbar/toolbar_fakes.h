/*
 * Stands in for what toolbar commands reach outside themselves, so a test can script replies
 * beforehand and read afterwards what was asked. Scripted replies wait in queues and are taken
 * from the front, one per call; an empty queue yields a fixed reply, so queues are filled before
 * the command runs. The account's state lies in public fields that a test sets directly. Setting a
 * field notifies nobody by itself, so a test that needs listeners to react must also fire the
 * notifier.
 */
#pragma once

// Fakes for the toolbar's tests: the dialogs it opens, the open-file picker, the account with
// its claims and connectivity, and a usage-event service that records.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/open_file_picker.h"
#include "interfaces/usage_event_service.h"
#include "support/shell_fakes.h"
#include "ui/toolbar/toolbar_commands.h"

namespace morvalen::toolbar_testing {

class RecordingToolbarDialogs : public ToolbarDialogs {
public:
    std::vector<std::string> opened;
    // A queued nullopt and an empty queue look the same to the caller, so queue a value only when
    // the test needs a real answer.
    std::deque<std::optional<bool>> settingsAnswers;
    std::deque<std::optional<ApplyScopeResult>> scopeAnswers;
    std::deque<bool> signOutAnswers;
    std::size_t scopeGroups = 0;
    std::size_t scopeProfessors = 0;
    // Starts with a marker so that a test can tell a token that was passed from a dialog that was
    // never opened.
    std::string storedResultsToken = "unset";
    // Runs inside showSolverProgress, after the opening is recorded, so a test can act on the
    // document while the command is still in that call.
    std::function<void(std::shared_ptr<DataEnvironment>)> onSolverProgress;

    Task<std::optional<bool>> showSettings(std::shared_ptr<DataEnvironment>) override {
        opened.push_back("settings");
        // The answer is copied out before the pop, and both steps check for an empty queue,
        // because front and pop_front on an empty deque are undefined.
        auto answer = settingsAnswers.empty() ? std::nullopt : settingsAnswers.front();
        if (!settingsAnswers.empty()) settingsAnswers.pop_front();
        co_return answer;
    }
    void showImportWizard() override { opened.push_back("import"); }
    void showStoredResults(std::string token) override {
        opened.push_back("stored results");
        storedResultsToken = std::move(token);
    }
    Task<void> showExport(std::shared_ptr<School>) override {
        opened.push_back("export");
        co_return;
    }
    Task<void> showCourseWizard(std::shared_ptr<DataEnvironment>) override {
        opened.push_back("course wizard");
        co_return;
    }
    void showSolverProgress(std::shared_ptr<DataEnvironment> document) override {
        opened.push_back("solver progress");
        if (onSolverProgress) onSolverProgress(std::move(document));
    }
    Task<std::optional<ApplyScopeResult>> showApplyScope(std::vector<std::shared_ptr<StudentGroup>> groups,
                                                         std::vector<std::shared_ptr<Professor>> professors) override {
        opened.push_back("apply scope");
        scopeGroups = groups.size();
        scopeProfessors = professors.size();
        auto answer = scopeAnswers.empty() ? std::nullopt : scopeAnswers.front();
        if (!scopeAnswers.empty()) scopeAnswers.pop_front();
        co_return answer;
    }
    void showUserGuide() override { opened.push_back("guide"); }
    void showProfile() override { opened.push_back("profile"); }
    Task<bool> confirmSignOut() override {
        opened.push_back("sign out?");
        // With nothing queued the answer is false, so a test that wants the sign-out to go ahead
        // must queue true.
        const bool answer = !signOutAnswers.empty() && signOutAnswers.front();
        if (!signOutAnswers.empty()) signOutAnswers.pop_front();
        co_return answer;
    }
};

class ScriptedOpenPicker : public OpenFilePicker {
public:
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> titles;
    Task<std::optional<std::string>> pickOpenPath(std::string title, std::string, std::vector<std::string>) override {
        titles.push_back(std::move(title));
        // With nothing queued the reply is an engaged optional holding a default-constructed
        // string, not nullopt. A test that needs nullopt has to queue it.
        auto answer = answers.empty() ? std::optional<std::string>(std::string()) : answers.front();
        if (!answers.empty()) answers.pop_front();
        co_return answer;
    }
};

// The start-up account fake with claims, the administrator role and connectivity.
class ToolbarAccount : public shell_testing::FakeStartupServices {
public:
    using FakeStartupServices::FakeStartupServices;
    std::map<std::string, std::string> claimValues;
    bool admin = false;
    bool online = false;
    int signOuts = 0;
    ChangeNotifier connectivity;

    std::optional<std::string> claim(const std::string& name) const override {
        const auto it = claimValues.find(name);
        // The string is wrapped explicitly because nullopt and a plain string have no common type
        // for the conditional.
        return it == claimValues.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool isAdmin() const override { return admin; }
    bool isOnline() const override { return online; }
    ChangeNotifier* connectivityChanges() override { return &connectivity; }
    // The state is cleared before the listeners are told, so a listener that reads the account
    // already finds it signed out. The online flag stays as it was.
    Task<void> signOut() override {
        ++signOuts;
        claimValues.clear();
        admin = false;
        authenticated = false;
        auth.notifyListeners();
        co_return;
    }
};

struct RecordedUsageEvent {
    std::string event;
    UsageEventFields fields;
};

class RecordingUsageEvents : public UsageEventService {
public:
    std::vector<RecordedUsageEvent> events;
    void log(std::string_view event, const UsageEventFields& fields) override {
        // The name is copied into a string, since the view need not outlive the call.
        events.push_back({std::string(event), fields});
    }
    // Gives the first match in logging order, or null. The pointer leads into the events vector,
    // so a later log call may invalidate it.
    const RecordedUsageEvent* find(const std::string& event) const {
        for (const auto& e : events) {
            if (e.event == event) return &e;
        }
        return nullptr;
    }
};

// Installs a recording service for one test and the dropping one again afterwards.
struct InstalledUsageEvents {
    std::shared_ptr<RecordingUsageEvents> service = std::make_shared<RecordingUsageEvents>();
    // The member initialiser has run by now, so the service being installed exists. Keep this
    // object alive until the last event of the test has been logged.
    InstalledUsageEvents() { UsageEventService::install(service); }
    ~InstalledUsageEvents() { UsageEventService::install(nullptr); }
};

}  // namespace morvalen::toolbar_testing
