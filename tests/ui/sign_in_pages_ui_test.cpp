/*
 * Drives the sign-in, enrolment, two-factor, school-name and profile pages in a real GTK window
 * against a back end started for each fixture test. The fixture starts that back end, points the
 * API address at it, and builds the HTTP client and AuthState that the pages work on. A test then
 * finds widgets by name, types or clicks, and runs the main loop until a page model or AuthState
 * shows the result. The Google tests add a token endpoint on the loopback and a browser
 * replacement that answers the redirect itself. One further test starts this same program again as
 * a child with a forced dark theme.
 */
#include "ui/screens/auth/sign_in_pages.h"

#include <gtkmm.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "config/api_config.h"
#include "services/auth/auth_state.h"
#include "services/auth/certificate_pinning.h"
#include "services/auth/curl_http_client.h"
#include "services/auth/desktop_google_auth.h"
#include "services/localization/app_strings.h"
#include "services/localization/localization_service.h"
#include "support/jwt.h"
#include "support/local_backend.h"
#include "support/memory_key_value_store.h"
#include "support/memory_token_store.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/xtest_pointer.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

// A code typed in the last seconds of its step may reach the back end in the next one, where the
// code of the step before is too old on a busy machine: type it early in a step.
void signInAwaitRoomInTotpStep() {
    while (testing::secondsLeftInTotpStep() < 10) pumpFor(std::chrono::milliseconds(250));
}

// Depth-first search that looks at a widget before its children, so the outermost and earliest
// match wins when a name occurs twice. Null means that nothing below root has the name. Only what
// get_children() lists is visited, so the internal parts of composite widgets stay out of reach.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (container == nullptr) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (auto* found = findNamed(*child, name)) return found;
    }
    return nullptr;
}

// The command goes through the shell, and only its standard output is collected. A pipe that
// cannot be opened, a missing program and a silent command all give the same empty string, so
// callers must compare with text that is not empty. Trailing newlines are cut to let a one-line
// answer compare equal.
std::string readCommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
    ::pclose(pipe);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

// The pages against the stand-in back end that requires two-factor enrolment.
struct SignInPagesUiTest : ::testing::Test {
    // The process id keeps test programs running at the same time apart, including the child
    // started by the forced theme test. Tests within one process use the same name one after
    // another, as TearDown removes the folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mv-sign-in-" + std::to_string(::getpid()));
    testing::LocalBackend backend;
    GlibExecutor executor;
    std::unique_ptr<HttpClient> http;
    testing::MemoryKeyValueStore preferences;
    testing::MemoryTokenStore tokens;
    // Built on the executor, client and stores above, so it is declared after them and goes away
    // before them.
    std::unique_ptr<AuthState> auth;
    ThemeProvider theme;
    Gtk::Window window;
    Gtk::Overlay host;
    Gtk::Label mainScreen{"main screen"};

    // SetUp asks for these, not the constructor, so an override in a derived fixture takes effect.
    // The folder already exists by then, and an override may write files into it.
    virtual std::vector<std::string> backendOptions() { return {"--require-enrolment"}; }

    void SetUp() override {
        std::filesystem::create_directories(folder);
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs; it has
        // to cope with auth being null.
        ASSERT_TRUE(backend.start(folder, backendOptions()));
        // Read only after start() has succeeded, and set before the client and AuthState are
        // created.
        setApiBaseUrlForTesting(backend.baseUrl);
        http = CertificatePinning::createClient(executor);
        auth = std::make_unique<AuthState>(executor, *http, preferences, tokens);
        window.set_default_size(1100, 820);
        host.add(mainScreen);
        window.add(host);
        window.show_all();
        theme.apply(false);
    }
    void TearDown() override {
        // The flow goes first because its context refers to the client and auth state. This also
        // runs for tests that put the pages into the overlay themselves and never installed a
        // flow.
        SignInFlow::uninstall(window);
        auth.reset();
        // This setting does not belong to the fixture and would outlast it, so it is put back
        // before the next test starts its own back end.
        setApiBaseUrlForTesting("");
        backend.stop();
        std::filesystem::remove_all(folder);
    }
    // The null is the Google sign-in, which the Google tests fill in afterwards. The strings are
    // passed as a function, so each call gets those of the language in use at that moment.
    SignInContext context() {
        return SignInContext{*http, *auth, nullptr, [] { return appStrings(); }};
    }
    // Replaces the whole text of the entry. A missing widget and one of another type both fail
    // here, since the cast of null is null too. The assertion leaves only this helper, so the
    // calling test carries on after the failure.
    static void type(Gtk::Widget& root, const std::string& name, const std::string& text) {
        auto* entry = dynamic_cast<Gtk::Entry*>(findNamed(root, name));
        ASSERT_NE(entry, nullptr) << name;
        entry->set_text(text);
    }
    // Emits the button's clicked signal directly, without pointer or focus, so connected handlers
    // have run when this returns. Work they start in the background still needs the main loop to
    // be pumped.
    static void click(Gtk::Widget& root, const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(findNamed(root, name));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
    }
    // The width of the card on screen (0 when none shows).
    static int shownCardWidth(Gtk::Widget& root) {
        // Pages lower in the stack may hold cards of their own; the mapped check passes over those
        // that are not on screen.
        if (root.get_mapped() && root.get_style_context()->has_class("sign-in-card")) return root.get_allocated_width();
        if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
            for (Gtk::Widget* child : container->get_children()) {
                // A width of 0 counts as not found, so the search goes on with the next child.
                if (const int width = shownCardWidth(*child)) return width;
            }
        }
        return 0;
    }
    // Both themes of what is on screen; under a theme forced through GTK_THEME, the one the
    // program derives from it.
    void shoot(Gtk::Widget& widget, const std::string& name) {
        // GTK_THEME gives one picture, such as sign-in-login-gtk-theme; without it there are two,
        // sign-in-login-light and sign-in-login-dark. The forced theme test looks for the first
        // kind by name, so the suffix must stay the same in both places.
        if (!Glib::getenv("GTK_THEME").empty()) {
            theme.apply(ThemeProvider::desktopPrefersDark());
            pumpFor(150ms);
            screenshot(widget, name + "-gtk-theme");
            ui_testing::expectReadableEmphasisedButtons(widget, name + "-gtk-theme");
            return;
        }
        for (const bool dark : {false, true}) {
            theme.apply(dark);
            // The new style reaches the widgets through the main loop, so it has to run before the
            // picture is taken.
            pumpFor(150ms);
            const std::string shot = name + (dark ? "-dark" : "-light");
            screenshot(widget, shot);
            ui_testing::expectReadableEmphasisedButtons(widget, shot);
        }
        // Back to the light theme that SetUp applied, so the steps after a picture do not depend
        // on it.
        theme.apply(false);
        pumpFor(50ms);
    }
};

