/*
 * Creates and replaces the language service, the signed-in state and the session manager, and
 * answers queries about them even while they do not exist. The account services have to be created
 * before they are initialised, or the initialising calls throw; installReducedSet() creates the
 * whole set without waiting for anything. Changes in these objects are passed on through notifiers
 * owned here, so listeners stay attached when an object is replaced. Where the platform offers no
 * preferences or no protected token store, one in memory takes its place.
 */
#include "app/account_startup_services.h"

#include <map>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "config/api_config.h"
#include "exceptions/errors.h"
#include "interfaces/completion.h"
#include "services/auth/api_client.h"
#include "services/auth/auth_state.h"
#include "services/auth/profile_language_sync.h"
#include "services/auth/session_manager.h"
#include "services/localization/localization_service.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// Stands in for the preferences file when it could not be opened: choices last for this run.
class MemoryPreferences : public KeyValueStore {
public:
    using Value = std::variant<std::string, std::vector<std::string>, double, bool>;

    bool containsKey(std::string_view key) const override { return _values.find(key) != _values.end(); }
    std::optional<std::string> getString(std::string_view key) const override { return _get<std::string>(key); }
    std::optional<std::vector<std::string>> getStringList(std::string_view key) const override {
        return _get<std::vector<std::string>>(key);
    }
    std::optional<double> getDouble(std::string_view key) const override { return _get<double>(key); }
    std::optional<bool> getBool(std::string_view key) const override { return _get<bool>(key); }
    void setString(std::string_view key, const std::string& value) override { _set(key, value); }
    void setStringList(std::string_view key, const std::vector<std::string>& value) override { _set(key, value); }
    void setDouble(std::string_view key, double value) override { _set(key, value); }
    void setBool(std::string_view key, bool value) override { _set(key, value); }
    void remove(std::string_view key) override {
        // std::map cannot erase by a string_view before C++23, so the entry is looked up first; an
        // absent key changes nothing.
        if (const auto it = _values.find(key); it != _values.end()) {
            _values.erase(it);
        }
    }

private:
    // An absent key gives nothing, but a value of another type throws: after setDouble(),
    // getString() on the same key raises TypeError.
    template <typename T>
    std::optional<T> _get(std::string_view key) const {
        const auto it = _values.find(key);
        if (it == _values.end()) {
            return std::nullopt;
        }
        if (!std::holds_alternative<T>(it->second)) {
            throw TypeError("Wrong type under " + std::string(key));
        }
        return std::get<T>(it->second);
    }
    // Overwrites the old value together with its type.
    void _set(std::string_view key, Value value) { _values.insert_or_assign(std::string(key), std::move(value)); }

    // The transparent comparator lets find() take a string_view without building a string.
    std::map<std::string, Value, std::less<>> _values;
};

// Secrets for this run only, when the platform has no protected store.
class MemoryTokens : public TokenStore {
public:
    // The arguments here are taken by value so that the coroutine owns them for as long as it
    // runs.
    Task<std::optional<std::string>> read(std::string key) override {
        const auto it = _entries.find(key);
        co_return it == _entries.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    Task<void> write(std::string key, std::string value) override {
        _entries[std::move(key)] = std::move(value);
        co_return;
    }
    Task<void> remove(std::string key) override {
        _entries.erase(key);
        co_return;
    }

private:
    std::map<std::string, std::string> _entries;
};

}  // namespace

// Opens the platform's store on the first call, so that creating the signed-in state needs no
// wait; calls that arrive while it opens wait for the same opening.
class AccountStartupServices::LazyTokenStore : public TokenStore {
public:
    LazyTokenStore(Executor& executor, std::function<Task<std::unique_ptr<TokenStore>>()> open)
        : _executor(executor), _open(std::move(open)) {}

