#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/executor.h"
#include "interfaces/http_client.h"
#include "interfaces/key_value_store.h"
#include "interfaces/task.h"
#include "interfaces/timer.h"
#include "interfaces/token_store.h"
#include "services/auth/auth_service.h"
#include "utils/change_notifier.h"
#include "utils/owned_json.h"

namespace morvalen {

// The one record of who is signed in: the access token (a JWT), its decoded claims and two
// timers, one renewing the token a day before it expires, one marking the moment it expires.
// Notifies its listeners after every change. Runs on its executor's thread; every operation
// logs and swallows its failures. The executor, transport and stores must outlive it.
class AuthState : public ChangeNotifier {
public:
    static constexpr const char* tokenKey = "access_token_prod";
    static constexpr const char* schoolNameSkippedKey = "school_name_skipped_prod";
    static constexpr std::chrono::hours renewBeforeExpiry{24};
    static constexpr std::chrono::seconds lateRenewDelay{30};

    AuthState(Executor& executor, HttpClient& transport, KeyValueStore& preferences, TokenStore& tokens,
              GoogleIdTokenSource* googleSignIn = nullptr);
    ~AuthState() override;
    AuthState(const AuthState&) = delete;
    AuthState& operator=(const AuthState&) = delete;

    // Restores the saved token, renews it and schedules the timers; then initialized().
    Task<void> initialize();
    // Start-up stopped waiting for initialize: the state is known now with the saved token it has
    // read so far (a renewal that did not answer counts as failed, not as refused, so the token is
    // kept), and whatever initialize finds out later is dropped, so a late refusal cannot sign the
    // user out behind the screen that is already shown.
    void initializationTimedOut();
    // Adopts a new access token (after a sign-in or a change that returned a fresh one) and saves it.
    Task<void> setToken(std::string token);
    // Renews the current token while it is valid; an expired one only tells the listeners.
    Task<void> renew();
    // The gateway refused token: when it is the current one, the session ends (claims stay).
    Task<void> rejectToken(std::string token);
    // Signs out.
    Task<void> clearAuth();
    void skipSchoolNamePrompt();
    // Cancels both timers and releases the listeners.
    void dispose();

    // Points the API client's process-wide rejection hook at this state's rejectToken.
    void installRejectionHook();

    const std::optional<std::string>& accessToken() const noexcept { return _accessToken; }
    // The decoded payload, or nullptr when there are no claims.
    const nlohmann::ordered_json* claims() const { return _claims ? &_claims.get() : nullptr; }
    bool initialized() const noexcept { return _initialized; }
    bool schoolNameSkipped() const noexcept { return _schoolNameSkipped; }

    bool isAuthenticated() const;
    bool sessionEnded() const;
    // Throws TypeError for a claim of the wrong type.
    bool needsSchoolName() const;
    bool isAdmin() const;

    // The payload of a JWT; empty (and logged) when it is no three-part token with a JSON object
    // as its payload. The signature is the back end's to check.
    static OwnedJson decodeJwtPayload(const std::string& token);
    // "exp" as an instant, when it is an integer.
    static std::optional<std::chrono::system_clock::time_point> expiryOf(const nlohmann::ordered_json& claims);

private:
    void _scheduleTimers();
    void _stopTimers();
    void _adopt(const std::string& token);
    Task<void> _persistToken(std::string token);
    Task<void> _forgetPersistedToken(std::optional<std::string> onlyIf);
    std::chrono::system_clock::time_point _now() const;

    Executor& _executor;
    AuthService _authService;
    KeyValueStore& _preferences;
    TokenStore& _tokens;
    std::optional<std::string> _accessToken;
    OwnedJson _claims;
    bool _initialized = false;
    bool _schoolNameSkipped = false;
    bool _initializationAbandoned = false;
    Timer _renewTimer;
    Timer _expiryTimer;
    // Cleared on destruction, so a late answer or hook call never touches a destroyed state.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
