/*
 * Drives the models behind the sign-in, registration, two-factor, password and profile pages
 * without any window, against a real AuthState. A test scripts the server's answer on the fake
 * HTTP client, calls a model, and lets the manual executor run the task. It then checks three
 * things: the requests that were recorded, the steps and texts the navigator was given, and the
 * token that AuthState holds. The answer has to be scripted before the call that sends, and
 * nothing asynchronous moves until the executor is run.
 */
#include "ui/screens/auth/sign_in_models.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/api_config.h"
#include "interfaces/manual_executor.h"
#include "services/auth/auth_state.h"
#include "services/auth/google_id_token_source.h"
#include "services/localization/app_strings.h"
#include "services/localization/localization_service.h"
#include "support/await_task.h"
#include "support/fake_http_client.h"
#include "support/gate.h"
#include "support/jwt.h"
#include "support/memory_key_value_store.h"
#include "support/memory_token_store.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using testing::awaitTask;

// Turns each navigation into a line of text such as "push twoFactor s-1", so one comparison covers
// the kind of step, the page, the token handed on and the order. Errors and notices are kept in
// lists of their own.
struct RecordingNavigator : SignInNavigator {
    std::vector<std::string> steps;
    std::vector<std::string> errors;
    std::vector<std::string> notices;
    void push(SignInPage page, std::string token) override { steps.push_back("push " + name(page) + " " + token); }
    void replace(SignInPage page, std::string token) override {
        steps.push_back("replace " + name(page) + " " + token);
    }
    void pop() override { steps.push_back("pop"); }
    void popToFirst() override { steps.push_back("popToFirst"); }
    void showError(const std::string& text) override { errors.push_back(text); }
    void showNotice(const std::string& text) override { notices.push_back(text); }
    static std::string name(SignInPage page) {
        switch (page) {
            case SignInPage::login:
                return "login";
            case SignInPage::registration:
                return "registration";
            case SignInPage::forgotPassword:
                return "forgot";
            case SignInPage::twoFactor:
                return "twoFactor";
            case SignInPage::enrolment:
                return "enrolment";
        }
        // Reached only by a value that is none of the listed pages. With no default label, a
        // compiler can still warn when a new page is missing from the switch.
        return "";
    }
};

class SignInModelsTest : public ::testing::Test {
protected:
    // The base address is set outside the fixture's own members and would outlast the test, so
    // TearDown sets it again. The .invalid ending is reserved and never resolves, so a request
    // that got past the fake client would find no host.
    void SetUp() override { setApiBaseUrlForTesting("https://backend.invalid/v1"); }
    void TearDown() override { setApiBaseUrlForTesting(""); }
    // The texts are passed as a function, so a model asks for them when it needs them and can
    // follow a change of language. A test that needs a Google source sets it on the copy it gets
    // from here.
    SignInContext context() {
        return SignInContext{http, auth, nullptr, [] { return appStrings(); }};
    }
    // Builds a token for user "7" that expires three days (259'200 seconds) ahead by the
    // executor's clock, not the machine's. Both claims are written last, so they replace any "sub"
    // or "exp" the caller passed.
    std::string tokenFor(ordered_json claims = ordered_json::object()) {
        claims["sub"] = "7";
        claims["exp"] = testing::epochSeconds(executor.clock().wallNow()) + 86400 * 3;
        return testing::makeJwt(claims);
    }
    // Matches the end of the address, so "/auth/login" does not pick up "/auth/login/2fa". A
    // request without a body adds a null entry, which keeps the size of the result equal to the
    // number of requests.
    std::vector<ordered_json> bodiesTo(const std::string& suffix) const {
        std::vector<ordered_json> bodies;
        for (const auto& r : http.requests) {
            if (r.url.ends_with(suffix)) bodies.push_back(r.body ? ordered_json::parse(*r.body) : ordered_json());
        }
        return bodies;
    }

    ManualExecutor executor;
    testing::FakeHttpClient http;
    testing::MemoryKeyValueStore preferences;
    testing::MemoryTokenStore tokens;
    // Members are built in the order they are declared, and this one is constructed from the four
    // above it, so it has to stay below them.
    AuthState auth{executor, http, preferences, tokens};
    RecordingNavigator navigator;
};

