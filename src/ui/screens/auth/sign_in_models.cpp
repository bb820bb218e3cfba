/*
 * Runs the sign-in, registration, password reset, two-factor, profile completion and profile forms
 * as coroutines. A submit checks its fields, raises a busy flag through BusyScope, awaits an
 * AuthService call and then turns the answer into a navigator page, a message, an error line or a
 * token handed to _context.auth. A page can close while a request is under way, so the code looks
 * at the shared _shown flag after an await before it touches the page. SignInPageModel holds the
 * steps that several forms share: Google sign-in, code entry and code sending.
 */
#include "ui/screens/auth/sign_in_models.h"

#include <nlohmann/json.hpp>

#include "services/auth/auth_failure.h"
#include "services/auth/auth_service.h"
#include "services/auth/auth_state.h"
#include "services/auth/sign_in_checks.h"
#include "services/localization/localization_service.h"
#include "utils/text.h"

namespace morvalen {

namespace checks = sign_in_checks;

// Keeps its own copy of _shown, so the destructor can ask whether the page is still there without
// reading the page. The flag goes up and listeners hear of it before the request starts.
SignInPageModel::BusyScope::BusyScope(SignInPageModel& page, bool& flag)
    : _page(page), _flag(flag), _shown(page._shown) {
    _flag = true;
    _page.notifyListeners();
}

SignInPageModel::BusyScope::~BusyScope() {
    // _flag and _page both refer to the page model, so neither may be touched once it is no longer
    // shown. After keepRaised the flag stays up and the form keeps refusing a new submit. Being a
    // destructor, this covers early co_return and exceptions too.
    if (*_shown && !_kept) {
        _flag = false;
        _page.notifyListeners();
    }
}

void SignInPageModel::_showFailure(std::optional<AuthFailure> failure, const std::string& fallback) {
    // Shows nothing when authFailureText yields no text; _failureText below is the variant that
    // then uses the fallback.
    if (const auto text = authFailureText(_texts(), failure, fallback)) {
        _navigator.showError(*text);
    }
}

Task<void> SignInPageModel::_adoptAndReturn(std::string token) {
    // Copied into the coroutine before the await: adopting the token can move the root on and
    // close this page, after which _shown itself could not be read through this.
    const auto shown = _shown;
    auto adopting = _context.auth.setToken(std::move(token));
    co_await adopting;
    if (*shown) {
        _navigator.popToFirst();
    }
}

std::string SignInPageModel::_failureText(const S& texts, std::optional<AuthFailure> failure,
                                          const std::string& fallback) {
    // Gives a text in every case, for callers that must fill an error line or show a message.
    return authFailureText(texts, failure, fallback).value_or(fallback);
}

// ---- Login ----

Task<void> LoginModel::submit() {
    // The flag goes up before the first await, so a second press during a request ends here.
    if (_submitting) {
        co_return;
    }
    const S texts = _texts();
    // Both checks run before either result is tested, so both error lines can show at once. A
    // check that passes also clears the line left by an earlier attempt.
    _emailError = checks::email(texts, email);
    _passwordError = checks::passwordPresent(texts, password);
    if (_emailError || _passwordError) {
        notifyListeners();
        co_return;
    }
    BusyScope busy(*this, _submitting);
    // The trimmed copy is fixed before the await, so the address kept for resending is the one
    // that was sent, even if the field is edited meanwhile. The password goes out as typed.
    const std::string address = text::trim(email);
    try {
        AuthService service(_context.transport, _context.google);
        auto signingIn = service.login(address, password);
        const LoginResult result = co_await signingIn;
        if (!busy.shown()) {
            co_return;
        }
        // The order matters: a failure is dealt with first, then the two answers that need a
        // further step and carry their own short-term token to the next page. Only the last branch
        // adopts an access token.
        if (!result.success) {
            if (result.failure == AuthFailure::emailNotVerified) {
                // resendVerification does nothing until this is set.
                _unverifiedEmail = address;
            }
            _showFailure(result.failure, texts.loginScreenLoginFailed());
        } else if (result.requires2fa) {
            _navigator.push(SignInPage::twoFactor, result.sessionToken.value_or(""));
        } else if (result.requires2faSetup) {
            _navigator.push(SignInPage::enrolment, result.setupToken.value_or(""));
        } else if (result.accessToken) {
            auto adopting = _context.auth.setToken(*result.accessToken);
            co_await adopting;
        }
    } catch (const std::exception&) {
        // The scope is declared outside the try, so it is still alive here to tell whether the
        // page can show a message.
        if (busy.shown()) {
            _navigator.showError(texts.registerScreenUnexpectedError());
        }
    }
}

// Yields true only if a token was adopted and the page is still shown afterwards. Failures have
// been reported here by then, so a caller needs to act on true alone. The busy argument is the
// caller's own member flag, held by reference across the awaits.
Task<bool> SignInPageModel::_signInWithGoogle(bool& busy, bool codePageReplacesThis) {
    const S texts = _texts();
    bool signedIn = false;
    BusyScope scope(*this, busy);
    try {
        AuthService service(_context.transport, _context.google);
        auto signingIn = service.loginWithGoogle();
        const LoginResult result = co_await signingIn;
        if (!scope.shown()) {
            co_return false;
        }
        // Login pushes the code page on top of itself. Registration replaces itself, so going back
        // from the code page does not lead to the filled-in form.
        const auto open = [&](SignInPage page, const std::optional<std::string>& token) {
            if (codePageReplacesThis) {
                _navigator.replace(page, token.value_or(""));
            } else {
                _navigator.push(page, token.value_or(""));
            }
        };
        if (result.success && result.requires2fa) {
            open(SignInPage::twoFactor, result.sessionToken);
        } else if (result.success && result.requires2faSetup) {
            open(SignInPage::enrolment, result.setupToken);
        } else if (!result.success || !result.accessToken) {
            // A success that brings neither a further step nor an access token is reported like a
            // failure.
            _showFailure(result.failure, texts.registerScreenGoogleSignInFailed());
        } else {
            auto adopting = _context.auth.setToken(*result.accessToken);
            co_await adopting;
            // Asked again, because adopting the token may itself have closed the page.
            signedIn = scope.shown();
        }
    } catch (const std::exception&) {
        if (scope.shown()) {
            _navigator.showError(texts.registerScreenUnexpectedError());
        }
    }
    co_return signedIn;
}

Task<void> LoginModel::signInWithGoogle() {
    // Google sign-in does not start while the form's own sign-in is waiting for an answer.
    if (_googleBusy || _submitting) {
        co_return;
    }
    auto signingIn = _signInWithGoogle(_googleBusy, false);
    co_await signingIn;
}

Task<void> LoginModel::resendVerification() {
    // Needs the address that submit stores when the service reports an unverified email.
    if (!_unverifiedEmail || _resending) {
        co_return;
    }
    const S texts = _texts();
    BusyScope busy(*this, _resending);
    AuthService service(_context.transport, _context.google);
    auto sending = service.resendVerificationEmail(*_unverifiedEmail);
    const AuthResult result = co_await sending;
    if (!busy.shown()) {
        co_return;
    }
    if (result.success) {
        _navigator.showNotice(texts.loginScreenVerificationEmailSent());
    } else {
        _showFailure(result.failure, texts.loginScreenResendVerificationFailed());
    }
}

// ---- Registration ----

std::optional<std::string> RegisterModel::errorOf(const std::string& field) const {
    // _validate adds a field at most once, so the first match is the only one.
    for (const auto& [key, message] : _errors) {
        if (key == field) {
            return message;
        }
    }
    return std::nullopt;
}

bool RegisterModel::_validate() {
    const S texts = _texts();
    // Each run starts from an empty list and makes every check without stopping at the first
    // failure. Two failing fields leave two entries and the result false; none leaves the list
    // empty and the result true.
    _errors.clear();
    const auto note = [this](const char* field, std::optional<std::string> message) {
        if (message) {
            _errors.emplace_back(field, std::move(*message));
        }
    };
    note("name", checks::required(texts, name));
    note("surname", checks::required(texts, surname));
    note("email", checks::email(texts, email));
    note("password", checks::newPassword(texts, password));
    note("confirmation", checks::confirmation(texts, password, confirmation));
    note("schoolName", checks::schoolNameRequired(texts, schoolName));
    return _errors.empty();
}

Task<void> RegisterModel::submit() {
    if (_submitting) {
        co_return;
    }
    if (!_validate()) {
        notifyListeners();
        co_return;
    }
    notifyListeners();
    const S texts = _texts();
    BusyScope busy(*this, _submitting);
    try {
        AuthService service(_context.transport, _context.google);
        // The values are matched by position, so their order must follow the members of
        // Registration. The password is the one value that is not trimmed.
        Registration registration{text::trim(name),  text::trim(surname),    text::trim(email),  password,
                                  text::trim(phone), text::trim(schoolName), text::trim(address)};
        auto registering = service.registerAccount(registration);
        const AuthResult created = co_await registering;
        if (!busy.shown()) {
            co_return;
        }
        if (!created.success) {
            _navigator.showError(_failureText(texts, created.failure, texts.registerScreenRegistrationFailed()));
        } else {
            // A new account is signed in at once with the same address, so the user need not type
            // it again on the login page.
            auto signingIn = service.login(registration.email, password);
            const LoginResult result = co_await signingIn;
            if (!busy.shown()) {
                co_return;
            }
            if (!result.success) {
                // The account exists by now although the sign-in failed, hence a notice instead of
                // an error, and a return to the page below to sign in there.
                _navigator.showNotice(texts.registerScreenAccountCreatedSignIn());
                _navigator.pop();
            } else if (result.requires2fa) {
                _navigator.replace(SignInPage::twoFactor, result.sessionToken.value_or(""));
            } else if (result.requires2faSetup) {
                _navigator.replace(SignInPage::enrolment, result.setupToken.value_or(""));
            } else if (result.accessToken) {
                auto adopting = _adoptAndReturn(*result.accessToken);
                co_await adopting;
            }
        }
    } catch (const std::exception&) {
        if (busy.shown()) {
            _navigator.showError(texts.registerScreenUnexpectedError());
        }
    }
}

Task<void> RegisterModel::signInWithGoogle() {
    if (_googleBusy || _submitting) {
        co_return;
    }
    // As after the form's own sign-in, a code page takes the registration's place.
    auto signingIn = _signInWithGoogle(_googleBusy, true);
    // False covers failures already reported, a code page already opened and a page that has
    // closed; in none of these may the navigator move.
    if (co_await signingIn) {
        _navigator.popToFirst();
    }
}

// ---- Password reset ----

Task<void> ForgotPasswordModel::submit() {
    // Once sent, the page does not ask a second time.
    if (_busy || _sent) {
        co_return;
    }
    const S texts = _texts();
    _emailError = checks::email(texts, email);
    if (_emailError) {
        notifyListeners();
        co_return;
    }
    BusyScope busy(*this, _busy);
    try {
        AuthService service(_context.transport, _context.google);
        auto asking = service.forgotPassword(text::trim(email));
        // The answer is not looked at: the page never tells whether an account exists.
        (void)co_await asking;
    } catch (const std::exception&) {
    }
    // Reached after a refusal or an exception as well as after success. _sent is set while the
    // scope is still up, so the scope's closing notification shows it.
    if (busy.shown()) {
        _sent = true;
    }
}

// ---- Two-factor code ----

bool SignInPageModel::_editCode(const std::string& text, bool busy, std::string& code,
                                std::optional<std::string>& error) {
    // Edits are refused while a code is being checked, so the code under way stays as it was sent.
    if (busy) {
        return false;
    }
    const std::string digits = checks::codeDigits(text);
    // The field echoing what the model keeps is no edit (and keeps the error line).
    if (digits == code) {
        return false;
    }
    code = digits;
    error.reset();
    notifyListeners();
    // True means this edit completed the code, and the callers then send it without a button
    // press. With one digit still to come the text is stored and the result is false.
    return code.size() == checks::codeLength;
}

void TwoFactorModel::edit(const std::string& text) {
    if (_editCode(text, _busy, _code, _error)) {
        startTask(submit());
    }
}

Task<void> TwoFactorModel::submit() {
    // Callers other than edit can come here with an incomplete code, so the length is tested
    // again.
    if (_code.size() != checks::codeLength || _busy) {
        co_return;
    }
    auto sending = _sendCode([this](AuthService& service) { return service.login2fa(_sessionToken, _code); }, _busy,
                             _error, _code);
    // True means the code was not accepted and the page is still shown, so reading refocus is in
    // order. The busy flag is already down when it runs, as _sendCode closes its scope before
    // returning.
    if (co_await sending && refocus) {
        refocus();
    }
}

Task<bool> SignInPageModel::_sendCode(std::function<Task<LoginResult>(AuthService&)> check, bool& busy,
                                      std::optional<std::string>& error, std::string& code) {
    // Shared by two-factor sign-in and enrolment: check makes the actual request, while busy,
    // error and code refer to members of the calling model. The old error goes before the scope's
    // first notification, so it disappears as soon as sending starts.
    const S texts = _texts();
    error.reset();
    bool failed = false;
    {
        BusyScope scope(*this, busy);
        try {
            AuthService service(_context.transport, _context.google);
            auto checking = check(service);
            const LoginResult result = co_await checking;
            if (!scope.shown()) {
                co_return false;
            }
            // Both flows must end in an access token; a success without one counts as an invalid
            // code.
            if (!result.success || !result.accessToken) {
                error = _failureText(texts, result.failure, texts.twoFactorScreenInvalidCode());
                failed = true;
            } else {
                auto adopting = _adoptAndReturn(*result.accessToken);
                co_await adopting;
            }
        } catch (const std::exception&) {
            if (scope.shown()) {
                error = texts.registerScreenUnexpectedError();
                failed = true;
            }
        }
        // Cleared inside the scope, so its closing notification shows the empty code, the error
        // and the lowered flag together. It also lets the same digits be tried again: if they were
        // kept, _editCode would see no change and send nothing.
        if (failed) {
            code.clear();
        }
    }
    co_return failed;
}

// ---- Two-factor enrolment ----

Task<void> EnrolmentModel::startSetup() {
    const S texts = _texts();
    // Cleared before the scope notifies, so a retry does not show the last error while it loads.
    _setupError.reset();
    BusyScope busy(*this, _loading);
    try {
        AuthService service(_context.transport, _context.google);
        auto starting = service.setupTotp(_setupToken);
        const TotpSetupResult result = co_await starting;
        if (!busy.shown()) {
            co_return;
        }
        // Without the otpauth URL the setup counts as failed, even if the service said ok. The
        // manual key is stored as it comes, without a check.
        if (!result.ok || !result.otpauthUrl) {
            _setupError = _failureText(texts, result.failure, texts.twoFactorEnrolSetupError());
        } else {
            _otpauthUrl = result.otpauthUrl;
            _manualKey = result.manualEntryKey;
        }
    } catch (const std::exception&) {
        if (busy.shown()) {
            _setupError = texts.twoFactorEnrolSetupError();
        }
    }
}

void EnrolmentModel::edit(const std::string& text) {
    if (_editCode(text, _verifying, _code, _codeError)) {
        startTask(verify());
    }
}

Task<void> EnrolmentModel::verify() {
    if (_verifying) {
        co_return;
    }
    const S texts = _texts();
    const std::string code = text::trim(_code);
    // A code of the wrong length gets the same message as a rejected one, but no request is made
    // and the digits stay in the field.
    if (code.size() != checks::codeLength) {
        _codeError = texts.twoFactorScreenInvalidCode();
        notifyListeners();
        co_return;
    }
    // The lambda holds its own copy of the trimmed code, so the request does not depend on _code,
    // which _sendCode may clear.
    auto sending = _sendCode([this, code](AuthService& service) { return service.verifyTotpSetup(_setupToken, code); },
                             _verifying, _codeError, _code);
    co_await sending;
}

// ---- Profile completion ----

Task<void> CompleteProfileModel::submit() {
    if (_submitting) {
        co_return;
    }
    const S texts = _texts();
    _fieldError = checks::completionSchoolName(texts, schoolName);
    if (_fieldError) {
        notifyListeners();
        co_return;
    }
    _error.reset();
    BusyScope busy(*this, _submitting);
    const auto token = _context.auth.accessToken();
    // This and the later early returns call no notifyListeners: the scope's destructor does it and
    // brings the error on screen.
    if (!token) {
        _error = texts.completeProfileSessionExpired();
        co_return;
    }
    try {
        AuthService service(_context.transport, _context.google);
        ProfileUpdate update;
        update.schoolName = text::trim(schoolName);
        auto saving = service.updateProfile(*token, update);
        const ProfileResult saved = co_await saving;
        if (!busy.shown()) {
            co_return;
        }
        if (!saved.success) {
            _error = _failureText(texts, saved.failure, texts.completeProfileSaveFailed());
            co_return;
        }
        // The root learns of the school name from the token's claims, so saving alone is not
        // enough: a fresh token is fetched with the old one and then adopted. If this step fails
        // the name is already saved, and another submit saves it again before renewing.
        auto renewing = service.renewToken(*token);
        const LoginResult renewed = co_await renewing;
        if (!busy.shown()) {
            co_return;
        }
        if (!renewed.success || !renewed.accessToken) {
            _error = _failureText(texts, renewed.failure, texts.completeProfileRefreshFailed());
            co_return;
        }
        auto adopting = _context.auth.setToken(*renewed.accessToken);
        co_await adopting;
        // Stays busy: the new claims carry the name and the root moves on by itself.
        busy.keepRaised();
    } catch (const std::exception&) {
        if (busy.shown()) {
            _error = texts.registerScreenUnexpectedError();
        }
    }
}

void CompleteProfileModel::skip() {
    // Skipping is ignored while a save is running, so the two cannot both settle the prompt.
    if (!_submitting) {
        _context.auth.skipSchoolNamePrompt();
    }
}

// ---- Profile ----

std::string ProfileModel::languageCode() const {
    return _language.currentLocale().language();
}

Task<void> ProfileModel::load() {
    const S texts = _texts();
    const auto token = _context.auth.accessToken();
    if (!token) {
        // No scope is up yet at this point, so the flag is lowered and the listeners are told by
        // hand.
        _loading = false;
        _loadError = texts.profileScreenNotAuthenticated();
        notifyListeners();
        co_return;
    }
    _loadError.reset();
    BusyScope busy(*this, _loading);
    try {
        AuthService service(_context.transport, _context.google);
        auto reading = service.getProfile(*token);
        const ProfileResult result = co_await reading;
        if (!busy.shown()) {
            co_return;
        }
        if (!result.success || !result.profile) {
            _loadError = _failureText(texts, result.failure, texts.profileScreenFailedToLoadProfile());
        } else {
            // Overwrites whatever the fields held. Optional values that are absent become empty
            // strings, so the form has no separate state for them.
            const UserProfile& p = *result.profile;
            name = p.name;
            surname = p.surname;
            phone = p.phone.value_or("");
            address = p.address.value_or("");
            taxId = p.taxId.value_or("");
            email = p.email;
            schoolName = p.schoolName.value_or("");
        }
    } catch (const std::exception&) {
        if (busy.shown()) {
            _loadError = texts.profileScreenUnexpectedError();
        }
    }
}

Task<void> ProfileModel::save() {
    if (_saving) {
        co_return;
    }
    const S texts = _texts();
    _nameError = checks::required(texts, name);
    _surnameError = checks::required(texts, surname);
    // Notifies before the errors are tested, so lines cleared by this attempt vanish too.
    notifyListeners();
    if (_nameError || _surnameError) {
        co_return;
    }
    const auto token = _context.auth.accessToken();
    if (!token) {
        _navigator.showError(texts.profileScreenNotAuthenticated());
        co_return;
    }
    BusyScope busy(*this, _saving);
    try {
        AuthService service(_context.transport, _context.google);
        // Email and school name are loaded into the form but are not part of this update.
        ProfileUpdate update;
        update.name = text::trim(name);
        update.surname = text::trim(surname);
        update.phone = text::trim(phone);
        update.address = text::trim(address);
        update.taxId = text::trim(taxId);
        auto saving = service.updateProfile(*token, update);
        const ProfileResult result = co_await saving;
        if (!busy.shown()) {
            co_return;
        }
        if (result.success) {
            _navigator.showNotice(texts.profileScreenProfileUpdatedSuccessfully());
        } else {
            _navigator.showError(_failureText(texts, result.failure, texts.profileScreenFailedToUpdateProfile()));
        }
    } catch (const std::exception&) {
        if (busy.shown()) {
            _navigator.showError(texts.registerScreenUnexpectedError());
        }
    }
}

Task<void> ProfileModel::chooseLanguage(std::string code) {
    auto switching = _language.setLocale(Locale(code));
    co_await switching;
    if (*_shown) {
        notifyListeners();
    }
}

// Matches the bare language code exactly: "pt" gives "Português", while "pt-BR" or an unknown code
// gives an empty string, never null.
const char* languageDisplayName(std::string_view code) {
    if (code == "en") return "English";
    if (code == "es") return "Español";
    if (code == "ca") return "Català";
    if (code == "fr") return "Français";
    if (code == "de") return "Deutsch";
    if (code == "it") return "Italiano";
    if (code == "et") return "Eesti";
    if (code == "pt") return "Português";
    return "";
}

}  // namespace morvalen
