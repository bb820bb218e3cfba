/*
 * Signs the user in with Google through the system browser and returns the ID token. obtainIdToken
 * opens a RedirectListener first, because its port belongs in the redirect URI, then launches the
 * consent page, waits for a redirect or for inactivity, closes the listener, compares the state
 * and exchanges the code. The server thread does not complete the wait itself but posts to the
 * executor, where the timer and the completion are used. Each call makes its own listener,
 * verifier and state.
 */
#include "services/auth/desktop_google_auth.h"

#include <httplib.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>
#include <mutex>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>

#include "generated/google_desktop_client.h"
#include "interfaces/completion.h"
#include "interfaces/timer.h"
#include "utils/base64.h"

namespace morvalen {

namespace {

constexpr const char* placeholderPrefix = "FILL_IN";

// Turns standard Base64 into the unpadded URL form: "+/8=" loses its "=" and becomes "-_8".
std::string withoutPadding(std::string text) {
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    for (char& c : text) {
        if (c == '+') {
            c = '-';
        } else if (c == '/') {
            c = '_';
        }
    }
    return text;
}

// What the browser's redirect carried.
struct Redirect {
    std::optional<std::string> code;
    std::optional<std::string> error;
    std::optional<std::string> state;
};
struct TimedOut {};
using WaitOutcome = std::variant<Redirect, TimedOut>;

std::string answerPage(bool signedIn) {
    return std::string(
               "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Morvalen</title></head>"
               "<body style=\"text-align:center;font-family:sans-serif\"><h2>") +
           (signedIn ? "You are signed in" : "Sign-in cancelled") +
           "</h2><p>You can close this tab and return to Morvalen Timetable.</p></body></html>\n";
}

// Keeps an absent parameter apart from an empty one: "?error=" yields an empty string, and
// obtainIdToken still treats that as an error because it tests for presence.
std::optional<std::string> param(const httplib::Request& request, const char* key) {
    if (!request.has_param(key)) {
        return std::nullopt;
    }
    return request.get_param_value(key);
}

// The loopback listener of one sign-in: serves on its own thread and hands what arrives to the
// executor, where the waiting flow and its inactivity timer live.
class RedirectListener {
public:
    RedirectListener(Executor& executor, std::chrono::seconds wait)
        : _executor(executor), _done(executor), _timer(executor), _wait(wait), _alive(std::make_shared<bool>(true)) {}
    ~RedirectListener() { close(); }

    // Binds before the thread starts, so the port is known when the caller builds its URL. Call it
    // once per listener: a second call would assign to a _thread that is still running, which
    // terminates the program.
    int open() {
        const auto alive = _alive;
        Executor* executor = &_executor;
        // The handler runs on a server thread. A task it posts may run after close, or after the
        // listener is gone; its share of alive tells it to leave the members alone.
        _server.Get(".*", [this, alive, executor](const httplib::Request& request, httplib::Response& response) {
            const bool hasCode = request.has_param("code");
            const bool hasError = request.has_param("error");
            if (!hasCode && !hasError) {
                // The browser's icon request and the like: not the redirect; the wait goes on.
                response.status = 404;
                executor->post([this, alive] {
                    if (*alive) {
                        // The full period starts again: with a wait of 300 s, an icon request
                        // after 200 s moves the end to 500 s after the start.
                        _timer.restart();
                    }
                });
                return;
            }
            response.status = 200;
            response.set_content(answerPage(hasCode), "text/html; charset=utf-8");
            // The values are copied out because request no longer exists when the posted task
            // runs.
            Redirect redirect{param(request, "code"), param(request, "error"), param(request, "state")};
            executor->post([this, alive, redirect] {
                if (*alive) {
                    _done.complete(redirect);
                }
            });
        });
        const int port = _server.bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            throw DesktopGoogleAuthError("Could not listen on the loopback address for sign-in.");
        }
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // A stop before the thread listens would be lost and the join would wait for ever.
        for (int i = 0; i < 5000 && !_server.is_running(); ++i) {
            // Up to 5000 waits of 1 ms each, so the calling thread is blocked for about 5 s at
            // worst and normally far less.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // This callback has no alive test and relies on close stopping the timer before the
        // members go away.
        _timer.start(_wait, [this] { _done.complete(TimedOut{}); });
        return port;
    }

    Completion<WaitOutcome>& done() { return _done; }

    // Stops at once, dropping open connections.
    void close() {
        *_alive = false;
        _timer.stop();
        // The stop must precede the join, because the thread leaves listen_after_bind only once
        // the server stops. _thread is not joinable when open failed early or after the first
        // close, so the destructor may call close again.
        if (_thread.joinable()) {
            _server.stop();
            _thread.join();
        }
    }

private:
    Executor& _executor;
    Completion<WaitOutcome> _done;
    Timer _timer;
    std::chrono::seconds _wait;
    std::shared_ptr<bool> _alive;
    httplib::Server _server;
    std::thread _thread;
};

}  // namespace

GoogleDesktopClient GoogleDesktopClient::configured() {
    GoogleDesktopClient client;
    client.clientId = MV_GOOGLE_DESKTOP_CLIENT_ID;
    client.clientSecret = MV_GOOGLE_DESKTOP_CLIENT_SECRET;
    return client;
}

bool GoogleDesktopClient::isConfigured() const {
    // rfind with position 0 matches only at the start, so the marker further inside a value does
    // not count as a placeholder.
    return clientId.rfind(placeholderPrefix, 0) != 0 && clientSecret.rfind(placeholderPrefix, 0) != 0;
}

DesktopGoogleAuth::DesktopGoogleAuth(Executor& executor, HttpClient& https, UrlLauncher& launcher,
                                     GoogleDesktopClient client)
    : _executor(executor), _https(https), _launcher(launcher), _client(std::move(client)) {}

// 64 bytes give 88 Base64 characters including "==", so 86 remain; 32 bytes give 43. PKCE allows a
// verifier of 43 to 128 characters, so a change of the byte count has to stay within that.
std::string DesktopGoogleAuth::randomUrlSafe(std::size_t bytes) {
    std::string raw(bytes, '\0');
    // On failure raw may still hold its zero bytes, and a predictable verifier or state would be
    // worthless, so the sign-in ends here.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1) {
        throw DesktopGoogleAuthError("No secure random numbers for sign-in.");
    }
    return withoutPadding(base64Encode(raw));
}