// The same pages in a child process whose GTK theme is forced dark (GTK_THEME=Adwaita:dark), as
// a user starts the program that way: the theme is read once, when GTK starts.
TEST(SignInPagesForcedThemeUiTest, TheLoginAndRegistrationPagesReadUnderAdwaitaDark) {
    // These are the names that shoot() forms in the child: the name passed by the registration
    // test plus -gtk-theme. Renaming a picture there means renaming it here.
    const std::vector<std::string> shots = {"sign-in-login-gtk-theme", "sign-in-registration-gtk-theme",
                                            "sign-in-enrolment-gtk-theme"};
    const auto pictureOf = [](const std::string& shot) {
        return std::filesystem::path(MV_SCREENSHOT_DIR) / (shot + ".png");
    };
    // Pictures left by an earlier run would satisfy the existence check at the end, so they are
    // removed before the child starts.
    for (const auto& shot : shots) std::filesystem::remove(pictureOf(shot));
    // The link leads to the running test program, whatever directory it was started from.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The child runs its one test whole: a sharded run's shard settings would leave it none.
    const std::string command =
        "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_STATUS_FILE "
        "GTK_THEME=Adwaita:dark '" +
        self + "' --gtest_filter=SignInPagesUiTest.RegistrationEnrolsWithTheQrCode* 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
    // Waits for the child to end. Zero means a normal exit with code 0, which gtest gives only
    // when no test failed.
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    // A filter that matches nothing also exits with 0, so the summary must say that one test
    // really ran. This catches a renamed registration test.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    for (const auto& shot : shots) EXPECT_TRUE(std::filesystem::exists(pictureOf(shot))) << shot;
}

