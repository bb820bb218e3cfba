/*
 * Gives start-up and the root fixed answers when there is no account to ask: the awaited steps
 * have nothing to wait for, and questions about a user get false or no value. One flag records
 * whether the signed-in state is known; initializeAuth(), its time-out or installReducedSet()
 * turns it on. Nothing turns it off again, so these calls may repeat or come in any order.
 */
#pragma once

#include "app/startup_services.h"

namespace morvalen {

// Start-up services for a build without the account services: the language stays English, the
// signed-in state is known at once and nobody is signed in.
class SignedOutStartupServices : public StartupServices {
public:
    Task<void> initializeLanguage() override { co_return; }
    void createAccountServices() override {}
    Task<void> initializeAuth() override {
        // Set before the listeners run, so one that reads isAuthStateKnown() in its callback
        // already gets true.
        _known = true;
        _auth.notifyListeners();
        co_return;
    }
    void authInitializationTimedOut() override { _known = true; }
    Task<void> initializeSessionManager() override { co_return; }
    void sessionCheckTimedOut() override {}
    void installReducedSet() override {
        _known = true;
        _auth.notifyListeners();
    }
    ChangeNotifier& authChanges() override { return _auth; }
    ChangeNotifier& languageChanges() override { return _language; }
    bool isAuthStateKnown() const override { return _known; }
    bool isAuthenticated() const override { return false; }
    bool sessionEnded() const override { return false; }
    bool needsSchoolName() const override { return false; }
    bool hasClaims() const override { return false; }
    std::optional<std::string> claim(const std::string&) const override { return std::nullopt; }
    bool isAdmin() const override { return false; }
    std::optional<std::string> accessToken() const override { return std::nullopt; }
    Task<void> renewAuth() override { co_return; }
    void syncProfileLanguage() override {}
    void disposeSessionManager() override {}

private:
    bool _known = false;
    ChangeNotifier _auth;
    // This class never notifies it; it exists because languageChanges() has to return a reference
    // to a live notifier.
    ChangeNotifier _language;
};

}  // namespace morvalen
