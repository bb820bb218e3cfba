#pragma once

// The sign-in pages without their widgets: fields, checks, busy flags, texts and the flows
// behind their buttons. After every wait a flow asks whether its page is still shown and drops
// a late answer otherwise. Each notifies after a change of what its page shows.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "generated/s.h"
#include "interfaces/http_client.h"
#include "interfaces/task.h"
#include "services/auth/auth_records.h"
#include "utils/change_notifier.h"

namespace morvalen {

class AuthService;
class AuthState;
class GoogleIdTokenSource;
class LocalizationService;

// The sign-in pages in a stack: the first page stays, the others are pushed on top of it.
enum class SignInPage { login, registration, forgotPassword, twoFactor, enrolment };

// What the pages ask of the stack they sit on and of the window around them.
class SignInNavigator {
public:
    virtual ~SignInNavigator() = default;
    // token: the session or set-up token a two-factor page carries.
    virtual void push(SignInPage page, std::string token = {}) = 0;
    virtual void replace(SignInPage page, std::string token = {}) = 0;
    virtual void pop() = 0;
    virtual void popToFirst() = 0;
    virtual void showError(const std::string& text) = 0;
    virtual void showNotice(const std::string& text) = 0;
};

// What every page works with. The members must outlive the pages.
struct SignInContext {
    HttpClient& transport;
    AuthState& auth;
    GoogleIdTokenSource* google = nullptr;
    std::function<S()> texts;
};

// Shared by the pages: whether the page is still shown, and its busy flags.
class SignInPageModel : public ChangeNotifier {
public:
    explicit SignInPageModel(SignInContext context, SignInNavigator& navigator)
        : _context(std::move(context)), _navigator(navigator) {}
    ~SignInPageModel() override { *_shown = false; }
    // The page went away: answers that arrive later change nothing.
    void close() { *_shown = false; }
    bool isShown() const { return *_shown; }

protected:
    // One wait on the back end: raises the flag and tells the page at once; when the scope ends
    // with the page still shown, lowers it and tells the page again (unless kept raised).
    class BusyScope {
    public:
        BusyScope(SignInPageModel& page, bool& flag);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        // Whether the page is still shown: false after a wait means drop the answer.
        bool shown() const { return *_shown; }
        void keepRaised() { _kept = true; }

    private:
        SignInPageModel& _page;
        bool& _flag;
        std::shared_ptr<bool> _shown;
        bool _kept = false;
    };

    S _texts() const { return _context.texts(); }
    // Shows the failure's text (fallback for `other`); nothing for a cancelled sign-in.
    void _showFailure(std::optional<AuthFailure> failure, const std::string& fallback);
    // The failure's text, or fallback when there is none.
    static std::string _failureText(const S& texts, std::optional<AuthFailure> failure, const std::string& fallback);
    // Adopts the signed-in token, then back to the first page while this one is still shown.
    Task<void> _adoptAndReturn(std::string token);
    // Google sign-in in the browser, `busy` raised while it runs; true when the token was adopted
    // and the page is still shown. An account with two factors goes on to the code page, one that
    // must enrol to the enrolment, as after a password: pushed on this page, or in its place.
    Task<bool> _signInWithGoogle(bool& busy, bool codePageReplacesThis);
    // An edit of a code field while not busy: digits only, at most six, the error cleared; true
    // when the sixth digit came (the code is then sent).
    bool _editCode(const std::string& text, bool busy, std::string& code, std::optional<std::string>& error);
    // Sends a six-digit code through check, `busy` raised meanwhile: an accepted code's token is
    // adopted and the pages fold back to the first; otherwise `error` says why and `code` is
    // emptied. True when it was refused and the page is still shown.
    Task<bool> _sendCode(std::function<Task<LoginResult>(AuthService&)> check, bool& busy,
                         std::optional<std::string>& error, std::string& code);

    SignInContext _context;
    SignInNavigator& _navigator;
    std::shared_ptr<bool> _shown = std::make_shared<bool>(true);
};

class LoginModel : public SignInPageModel {
public:
    using SignInPageModel::SignInPageModel;

    std::string email;
    std::string password;
    bool obscurePassword = true;

    bool submitting() const noexcept { return _submitting; }
    bool googleBusy() const noexcept { return _googleBusy; }
    bool resending() const noexcept { return _resending; }
    const std::optional<std::string>& unverifiedEmail() const noexcept { return _unverifiedEmail; }
    const std::optional<std::string>& emailError() const noexcept { return _emailError; }
    const std::optional<std::string>& passwordError() const noexcept { return _passwordError; }

    Task<void> submit();
    Task<void> signInWithGoogle();
    Task<void> resendVerification();

private:
    bool _submitting = false;
    bool _googleBusy = false;
    bool _resending = false;
    std::optional<std::string> _unverifiedEmail;
    std::optional<std::string> _emailError;
    std::optional<std::string> _passwordError;
};

class RegisterModel : public SignInPageModel {
public:
    using SignInPageModel::SignInPageModel;