// One account goes through the whole test: registered, enrolled, signed out and signed in again.
// The second half depends on the address, password and authenticator key from the first, so the
// order of the steps matters.
TEST_F(SignInPagesUiTest, RegistrationEnrolsWithTheQrCodeAndASecondSignInAsksForTheCode) {
    auto pages = std::make_unique<SignInPages>(context(), SignInRoot::login);
    host.add_overlay(pages->widget());
    pages->widget().show();
    Gtk::Widget& root = pages->widget();
    // The card has no useful width until the main loop has laid the page out, and the width is
    // checked below.
    pumpFor(100ms);
    shoot(root, "sign-in-login");
    EXPECT_EQ(shownCardWidth(root), 440);

    // Nothing typed: both messages, nothing sent.
    click(root, "login-submit");
    pumpFor(50ms);
    shoot(root, "sign-in-login-errors");

    click(root, "login-forgot");
    ASSERT_TRUE(pumpUntil([&] { return pages->topName() == "forgot-password"; }));
    pumpFor(100ms);
    shoot(root, "sign-in-forgot-password");
    // The blanks around the address must not keep the request from being sent.
    type(root, "forgot-email", "  nobody@alder.test ");
    click(root, "forgot-send");
    // The cast relies on the forgotten-password page being on top, which the wait after the click
    // has established.
    ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<ForgotPasswordModel*>(pages->topModel())->sent(); }));
    pumpFor(100ms);
    shoot(root, "sign-in-forgot-password-sent");
    // Back to the login page, where the next click looks for its sign-up button.
    pages->pop();
    pumpFor(100ms);

    click(root, "login-sign-up");
    ASSERT_TRUE(pumpUntil([&] { return pages->topName() == "registration"; }));
    pumpFor(100ms);
    shoot(root, "sign-in-registration");
    EXPECT_EQ(shownCardWidth(root), 500);
    const std::string email = "ada@alder.test";
    type(root, "register-name", "Ada");
    type(root, "register-surname", "Lovelace");
    // The address is typed with blanks around it, while the later sign-in uses it bare. That
    // sign-in can only succeed if the blanks were dropped on the way.
    type(root, "register-email", " " + email + " ");
    type(root, "register-password", "Sturdy-Pass1");
    type(root, "register-confirmation", "Sturdy-Pass1");
    type(root, "register-schoolName", "Alder School");
    click(root, "register-submit");
    // The automatic sign-in needs an authenticator: the enrolment takes the registration's place.
    ASSERT_TRUE(pumpUntil(
        [&] {
            // While the registration is still on top the cast gives null and the wait goes on.
            // Once the enrolment shows, its setup data may still be on the way, hence the loading
            // check.
            auto* model = dynamic_cast<EnrolmentModel*>(pages->topModel());
            return model != nullptr && !model->loading();
        },
        60s))
        << pages->snackText();
    auto* enrolment = dynamic_cast<EnrolmentModel*>(pages->topModel());
    ASSERT_TRUE(enrolment->otpauthUrl().has_value()) << enrolment->setupError().value_or("");
    // Login and enrolment make 2. Had the enrolment been put on top of the registration, the depth
    // would be 3.
    EXPECT_EQ(pages->depth(), 2u);
    pumpFor(200ms);
    shoot(root, "sign-in-enrolment");
    // The long title wraps inside the card instead of widening it.
    EXPECT_EQ(shownCardWidth(root), 420);

    // The QR code reads back as the back end's otpauth address.
    auto* qr = findNamed(root, "enrol-qr");
    ASSERT_NE(qr, nullptr);
    const std::string qrFile = screenshot(*qr, "sign-in-enrolment-qr");
    // Needs the zbarimg program on the machine. With --raw it prints only the decoded text, which
    // is compared with the address the model holds; without the program the output is empty and
    // the check fails.
    EXPECT_EQ(readCommandOutput("zbarimg --raw -q '" + qrFile + "'"), *enrolment->otpauthUrl());

    // Copy key puts exactly the key on the clipboard.
    const std::string key = enrolment->manualEntryKey().value_or("");
    ASSERT_FALSE(key.empty());
    click(root, "enrol-copy");
    pumpFor(50ms);
    // wait_for_text() runs the main loop until the clipboard's owner has answered.
    EXPECT_EQ(std::string(Gtk::Clipboard::get()->wait_for_text()), key);
    EXPECT_EQ(pages->snackText(), "Key copied to clipboard");

    // Five digits send nothing.
    type(root, "enrol-code", "12345");
    click(root, "enrol-verify");
    pumpFor(50ms);
    EXPECT_EQ(enrolment->codeError(), "Invalid code. Please try again.");

    signInAwaitRoomInTotpStep();
    // The code comes from the step before: at second 12 of a step, 30 seconds earlier is second 12
    // of the previous one. The sign-in further down uses the current step, so the two codes belong
    // to different steps. No click follows, because the page must send by itself once six digits
    // are in.
    type(root, "enrol-code", testing::totpCode(key, std::chrono::system_clock::now() - 30s));
    // Both conditions matter: the account is signed in, and the enrolment has left the stack with
    // only the login page below it.
    ASSERT_TRUE(pumpUntil([&] { return auth->isAuthenticated() && pages->depth() == 1; }, 30s))
        << (enrolment ? enrolment->codeError().value_or("") : "");
    EXPECT_EQ(pages->topName(), "login");
    // Gtk::Bin has a remove() without arguments that hides the one taking a widget, so the call
    // goes through Gtk::Container. The page leaves the overlay before its owner is reset.
    static_cast<Gtk::Container&>(host).remove(pages->widget());
    pages.reset();

    // Signed out, then in again through the flow over the window: the code page, then both
    // pages close at once.
    bool signedOut = false;
    // The callback writes to a local variable, so the test must wait for it before going on. The
    // main loop has to run for the task to finish.
    startTask(auth->clearAuth(), [&signedOut](TaskOutcome<void>) { signedOut = true; });
    ASSERT_TRUE(pumpUntil([&] { return signedOut; }));
    SignInFlow::install(window, host, context());
    // Opening needs no pumping; the flow must report itself open straight away.
    SignInFlow::open(window);
    ASSERT_TRUE(SignInFlow::isOpen(window));
    SignInPages* flow = SignInFlow::pages(window);
    type(flow->widget(), "login-email", email);
    type(flow->widget(), "login-password", "Sturdy-Pass1");
    click(flow->widget(), "login-submit");
    ASSERT_TRUE(pumpUntil([&] { return SignInFlow::pages(window)->topName() == "two-factor"; }, 30s))
        << SignInFlow::pages(window)->snackText();
    pumpFor(200ms);
    shoot(flow->widget(), "sign-in-two-factor");

    // A wrong code empties the field with the message.
    auto* code = dynamic_cast<Gtk::Entry*>(findNamed(flow->widget(), "two-factor-code"));
    ASSERT_NE(code, nullptr);
    code->set_text("000000");
    ASSERT_TRUE(pumpUntil(
        [&] {
            auto* model = dynamic_cast<TwoFactorModel*>(SignInFlow::pages(window)->topModel());
            return model != nullptr && model->error().has_value();
        },
        30s));
    EXPECT_EQ(dynamic_cast<TwoFactorModel*>(flow->topModel())->error(), "Invalid code. Please try again.");
    EXPECT_EQ(std::string(code->get_text()), "");
    // Asks whether the field is the focus widget within its own window, which holds even when that
    // window does not have the keyboard.
    EXPECT_TRUE(code->is_focus());
    pumpFor(100ms);
    shoot(flow->widget(), "sign-in-two-factor-wrong");

    // Pasted with spaces and letters: the digits are kept and sent.
    signInAwaitRoomInTotpStep();
    const std::string good = testing::totpCode(key, std::chrono::system_clock::now());
    // For the code 123456 this sets "12 34 ab 569". Its digits are 1234569, and the sign-in
    // succeeds only if the page keeps the first six and drops the extra 9.
    code->set_text(good.substr(0, 2) + " " + good.substr(2, 2) + " ab " + good.substr(4) + "9");
    ASSERT_TRUE(pumpUntil([&] { return !SignInFlow::isOpen(window); }, 30s));
    EXPECT_TRUE(auth->isAuthenticated());
}

