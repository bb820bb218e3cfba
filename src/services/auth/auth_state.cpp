/*
 * Holds the session in memory and keeps the saved token, the timers and the listeners in step with
 * it. A token enters through initialize or setToken and is decoded into claims, from which the
 * questions about the user are answered. Its expiry sets two timers, one to renew the token and
 * one to tell listeners that it has run out. It leaves through rejectToken, which keeps the claims
 * so that sessionEnded turns true, or through clearAuth, which drops both. initialize, renew and
 * clearAuth copy the shared _alive flag before they wait and test it before going on.
 */
#include "services/auth/auth_state.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "interfaces/clock.h"
#include "services/auth/api_client.h"
#include "utils/base64.h"
#include "utils/json_read.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

void log(const std::string& line) {
    LogSink::write("[AuthState] " + line);
}

}  // namespace

AuthState::AuthState(Executor& executor, HttpClient& transport, KeyValueStore& preferences, TokenStore& tokens,
                     GoogleIdTokenSource* googleSignIn)
    : _executor(executor),
      _authService(transport, googleSignIn),
      _preferences(preferences),
      _tokens(tokens),
      _renewTimer(executor),
      _expiryTimer(executor) {}

// A suspended coroutine holds its own copy of the pointer, so the flag outlives this object and
// can still be read after the wait.
AuthState::~AuthState() {
    *_alive = false;
}

// Returns the claims in the middle part of a token, or an empty OwnedJson on any failure, so
// callers test for emptiness and need no catch.
OwnedJson AuthState::decodeJwtPayload(const std::string& token) {
    try {
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (true) {
            const auto dot = token.find('.', start);
            parts.push_back(token.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos) {
                break;
            }
            start = dot + 1;
        }
        // Empty parts count: "a.b" has two parts and is refused, while "a..c" has three and goes
        // on with an empty payload.
        if (parts.size() != 3) {
            return {};
        }
        std::string payload = parts[1];
        // Tokens leave out the base64 padding, so it is restored to a multiple of four: 10
        // characters get "==", 11 get "=". A remainder of 1 cannot occur in valid base64 and is
        // passed on as it is.
        if (payload.size() % 4 == 2) {
            payload += "==";
        } else if (payload.size() % 4 == 3) {
            payload += "=";
        }
        // Maps the URL-safe alphabet of tokens to the standard one.
        for (char& c : payload) {
            if (c == '-') {
                c = '+';
            } else if (c == '_') {
                c = '/';
            }
        }
        // The JSON reader refuses malformed UTF-8 in the decoded text.
        Json claims = Json::parse(base64Decode(payload));
        if (!claims.is_object()) {
            throw FormatError("the token's payload is not a JSON object");
        }
        return OwnedJson(std::move(claims));
    } catch (const std::exception& error) {
        log("JWT decode error: " + std::string(error.what()));
        return {};
    }
}