TEST_F(SignInModelsTest, LoginChecksBeforeSendingAndDropsAnAnswerAfterThePageClosed) {
    LoginModel login(context(), navigator);
    login.email = "ada@school.x";
    // One submit reports both fields at once, the address and the missing password, and neither
    // error lets a request out.
    awaitTask(executor, login.submit());
    EXPECT_EQ(login.emailError(), "Enter a valid email address.");
    EXPECT_EQ(login.passwordError(), "Password is required.");
    EXPECT_TRUE(http.requests.empty());

    login.email = "  ada@school.test ";
    login.password = "  pass ";
    const std::string token = tokenFor();
    http.answer(200, ordered_json{{"accessToken", token}}.dump());
    // The gate holds the answer back, so the page can be closed while the request is under way.
    // The login is therefore started with startTask: awaiting it here would wait for an answer
    // that cannot come yet.
    auto gate = std::make_shared<testing::Gate>(executor);
    http.gate = gate;
    bool done = false;
    startTask(login.submit(), [&done](TaskOutcome<void>) { done = true; });
    executor.runUntilIdle();
    EXPECT_TRUE(login.submitting());
    // The address is sent trimmed, but the password keeps its blanks, since they may be part of
    // it.
    ASSERT_EQ(bodiesTo("/auth/login"),
              (std::vector<ordered_json>{{{"email", "ada@school.test"}, {"password", "  pass "}}}));
    // Closing has to come before the gate opens. The answer then carries a good token to a closed
    // page: the task still finishes, but no token is stored and no error is shown.
    login.close();
    gate->open();
    executor.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_FALSE(auth.accessToken().has_value());
    EXPECT_TRUE(navigator.errors.empty());
}

TEST_F(SignInModelsTest, TheUnverifiedBoxStaysAndTheResendGoesToTheAddressThatFailed) {
    LoginModel login(context(), navigator);
    login.email = "first@school.test";
    login.password = "x";
    http.answer(403, R"({"error":"Email not verified.","code":"EMAIL_NOT_VERIFIED"})");
    awaitTask(executor, login.submit());
    EXPECT_EQ(login.unverifiedEmail(), "first@school.test");
    login.email = "second@school.test";
    // The second failure is of another kind and for another address. It must neither clear the
    // unverified address nor replace it, and its message is the app's own wording, not the
    // server's.
    http.answer(401, R"({"error":"Invalid email or password."})");
    awaitTask(executor, login.submit());
    EXPECT_EQ(login.unverifiedEmail(), "first@school.test");
    EXPECT_EQ(navigator.errors.back(), "Incorrect email or password.");
    http.answer(200, R"({"message":"sent"})");
    // The field holds the second address by now, so the request shows that the resend uses the
    // remembered address and not what is typed.
    awaitTask(executor, login.resendVerification());
    EXPECT_EQ(bodiesTo("/auth/resend-verification").back()["email"], "first@school.test");
    EXPECT_EQ(navigator.notices.back(), "Verification email sent!");
}

TEST_F(SignInModelsTest, TwoFactorAnswersOpenTheirPages) {
    LoginModel login(context(), navigator);
    login.email = "ada@school.test";
    login.password = "x";
    // Both answers have status 200 and no access token. The flag in the body decides the page, and
    // the token that came with it travels along: sessionToken to the code page, setupToken to
    // enrolment.
    http.answer(200, R"({"requires2fa":true,"sessionToken":"s-1"})");
    awaitTask(executor, login.submit());
    http.answer(200, R"({"requires2faSetup":true,"setupToken":"u-1"})");
    awaitTask(executor, login.submit());
    EXPECT_EQ(navigator.steps, (std::vector<std::string>{"push twoFactor s-1", "push enrolment u-1"}));
}

TEST_F(SignInModelsTest, ForgotPasswordEndsOnTheConfirmationWhateverHappens) {
    ForgotPasswordModel page(context(), navigator);
    page.email = " lost@school.test ";
    // The hardest case for the page: there is no reply at all. The request was still made with the
    // trimmed address, the confirmation shows, the page is no longer busy and no error is raised.
    http.fail(HttpFailureKind::socket, "refused");
    awaitTask(executor, page.submit());
    EXPECT_TRUE(page.sent());
    EXPECT_FALSE(page.busy());
    EXPECT_EQ(bodiesTo("/auth/forgot-password").at(0)["email"], "lost@school.test");
    EXPECT_TRUE(navigator.errors.empty());
}