std::string DesktopGoogleAuth::s256Challenge(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return withoutPadding(base64Encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest)));
}

std::string DesktopGoogleAuth::formEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // c must be unsigned: the bytes of a UTF-8 "é" are C3 and A9 and give "%C3%A9", while a signed
    // char would index hex with a negative number.
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '*') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

Task<std::optional<std::string>> DesktopGoogleAuth::obtainIdToken() {
    if (!_client.isConfigured()) {
        throw DesktopGoogleAuthError(
            "Google desktop client is not configured. Set GOOGLE_DESKTOP_CLIENT_ID and GOOGLE_DESKTOP_CLIENT_SECRET "
            "when building.");
    }
    // Owning the listener here closes it on each way out, a throw from randomUrlSafe included.
    auto listener = std::make_unique<RedirectListener>(_executor, _client.redirectWait);
    const int port = listener->open();
    const std::string redirectUri = "http://127.0.0.1:" + std::to_string(port);
    // The browser sees only the hash of the verifier. The verifier itself goes out with the token
    // request and proves that the same program started the sign-in.
    const std::string verifier = randomUrlSafe(64);
    const std::string state = randomUrlSafe(32);
    const std::vector<std::pair<std::string, std::string>> query{{"client_id", _client.clientId},
                                                                 {"redirect_uri", redirectUri},
                                                                 {"response_type", "code"},
                                                                 {"scope", "openid email profile"},
                                                                 {"code_challenge", s256Challenge(verifier)},
                                                                 {"code_challenge_method", "S256"},
                                                                 {"state", state},
                                                                 {"prompt", "select_account"}};
    std::string url = _client.authorizationEndpoint;
    for (std::size_t i = 0; i < query.size(); ++i) {
        url += (i == 0 ? "?" : "&") + formEncode(query[i].first) + "=" + formEncode(query[i].second);
    }
    if (!_launcher.launch(url)) {
        listener->close();
        throw DesktopGoogleAuthError("Could not open the system browser for sign-in.");
    }
    auto waiting = listener->done().wait();
    const WaitOutcome outcome = co_await waiting;
    // outcome holds its own copy of the redirect, so the port can be given up before the result is
    // examined and the token request starts.
    listener->close();
    if (std::holds_alternative<TimedOut>(outcome)) {
        throw DesktopGoogleAuthError("Sign-in timed out.");
    }
    const Redirect& redirect = std::get<Redirect>(outcome);
    // A declined consent is an ordinary end without a token, not an exception.
    if (redirect.error || !redirect.code) {
        co_return std::nullopt;
    }
    // A redirect without a state is refused too, as an empty optional never equals a string.
    if (redirect.state != state) {
        throw DesktopGoogleAuthError("OAuth state mismatch \u2014 sign-in aborted for safety.");
    }
    HttpRequest request;
    request.method = "POST";
    request.url = _client.tokenEndpoint;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    // redirect_uri must repeat the text sent to the consent page, port included, or the exchange
    // is refused.
    const std::vector<std::pair<std::string, std::string>> form{
        {"client_id", _client.clientId}, {"client_secret", _client.clientSecret}, {"code", *redirect.code},
        {"code_verifier", verifier},     {"grant_type", "authorization_code"},    {"redirect_uri", redirectUri}};
    std::string body;
    for (const auto& [key, value] : form) {
        // body is empty only for the first pair, which therefore gets no "&" in front.
        body += (body.empty() ? "" : "&") + formEncode(key) + "=" + formEncode(value);
    }
    request.body = std::move(body);
    auto sending = _https.send(std::move(request));
    const HttpOutcome answer = co_await sending;
    // Transport failures and unparsable answers leave as other exception types than
    // DesktopGoogleAuthError, whose text is meant for the user; callers have to handle both.
    if (!answer.received()) {
        throw std::runtime_error(answer.failure.message);
    }
    if (answer.reply->status != 200) {
        throw DesktopGoogleAuthError("Token exchange failed (HTTP " + std::to_string(answer.reply->status) + ").");
    }
    const auto json = nlohmann::json::parse(answer.reply->body);
    if (!json.is_object()) {
        throw std::runtime_error("The token answer is not a JSON object");
    }
    const auto token = json.find("id_token");
    if (token == json.end() || token->is_null()) {
        co_return std::nullopt;
    }
    // get throws when "id_token" is present but not a string.
    co_return token->get<std::string>();
}

}  // namespace morvalen
