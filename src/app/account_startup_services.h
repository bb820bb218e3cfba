#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/startup_services.h"
#include "interfaces/executor.h"
#include "interfaces/host_resolver.h"
#include "interfaces/http_client.h"
#include "interfaces/key_value_store.h"
#include "interfaces/token_store.h"
#include "services/localization/locale.h"
#include "utils/change_notifier.h"

namespace morvalen {

class AuthState;
class GoogleIdTokenSource;
class LocalizationService;
class SessionManager;

// What the account services run on. The preferences store is the GUI environment's (opened by
// its initialisation); the token store is opened on its first use.
struct AccountPlatform {
    // The opened preferences store; null when it could not be opened (a memory store stands in).
    std::function<std::shared_ptr<KeyValueStore>()> preferences;
    // The protected token store; null when there is none (the sign-in then lasts for this run).
    std::function<Task<std::unique_ptr<TokenStore>>()> openTokenStore;
    // The pinned client of the back end.
    std::unique_ptr<HttpClient> transport;
    std::unique_ptr<HostResolver> resolver;
    // The back end's host for the connectivity checks; none: the configured back end's.
    std::optional<std::string> backendHost;
    // The system's language; empty: the environment's.
    std::function<std::optional<Locale>()> systemLocale;
    // Sign-in with Google; may be null.
    GoogleIdTokenSource* googleSignIn = nullptr;
};

// The start-up services over the account classes: the interface language, the signed-in state
// and the session manager, with the back end's rejection hook on the signed-in state. The change
// notifiers the root listens to stay the same when a failed start-up replaces the services.
class AccountStartupServices : public StartupServices {
public:
    AccountStartupServices(Executor& executor, AccountPlatform platform);
    ~AccountStartupServices() override;
    AccountStartupServices(const AccountStartupServices&) = delete;
    AccountStartupServices& operator=(const AccountStartupServices&) = delete;

    Task<void> initializeLanguage() override;
    void createAccountServices() override;
    Task<void> initializeAuth() override;
    void authInitializationTimedOut() override;
    Task<void> initializeSessionManager() override;
    void sessionCheckTimedOut() override;
    void installReducedSet() override;

    ChangeNotifier& authChanges() override { return _authChanges; }
    ChangeNotifier& languageChanges() override { return _languageChanges; }
    bool isAuthStateKnown() const override;
    bool isAuthenticated() const override;
    bool sessionEnded() const override;
    bool needsSchoolName() const override;
    bool hasClaims() const override;
    std::optional<std::string> claim(const std::string& name) const override;
    bool isAdmin() const override;
    std::optional<std::string> accessToken() const override;
    Task<void> renewAuth() override;
    void syncProfileLanguage() override;
    void disposeSessionManager() override;
    bool isOnline() const override;
    ChangeNotifier* connectivityChanges() override { return &_connectivityChanges; }
    Task<void> signOut() override;

    // The services themselves, for the screens (null before createAccountServices).
    AuthState* authState() noexcept { return _auth.get(); }
    LocalizationService* localization() noexcept { return _language.get(); }
    SessionManager* sessionManager() noexcept { return _session.get(); }
    HttpClient& transport() { return *_platform.transport; }
    KeyValueStore& preferences();
    GoogleIdTokenSource* googleSignIn() { return _platform.googleSignIn; }

private:
    class LazyTokenStore;

    void _makeLanguage();
    void _makeAccountServices();

    Executor& _executor;
    AccountPlatform _platform;
    std::shared_ptr<KeyValueStore> _preferences;
    std::unique_ptr<LazyTokenStore> _tokens;
    std::unique_ptr<LocalizationService> _language;
    std::unique_ptr<AuthState> _auth;
    std::unique_ptr<SessionManager> _session;
    ChangeNotifier _authChanges;
    ChangeNotifier _languageChanges;
    ChangeNotifier _connectivityChanges;
    Connection _authForward;
    Connection _languageForward;
    Connection _connectivityForward;
    bool _sessionDisposed = false;
};

}  // namespace morvalen