TEST_F(SignInModelsTest, ACodeKeepsItsDigitsSubmitsAtTheSixthAndAWrongOneEmptiesTheField) {
    TwoFactorModel page(context(), navigator, "s-1");
    int refocused = 0;
    page.refocus = [&refocused] { ++refocused; };
    // Scripted before the edit because the sixth digit sends the code by itself, with no call to
    // submit.
    http.answer(401, R"({"error":"Invalid code."})");
    // Blanks and letters are dropped, leaving 12345678, and the first six digits, 123456, are what
    // is sent.
    page.edit("12 34 ab 5678");
    executor.runUntilIdle();
    ASSERT_EQ(bodiesTo("/auth/login/2fa").size(), 1u);
    EXPECT_EQ(bodiesTo("/auth/login/2fa")[0]["totpCode"], "123456");
    EXPECT_EQ(page.error(), "Invalid code. Please try again.");
    EXPECT_EQ(page.code(), "");
    EXPECT_EQ(refocused, 1);
    // An edit that leaves the field empty must keep the error, or emptying the field after a wrong
    // code would wipe the message at once. The next digit typed clears it.
    page.edit("");
    EXPECT_EQ(page.error(), "Invalid code. Please try again.");
    page.edit("1");
    EXPECT_FALSE(page.error().has_value());

    const std::string token = tokenFor();
    http.answer(200, ordered_json{{"accessToken", token}}.dump());
    // Six digits in one edit submit again, so a refused code does not block the page. Success
    // stores the token and returns to the first page.
    page.edit("654321");
    executor.runUntilIdle();
    EXPECT_EQ(auth.accessToken(), token);
    EXPECT_EQ(navigator.steps.back(), "popToFirst");
}

TEST_F(SignInModelsTest, EnrolmentSendsNoFiveDigitCode) {
    http.answer(200, R"({"otpauthUrl":"otpauth://totp/x?secret=ABC","manualEntryKey":"ABC"})");
    EnrolmentModel page(context(), navigator, "u-1");
    awaitTask(executor, page.startSetup());
    EXPECT_EQ(page.manualEntryKey(), "ABC");
    // Five digits are refused on the page with the same text a wrong code gets, and no verify
    // request leaves, neither from the edit nor from the explicit call.
    page.edit("12345");
    awaitTask(executor, page.verify());
    EXPECT_EQ(page.codeError(), "Invalid code. Please try again.");
    EXPECT_TRUE(bodiesTo("/auth/totp/verify").empty());
}

TEST_F(SignInModelsTest, RegistrationChecksEveryFieldAndACreatedAccountThatCannotSignInGoesBack) {
    RegisterModel page(context(), navigator);
    page.name = "Ada";
    page.surname = "   ";
    page.email = "ada@school.test";
    page.password = "Abcdefg1";
    // The trailing blank makes this a mismatch, because passwords are compared as typed. A surname
    // of blanks alone, by contrast, counts as missing.
    page.confirmation = "Abcdefg1 ";
    page.schoolName = "Alder";
    awaitTask(executor, page.submit());
    EXPECT_EQ(page.errorOf("surname"), "Required.");
    EXPECT_EQ(page.errorOf("confirmation"), "Passwords do not match.");
    EXPECT_FALSE(page.errorOf("name").has_value());
    EXPECT_TRUE(http.requests.empty());

    page.surname = " Lovelace ";
    page.confirmation = "Abcdefg1";
    // One submit sends two requests, the registration and then a sign-in with the new account, so
    // the answers are chosen by address. Here the account is created but the sign-in is refused.
    http.handler = [](const HttpRequest& request) {
        if (request.url.ends_with("/auth/register")) return HttpOutcome::of(HttpReply{201, R"({"message":"ok"})"});
        return HttpOutcome::of(HttpReply{403, R"({"error":"Email not verified.","code":"EMAIL_NOT_VERIFIED"})"});
    };
    awaitTask(executor, page.submit());
    const auto sent = bodiesTo("/auth/register").at(0);
    EXPECT_EQ(sent["surname"], "Lovelace");
    // Fields the user never filled in are still sent, as empty texts and not left out.
    EXPECT_EQ(sent["phone"], "");
    EXPECT_EQ(sent["address"], "");
    // The refused sign-in is not shown as a failure, since the account exists: the user gets a
    // notice and goes back one page.
    EXPECT_EQ(navigator.notices.back(), "Account created! Please sign in.");
    EXPECT_EQ(navigator.steps.back(), "pop");
}

TEST_F(SignInModelsTest, TheSchoolNameIsSavedAndTheRenewedTokenAdoptedOrThePromptPutOff) {
    // A Google user whose token carries no schoolName claim is what makes needsSchoolName() true.
    awaitTask(executor, auth.setToken(tokenFor({{"isGoogleUser", true}})));
    ASSERT_TRUE(auth.needsSchoolName());
    CompleteProfileModel page(context(), navigator);
    page.schoolName = "   ";
    awaitTask(executor, page.submit());
    EXPECT_EQ(page.fieldError(), "School name is required.");
    EXPECT_TRUE(http.requests.empty());

    const std::string renewed = tokenFor({{"isGoogleUser", true}, {"schoolName", "Alder"}});
    // Saving the name is followed by a token renewal, so the handler tells the two requests apart
    // by address. The renewed token carries the school name, and adopting it is what ends the need
    // for the prompt.
    http.handler = [renewed](const HttpRequest& request) {
        if (request.url.ends_with("/auth/token/renew")) {
            return HttpOutcome::of(HttpReply{200, ordered_json{{"accessToken", renewed}}.dump()});
        }
        return HttpOutcome::of(HttpReply{200, R"({"profile":{}})"});
    };
    page.schoolName = "  Alder ";
    awaitTask(executor, page.submit());
    EXPECT_EQ(bodiesTo("/auth/profile").at(0), (ordered_json{{"schoolName", "Alder"}}));
    EXPECT_EQ(auth.accessToken(), renewed);
    EXPECT_FALSE(auth.needsSchoolName());

    // Puts back a token without the school name, so the false checked below comes from skip() and
    // not from the renewed token's claim.
    awaitTask(executor, auth.setToken(tokenFor({{"isGoogleUser", true}})));
    CompleteProfileModel later(context(), navigator);
    later.skip();
    EXPECT_FALSE(auth.needsSchoolName());
}

TEST_F(SignInModelsTest, TheProfileSendsItsFiveFieldsTrimmedAndEmptyOnesAsEmptyTexts) {
    awaitTask(executor, auth.setToken(tokenFor()));
    LocalizationService language(preferences);
    ProfileModel page(context(), navigator, language);
    // The phone is null and the address and tax id are missing. Both kinds of gap have to load as
    // empty texts, which the save below sends back as "".
    http.answer(200, R"({"profile":{"customerId":"c","email":"ada@school.test","name":"Ada","surname":"L",
                         "schoolName":"Alder","phone":null}})");
    awaitTask(executor, page.load());
    EXPECT_EQ(page.email, "ada@school.test");
    EXPECT_EQ(page.schoolName, "Alder");
    EXPECT_EQ(page.phone, "");
    page.surname = "  ";
    awaitTask(executor, page.save());
    EXPECT_EQ(page.surnameError(), "Required.");
    // The single request is the load from before: a blank surname stops the save before anything
    // is sent.
    EXPECT_EQ(bodiesTo("/auth/profile").size(), 1u);
    page.surname = " Lovelace ";
    awaitTask(executor, page.save());
    const auto sent = http.requests.back();
    EXPECT_EQ(sent.method, "PUT");
    // The comparison covers the whole body, so it also shows that the loaded email, school name
    // and customer id are not sent back.
    EXPECT_EQ(ordered_json::parse(*sent.body),
              (ordered_json{{"name", "Ada"}, {"surname", "Lovelace"}, {"address", ""}, {"phone", ""}, {"taxId", ""}}));
    EXPECT_EQ(navigator.notices.back(), "Profile updated successfully.");

    // A language is taken at once, without saving.
    const auto before = http.requests.size();
    awaitTask(executor, page.chooseLanguage("de"));
    EXPECT_EQ(appStrings().profileScreenTitle(), "Profil");
    EXPECT_EQ(http.requests.size(), before);
    // The chosen language also changes what appStrings() returns outside this model, so English is
    // put back for the tests that compare English texts.
    awaitTask(executor, page.chooseLanguage("en"));
}