// Accepts only an integer "exp"; a missing one, a text or a fraction gives no expiry, and such a
// token never counts as authenticated.
std::optional<std::chrono::system_clock::time_point> AuthState::expiryOf(const Json& claims) {
    const auto exp = claims.find("exp");
    if (exp == claims.end() || !exp->is_number_integer()) {
        return std::nullopt;
    }
    // Seconds far beyond any real expiry are clamped rather than overflowing.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
    std::int64_t seconds = 0;
    // Unsigned values are compared before conversion, because one above the signed maximum would
    // turn negative and look long expired. With the limit at 9223372035, an "exp" of 10000000000
    // becomes 9223372035.
    if (exp->is_number_unsigned()) {
        seconds = exp->get<std::uint64_t>() > static_cast<std::uint64_t>(limit) ? limit : exp->get<std::int64_t>();
    } else {
        seconds = std::clamp<std::int64_t>(exp->get<std::int64_t>(), -limit, limit);
    }
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

std::chrono::system_clock::time_point AuthState::_now() const {
    return _executor.clock().wallNow();
}

bool AuthState::isAuthenticated() const {
    if (!_accessToken || !_claims) {
        return false;
    }
    const auto expiry = expiryOf(_claims.get());
    // The comparison is strict: a token whose expiry equals the current time has already expired.
    return expiry && *expiry > _now();
}

// True while claims remain without a valid token, after expiry or rejectToken. After clearAuth
// there are no claims, so a deliberate sign-out does not count.
bool AuthState::sessionEnded() const {
    return _claims && !isAuthenticated();
}

// Asks only users whose claims mark them as coming from Google or Apple, and only until they skip
// the prompt. An empty school name counts as missing.
bool AuthState::needsSchoolName() const {
    if (_schoolNameSkipped || !_claims) {
        return false;
    }
    const Json& claims = _claims.get();
    const bool external = readOptionalBool(claims, "isGoogleUser").value_or(false) ||
                          readOptionalBool(claims, "isAppleUser").value_or(false);
    if (!external) {
        return false;
    }
    const auto school = readOptionalText(claims, "schoolName");
    return !school || school->empty();
}

bool AuthState::isAdmin() const {
    if (!_claims) {
        return false;
    }
    return readOptionalText(_claims.get(), "role") == std::optional<std::string>("admin");
}

void AuthState::_stopTimers() {
    _renewTimer.stop();
    _expiryTimer.stop();
}

// Replaces both timers according to the current token. Without a token, a readable expiry or time
// left, both stay stopped.
void AuthState::_scheduleTimers() {
    _stopTimers();
    if (!_accessToken || !_claims) {
        return;
    }
    const auto expiry = expiryOf(_claims.get());
    if (!expiry) {
        return;
    }
    const auto remaining = std::chrono::duration_cast<Timer::Duration>(*expiry - _now());
    if (remaining <= Timer::Duration::zero()) {
        return;
    }
    // The extra second makes sure that isAuthenticated() is already false when the listeners ask.
    _expiryTimer.start(remaining + std::chrono::seconds(1), [this] { notifyListeners(); });
    // With more than renewBeforeExpiry left, renewal starts that long before the expiry; with
    // exactly that or less, the subtraction would give zero or a negative wait, so lateRenewDelay
    // is used instead.
    const auto renewIn = remaining > renewBeforeExpiry
                             ? remaining - std::chrono::duration_cast<Timer::Duration>(renewBeforeExpiry)
                             : std::chrono::duration_cast<Timer::Duration>(lateRenewDelay);
    _renewTimer.start(renewIn, [this] { startTask(renew()); });
}

// Sets token and claims together so that they describe the same session. Timers and listeners are
// left to the caller; an unreadable token leaves the claims empty.
void AuthState::_adopt(const std::string& token) {
    _accessToken = token;
    _claims = decodeJwtPayload(token);
}

// A failed write is only logged: the session goes on in memory, but the token may be missing at
// the next start.
Task<void> AuthState::_persistToken(std::string token) {
    try {
        auto writing = _tokens.write(tokenKey, std::move(token));
        co_await writing;
    } catch (const std::exception& error) {
        log("Failed to persist token: " + std::string(error.what()));
    }
}

Task<void> AuthState::_forgetPersistedToken(std::optional<std::string> onlyIf) {
    try {
        if (onlyIf) {
            auto reading = _tokens.read(tokenKey);
            const std::optional<std::string> saved = co_await reading;
            // With onlyIf given, a different saved token is left alone, so a late rejection of an
            // old token does not erase its successor.
            if (saved != onlyIf) {
                co_return;
            }
        }
        auto removing = _tokens.remove(tokenKey);
        co_await removing;
    } catch (const std::exception& error) {
        log("Failed to clear persisted token: " + std::string(error.what()));
    }
}

Task<void> AuthState::setToken(std::string token) {
    // Memory, timers and listeners come before the write, so a slow store does not hold up the
    // signed-in state. The token is moved away only in the last step.
    _adopt(token);
    _scheduleTimers();
    notifyListeners();
    auto persisting = _persistToken(std::move(token));
    co_await persisting;
}

Task<void> AuthState::renew() {
    const auto alive = _alive;
    if (!_accessToken) {
        co_return;
    }
    // An expired token is not sent; the listeners are told so that they see the ended session.
    if (!isAuthenticated()) {
        _stopTimers();
        notifyListeners();
        co_return;
    }
    // A copy, because _accessToken may be replaced or cleared during the wait.
    const std::string sent = *_accessToken;
    try {
        auto renewing = _authService.renewToken(sent);
        const LoginResult result = co_await renewing;
        if (!*alive) {
            co_return;
        }
        // The answer counts only if the token it was asked for is still current; after a sign-out
        // or a new sign-in meanwhile it is dropped. setToken then sets the timers for the new
        // expiry.
        if (result.success && result.accessToken && _accessToken == sent) {
            auto adopting = setToken(*result.accessToken);
            co_await adopting;
        }
    } catch (const std::exception& error) {
        log("Token renewal error: " + std::string(error.what()) + " — keeping the token");
    }
}

Task<void> AuthState::rejectToken(std::string token) {
    // A refusal can arrive after the token was renewed; only one that names the current token ends
    // the session.
    if (!_accessToken || *_accessToken != token) {
        co_return;
    }
    _accessToken.reset();
    _stopTimers();
    notifyListeners();
    auto forgetting = _forgetPersistedToken(token);
    co_await forgetting;
}

Task<void> AuthState::clearAuth() {
    const auto alive = _alive;
    const std::optional<std::string> previous = std::move(_accessToken);
    // Moving from an optional leaves it engaged, so without this reset a token would still seem
    // present.
    _accessToken.reset();
    _claims.reset();
    _schoolNameSkipped = false;
    _stopTimers();
    notifyListeners();
    if (previous && !previous->empty()) {
        // Started without waiting, so that signing out here does not depend on the back end's
        // answer.
        startTask(_authService.logout(*previous));
    }
    auto signingOut = _authService.signOutGoogle();
    co_await signingOut;
    if (!*alive) {
        co_return;
    }
    try {
        _preferences.remove(schoolNameSkippedKey);
    } catch (const std::exception& error) {
        log("Failed to clear the school-name skip: " + std::string(error.what()));
    }
    auto forgetting = _forgetPersistedToken(std::nullopt);
    co_await forgetting;
}

void AuthState::skipSchoolNamePrompt() {
    // The flag takes effect in memory first; if saving it fails, the prompt stays away for this
    // session and may return at the next start.
    _schoolNameSkipped = true;
    notifyListeners();
    try {
        _preferences.setBool(schoolNameSkippedKey, true);
    } catch (const std::exception& error) {
        log("Failed to persist school-name skip: " + std::string(error.what()));
    }
}

Task<void> AuthState::initialize() {
    const auto alive = _alive;
    try {
        auto reading = _tokens.read(tokenKey);
        const std::optional<std::string> saved = co_await reading;
        // Once initializationTimedOut has published a state, a late result must not change it; the
        // same test follows the later waits.
        if (!*alive || _initializationAbandoned) {
            co_return;
        }
        _schoolNameSkipped = _preferences.getBool(schoolNameSkippedKey).value_or(false);
        log(std::string("initialize: savedToken ") +
            (saved ? "found (" + std::to_string(saved->size()) + " chars)" : std::string("NOT found")));
        OwnedJson claims;
        std::optional<std::chrono::system_clock::time_point> expiry;
        if (saved) {
            claims = decodeJwtPayload(*saved);
            if (claims) {
                expiry = expiryOf(claims.get());
            }
        }
        if (claims && expiry && *expiry > _now()) {
            // Adopted before the renewal is asked for, so that a time-out during the request
            // leaves the user signed in with the saved token.
            _accessToken = *saved;
            _claims = claims;
            bool refused = false;
            try {
                auto renewing = _authService.renewToken(*saved);
                const LoginResult result = co_await renewing;
                if (!*alive || _initializationAbandoned) {
                    co_return;
                }
                if (result.success && result.accessToken) {
                    _adopt(*result.accessToken);
                    auto persisting = _persistToken(*result.accessToken);
                    co_await persisting;
                    log("Token renewed successfully");
                } else if (result.failure == AuthFailure::sessionEnded) {
                    log("Saved token refused by the server — signing out");
                    refused = true;
                } else {
                    log("Token renewal failed: " + result.error.value_or("") + " — keeping saved token");
                }
            } catch (const std::exception& error) {
                log("Token renewal error: " + std::string(error.what()) + " — keeping saved token");
            }
            if (!*alive || _initializationAbandoned) {
                co_return;
            }
            if (refused) {
                // The claims go as well, so start-up ends signed out instead of with
                // sessionEnded() true.
                _accessToken.reset();
                _claims.reset();
                auto forgetting = _forgetPersistedToken(std::nullopt);
                co_await forgetting;
            }
        } else if (saved) {
            log("Saved token expired or unreadable, clearing");
            auto forgetting = _forgetPersistedToken(std::nullopt);
            co_await forgetting;
        }
    } catch (const std::exception& error) {
        log("Initialization error: " + std::string(error.what()));
    }
    // Also reached after a caught exception, so a failed start still becomes initialized and the
    // listeners are not left waiting.
    if (!*alive || _initializationAbandoned) {
        co_return;
    }
    _scheduleTimers();
    _initialized = true;
    notifyListeners();
}

// Does nothing once initialize has finished. Otherwise it publishes what is known so far: signed
// out if the token was still being read, signed in if only the renewal was pending.
void AuthState::initializationTimedOut() {
    if (_initialized) {
        return;
    }
    _initializationAbandoned = true;
    log("initialize: no answer in time — the state is known, the saved token is kept");
    _scheduleTimers();
    _initialized = true;
    notifyListeners();
}

void AuthState::dispose() {
    _stopTimers();
    disposeListeners();
}

void AuthState::installRejectionHook() {
    // A weak pointer, since the hook may outlast this object. The lock fails once the flag is
    // gone, and the flag is false if a suspended coroutine still holds it; either way this is not
    // touched.
    std::weak_ptr<bool> alive = _alive;
    ApiClient::setOnTokenRejected([this, alive](const std::string& token) {
        const auto guard = alive.lock();
        if (guard && *guard) {
            startTask(rejectToken(token));
        }
    });
}

}  // namespace morvalen