// Google's side played on the loopback: the browser follows the consent page straight to the
// redirect, and the token endpoint answers an ID token of the issuer the stand-in trusts.
struct GoogleSignInUiTest : SignInPagesUiTest {
    // Signs the ID tokens here and reaches the back end through a key file, so both sides work
    // with the same HMAC key.
    const std::string issuerKey = std::string(40, 'k');

    std::vector<std::string> backendOptions() override {
        // The temporary stream closes at the end of this statement, so the key is on disk before
        // its path is handed over. SetUp has created the folder by then.
        std::ofstream(folder / "google.key") << issuerKey;
        return {"--google-issuer", "https://accounts.test", "--google-key-file", (folder / "google.key").string()};
    }
    // Builds a compact JWT: the header and claims, each base64url encoded and joined by a dot,
    // then the signature over exactly that text. The claims are signed as given, so the caller
    // decides on issuer, address and expiry.
    std::string idToken(const nlohmann::ordered_json& claims) const {
        const std::string input =
            testing::base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + testing::base64Url(claims.dump());
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        HMAC(EVP_sha256(), issuerKey.data(), static_cast<int>(issuerKey.size()),
             reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &length);
        // Only the bytes that HMAC reported are encoded, 32 for SHA-256; the rest of the buffer is
        // unset.
        return input + "." + testing::base64Url(std::string(reinterpret_cast<const char*>(mac), length));
    }
};

// Plays the user's browser without showing a consent page. It takes the state and the redirect
// address from the URL it is given and calls that address with a fixed code. One redirect runs at
// a time: the next launch, or the destructor, waits for the one before.
class RedirectingBrowser : public UrlLauncher {
public:
    ~RedirectingBrowser() override {
        if (_browsing.joinable()) _browsing.join();
    }
    bool launch(const std::string& url) override {
        if (_browsing.joinable()) _browsing.join();
        launched = url;
        // Takes the value between "key=" and the next "&", then decodes it. For "state=ab%2B1&x=2"
        // that is "ab%2B1", giving "ab+1". For the last parameter end is npos, the length becomes
        // huge, and substr cuts it at the end of the URL. An absent key gives an empty string.
        const auto query = [&url](const std::string& key) {
            const auto at = url.find(key + "=");
            if (at == std::string::npos) return std::string();
            const auto end = url.find('&', at);
            return httplib::detail::decode_url(url.substr(at + key.size() + 1, end - at - key.size() - 1), true);
        };
        const std::string state = query("state");
        const std::string redirect = query("redirect_uri");
        const int port = std::stoi(redirect.substr(redirect.rfind(':') + 1));
        // The request runs on its own thread so that launch() can return while the redirect is
        // being answered. The thread holds copies, since the locals are gone by then.
        _browsing = std::thread([port, state] {
            httplib::Client client("127.0.0.1", port);
            // The state was decoded above, so it is encoded again to arrive as it was sent.
            client.Get("/?code=loopback-code&state=" + httplib::detail::encode_query_param(state));
        });
        return true;
    }
    std::string launched;

private:
    std::thread _browsing;
};