    Task<std::optional<std::string>> read(std::string key) override {
        auto opening = _store();
        // The pointer is never null, because _store() falls back to memory; the store itself stays
        // owned by _opened.
        TokenStore* store = co_await opening;
        auto reading = store->read(std::move(key));
        co_return co_await reading;
    }
    Task<void> write(std::string key, std::string value) override {
        auto opening = _store();
        TokenStore* store = co_await opening;
        auto writing = store->write(std::move(key), std::move(value));
        co_await writing;
    }
    Task<void> remove(std::string key) override {
        auto opening = _store();
        TokenStore* store = co_await opening;
        auto removing = store->remove(std::move(key));
        co_await removing;
    }

private:
    // Returns the store, opening it on the first call. While _opening is set, other calls queue in
    // _waiters, so that two openings never run side by side.
    Task<TokenStore*> _store() {
        while (_opening) {
            // Another call is opening it and wakes us when it is done.
            Completion<bool> opened(_executor);
            // The list keeps a copy, and completing that copy ends the wait below.
            _waiters.push_back(opened);
            auto waiting = opened.wait();
            co_await waiting;
        }
        if (!_opened) {
            _opening = true;
            std::unique_ptr<TokenStore> store;
            // An opener that is missing, throws a standard exception or returns nothing leads to
            // the same end: store stays empty and the tokens are kept in memory.
            try {
                if (_open) {
                    auto opening = _open();
                    store = co_await opening;
                }
            } catch (const std::exception& error) {
                LogSink::write(std::string("[TokenStore] Cannot open the protected store: ") + error.what());
            }
            if (!store) {
                LogSink::write("[TokenStore] No protected store: the sign-in lasts for this run only");
                store = std::make_unique<MemoryTokens>();
            }
            // Both fields are set before anyone is woken, because a woken call tests _opening
            // again and then reads _opened.
            _opened = std::move(store);
            _opening = false;
            // The exchange empties the list before the loop, so a call that changes _waiters
            // meanwhile cannot disturb the iteration.
            for (auto& waiter : std::exchange(_waiters, {})) {
                waiter.complete(true);
            }
        }
        co_return _opened.get();
    }

    Executor& _executor;
    std::vector<Completion<bool>> _waiters;
    std::function<Task<std::unique_ptr<TokenStore>>()> _open;
    std::unique_ptr<TokenStore> _opened;
    bool _opening = false;
};

AccountStartupServices::AccountStartupServices(Executor& executor, AccountPlatform platform)
    : _executor(executor), _platform(std::move(platform)) {
    // Reads the member because the parameter has been moved from. Nothing is opened yet.
    _tokens = std::make_unique<LazyTokenStore>(executor, _platform.openTokenStore);
}

AccountStartupServices::~AccountStartupServices() {
    // Forwarding ends first, so that disposing the objects passes no change on to listeners during
    // destruction.
    _authForward.disconnect();
    _connectivityForward.disconnect();
    _languageForward.disconnect();
    if (_auth) {
        // The handler is registered with ApiClient as a whole, not with an instance, so it is
        // cleared before _auth goes away.
        ApiClient::setOnTokenRejected({});
        _auth->dispose();
    }
    if (_session && !_sessionDisposed) {
        _session->dispose();
    }
}

// Picks the store on the first call and keeps it: once the memory store has been chosen, this
// method does not ask the platform again.
KeyValueStore& AccountStartupServices::preferences() {
    if (!_preferences) {
        if (_platform.preferences) {
            _preferences = _platform.preferences();
        }
        if (!_preferences) {
            LogSink::write("[Accounts] No preferences store: account choices last for this run only");
            _preferences = std::make_shared<MemoryPreferences>();
        }
    }
    return *_preferences;
}

void AccountStartupServices::_makeLanguage() {
    _languageForward.disconnect();
    _language = std::make_unique<LocalizationService>(preferences(), _platform.systemLocale);
    _languageForward = _language->addListener([this] { _languageChanges.notifyListeners(); });
}

// Can run again to replace both objects. The platform's transport and resolver must be set, since
// they are dereferenced here. _tokens is kept, so a token store that is already open is used
// again.
void AccountStartupServices::_makeAccountServices() {
    _authForward.disconnect();
    _connectivityForward.disconnect();
    if (_session && !_sessionDisposed) {
        _session->dispose();
    }
    _auth =
        std::make_unique<AuthState>(_executor, *_platform.transport, preferences(), *_tokens, _platform.googleSignIn);
    _session = _platform.backendHost
                   ? std::make_unique<SessionManager>(_executor, *_platform.resolver, *_platform.backendHost)
                   : std::make_unique<SessionManager>(_executor, *_platform.resolver);
    _sessionDisposed = false;
    _authForward = _auth->addListener([this] { _authChanges.notifyListeners(); });
    _connectivityForward = _session->addListener([this] { _connectivityChanges.notifyListeners(); });
    _auth->installRejectionHook();
    // isOnline() now reads the new session, so listeners are told at once.
    _connectivityChanges.notifyListeners();
}

