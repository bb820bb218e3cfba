#include "ui/screens/auth/sign_in_pages.h"

#include <gtkmm.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
#include "support/jwt.h"
#include "support/local_backend.h"
#include "support/memory_key_value_store.h"
#include "support/memory_token_store.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (container == nullptr) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (auto* found = findNamed(*child, name)) return found;
    }
    return nullptr;
}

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
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mv-sign-in-" + std::to_string(::getpid()));
    testing::LocalBackend backend;
    GlibExecutor executor;
    std::unique_ptr<HttpClient> http;
    testing::MemoryKeyValueStore preferences;
    testing::MemoryTokenStore tokens;
    std::unique_ptr<AuthState> auth;
    ThemeProvider theme;
    Gtk::Window window;
    Gtk::Overlay host;
    Gtk::Label mainScreen{"main screen"};

    virtual std::vector<std::string> backendOptions() { return {"--require-enrolment"}; }

    void SetUp() override {
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(backend.start(folder, backendOptions()));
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
        SignInFlow::uninstall(window);
        auth.reset();
        setApiBaseUrlForTesting("");
        backend.stop();
        std::filesystem::remove_all(folder);
    }
    SignInContext context() {
        return SignInContext{*http, *auth, nullptr, [] { return appStrings(); }};
    }
    static void type(Gtk::Widget& root, const std::string& name, const std::string& text) {
        auto* entry = dynamic_cast<Gtk::Entry*>(findNamed(root, name));
        ASSERT_NE(entry, nullptr) << name;
        entry->set_text(text);
    }
    static void click(Gtk::Widget& root, const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(findNamed(root, name));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
    }
    // Both themes of what is on screen.
    void shoot(Gtk::Widget& widget, const std::string& name) {
        for (const bool dark : {false, true}) {
            theme.apply(dark);
            pumpFor(150ms);
            screenshot(widget, name + (dark ? "-dark" : "-light"));
        }
        theme.apply(false);
        pumpFor(50ms);
    }
};

TEST_F(SignInPagesUiTest, RegistrationEnrolsWithTheQrCodeAndASecondSignInAsksForTheCode) {
    auto pages = std::make_unique<SignInPages>(context(), SignInRoot::login);
    host.add_overlay(pages->widget());
    pages->widget().show();
    Gtk::Widget& root = pages->widget();
    pumpFor(100ms);
    shoot(root, "sign-in-login");

    // Nothing typed: both messages, nothing sent.
    click(root, "login-submit");
    pumpFor(50ms);
    shoot(root, "sign-in-login-errors");

    click(root, "login-forgot");
    ASSERT_TRUE(pumpUntil([&] { return pages->topName() == "forgot-password"; }));
    pumpFor(100ms);
    shoot(root, "sign-in-forgot-password");
    type(root, "forgot-email", "  nobody@alder.test ");
    click(root, "forgot-send");
    ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<ForgotPasswordModel*>(pages->topModel())->sent(); }));
    pumpFor(100ms);
    shoot(root, "sign-in-forgot-password-sent");
    pages->pop();
    pumpFor(100ms);

    click(root, "login-sign-up");
    ASSERT_TRUE(pumpUntil([&] { return pages->topName() == "registration"; }));
    pumpFor(100ms);
    shoot(root, "sign-in-registration");
    const std::string email = "ada@alder.test";
    type(root, "register-name", "Ada");
    type(root, "register-surname", "Lovelace");
    type(root, "register-email", " " + email + " ");
    type(root, "register-password", "Sturdy-Pass1");
    type(root, "register-confirmation", "Sturdy-Pass1");
    type(root, "register-schoolName", "Alder School");
    click(root, "register-submit");
    // The automatic sign-in needs an authenticator: the enrolment takes the registration's place.
    ASSERT_TRUE(pumpUntil(
        [&] {
            auto* model = dynamic_cast<EnrolmentModel*>(pages->topModel());
            return model != nullptr && !model->loading();
        },
        60s))
        << pages->snackText();
    auto* enrolment = dynamic_cast<EnrolmentModel*>(pages->topModel());
    ASSERT_TRUE(enrolment->otpauthUrl().has_value()) << enrolment->setupError().value_or("");
    EXPECT_EQ(pages->depth(), 2u);
    pumpFor(200ms);
    shoot(root, "sign-in-enrolment");

    // The QR code reads back as the back end's otpauth address.
    auto* qr = findNamed(root, "enrol-qr");
    ASSERT_NE(qr, nullptr);
    const std::string qrFile = screenshot(*qr, "sign-in-enrolment-qr");
    EXPECT_EQ(readCommandOutput("zbarimg --raw -q '" + qrFile + "'"), *enrolment->otpauthUrl());

    // Copy key puts exactly the key on the clipboard.
    const std::string key = enrolment->manualEntryKey().value_or("");
    ASSERT_FALSE(key.empty());
    click(root, "enrol-copy");
    pumpFor(50ms);
    EXPECT_EQ(std::string(Gtk::Clipboard::get()->wait_for_text()), key);
    EXPECT_EQ(pages->snackText(), "Key copied to clipboard");

    // Five digits send nothing.
    type(root, "enrol-code", "12345");
    click(root, "enrol-verify");
    pumpFor(50ms);
    EXPECT_EQ(enrolment->codeError(), "Invalid code. Please try again.");

    type(root, "enrol-code", testing::totpCode(key, std::chrono::system_clock::now() - 30s));
    ASSERT_TRUE(pumpUntil([&] { return auth->isAuthenticated() && pages->depth() == 1; }, 30s))
        << (enrolment ? enrolment->codeError().value_or("") : "");
    EXPECT_EQ(pages->topName(), "login");
    static_cast<Gtk::Container&>(host).remove(pages->widget());
    pages.reset();

    // Signed out, then in again through the flow over the window: the code page, then both
    // pages close at once.
    bool signedOut = false;
    startTask(auth->clearAuth(), [&signedOut](TaskOutcome<void>) { signedOut = true; });
    ASSERT_TRUE(pumpUntil([&] { return signedOut; }));
    SignInFlow::install(window, host, context());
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
    EXPECT_TRUE(code->is_focus());
    pumpFor(100ms);
    shoot(flow->widget(), "sign-in-two-factor-wrong");

    // Pasted with spaces and letters: the digits are kept and sent.
    const std::string good = testing::totpCode(key, std::chrono::system_clock::now());
    code->set_text(good.substr(0, 2) + " " + good.substr(2, 2) + " ab " + good.substr(4) + "9");
    ASSERT_TRUE(pumpUntil([&] { return !SignInFlow::isOpen(window); }, 30s));
    EXPECT_TRUE(auth->isAuthenticated());
}