// The same Google account signs in twice, first putting off the school question and then answering
// it. The back end and AuthState stay the same, while each step gets fresh pages.
TEST_F(GoogleSignInUiTest, ContinueWithGoogleSignsInANewGoogleAccountWhichIsAskedForItsSchool) {
    const auto expires = testing::epochSeconds(std::chrono::system_clock::now() + 10min);
    const std::string token = idToken({{"iss", "https://accounts.test"},
                                       {"email", "marta@gmail.test"},
                                       {"email_verified", true},
                                       {"given_name", "Marta"},
                                       {"family_name", "Soler"},
                                       {"exp", expires}});
    httplib::Server endpoint;
    // Written on the server's thread and read only after the sign-in has succeeded, which needs
    // the answer sent after the write.
    std::string exchanged;
    endpoint.Post("/token", [&](const httplib::Request& request, httplib::Response& response) {
        exchanged = request.body;
        response.set_content(nlohmann::json{{"id_token", token}}.dump(), "application/json");
    });
    // Binding before the thread starts makes the port known in time for the token address below.
    const int endpointPort = endpoint.bind_to_any_port("127.0.0.1");
    std::thread serving([&endpoint] { endpoint.listen_after_bind(); });
    // Declared after the server and its thread, so it is destroyed before them even when an
    // assertion leaves the test early. The listening call returns only after stop(), and
    // destroying a thread that was not joined would end the program.
    struct Stop {
        httplib::Server& server;
        std::thread& thread;
        ~Stop() {
            server.stop();
            thread.join();
        }
    } stop{endpoint, serving};

    GoogleDesktopClient google;
    google.clientId = "desktop-client.test";
    google.clientSecret = "loopback secret";
    // This address is never contacted: the browser replacement only reads the query that is added
    // to it.
    google.authorizationEndpoint = "https://accounts.test/o/oauth2/v2/auth";
    google.tokenEndpoint = "http://127.0.0.1:" + std::to_string(endpointPort) + "/token";
    // Only this fake endpoint is spoken to in the clear.
    CurlHttpClient tokenTransport(executor, TlsTrust{std::nullopt, false});
    RedirectingBrowser browser;
    DesktopGoogleAuth desktop(executor, tokenTransport, browser, google);

    SignInContext withGoogle = context();
    // The pages get a plain pointer, so desktop has to live longer than the pages built from this
    // context.
    withGoogle.google = &desktop;
    // Returns the result instead of asserting, because gtest's fatal assertions cannot be used in
    // a function that returns a value. The pages are taken off the overlay on success and failure
    // alike.
    const auto signInWithGoogle = [&] {
        auto pages = std::make_unique<SignInPages>(withGoogle, SignInRoot::login);
        host.add_overlay(pages->widget());
        pages->widget().show();
        pumpFor(100ms);
        click(pages->widget(), "login-google");
        const bool signedIn = pumpUntil([&] { return auth->isAuthenticated(); }, 30s);
        static_cast<Gtk::Container&>(host).remove(pages->widget());
        return signedIn;
    };
    // The completion page as the root puts it first; its action, then the page gone.
    const auto completion = [&](const std::function<void(SignInPages&)>& act) {
        auto pages = std::make_unique<SignInPages>(withGoogle, SignInRoot::completeProfile);
        host.add_overlay(pages->widget());
        pages->widget().show();
        pumpFor(100ms);
        act(*pages);
        static_cast<Gtk::Container&>(host).remove(pages->widget());
    };
    ASSERT_TRUE(signInWithGoogle());

    EXPECT_NE(browser.launched.find("code_challenge_method=S256"), std::string::npos) << browser.launched;
    // The code made up by the browser replacement turns up in the exchange, so it travelled
    // through the redirect listener to the token request.
    EXPECT_NE(exchanged.find("code=loopback-code"), std::string::npos) << exchanged;
    ASSERT_NE(auth->claims(), nullptr);
    EXPECT_EQ(auth->claims()->value("email", ""), "marta@gmail.test");
    // The ID token built above has no such claim, so AuthState must be holding the back end's
    // token and not Google's.
    EXPECT_EQ(auth->claims()->value("isGoogleUser", false), true);

    // Without a school name the account is asked for one; "Ask me later" moves on.
    EXPECT_TRUE(auth->needsSchoolName());
    completion([&](SignInPages& pages) {
        shoot(pages.widget(), "sign-in-complete-profile");
        EXPECT_EQ(shownCardWidth(pages.widget()), 440);
        click(pages.widget(), "complete-skip");
        // Checked without pumping: skipping must take effect within the click itself.
        EXPECT_FALSE(auth->needsSchoolName());
    });

    // Signed out and in again, it is asked again; the name sent comes back in the renewed token.
    bool signedOut = false;
    startTask(auth->clearAuth(), [&signedOut](TaskOutcome<void>) { signedOut = true; });
    ASSERT_TRUE(pumpUntil([&] { return signedOut; }));
    ASSERT_TRUE(signInWithGoogle());
    EXPECT_TRUE(auth->needsSchoolName());
    completion([&](SignInPages& pages) {
        type(pages.widget(), "complete-school-name", "  Soler Academy ");
        click(pages.widget(), "complete-continue");
        // The claims can be null while the token is being replaced, so they are tested before the
        // name is read. The expected name has no blanks around it, although it was typed with
        // some.
        EXPECT_TRUE(pumpUntil(
            [&] { return auth->claims() && auth->claims()->value("schoolName", "") == "Soler Academy"; }, 30s))
            << pages.snackText();
    });
    EXPECT_FALSE(auth->needsSchoolName());
}