    std::string name, surname, email, password, confirmation, phone, schoolName, address;
    bool obscurePassword = true;
    bool obscureConfirmation = true;

    bool submitting() const noexcept { return _submitting; }
    bool googleBusy() const noexcept { return _googleBusy; }
    // Field → message of the last submission ("name", "surname", "email", "password",
    // "confirmation", "schoolName").
    std::optional<std::string> errorOf(const std::string& field) const;

    Task<void> submit();
    Task<void> signInWithGoogle();

private:
    bool _validate();

    bool _submitting = false;
    bool _googleBusy = false;
    std::vector<std::pair<std::string, std::string>> _errors;
};

class ForgotPasswordModel : public SignInPageModel {
public:
    using SignInPageModel::SignInPageModel;

    std::string email;
    bool busy() const noexcept { return _busy; }
    bool sent() const noexcept { return _sent; }
    const std::optional<std::string>& emailError() const noexcept { return _emailError; }

    Task<void> submit();

private:
    bool _busy = false;
    bool _sent = false;
    std::optional<std::string> _emailError;
};

class TwoFactorModel : public SignInPageModel {
public:
    TwoFactorModel(SignInContext context, SignInNavigator& navigator, std::string sessionToken)
        : SignInPageModel(std::move(context), navigator), _sessionToken(std::move(sessionToken)) {}

    const std::string& code() const noexcept { return _code; }
    bool busy() const noexcept { return _busy; }
    const std::optional<std::string>& error() const noexcept { return _error; }
    // Asked after a failure: empty the field and give it the focus.
    std::function<void()> refocus;

    // Every edit: digits only, at most six; the sixth submits.
    void edit(const std::string& text);
    Task<void> submit();

private:
    std::string _sessionToken;
    std::string _code;
    bool _busy = false;
    std::optional<std::string> _error;
};

class EnrolmentModel : public SignInPageModel {
public:
    EnrolmentModel(SignInContext context, SignInNavigator& navigator, std::string setupToken)
        : SignInPageModel(std::move(context), navigator), _setupToken(std::move(setupToken)) {}

    bool loading() const noexcept { return _loading; }
    bool verifying() const noexcept { return _verifying; }
    const std::optional<std::string>& otpauthUrl() const noexcept { return _otpauthUrl; }
    const std::optional<std::string>& manualEntryKey() const noexcept { return _manualKey; }
    const std::optional<std::string>& setupError() const noexcept { return _setupError; }
    const std::optional<std::string>& codeError() const noexcept { return _codeError; }
    const std::string& code() const noexcept { return _code; }

    Task<void> startSetup();
    void edit(const std::string& text);
    Task<void> verify();

private:
    std::string _setupToken;
    bool _loading = true;
    bool _verifying = false;
    std::optional<std::string> _otpauthUrl;
    std::optional<std::string> _manualKey;
    std::optional<std::string> _setupError;
    std::optional<std::string> _codeError;
    std::string _code;
};

class CompleteProfileModel : public SignInPageModel {
public:
    using SignInPageModel::SignInPageModel;

    std::string schoolName;
    bool submitting() const noexcept { return _submitting; }
    const std::optional<std::string>& fieldError() const noexcept { return _fieldError; }
    const std::optional<std::string>& error() const noexcept { return _error; }

    Task<void> submit();
    void skip();

private:
    bool _submitting = false;
    std::optional<std::string> _fieldError;
    std::optional<std::string> _error;
};

class ProfileModel : public SignInPageModel {
public:
    ProfileModel(SignInContext context, SignInNavigator& navigator, LocalizationService& language)
        : SignInPageModel(std::move(context), navigator), _language(language) {}

    std::string name, surname, phone, address, taxId, email, schoolName;
    bool loading() const noexcept { return _loading; }
    bool saving() const noexcept { return _saving; }
    const std::optional<std::string>& loadError() const noexcept { return _loadError; }
    const std::optional<std::string>& nameError() const noexcept { return _nameError; }
    const std::optional<std::string>& surnameError() const noexcept { return _surnameError; }
    std::string languageCode() const;

    Task<void> load();
    Task<void> save();
    // Switches the interface at once; the profile hears of it through the language sync.
    Task<void> chooseLanguage(std::string code);

private:
    LocalizationService& _language;
    bool _loading = true;
    bool _saving = false;
    std::optional<std::string> _loadError;
    std::optional<std::string> _nameError;
    std::optional<std::string> _surnameError;
};

// The language list's names, in the order of LocalizationService::supportedLanguages.
const char* languageDisplayName(std::string_view code);

}  // namespace morvalen