// Google's side played on the loopback: the browser follows the consent page straight to the
// redirect, and the token endpoint answers an ID token of the issuer the stand-in trusts.
struct GoogleSignInUiTest : SignInPagesUiTest {
    const std::string issuerKey = std::string(40, 'k');

    std::vector<std::string> backendOptions() override {
        std::ofstream(folder / "google.key") << issuerKey;
        return {"--google-issuer", "https://accounts.test", "--google-key-file", (folder / "google.key").string()};
    }
    std::string idToken(const nlohmann::ordered_json& claims) const {
        const std::string input =
            testing::base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + testing::base64Url(claims.dump());
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        HMAC(EVP_sha256(), issuerKey.data(), static_cast<int>(issuerKey.size()),
             reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &length);
        return input + "." + testing::base64Url(std::string(reinterpret_cast<const char*>(mac), length));
    }
};

class RedirectingBrowser : public UrlLauncher {
public:
    ~RedirectingBrowser() override {
        if (_browsing.joinable()) _browsing.join();
    }
    bool launch(const std::string& url) override {
        launched = url;
        const auto query = [&url](const std::string& key) {
            const auto at = url.find(key + "=");
            if (at == std::string::npos) return std::string();
            const auto end = url.find('&', at);
            return httplib::detail::decode_url(url.substr(at + key.size() + 1, end - at - key.size() - 1), true);
        };
        const std::string state = query("state");
        const std::string redirect = query("redirect_uri");
        const int port = std::stoi(redirect.substr(redirect.rfind(':') + 1));
        _browsing = std::thread([port, state] {
            httplib::Client client("127.0.0.1", port);
            client.Get("/?code=loopback-code&state=" + httplib::detail::encode_query_param(state));
        });
        return true;
    }
    std::string launched;

private:
    std::thread _browsing;
};

TEST_F(GoogleSignInUiTest, ContinueWithGoogleSignsInANewGoogleAccountAtTheBackEnd) {
    const auto expires = testing::epochSeconds(std::chrono::system_clock::now() + 10min);
    const std::string token = idToken({{"iss", "https://accounts.test"},
                                       {"email", "marta@gmail.test"},
                                       {"email_verified", true},
                                       {"given_name", "Marta"},
                                       {"family_name", "Soler"},
                                       {"exp", expires}});
    httplib::Server endpoint;
    std::string exchanged;
    endpoint.Post("/token", [&](const httplib::Request& request, httplib::Response& response) {
        exchanged = request.body;
        response.set_content(nlohmann::json{{"id_token", token}}.dump(), "application/json");
    });
    const int endpointPort = endpoint.bind_to_any_port("127.0.0.1");
    std::thread serving([&endpoint] { endpoint.listen_after_bind(); });

    GoogleDesktopClient google;
    google.clientId = "desktop-client.test";
    google.clientSecret = "loopback secret";
    google.authorizationEndpoint = "https://accounts.test/o/oauth2/v2/auth";
    google.tokenEndpoint = "http://127.0.0.1:" + std::to_string(endpointPort) + "/token";
    // Only this fake endpoint is spoken to in the clear.
    CurlHttpClient tokenTransport(executor, TlsTrust{std::nullopt, false});
    RedirectingBrowser browser;
    DesktopGoogleAuth desktop(executor, tokenTransport, browser, google);

    SignInContext withGoogle = context();
    withGoogle.google = &desktop;
    auto pages = std::make_unique<SignInPages>(withGoogle, SignInRoot::login);
    host.add_overlay(pages->widget());
    pages->widget().show();
    pumpFor(100ms);
    click(pages->widget(), "login-google");
    const bool signedIn = pumpUntil([&] { return auth->isAuthenticated(); }, 30s);
    endpoint.stop();
    serving.join();
    ASSERT_TRUE(signedIn) << pages->snackText();

    EXPECT_NE(browser.launched.find("code_challenge_method=S256"), std::string::npos) << browser.launched;
    EXPECT_NE(exchanged.find("code=loopback-code"), std::string::npos) << exchanged;
    ASSERT_NE(auth->claims(), nullptr);
    EXPECT_EQ(auth->claims()->value("email", ""), "marta@gmail.test");
    EXPECT_EQ(auth->claims()->value("isGoogleUser", false), true);
    static_cast<Gtk::Container&>(host).remove(pages->widget());
}

}  // namespace
}  // namespace morvalen
