#pragma once

#include <optional>
#include <string>

#include "interfaces/http_client.h"
#include "interfaces/task.h"
#include "services/auth/auth_records.h"
#include "services/auth/google_id_token_source.h"

namespace morvalen {

// The fields of a profile update; each is sent only when given.
struct ProfileUpdate {
    std::optional<std::string> name;
    std::optional<std::string> surname;
    std::optional<std::string> address;
    std::optional<std::string> phone;
    std::optional<std::string> schoolName;
    std::optional<std::string> taxId;
    std::optional<std::string> preferredLanguage;
};

struct Registration {
    std::string name;
    std::string surname;
    std::string email;
    std::string password;
    std::string phone;
    std::string schoolName;
    std::string address;
};

// The back end's account API as result records. Holds no state of its own: every user makes an
// instance. Transport failures become records of kind `network`; a response field of the wrong
// JSON type throws TypeError. transport (and googleSignIn) must outlive the calls.
class AuthService {
public:
    explicit AuthService(HttpClient& transport, GoogleIdTokenSource* googleSignIn = nullptr);

    Task<LoginResult> login(std::string email, std::string password);
    Task<LoginResult> login2fa(std::string sessionToken, std::string totpCode);
    Task<LoginResult> loginWithGoogle();
    Task<LoginResult> renewToken(std::string token);
    Task<AuthResult> registerAccount(Registration registration);
    Task<AuthResult> forgotPassword(std::string email);
    Task<AuthResult> resendVerificationEmail(std::string email);
    Task<TotpSetupResult> setupTotp(std::string setupToken);
    Task<LoginResult> verifyTotpSetup(std::string setupToken, std::string totpCode);
    Task<ProfileResult> getProfile(std::string token);
    Task<ProfileResult> updateProfile(std::string token, ProfileUpdate update);
    // A courtesy to the back end: the answer and every error are ignored.
    Task<void> logout(std::string token);
    // This platform has no Google account facility: both steps log their error; never fails.
    Task<void> signOutGoogle();

private:
    HttpClient* _transport;
    GoogleIdTokenSource* _googleSignIn;
};

}  // namespace morvalen
