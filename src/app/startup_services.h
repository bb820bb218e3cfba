#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/task.h"
#include "utils/change_notifier.h"

namespace morvalen {

class UpdateNoticeSource;

// The account-side services that start-up brings up after the GUI environment, and what the
// application root reads of them: the user-interface language, the signed-in state and the
// session manager (connectivity). The accounts code implements it over `LocalizationService`,
// `AuthState` and `SessionManager`; tests use fakes.
class StartupServices {
public:
    virtual ~StartupServices() = default;

    // Creates the language service with English and awaits its initialisation.
    virtual Task<void> initializeLanguage() = 0;
    // Creates the signed-in state and the session manager and installs the back end's rejection
    // hook on this signed-in state.
    virtual void createAccountServices() = 0;
    // Reads, renews or drops the saved token; the state becomes known.
    virtual Task<void> initializeAuth() = 0;
    // The renewal did not answer in time: count it as a failed renewal (not a refusal), so the
    // saved token is kept, and make the state known.
    virtual void authInitializationTimedOut() = 0;
    // The first connectivity check, then one every 30 s.
    virtual Task<void> initializeSessionManager() = 0;
    // The first check did not answer in time: offline until a later check says otherwise.
    virtual void sessionCheckTimedOut() = 0;
    // After a failed start-up: new language service (English), signed-in state and session
    // manager, none initialised, the rejection hook on the new signed-in state, and the state
    // made known as signed out so the first screen does not wait for ever.
    virtual void installReducedSet() = 0;

    // ---- What the root reads ----

    // Notifies whenever the signed-in state changes (sign-in, sign-out, token change, known).
    virtual ChangeNotifier& authChanges() = 0;
    // Notifies whenever the user-interface language changes.
    virtual ChangeNotifier& languageChanges() = 0;
    virtual bool isAuthStateKnown() const = 0;
    virtual bool isAuthenticated() const = 0;
    // Claims are present but the token is no longer valid.
    virtual bool sessionEnded() const = 0;
    // A Google account without a school name that has not skipped the prompt.
    virtual bool needsSchoolName() const = 0;
    virtual bool hasClaims() const = 0;
    // A text claim of the token ("schoolName", "sub"), or none.
    virtual std::optional<std::string> claim(const std::string& name) const = 0;
    virtual bool isAdmin() const = 0;
    virtual std::optional<std::string> accessToken() const = 0;
    // Renews a still-valid token (the program came back to the foreground).
    virtual Task<void> renewAuth() = 0;
    // Sends the current language to the account profile unless it was the last one sent.
    virtual void syncProfileLanguage() = 0;
    // Stops the connectivity checks (the root is going away).
    virtual void disposeSessionManager() = 0;

    // ---- What the toolbar reads ----

    // The last connectivity check reached the back end (false until one has).
    virtual bool isOnline() const { return false; }
    // Notifies when the connectivity changes; null without a session manager.
    virtual ChangeNotifier* connectivityChanges() { return nullptr; }
    // Signs out: the token and its claims drop at once and the listeners are told; the back end
    // is told afterwards.
    virtual Task<void> signOut() { co_return; }
};

// The online services that start-up calls in order and that are built later: crash reports,
// usage events, the client version and update checks. The default does nothing.
class OnlineServices {
public:
    using TokenProvider = std::function<std::optional<std::string>()>;
    using StaffNameProvider = std::function<std::vector<std::vector<std::string>>()>;

    virtual ~OnlineServices() = default;

    virtual void installCrashReporter() {}
    virtual Task<void> initCrashReportClient() { co_return; }
    virtual Task<void> installUsageEvents() { co_return; }
    virtual void startClientInfo() {}
    virtual void setTokenProviders(TokenProvider tokens) { (void)tokens; }
    virtual void setStaffNameProvider(StaffNameProvider names) { (void)names; }
    // Logs "app_opened" once per run, when a token is available.
    virtual void logAppOpenedOnce() {}
    virtual void flushUsageEvents() {}
    virtual void logUsageEvent(const std::string& event, bool demo) {
        (void)event;
        (void)demo;
    }
    virtual void initUpdateChecks() {}
    // What the update strip reads; none: no strip.
    virtual UpdateNoticeSource* updateNotices() { return nullptr; }
    // An exception escaped a toolkit callback, or a posted job.
    virtual void reportToolkitError(const std::exception_ptr& error) { (void)error; }
    virtual void reportUncaughtError(const std::exception_ptr& error) { (void)error; }
};

}  // namespace morvalen
