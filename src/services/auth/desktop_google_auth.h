#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "interfaces/executor.h"
#include "interfaces/http_client.h"
#include "interfaces/task.h"
#include "interfaces/url_launcher.h"
#include "services/auth/google_id_token_source.h"

namespace morvalen {

// A failure of the desktop Google sign-in with the text the user is told.
class DesktopGoogleAuthError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Google OAuth client of the desktop program and where Google's endpoints are.
struct GoogleDesktopClient {
    std::string clientId;
    std::string clientSecret;
    std::string authorizationEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
    std::string tokenEndpoint = "https://oauth2.googleapis.com/token";
    // No request on the loopback listener for this long ends the sign-in.
    std::chrono::seconds redirectWait{300};

    // The client this program was built with (the build settings GOOGLE_DESKTOP_CLIENT_ID and
    // GOOGLE_DESKTOP_CLIENT_SECRET).
    static GoogleDesktopClient configured();
    // Neither value is still a "FILL_IN" placeholder.
    bool isConfigured() const;
};

// Sign-in with Google for a native program (RFC 8252 loopback redirect, PKCE S256): opens the
// consent page in the browser, takes the redirect on a listener at 127.0.0.1 on a port the
// system chooses, and exchanges the code for the ID token. Nothing survives a call; the
// verifier, the state and the secret are never logged. executor, https and launcher must
// outlive the calls.
class DesktopGoogleAuth : public GoogleIdTokenSource {
public:
    DesktopGoogleAuth(Executor& executor, HttpClient& https, UrlLauncher& launcher,
                      GoogleDesktopClient client = GoogleDesktopClient::configured());

    bool isConfigured() const { return _client.isConfigured(); }
    // The ID token; none when the consent page sent an error or no code, or the token answer
    // holds no "id_token". Throws DesktopGoogleAuthError for the failures the user is told.
    Task<std::optional<std::string>> obtainIdToken() override;

    // n random bytes in base64url without "=".
    static std::string randomUrlSafe(std::size_t bytes);
    // base64url(SHA-256(verifier)) without "=".
    static std::string s256Challenge(const std::string& verifier);
    // Query-component encoding, a space as "+".
    static std::string formEncode(const std::string& text);

private:
    Executor& _executor;
    HttpClient& _https;
    UrlLauncher& _launcher;
    GoogleDesktopClient _client;
};

}  // namespace morvalen