// A Google sign-in that always brings back the same ID token.
class FixedGoogleIdToken : public GoogleIdTokenSource {
public:
    Task<std::optional<std::string>> obtainIdToken() override { co_return std::string("google-id"); }
};

TEST_F(SignInModelsTest, GoogleSignInOfATwoFactorAccountOpensTheCodeOrEnrolmentPage) {
    FixedGoogleIdToken google;
    SignInContext withGoogle = context();
    withGoogle.google = &google;
    LoginModel login(withGoogle, navigator);
    http.answer(200, R"({"requires2fa":true,"sessionToken":"st-g"})");
    awaitTask(executor, login.signInWithGoogle());
    http.answer(200, R"({"requires2faSetup":true,"setupToken":"su-g"})");
    awaitTask(executor, login.signInWithGoogle());
    // From the registration page, the code page takes its place as after its own form.
    RegisterModel registration(withGoogle, navigator);
    http.answer(200, R"({"requires2fa":true,"sessionToken":"st-r"})");
    // Login pushes the next page on top of itself, while registration replaces itself, so going
    // back from the code page does not lead to the registration form.
    awaitTask(executor, registration.signInWithGoogle());
    EXPECT_EQ(navigator.steps,
              (std::vector<std::string>{"push twoFactor st-g", "push enrolment su-g", "replace twoFactor st-r"}));
    EXPECT_TRUE(navigator.errors.empty());
    // The sign-in is only half done while the second step is open, so no token may be stored yet,
    // and the Google button is no longer busy.
    EXPECT_FALSE(auth.accessToken().has_value());
    EXPECT_FALSE(login.googleBusy());
}

}  // namespace
}  // namespace morvalen