// Google's token endpoint on the loopback, answering every code exchange with one ID token.
struct LoopbackTokenEndpoint {
    httplib::Server server;
    std::thread serving;
    int port = 0;
    // The handler keeps its own copy of the token because it runs long after the constructor. The
    // thread uses this object through its address, so the object must stay where it was built.
    explicit LoopbackTokenEndpoint(std::string idToken) {
        server.Post("/token", [idToken](const httplib::Request&, httplib::Response& response) {
            response.set_content(nlohmann::json{{"id_token", idToken}}.dump(), "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        serving = std::thread([this] { server.listen_after_bind(); });
    }
    // Stopping comes before joining, since the thread stays in the listening call until the server
    // is told to stop.
    ~LoopbackTokenEndpoint() {
        server.stop();
        serving.join();
    }
};

// The display's real keyboard through XTest, for the digits of a code.
class SignInKeyboard {
public:
    // Works only when GDK runs on X11, as the X display is taken from GDK's default display.
    SignInKeyboard() : _display(gdk_x11_display_get_xdisplay(gdk_display_get_default())) {}
    // Gives the window the keyboard, as a window manager does when it maps one.
    void focus(Gtk::Window& window) {
        // X refuses the focus to a window that is not viewable, so the window must be mapped
        // first.
        ASSERT_TRUE(pumpUntil([&] { return window.get_mapped(); }));
        XSetInputFocus(_display, gdk_x11_window_get_xid(window.get_window()->gobj()), RevertToParent, CurrentTime);
        // Xlib keeps requests in a buffer; without the flush the focus change could wait there
        // while the loop is pumped.
        XFlush(_display);
        pumpFor(150ms);
    }
    void typeDigits(const std::string& digits) {
        for (const char digit : digits) {
            // The X keysyms of the digits equal their ASCII codes, '7' being 0x37 in both, so the
            // cast is enough. No modifier is pressed, so the keyboard layout must give digits
            // without Shift.
            const KeyCode code = XKeysymToKeycode(_display, static_cast<KeySym>(digit));
            // Press, then release, both without delay. The pumping after them lets GTK handle each
            // digit before the next one comes.
            XTestFakeKeyEvent(_display, code, 1, 0);
            XTestFakeKeyEvent(_display, code, 0, 0);
            XFlush(_display);
            pumpFor(30ms);
        }
    }

private:
    // Borrowed from GDK, which opened it, so it is not closed here.
    Display* _display;
};

// On a back end that requires two factors: the Google road goes on as the password road does.
struct GoogleTwoFactorUiTest : GoogleSignInUiTest {
    std::vector<std::string> backendOptions() override {
        // The inherited call also writes the key file, so it must be made even though only one
        // option is added.
        auto options = GoogleSignInUiTest::backendOptions();
        options.push_back("--require-enrolment");
        return options;
    }
};

// One set of pages serves both sign-ins, unlike the Google test above, so the login page must be
// usable again after the enrolment and after signing out. Clicks and digits come through the real
// pointer and keyboard, which takes in focus and sensitivity as well.
TEST_F(GoogleTwoFactorUiTest, AGoogleAccountIsLedToEnrolmentAndAfterwardsAskedForItsCode) {
    const auto expires = testing::epochSeconds(std::chrono::system_clock::now() + 10min);
    LoopbackTokenEndpoint endpoint(idToken({{"iss", "https://accounts.test"},
                                            {"email", "joan@gmail.test"},
                                            {"email_verified", true},
                                            {"given_name", "Joan"},
                                            {"family_name", "Vidal"},
                                            {"exp", expires}}));
    GoogleDesktopClient google;
    google.clientId = "desktop-client.test";
    google.clientSecret = "loopback secret";
    google.authorizationEndpoint = "https://accounts.test/o/oauth2/v2/auth";
    google.tokenEndpoint = "http://127.0.0.1:" + std::to_string(endpoint.port) + "/token";
    CurlHttpClient tokenTransport(executor, TlsTrust{std::nullopt, false});
    RedirectingBrowser browser;
    DesktopGoogleAuth desktop(executor, tokenTransport, browser, google);
    SignInContext withGoogle = context();
    withGoogle.google = &desktop;

    ui_testing::RealPointer pointer;
    SignInKeyboard keyboard;
    // Declared after the Google objects that it refers to, so it is destroyed before them.
    auto pages = std::make_unique<SignInPages>(withGoogle, SignInRoot::login);
    host.add_overlay(pages->widget());
    pages->widget().show();
    Gtk::Widget& root = pages->widget();
    keyboard.focus(window);
    const auto continueWithGoogle = [&] {
        Gtk::Widget* button = findNamed(root, "login-google");
        ASSERT_NE(button, nullptr);
        // A real click lands on whatever is on screen at that spot, and an insensitive button
        // ignores it, so the button must be ready first.
        ASSERT_TRUE(pumpUntil([&] { return button->get_sensitive() && button->get_mapped(); }));
        pointer.click(*button);
    };
    // Types a code into the field the page shows, as a user does.
    const auto typeCode = [&](const std::string& fieldName, const std::string& code) {
        auto* field = dynamic_cast<Gtk::Entry*>(findNamed(root, fieldName));
        ASSERT_NE(field, nullptr) << fieldName;
        ASSERT_TRUE(pumpUntil([&] { return field->get_mapped() && field->get_sensitive(); }));
        // The key presses go to the widget with the focus, so the field is clicked before anything
        // is typed.
        pointer.click(*field);
        keyboard.typeDigits(code);
    };

    // A new Google account on this back end must enrol first: the enrolment page, not a failure.
    continueWithGoogle();
    ASSERT_TRUE(pumpUntil(
        [&] {
            auto* model = dynamic_cast<EnrolmentModel*>(pages->topModel());
            return model != nullptr && !model->loading();
        },
        30s))
        << pages->topName() << ": " << pages->snackText();
    auto* enrolment = dynamic_cast<EnrolmentModel*>(pages->topModel());
    ASSERT_TRUE(enrolment->otpauthUrl().has_value()) << enrolment->setupError().value_or("");
    // The address was given only in the ID token, so it has come through the back end into the
    // enrolment data.
    EXPECT_NE(enrolment->otpauthUrl()->find("joan@gmail.test"), std::string::npos);
    // Being led to the enrolment must not be reported to the user as an error.
    EXPECT_EQ(pages->snackText(), "");
    pumpFor(200ms);
    shoot(root, "sign-in-google-enrolment");
    const std::string key = enrolment->manualEntryKey().value_or("");
    ASSERT_FALSE(key.empty());
    // The code of the step before: the sign-in after it takes the current one.
    signInAwaitRoomInTotpStep();
    typeCode("enrol-code", testing::totpCode(key, std::chrono::system_clock::now() - 30s));
    ASSERT_TRUE(pumpUntil([&] { return auth->isAuthenticated() && pages->depth() == 1; }, 30s))
        << enrolment->codeError().value_or("") << pages->snackText();
    ASSERT_NE(auth->claims(), nullptr);
    EXPECT_EQ(auth->claims()->value("email", ""), "joan@gmail.test");
    EXPECT_EQ(auth->claims()->value("isGoogleUser", false), true);

    // Signed out, the account now has two factors: Google, then its code.
    bool signedOut = false;
    startTask(auth->clearAuth(), [&signedOut](TaskOutcome<void>) { signedOut = true; });
    ASSERT_TRUE(pumpUntil([&] { return signedOut; }));
    // Signing out leaves the pages on the login page, so the same Google button can be used again.
    EXPECT_EQ(pages->topName(), "login");
    continueWithGoogle();
    ASSERT_TRUE(pumpUntil([&] { return pages->topName() == "two-factor"; }, 30s)) << pages->snackText();
    // Google's answer alone must not sign the account in while its code is still owed.
    EXPECT_FALSE(auth->isAuthenticated());
    pumpFor(200ms);
    shoot(root, "sign-in-google-two-factor");
    signInAwaitRoomInTotpStep();
    typeCode("two-factor-code", testing::totpCode(key, std::chrono::system_clock::now()));
    ASSERT_TRUE(pumpUntil([&] { return auth->isAuthenticated() && pages->depth() == 1; }, 30s)) << pages->snackText();
    EXPECT_EQ(auth->claims()->value("email", ""), "joan@gmail.test");
    static_cast<Gtk::Container&>(host).remove(pages->widget());
}

// Signed in without two-factor, with every request the pages send written down.
struct ProfilePageUiTest : SignInPagesUiTest {
    // Without the enrolment option, a token fetched from the back end is enough to be signed in.
    std::vector<std::string> backendOptions() override { return {}; }
};

// Passes each request on to the inner client unchanged and keeps a copy in the order of sending.
// The inner client is borrowed and must outlive this object.
class RecordingTransport : public HttpClient {
public:
    explicit RecordingTransport(HttpClient& inner) : _inner(inner) {}
    Task<HttpOutcome> send(HttpRequest request) override {
        // The copy has to be made before the request is moved into the inner client.
        sent.push_back(request);
        // The task is held in a local variable, so it lives in the coroutine's frame until the
        // answer has come.
        auto sending = _inner.send(std::move(request));
        co_return co_await sending;
    }
    std::vector<HttpRequest> sent;

private:
    HttpClient& _inner;
};

// Puts the interface back into English however the test ends.
struct EnglishAgain {
    // The language service must be declared before this guard, so that it still exists when the
    // destructor uses it.
    LocalizationService& language;
    // Changing the language is a task, so the destructor runs the main loop until it is done. It
    // also runs when an assertion ends the test early, which keeps German texts out of later tests
    // that compare English ones.
    ~EnglishAgain() {
        bool done = false;
        startTask(language.setLocale(Locale("en")), [&done](TaskOutcome<void>) { done = true; });
        pumpUntil([&] { return done; });
    }
};

TEST_F(ProfilePageUiTest, MyProfileShowsTheAccountSwitchesTheLanguageUnsavedAndSendsAnEmptyPhone) {
    // The token comes straight from the back end and is given to AuthState, so the test starts
    // signed in without going through the login page.
    const std::string token = backend.signedInToken("ada@alder.test");
    ASSERT_FALSE(token.empty());
    bool adopted = false;
    startTask(auth->setToken(token), [&adopted](TaskOutcome<void>) { adopted = true; });
    ASSERT_TRUE(pumpUntil([&] { return adopted; }));
    LocalizationService language(preferences);
    EnglishAgain english{language};
    // Wraps the client for the pages only. AuthState was built on the plain client in SetUp, so
    // requests it sends itself do not appear in the recording.
    RecordingTransport recording(*http);
    SignInFlow::install(window, host, SignInContext{recording, *auth, nullptr, [] { return appStrings(); }}, &language);
    SignInFlow::openProfile(window);
    ASSERT_TRUE(SignInFlow::isOpen(window));
    SignInPages* pages = SignInFlow::pages(window);
    Gtk::Widget& root = pages->widget();
    auto* model = dynamic_cast<ProfileModel*>(pages->topModel());
    ASSERT_NE(model, nullptr);
    // The fields are read below, so the profile must have arrived. A failed load ends the wait too
    // and is told apart by the next check.
    ASSERT_TRUE(pumpUntil([&] { return !model->loading(); }, 30s));
    ASSERT_FALSE(model->loadError().has_value()) << *model->loadError();

    // The account's address and school are shown and cannot be changed; the rest can.
    auto* email = ui_testing::findWidget<Gtk::Entry>(root, "profile-email");
    auto* school = ui_testing::findWidget<Gtk::Entry>(root, "profile-schoolName");
    auto* phone = ui_testing::findWidget<Gtk::Entry>(root, "profile-phone");
    ASSERT_TRUE(email && school && phone);
    EXPECT_EQ(std::string(email->get_text()), "ada@alder.test");
    EXPECT_EQ(std::string(school->get_text()), "Alder School");
    EXPECT_FALSE(email->is_sensitive());
    EXPECT_FALSE(school->is_sensitive());
    EXPECT_TRUE(phone->is_sensitive());
    pumpFor(100ms);
    shoot(root, "sign-in-profile");

    // Deutsch: the interface and this page change at once, and nothing goes to the back end.
    const auto sentBefore = recording.sent.size();
    auto* languages = ui_testing::findWidget<Gtk::ComboBoxText>(root, "profile-language");
    ASSERT_NE(languages, nullptr);
    // Choosing the entry in code emits the same changed signal as a choice by the user.
    languages->set_active_id("de");
    ASSERT_TRUE(pumpUntil([&] { return language.currentLocale().language() == "de"; }));
    pumpFor(50ms);
    EXPECT_EQ(appStrings().profileScreenTitle(), "Profil");
    auto* save = ui_testing::findWidget<Gtk::Button>(root, "profile-save");
    ASSERT_NE(save, nullptr);
    std::vector<std::string> captions;
    // A std::function, because the lambda calls itself and needs a name for that. The whole button
    // is walked, as its caption may sit in a label inside other containers.
    std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) captions.push_back(label->get_text());
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (auto* child : container->get_children()) collect(*child);
        }
    };
    collect(*save);
    EXPECT_NE(std::find(captions.begin(), captions.end(), appStrings().profileScreenSaveChanges()), captions.end());
    // Keeps the check above meaningful: if the German caption equalled the English one, it would
    // pass without any change of language.
    EXPECT_NE(appStrings().profileScreenSaveChanges(), "Save Changes");
    EXPECT_EQ(recording.sent.size(), sentBefore);
    shoot(root, "sign-in-profile-de");