Task<void> AccountStartupServices::initializeLanguage() {
    // Checked here because preferences() would fall back to memory instead of failing. A platform
    // without an opener passes this test and gets the memory store.
    if (_platform.preferences && !_platform.preferences()) {
        throw StateError("The preferences store is not open");
    }
    _makeLanguage();
    auto initializing = _language->initialize();
    co_await initializing;
}

void AccountStartupServices::createAccountServices() {
    _makeAccountServices();
}

Task<void> AccountStartupServices::initializeAuth() {
    if (!_auth) {
        throw StateError("The signed-in state does not exist yet");
    }
    auto initializing = _auth->initialize();
    co_await initializing;
}

void AccountStartupServices::authInitializationTimedOut() {
    if (_auth) {
        _auth->initializationTimedOut();
    }
}

Task<void> AccountStartupServices::initializeSessionManager() {
    if (!_session) {
        throw StateError("The session manager does not exist yet");
    }
    auto initializing = _session->initialize();
    co_await initializing;
}

void AccountStartupServices::sessionCheckTimedOut() {
    // The session manager stays offline; its first answer, however late, still counts.
}

// Also works when some of the services exist already, since both calls below replace them. The
// language service is not initialised here either.
void AccountStartupServices::installReducedSet() {
    _makeLanguage();
    _makeAccountServices();
    // Never initialised, so nobody is signed in; known at once so the first screen can show.
    _auth->initializationTimedOut();
}

// Like the next two queries, this answers false as long as _auth does not exist.
bool AccountStartupServices::isAuthStateKnown() const {
    return _auth && _auth->initialized();
}
bool AccountStartupServices::isAuthenticated() const {
    return _auth && _auth->isAuthenticated();
}
bool AccountStartupServices::sessionEnded() const {
    return _auth && _auth->sessionEnded();
}

bool AccountStartupServices::needsSchoolName() const {
    try {
        return _auth && _auth->needsSchoolName();
    } catch (const std::exception& error) {
        // A claim of the wrong type: the prompt is not shown rather than the root failing.
        LogSink::write(std::string("[Accounts] Unreadable account claims: ") + error.what());
        return false;
    }
}

bool AccountStartupServices::hasClaims() const {
    return _auth && _auth->claims() != nullptr;
}

// Gives string claims only: a sub holding the number 42 counts as missing, the same as having no
// claims at all.
std::optional<std::string> AccountStartupServices::claim(const std::string& name) const {
    const auto* claims = _auth ? _auth->claims() : nullptr;
    if (claims == nullptr) {
        return std::nullopt;
    }
    const auto it = claims->find(name);
    if (it == claims->end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

bool AccountStartupServices::isAdmin() const {
    return _auth && _auth->isAdmin();
}

std::optional<std::string> AccountStartupServices::accessToken() const {
    return _auth ? _auth->accessToken() : std::nullopt;
}

Task<void> AccountStartupServices::renewAuth() {
    if (!_auth) {
        co_return;
    }
    auto renewing = _auth->renew();
    co_await renewing;
}

void AccountStartupServices::syncProfileLanguage() {
    if (!_auth || !_language || !_auth->isAuthenticated()) {
        return;
    }
    const auto token = _auth->accessToken();
    const auto user = claim("sub");
    if (!token || !user) {
        return;
    }
    const std::string code = canonicalLanguageCode(_language->currentLocale().language());
    // Started without waiting for it, so the caller does not learn how it ended.
    startTask(ProfileLanguageSync::run(*_platform.transport, preferences(), *user, code, *token));
}

void AccountStartupServices::disposeSessionManager() {
    if (_session && !_sessionDisposed) {
        // Set before dispose(), so a call that comes back here meanwhile does nothing. The object
        // itself stays, and isOnline() can still ask it.
        _sessionDisposed = true;
        _session->dispose();
    }
}

bool AccountStartupServices::isOnline() const {
    return _session && _session->isOnline();
}

Task<void> AccountStartupServices::signOut() {
    // Without a signed-in state there is nothing to clear, and the call ends quietly.
    if (!_auth) {
        co_return;
    }
    auto clearing = _auth->clearAuth();
    co_await clearing;
}

}  // namespace morvalen