    // A phone of blanks is sent as the empty text.
    phone->set_text("   ");
    save->clicked();
    // The message is waited for as well, as it shows that the outcome of the save has been
    // reported. Success and failure may both leave one, so the next check tells them apart.
    ASSERT_TRUE(pumpUntil([&] { return !model->saving() && !pages->snackText().empty(); }, 30s));
    EXPECT_FALSE(pages->snackIsError()) << pages->snackText();
    // The iterator stays valid only while no further request is recorded, so the body is examined
    // before the main loop runs again.
    const auto put = std::find_if(recording.sent.begin(), recording.sent.end(),
                                  [](const HttpRequest& request) { return request.method == "PUT"; });
    ASSERT_NE(put, recording.sent.end());
    ASSERT_TRUE(put->body.has_value());
    const auto body = nlohmann::json::parse(*put->body);
    // The key must be present, not left out, for the back end to see an emptied phone. Reading a
    // missing key from a const JSON object is not allowed, so this check comes before the
    // comparison.
    ASSERT_TRUE(body.contains("phone"));
    EXPECT_EQ(body["phone"], "");

    click(root, "profile-close");
    ASSERT_TRUE(pumpUntil([&] { return !SignInFlow::isOpen(window); }));
}

}  // namespace
}  // namespace morvalen
