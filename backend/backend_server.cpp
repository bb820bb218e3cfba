/*
 * Serves an HTTPS API for accounts, sign-in, usage reports and solver results on the loopback
 * address. A routed request first gets a database connection lent to its thread, then, where the
 * route needs it, a token check that also takes the account's lock, then a bounded parse of its
 * body. Sign-in moves through typed tokens: a first factor yields a "2fa" or "setup" token or the
 * access token itself, and a right code trades the former for the latter. Construction prepares
 * keys, pictures and routes; bind has to come before run, and stop ends it.
 */
#include "backend_server.h"

#include "backend_crypto.h"
#include "backend_store.h"
#include "token_signer.h"
#include "totp.h"
#include "utils/json_structure.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <semaphore>
#include <set>
#include <stdexcept>
#include <vector>

#ifndef MV_BACKEND_VERSION
// Used when the build defines no version. It becomes the announced version unless --latest-version
// gives one.
#define MV_BACKEND_VERSION "0.0.0"
#endif

namespace morvalen::backend {

using Json = nlohmann::ordered_json;

namespace {

// Both step tokens live for minutes, enough to type a code or to set up an app, while the access
// token's lifetime is an option.
constexpr std::int64_t secondFactorTokenSeconds = 5 * 60;
constexpr std::int64_t setupTokenSeconds = 10 * 60;
// Counted in bytes, so text outside ASCII reaches the limit with fewer characters.
constexpr std::size_t maxFieldLength = 500;
constexpr std::size_t maxEventsPerBatch = 100;
constexpr std::size_t maxZipEntries = 16;
constexpr const char* resultEntryName = "solver_result.json";
// Far beyond any body the program sends (its largest, a batch of events or a crash report, holds
// a few thousand elements); measured before parsing, as a parser given deeper text runs out of
// stack and one object of many keys costs the square of their number.
constexpr JsonStructureLimits requestLimits{64, 50000, 1000};
// An uploaded result is a whole school document (long lists of objects of a few dozen members)
// and its schedule: as many elements as the program lets a document hold, with room for the
// schedule beside it.
constexpr JsonStructureLimits resultLimits{256, 20000000, 10000};

const char* const invalidCredentials = "Invalid email or password.";
const char* const invalidCode = "Invalid code.";
const char* const tooManyAttempts = "Too many attempts. Try again later.";

void sendJson(httplib::Response& res, int status, const Json& body) {
    // dump() throws on text that is not valid UTF-8; the route wrapper catches that and answers
    // 500. A later call replaces the status and body set by an earlier one, which the wrapper
    // relies on.
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

void sendError(httplib::Response& res, int status, const std::string& error) {
    sendJson(res, status, Json{{"error", error}});
}

// A refusal of the token by the front door: 401 without "error", as the client tells the two apart.
void sendUnauthorized(httplib::Response& res) {
    sendJson(res, 401, Json{{"message", "Unauthorized"}});
}

void sendMessage(httplib::Response& res, int status, const std::string& message) {
    sendJson(res, status, Json{{"message", message}});
}

std::string isoTime(std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // gmtime_r fills a local struct, where gmtime would share one between the worker threads. Zero
    // gives "1970-01-01T00:00:00Z", and the fixed width makes such texts sort in order of time.
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

// Changes A to Z and leaves other bytes alone, whatever the locale. Account locks, sign-in
// counters and the administrator list all compare addresses through this function, so they agree
// on which spellings are the same.
std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    // Text of blanks alone has no first character to keep, and substr would throw on npos. For "
    // ab " the bounds are 1 and 2, so two characters are copied.
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// Two digits for each byte: randomHex(12) gives 24 characters.
std::string randomHex(std::size_t bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : randomBytes(bytes)) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string escapeRegex(const std::string& text) {
    static const std::string special = R"(\^$.|?*+()[]{})";
    std::string out;
    for (char c : text) {
        // A prefix such as "/v1.0" becomes "/v1\.0"; unescaped, its dot would match any character.
        if (special.find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

bool plausibleEmail(const std::string& email) {
    const auto at = email.find('@');
    return email.size() <= 254 && at != std::string::npos && at > 0 && at == email.rfind('@') &&
           email.find('.', at) != std::string::npos && email.back() != '.' &&
           email.find_first_of(" \t\r\n") == std::string::npos;
}

// The same rule the registration form applies.
std::optional<std::string> passwordProblem(const std::string& password) {
    // The checks run in order and the first one that fails supplies the message. Lengths are in
    // bytes, and the letters that count are the ASCII ones.
    if (password.size() < 8) return "Password must be at least 8 characters.";
    if (password.size() > 1024) return "Password is too long.";
    if (std::none_of(password.begin(), password.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        return "Password must contain an uppercase letter.";
    }
    if (std::none_of(password.begin(), password.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        return "Password must contain a lowercase letter.";
    }
    if (std::none_of(password.begin(), password.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return "Password must contain a digit.";
    }
    // Tabs and line breaks are refused anywhere in the password, blanks just at its ends, so "Ab
    // cdef12" is accepted.
    if (password != trimmed(password) || password.find_first_of("\t\n\r\f\v") != std::string::npos) {
        return "Password must not start or end with a space.";
    }
    return std::nullopt;
}

bool isDay(const std::string& text) {
    // Built once and shared, as compiling a regular expression is slow. regex_match needs the
    // whole text to fit, so nothing may stand before or after the day; the digits are not checked
    // against a calendar.
    static const std::regex day(R"(\d{4}-\d{2}-\d{2})");
    return std::regex_match(text, day);
}

// Parses text from outside only once its structure is measured; too deep or too large parses as
// discarded, like any other text that is not JSON.
Json parseBounded(std::string_view text, const JsonStructureLimits& limits = requestLimits) {
    if (jsonStructureProblem(text, limits)) return Json(Json::value_t::discarded);
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which callers must test for before they use the result.
    return Json::parse(text, nullptr, false);
}

// A claim of a token from outside that must be a text; empty when it is missing or of another type.
std::string textClaim(const Json& claims, const char* key) {
    const auto it = claims.find(key);
    // Asking for a string from a value of another type would throw and end as a 500, so the type
    // is tested first and the caller can answer with a plain refusal.
    return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool trueClaim(const Json& claims, const char* key) {
    const auto it = claims.find(key);
    // The text "true" and the number 1 do not count, just the JSON boolean.
    return it != claims.end() && it->is_boolean() && it->get<bool>();
}

// Connections to the one database file, one lent to each request while it is served: SQLite locks
// the file itself, so requests run side by side.
class StorePool {
public:
    explicit StorePool(std::string path) : _path(std::move(path)) {}

    std::unique_ptr<BackendStore> take() {
        {
            // The lock covers the list alone. Opening a new connection happens after it is
            // released, so a slow open does not hold up requests that could take an idle one.
            std::lock_guard<std::mutex> lock(_mutex);
            if (!_idle.empty()) {
                auto store = std::move(_idle.back());
                _idle.pop_back();
                return store;
            }
        }
        return std::make_unique<BackendStore>(_path);
    }
    void give(std::unique_ptr<BackendStore> store) {
        std::lock_guard<std::mutex> lock(_mutex);
        // Connections are kept for reuse, so the pool grows to the largest number of requests
        // served at once and does not shrink.
        _idle.push_back(std::move(store));
    }

private:
    std::string _path;
    std::mutex _mutex;
    std::vector<std::unique_ptr<BackendStore>> _idle;
};

// The connection lent to the request this thread serves.
thread_local BackendStore* servingStore = nullptr;

std::optional<std::string> optionalText(const std::string& text) {
    // An optional field that is sent empty is stored as absent and shows up as null in the
    // profile.
    if (text.empty()) return std::nullopt;
    return text;
}

Json nullable(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json profileJson(const Account& a) {
    // Leaves out the password hash and both TOTP secrets. A secret that is still pending does not
    // make totpEnabled true.
    return Json{{"customerId", a.customerId},
                {"email", a.email},
                {"name", a.name},
                {"surname", a.surname},
                {"address", nullable(a.address)},
                {"phone", nullable(a.phone)},
                {"schoolName", nullable(a.schoolName)},
                {"taxId", nullable(a.taxId)},
                {"totpEnabled", a.totpSecret.has_value()},
                {"createdAt", a.createdAt},
                {"preferredLanguage", nullable(a.preferredLanguage)}};
}

// The one entry named `name` of a ZIP archive, inflated; throws std::length_error past the limits and
// std::invalid_argument for anything that is not such an archive.
std::string zipEntry(const std::string& archive, const char* name) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the bytes with the caller: libzip reads them in place, so `archive` must
    // outlive the handle. It does, as the handle is discarded before this function returns.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    if (source == nullptr) throw std::invalid_argument("not a ZIP archive");
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (zip == nullptr) {
        // A failed open leaves the source with us to free. After a successful one it belongs to
        // the handle and goes with it.
        zip_source_free(source);
        throw std::invalid_argument("not a ZIP archive");
    }
    // Discards the handle on every way out, including the throws below. Nothing was changed, so
    // there is nothing to write back.
    struct Closer {
        zip_t* zip;
        ~Closer() { zip_discard(zip); }
    } closer{zip};
    if (zip_get_num_entries(zip, 0) > static_cast<zip_int64_t>(maxZipEntries)) {
        throw std::length_error("too many entries");
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(zip, name, 0, &stat) != 0) throw std::invalid_argument("the archive holds no result");
    // A declared size past the limit is refused before any byte is inflated.
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > BackendServer::zipUnpackedLimit)
        throw std::length_error("too large");
    zip_file_t* file = zip_fopen(zip, name, 0);
    if (file == nullptr) throw std::invalid_argument("unreadable entry");
    std::string content;
    char buffer[65536];
    zip_int64_t got = 0;
    // zip_fread returns the number of bytes, 0 at the end and a negative number on an error, which
    // is told apart after the loop. Content can pass the limit by less than one buffer before the
    // loop stops.
    while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
        content.append(buffer, static_cast<std::size_t>(got));
        // The declared size is the sender's word; the inflated bytes are counted as well.
        if (content.size() > BackendServer::zipUnpackedLimit) {
            zip_fclose(file);
            throw std::length_error("too large");
        }
    }
    zip_fclose(file);
    if (got < 0) throw std::invalid_argument("damaged entry");
    return content;
}

// The PNG files of the folder whose names the picture route accepts, sorted; none when it cannot
// be read.
std::vector<std::string> listWelcomePictures(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    // With an error code, a folder that cannot be opened gives an iterator already at its end, so
    // the loop body does not run.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        // The length test comes first, so the substr and end() - 4 stay within the name and at
        // least one character precedes ".png". "a.png" is the shortest name that passes.
        const bool allowed = name.size() > 4 && name.size() <= 64 && name.substr(name.size() - 4) == ".png" &&
                             std::all_of(name.begin(), name.end() - 4,
                                         [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
        if (allowed && entry.is_regular_file(error)) names.push_back(name);
    }
    // Folder order is up to the file system. Sorting gives the same list, and so the same welcome
    // mark, at each start.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// All state behind BackendServer. Options, keys and picture names are settled before requests are
// served, so worker threads read them without a lock; what changes during service lies in the
// store or is guarded by the locks and semaphores here.
struct BackendServer::Impl {
    BackendOptions options;
    Clock clock;
    std::unique_ptr<StorePool> stores;
    std::unique_ptr<TokenSigner> signer;
    // Null unless a key file is configured, and then loginGoogle refuses every token.
    std::unique_ptr<TokenSigner> googleVerifier;
    std::unique_ptr<httplib::SSLServer> server;
    // Trimmed and in lower case, the form isAdmin looks up.
    std::set<std::string> adminEmails;
    std::string dummyPasswordHash;
    std::string welcomeUpdatedAt;
    // File names of the pictures served from welcomeImageDirectory, sorted.
    std::vector<std::string> welcomePictures;
    // Requests on one account take turns (its failure counts, its one-time codes, its profile);
    // those on other accounts go on beside them. Accounts share a lock only by their hash.
    std::array<std::mutex, 64> accountLocks;
    std::counting_semaphore<concurrentHashes> hashSlots{concurrentHashes};
    std::counting_semaphore<concurrentUploads> uploadSlots{concurrentUploads};
    // -1 until bind succeeds. The addresses of the welcome pictures are built from it.
    int boundPort = -1;
    int listeningSocket = -1;

    explicit Impl(BackendOptions o, Clock c) : options(std::move(o)), clock(std::move(c)) {
        // An empty clock means the system's, in whole seconds since the epoch. A caller can pass
        // another to move time for tokens, codes and waits together.
        if (!clock) {
            clock = [] {
                return std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                    .count();
            };
        }
        for (const auto& email : options.adminEmails) adminEmails.insert(lowerAscii(trimmed(email)));
        stores = std::make_unique<StorePool>(options.databasePath);
        auto first = stores->take();
        // The signing key is kept in the database so that tokens outlive a restart. It is made at
        // the first start, 32 random bytes stored as base64.
        auto secret = first->setting("token_signing_secret");
        if (!secret) {
            secret = base64Encode(randomBytes(32));
            first->setSetting("token_signing_secret", *secret);
        }
        stores->give(std::move(first));
        const auto secretBytes = base64Decode(*secret);
        if (!secretBytes) throw std::runtime_error("the stored signing secret is damaged");
        signer = std::make_unique<TokenSigner>(*secretBytes);
        if (!options.googleKeyFile.empty()) {
            std::ifstream in(options.googleKeyFile, std::ios::binary);
            if (!in) throw std::runtime_error("cannot read the Google key file");
            // Line ends after the key are cut off below, since many editors add one and it would
            // otherwise become part of the key and break each signature.
            std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
            googleVerifier = std::make_unique<TokenSigner>(key);
        }
        // Unknown e-mails cost the same hash as known ones, so timing does not tell which exist.
        dummyPasswordHash = hashPassword(randomHex(16));
        std::string joined;
        // The line break after each entry keeps lists apart: "ab", "c" and "a", "bc" would join to
        // the same text without it.
        for (const auto& url : options.welcomeImages) joined += url + "\n";
        // Configured addresses win: the folder is read just when there are none.
        if (options.welcomeImages.empty() && !options.welcomeImageDirectory.empty()) {
            welcomePictures = listWelcomePictures(options.welcomeImageDirectory);
            for (const auto& name : welcomePictures) joined += name + "\n";
        }
        // A mark for the present list, 16 hex digits of its hash. Clients send it back as `since`,
        // and it stays the same over restarts while the list does.
        welcomeUpdatedAt = sha256Hex(joined).substr(0, 16);
        if (options.latestVersion.empty()) options.latestVersion = MV_BACKEND_VERSION;

        server = std::make_unique<httplib::SSLServer>(options.certificatePath.c_str(), options.privateKeyPath.c_str());
        if (!server->is_valid()) throw std::runtime_error("cannot load the server certificate or its key");
        // The library's limit has to admit the largest body, the uploaded archive. jsonBody and
        // crashEnvelope apply the smaller limit themselves.
        server->set_payload_max_length(zipBodyLimit);
        // Idle and slow connections each hold a worker only until their next read times out, and
        // there are workers enough for many of them.
        server->new_task_queue = [] { return new httplib::ThreadPool(workerThreads); };
        server->set_read_timeout(std::max(1, options.readTimeoutSeconds), 0);
        server->set_write_timeout(30, 0);
        // Kept between one and two seconds: the default read timeout of 5 gives 2, and 0 gives 1.
        server->set_keep_alive_timeout(std::min(2, std::max(1, options.readTimeoutSeconds)));
        // The listening socket, to give it a longer queue once bound than the library's five.
        server->set_socket_options([this](socket_t sock) {
            // Setting a callback replaces the library's own, so its default options are applied
            // here by hand.
            httplib::default_socket_options(sock);
            listeningSocket = sock;
        });
        routes();
    }

    std::int64_t now() const { return clock(); }

    // Valid while a wrapped route runs on this thread; it is null at other times, the constructor
    // included.
    static BackendStore* store() { return servingStore; }

    std::unique_lock<std::mutex> lockAccount(const std::string& email) {
        // Spellings of one address that differ in case get the same lock. Two addresses may share
        // one as well, and std::mutex cannot be locked twice by its holder, so a thread must hold
        // at most one account lock at a time.
        return std::unique_lock<std::mutex>(
            accountLocks[std::hash<std::string>{}(lowerAscii(email)) % accountLocks.size()]);
    }

    // Work that takes much memory, a few at a time so that a crowd of requests cannot take it all.
    template <std::ptrdiff_t n, typename Work>
    static auto inTurn(std::counting_semaphore<n>& slots, Work work) {
        // Waits until a slot is free. Release gives it back after the result is built, or when the
        // work throws. Callers may hold an account lock while they wait, so the work itself must
        // not take one, or the two could wait for each other.
        slots.acquire();
        struct Release {
            std::counting_semaphore<n>& slots;
            ~Release() { slots.release(); }
        } release{slots};
        return work();
    }
    template <typename Work>
    auto hashing(Work work) {
        return inTurn(hashSlots, work);
    }

    // Looks at the configured list at each call instead of trusting the token's role claim, so a
    // restart with another list applies to tokens already handed out.
    bool isAdmin(const Account& account) const { return adminEmails.count(lowerAscii(account.email)) > 0; }

    std::pair<std::string, std::int64_t> issue(const Account& account, const std::string& type) {
        const std::int64_t issuedAt = now();
        // Any type other than "access" and "2fa" gets the set-up lifetime. A "2fa" token issued at
        // second 1000 expires at 1300.
        const std::int64_t lifetime = type == "access" ? options.tokenLifetimeSeconds
                                      : type == "2fa"  ? secondFactorTokenSeconds
                                                       : setupTokenSeconds;
        const std::int64_t expires = issuedAt + lifetime;
        // The random jti tells apart tokens issued to one account in the same second, so that each
        // can be revoked by itself.
        const Json claims{{"sub", account.customerId},
                          {"email", account.email},
                          {"schoolName", account.schoolName.value_or("")},
                          {"role", isAdmin(account) ? "admin" : "user"},
                          {"isGoogleUser", account.isGoogleUser},
                          {"type", type},
                          {"iat", issuedAt},
                          {"exp", expires},
                          {"jti", randomHex(16)}};
        return {signer->sign(claims), expires};
    }

    void sendAccessToken(httplib::Response& res, const Account& account) {
        const auto [token, expires] = issue(account, "access");
        sendJson(res, 200, Json{{"accessToken", token}, {"expiresAt", isoTime(expires)}});
    }

    // Can be moved but not copied, because of the lock inside. While one is alive its holder must
    // not call lockAccount, as the lock is already taken.
    struct Caller {
        Account account;
        Json claims;
        // The client's address, for the sign-in limits and their log lines.
        std::string client;
        // The account's turn, held while the request is served.
        std::unique_lock<std::mutex> turn;
    };
    using Handler = void (Impl::*)(const httplib::Request&, httplib::Response&);
    using CallerHandler = void (Impl::*)(Caller&, const Json& body, httplib::Response&);

    // The account behind the request's bearer token of `type`; answers 401 itself when there is none.
    std::optional<Caller> authenticate(const httplib::Request& req, httplib::Response& res, const std::string& type) {
        const std::string header = req.get_header_value("Authorization");
        static const std::string scheme = "Bearer ";
        std::optional<Json> claims;
        // The header must be longer than the scheme, so "Bearer " with nothing after it fails here
        // without reaching the signer. The scheme is compared with case.
        if (header.size() > scheme.size() && header.compare(0, scheme.size(), scheme) == 0) {
            claims = signer->verify(header.substr(scheme.size()), now());
        }
        // The type test keeps a step token from passing as an access token. A missing jti, sub or
        // email reads as null, which is not a string, and is refused too.
        if (claims && claims->value("type", "") == type && (*claims)["jti"].is_string() &&
            (*claims)["sub"].is_string() && (*claims)["email"].is_string()) {
            // The lock comes before the reads. Of two requests with the same step token, the
            // second waits, then finds the token revoked by the first; and the account it would
            // read already holds the first one's changes.
            auto turn = lockAccount((*claims)["email"].get<std::string>());
            if (!store()->isRevoked((*claims)["jti"].get<std::string>())) {
                if (auto account = store()->accountById((*claims)["sub"].get<std::string>())) {
                    // The turn moves into the Caller, so the account stays locked until the
                    // handler is done with it.
                    return Caller{std::move(*account), std::move(*claims), req.remote_addr, std::move(turn)};
                }
            }
        }
        sendUnauthorized(res);
        return std::nullopt;
    }

    void revoke(const Json& claims) {
        // Expects claims that passed authenticate, which has checked that jti is a string; exp is
        // set by issue.
        store()->revokeToken(claims["jti"].get<std::string>(), claims["exp"].get<std::int64_t>());
    }

    // The request's JSON object; answers 413 or 400 itself when it is too large or not an object.
    std::optional<Json> jsonBody(const httplib::Request& req, httplib::Response& res) {
        // Size is tested before parsing, so an oversized body costs no parser work.
        if (req.body.size() > jsonBodyLimit) {
            sendError(res, 413, "Request body too large.");
            return std::nullopt;
        }
        Json body = parseBounded(req.body);
        // A list, number or text can be valid JSON, but handlers look up members by name and need
        // an object.
        if (body.is_discarded() || !body.is_object()) {
            sendError(res, 400, "Invalid JSON body.");
            return std::nullopt;
        }
        return body;
    }

    // The keys of the sign-in counters: an account's passwords, a client address's passwords over
    // every account (one password sprayed over many), one account's passwords from one address,
    // and an account's second-factor codes.
    static std::string accountKey(const std::string& email) { return "account:" + lowerAscii(email); }
    static std::string clientKey(const std::string& address) { return "client:" + address; }
    // The address goes first because it holds no blank, so the blank marks clearly where the
    // e-mail begins. The prefixes keep the kinds of counter apart in the one table of failures.
    static std::string pairKey(const std::string& email, const std::string& address) {
        return "pair:" + address + " " + lowerAscii(email);
    }
    static std::string secondFactorKey(const std::string& email) { return "2fa:" + lowerAscii(email); }

    // Whether attempts under `key` wait: from the allowed count of failures in the window on, each
    // failure makes the next attempt wait twice as long after it (30 s, 60 s, … at most the window),
    // so a right password after the wait still gets in and nobody can lock a user out for good.
    bool throttled(const std::string& key, std::int64_t allowed, const char* what, const std::string& client) {
        const auto failures = store()->failuresSince(key, now() - failureWindowSeconds);
        if (failures.count < allowed) return false;
        // Two failures beyond the allowed count shift by 2, four times the first wait. The cap of
        // 16 keeps the shift from overflowing however many failures there are; the window then
        // limits the wait itself.
        const std::int64_t shift = std::min<std::int64_t>(failures.count - allowed, 16);
        const std::int64_t wait = std::min(firstThrottleSeconds << shift, failureWindowSeconds);
        const std::int64_t until = failures.latest + wait;
        // An attempt made exactly at `until` goes through. Callers return on a refusal without
        // adding a failure, so trying during the wait does not lengthen it.
        if (now() >= until) return false;
        // The line names the client and the kind of attempt but not the account's address.
        std::cerr << "[Backend] Warning: sign-in refused from " << client << ": " << failures.count << " failed "
                  << what << " attempts, next allowed in " << (until - now()) << " s\n";
        return true;
    }

    // Text members of `body`; false (after a 400) when one is present with another type or too long.
    static bool textMembers(const Json& body, std::initializer_list<const char*> keys,
                            std::map<std::string, std::string>& out, httplib::Response& res) {
        for (const char* key : keys) {
            const auto it = body.find(key);
            // A missing or null member leaves no entry in `out`, while an empty text leaves an
            // empty one. updateProfile depends on that difference.
            if (it == body.end() || it->is_null()) continue;
            if (!it->is_string() || it->get_ref<const std::string&>().size() > maxFieldLength) {
                sendError(res, 400, std::string("\"") + key + "\" must be a text of at most 500 bytes.");
                return false;
            }
            out[key] = it->get<std::string>();
        }
        return true;
    }

    void routes() {
        // Route patterns are regular expressions: the configured prefix is matched literally.
        const std::string p = escapeRegex(options.pathPrefix);
        // Wraps a handler so that it finds a connection through store() and its exceptions become
        // a 500. Every route is registered through this wrapper, and handlers that use store()
        // need it.
        auto guarded = [this](auto handler) {
            return [this, handler](const httplib::Request& req, httplib::Response& res) {
                try {
                    // Taken inside the try, so a database that cannot be opened answers 500 as
                    // well.
                    auto lent = stores->take();
                    servingStore = lent.get();
                    // Its destructor runs before the catch below, so the connection goes back to
                    // the pool even when the handler throws. The pointer is cleared first, since
                    // another thread may take the connection at once.
                    struct Return {
                        StorePool& pool;
                        std::unique_ptr<BackendStore>& store;
                        ~Return() {
                            servingStore = nullptr;
                            pool.give(std::move(store));
                        }
                    } giveBack{*stores, lent};
                    handler(req, res);
                } catch (const std::exception&) {
                    // The exception's own text stays out of the answer.
                    sendError(res, 500, "Internal error.");
                }
            };
        };
        auto handle = [this, guarded](Handler method) {
            return guarded(
                [this, method](const httplib::Request& req, httplib::Response& res) { (this->*method)(req, res); });
        };
        // Signed-in calls with a JSON object body: the token of `type` is checked first (401), then
        // the body (413, 400).
        auto signedInWithBody = [this, guarded](const char* type, CallerHandler method) {
            return guarded([this, type, method](const httplib::Request& req, httplib::Response& res) {
                // The Caller lives until this lambda ends, so the account is locked while the body
                // is parsed and the method runs.
                auto caller = authenticate(req, res, type);
                if (!caller) return;
                // An empty result means that jsonBody has already answered.
                if (const auto body = jsonBody(req, res)) (this->*method)(*caller, *body, res);
            });
        };

        server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
            // The library also calls this for errors that handlers answered themselves. Those have
            // a body, which must not be replaced.
            if (!res.body.empty()) return;
            if (res.status == 413) {
                sendError(res, 413, "Request body too large.");
            } else if (res.status == 404) {
                sendMessage(res, 404, "Not found.");
            } else if (res.status == 400) {
                sendError(res, 400, "Bad request.");
            }
        });

        server->Post(p + "/auth/register", handle(&Impl::registerAccount));
        server->Post(p + "/auth/login", handle(&Impl::login));
        server->Post(p + "/auth/login/2fa", signedInWithBody("2fa", &Impl::loginSecondFactor));
        server->Post(p + "/auth/google", handle(&Impl::loginGoogle));
        server->Post(p + "/auth/token/renew", guarded([this](const auto& req, auto& res) {
                         auto caller = authenticate(req, res, "access");
                         // Either check has already answered when it fails. The token is revoked
                         // further down, after both have passed, so a bad body does not cost the
                         // client its token.
                         if (!caller || !jsonBodyOrEmpty(req, res)) return;
                         sendAccessToken(res, caller->account);
                         // The renewed token replaces this one, as a sign-out would end it.
                         revoke(caller->claims);
                     }));
        server->Post(p + "/auth/forgot-password", handle(&Impl::emailOnly));
        server->Post(p + "/auth/resend-verification", handle(&Impl::emailOnly));
        server->Post(p + "/auth/totp/setup", handle(&Impl::totpSetup));
        server->Post(p + "/auth/totp/verify", signedInWithBody("setup", &Impl::totpVerify));
        server->Get(p + "/auth/profile", guarded([this](const auto& req, auto& res) {
                        if (auto caller = authenticate(req, res, "access")) {
                            sendJson(res, 200, Json{{"profile", profileJson(caller->account)}});
                        }
                    }));
        server->Put(p + "/auth/profile", signedInWithBody("access", &Impl::updateProfile));
        server->Post(p + "/auth/logout", guarded([this](const auto& req, auto& res) {
                         if (auto caller = authenticate(req, res, "access")) {
                             revoke(caller->claims);
                             sendMessage(res, 200, "Signed out.");
                         }
                     }));
        server->Post(p + "/events", signedInWithBody("access", &Impl::events));
        server->Post(p + "/exceptions", signedInWithBody("access", &Impl::exceptions));
        server->Post(p + "/solver/results", handle(&Impl::uploadResult));
        server->Get(p + "/admin/solver/results/list", handle(&Impl::listResults));
        // The group becomes req.matches[1]. It admits letters, digits, '_' and '-', so the id
        // reaches the handler without slashes or quotes.
        server->Get(p + "/admin/solver/results/([A-Za-z0-9_-]{1,64})", handle(&Impl::loadResult));
        // Every other administrators' path: refused to others, unknown to administrators.
        const std::string anyAdminPath = p + "/admin/.*";
        auto adminFallback = guarded([this](const auto& req, auto& res) {
            if (auto caller = authenticate(req, res, "access")) {
                if (!isAdmin(caller->account)) return sendMessage(res, 403, "Administrators only.");
                sendMessage(res, 404, "Not found.");
            }
        });
        // The library takes the first pattern that matches, in order of registration. These
        // catch-all patterns must therefore follow the two result routes above, or they would hide
        // them.
        server->Get(anyAdminPath, adminFallback);
        server->Post(anyAdminPath, adminFallback);
        server->Put(anyAdminPath, adminFallback);
        server->Delete(anyAdminPath, adminFallback);
        server->Get(p + "/app-config/welcome-background", handle(&Impl::welcomeBackground));
        // The dot of the extension is escaped and the group admits no slash, so a folder cannot be
        // part of the name.
        server->Get(p + R"(/app-config/welcome-background/images/([A-Za-z0-9_-]{1,64}\.png))",
                    handle(&Impl::welcomePicture));
        // The crash-reporting service's ingest path, at the origin's root as the DSN names it.
        server->Post(R"(/api/([0-9]{1,32})/envelope/?)", handle(&Impl::crashEnvelope));
        // The download host's version file, at the origin's root.
        server->Get(R"(/latest/version\.json)", guarded([this](const auto&, auto& res) {
                        sendJson(res, 200,
                                 Json{{"version", options.latestVersion},
                                      {"platform_versions", Json{{"linux", options.latestVersion}}}});
                    }));
    }

    // Calls with an empty object as body also accept no body at all.
    bool jsonBodyOrEmpty(const httplib::Request& req, httplib::Response& res) {
        // A body that is present still has to be a JSON object, and jsonBody answers when it is
        // not.
        return req.body.empty() || jsonBody(req, res).has_value();
    }

    void registerAccount(const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        std::map<std::string, std::string> f;
        if (!textMembers(*body, {"name", "surname", "email", "phone", "schoolName", "address"}, f, res)) return;
        // Read apart from the other members because it has its own length rule in passwordProblem
        // and must not be trimmed.
        const auto password = body->find("password");
        if (password == body->end() || !password->is_string()) return sendError(res, 400, "Password is required.");
        const std::string email = trimmed(f["email"]);
        if (!plausibleEmail(email)) return sendError(res, 400, "A valid email is required.");
        if (trimmed(f["name"]).empty() || trimmed(f["surname"]).empty()) {
            return sendError(res, 400, "Name and surname are required.");
        }
        if (const auto problem = passwordProblem(password->get<std::string>())) return sendError(res, 400, *problem);
        // Taken before the lookup, so two registrations of one address cannot both find it free.
        const auto turn = lockAccount(email);
        if (store()->accountByEmail(email)) {
            return sendJson(res, 409,
                            Json{{"error", "An account with this email already exists."}, {"code", "EMAIL_TAKEN"}});
        }
        Account account;
        account.customerId = "cus_" + randomHex(12);
        account.email = email;
        // Runs after the cheap checks, so a request that is refused anyway takes no hashing slot.
        account.passwordHash = hashing([&] { return hashPassword(password->get<std::string>()); });
        account.name = trimmed(f["name"]);
        account.surname = trimmed(f["surname"]);
        account.phone = optionalText(trimmed(f["phone"]));
        account.schoolName = optionalText(trimmed(f["schoolName"]));
        account.address = optionalText(trimmed(f["address"]));
        account.createdAt = isoTime(now());
        // The insert has the last word: when it reports false, the answer is the same as for an
        // address found by the lookup.
        if (!store()->insertAccount(account)) {
            return sendJson(res, 409,
                            Json{{"error", "An account with this email already exists."}, {"code", "EMAIL_TAKEN"}});
        }
        sendMessage(res, 201, "Account created.");
    }

    void login(const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const auto email = body->find("email");
        const auto password = body->find("password");
        if (email == body->end() || !email->is_string() || password == body->end() || !password->is_string()) {
            return sendError(res, 400, "Email and password are required.");
        }
        const std::string address = trimmed(email->get<std::string>());
        // No registered address is this long, as plausibleEmail stops at 254. The answer is that
        // of a wrong password, and no lock or counter is spent on it.
        if (address.size() > 254) return sendError(res, 401, invalidCredentials);
        const auto turn = lockAccount(address);
        // The second time is the start of the window that throttled counts from. An earlier start
        // there would need an earlier one here too.
        store()->purge(now(), now() - failureWindowSeconds);
        const std::string& client = req.remote_addr;
        // An address waits on the accounts it failed on only: someone guessing, or a neighbour
        // on the same network who mistyped, holds back neither the owner elsewhere nor the other
        // accounts of the address. The account's and the address's own counts then add their waits.
        const std::string here = pairKey(address, client);
        const bool failedHere = store()->failuresSince(here, now() - failureWindowSeconds).count > 0;
        // The order matters: a client with no recent failure on this account skips all waits,
        // since `here` has no count and failedHere is false. After one failure, the account's and
        // the client's totals start to apply as well.
        if (throttled(here, failuresAllowed, "password", client) ||
            (failedHere && (throttled(accountKey(address), failuresAllowed, "password", client) ||
                            throttled(clientKey(client), clientFailuresAllowed, "password", client)))) {
            return sendError(res, 429, tooManyAttempts);
        }
        const auto account = store()->accountByEmail(address);
        // An account made by Google sign-in has no password hash and is treated like an unknown
        // address.
        const bool known = account && account->passwordHash;
        const bool matches = hashing([&] {
            return verifyPassword(password->get<std::string>(), known ? *account->passwordHash : dummyPasswordHash);
        });
        // `known` is tested again because a match against the dummy hash must not sign anyone in.
        if (!known || !matches) {
            for (const auto& key : {here, accountKey(address), clientKey(client)}) store()->addFailure(key, now());
            return sendError(res, 401, invalidCredentials);
        }
        // The client's own counter is left standing. Otherwise signing in to one account would
        // wipe out the failures counted on others.
        store()->clearFailures(here);
        store()->clearFailures(accountKey(address));
        answerFirstFactor(res, *account);
    }

    // After a first factor (password or Google): the second factor's token while the account has
    // one, the enrolment's while enrolment is required, else the access token. Every way in takes
    // this one door, so none skips the second factor.
    void answerFirstFactor(httplib::Response& res, const Account& account) {
        // Tested before the enrolment option, so an account that already has a secret is asked for
        // a code and not sent to set-up again.
        if (account.totpSecret) {
            return sendJson(res, 200, Json{{"requires2fa", true}, {"sessionToken", issue(account, "2fa").first}});
        }
        if (options.enrolmentRequired) {
            return sendJson(res, 200, Json{{"requires2faSetup", true}, {"setupToken", issue(account, "setup").first}});
        }
        sendAccessToken(res, account);
    }

    // The six-digit code of a code call; answers 400 itself when it is missing or malformed.
    static std::optional<std::string> codeOf(const Json& body, httplib::Response& res) {
        const auto code = body.find("totpCode");
        // The code must be a text: as a number, "012345" would lose its leading zero. The size is
        // tested before the digits, which settles the empty text too.
        if (code == body.end() || !code->is_string() || code->get_ref<const std::string&>().size() != 6 ||
            !std::all_of(code->get_ref<const std::string&>().begin(), code->get_ref<const std::string&>().end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            sendError(res, 400, "The code must be six digits.");
            return std::nullopt;
        }
        return code->get<std::string>();
    }

    void loginSecondFactor(Caller& caller, const Json& body, httplib::Response& res) {
        const auto code = codeOf(body, res);
        if (!code) return;
        // acceptCode dereferences the secret, so its presence is settled here; totpVerify does the
        // same for the pending one.
        if (!caller.account.totpSecret) return sendError(res, 400, "Two-factor authentication is not enabled.");
        acceptCode(caller, *code, false, res);
    }

    void totpSetup(const httplib::Request& req, httplib::Response& res) {
        auto caller = authenticate(req, res, "setup");
        if (!caller) return;
        if (!jsonBodyOrEmpty(req, res)) return;
        Account& account = caller->account;
        if (account.totpSecret) return sendError(res, 400, "Two-factor authentication is already enabled.");
        // Kept apart from the enabled secret until a code proves that the app has it, so an
        // abandoned set-up locks nobody out. Calling again replaces the pending secret. The set-up
        // token stays valid, as totpVerify needs it next.
        account.totpPendingSecret = randomBytes(20);
        store()->updateAccount(account);
        // 20 bytes are 160 bits, which makes exactly 32 base32 symbols with none left over.
        const std::string key = base32Encode(*account.totpPendingSecret);
        sendJson(res, 200,
                 Json{{"otpauthUrl", totpProvisioningUri("Morvalen Timetable", account.email, key)},
                      {"manualEntryKey", key}});
    }

    void totpVerify(Caller& caller, const Json& body, httplib::Response& res) {
        const auto code = codeOf(body, res);
        if (!code) return;
        if (caller.account.totpSecret) return sendError(res, 400, "Two-factor authentication is already enabled.");
        if (!caller.account.totpPendingSecret) return sendError(res, 400, "Start the two-factor set-up first.");
        acceptCode(caller, *code, true, res);
    }

    // A second-factor code under the sign-in limit: against the pending secret while enrolling
    // (which a match then enables), else against the enabled one. A match is remembered so the
    // code works once, ends the token of this call and answers with an access token.
    void acceptCode(Caller& caller, const std::string& code, bool enrolling, httplib::Response& res) {
        Account& account = caller.account;
        // Enrolment and sign-in share one counter, so failures in either add to the wait of both.
        if (throttled(secondFactorKey(account.email), failuresAllowed, "code", caller.client)) {
            return sendError(res, 429, tooManyAttempts);
        }
        // A new secret has no earlier use to compare with. For an enabled one, the last accepted
        // step goes along so that its code is not taken twice.
        const auto step = enrolling ? matchTotp(*account.totpPendingSecret, code, now(), std::nullopt)
                                    : matchTotp(*account.totpSecret, code, now(), account.totpLastStep);
        if (!step) {
            store()->addFailure(secondFactorKey(account.email), now());
            return sendError(res, 401, invalidCode);
        }
        if (enrolling) {
            account.totpSecret = account.totpPendingSecret;
            account.totpPendingSecret.reset();
        }
        // Also set while enrolling, so the code that completed the set-up cannot be used again for
        // the next sign-in.
        account.totpLastStep = *step;
        store()->updateAccount(account);
        store()->clearFailures(secondFactorKey(account.email));
        // The step token ends before the access token goes out. If saving or revoking throws, the
        // client gets a 500 and no token.
        revoke(caller.claims);
        sendAccessToken(res, account);
    }

    void loginGoogle(const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const auto idToken = body->find("idToken");
        if (idToken == body->end() || !idToken->is_string()) return sendError(res, 400, "idToken is required.");
        if (!googleVerifier) return sendError(res, 401, "Google sign-in is not available.");
        const auto claims = googleVerifier->verify(idToken->get<std::string>(), now());
        // Claims of another type than Google's are refused like any other bad token: an address
        // counts as verified only by a true boolean.
        if (!claims || textClaim(*claims, "iss") != options.googleIssuer || !trueClaim(*claims, "email_verified")) {
            // A bad signature, another issuer and an unverified address get the same answer, which
            // does not tell them apart.
            return sendError(res, 401, "Invalid Google ID token.");
        }
        // A missing or non-text claim reads as empty, and the next test refuses it.
        const std::string email = trimmed(textClaim(*claims, "email"));
        if (!plausibleEmail(email)) return sendError(res, 401, "Invalid Google ID token.");
        // Taken before the lookup, so two first sign-ins at once do not both create the account.
        const auto turn = lockAccount(email);
        auto account = store()->accountByEmail(email);
        if (!account) {
            Account created;
            created.customerId = "cus_" + randomHex(12);
            created.email = email;
            auto nameClaim = [&](const char* key) {
                const auto it = claims->find(key);
                return it != claims->end() && it->is_string() ? it->get<std::string>().substr(0, maxFieldLength) : "";
            };
            created.name = nameClaim("given_name");
            created.surname = nameClaim("family_name");
            // No password hash is set, so login refuses this account and it gets in through
            // Google.
            created.isGoogleUser = true;
            created.createdAt = isoTime(now());
            // A false result has no answer of its own here; the exception becomes a 500 in the
            // route wrapper.
            if (!store()->insertAccount(created)) throw std::runtime_error("account insert failed");
            account = created;
        }
        // New and existing accounts go on alike, including the second factor when the account
        // found has one.
        answerFirstFactor(res, *account);
    }

    void emailOnly(const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const auto email = body->find("email");
        if (email == body->end() || !email->is_string()) return sendError(res, 400, "Email is required.");
        // The same answer whether or not the address has an account; this stand-in sends no mail.
        sendMessage(res, 200, "If the address has an account, an email is on its way.");
    }

    void updateProfile(Caller& caller, const Json& body, httplib::Response& res) {
        std::map<std::string, std::string> f;
        // The e-mail is not among the keys, so a profile update leaves it as it is. Locks,
        // counters and issued tokens all depend on it.
        if (!textMembers(body, {"name", "surname", "address", "phone", "schoolName", "taxId", "preferredLanguage"}, f,
                         res)) {
            return;
        }
        if (f.count("preferredLanguage") && f["preferredLanguage"].size() > 16) {
            return sendError(res, 400, "\"preferredLanguage\" must be a language code.");
        }
        Account& a = caller.account;
        // count() is asked first because f[...] would create an empty entry. A member that was not
        // sent keeps its value; an optional one sent as empty is cleared.
        if (f.count("name")) a.name = trimmed(f["name"]);
        if (f.count("surname")) a.surname = trimmed(f["surname"]);
        if (f.count("address")) a.address = optionalText(trimmed(f["address"]));
        if (f.count("phone")) a.phone = optionalText(trimmed(f["phone"]));
        if (f.count("schoolName")) a.schoolName = optionalText(trimmed(f["schoolName"]));
        if (f.count("taxId")) a.taxId = optionalText(trimmed(f["taxId"]));
        if (f.count("preferredLanguage")) a.preferredLanguage = optionalText(trimmed(f["preferredLanguage"]));
        // Writes the account as read by authenticate plus the changes. The lock held by the Caller
        // keeps another request from changing it in between.
        store()->updateAccount(a);
        sendJson(res, 200, Json{{"profile", profileJson(a)}});
    }

    void events(Caller& caller, const Json& body, httplib::Response& res) {
        const auto list = body.find("events");
        if (list == body.end() || !list->is_array()) return sendError(res, 400, "\"events\" must be a list.");
        if (list->size() > maxEventsPerBatch) return sendError(res, 413, "Too many events in one batch.");
        // Records are gathered first and stored after the loop, so one bad event refuses the batch
        // with nothing saved.
        std::vector<std::string> records;
        for (const auto& event : *list) {
            // contains() has to come before the lookup, since [] on a constant object must not be
            // given a missing key.
            if (!event.is_object() || !event.contains("event") || !event["event"].is_string()) {
                return sendError(res, 400, "Every event must be an object with an \"event\" name.");
            }
            records.push_back(event.dump());
        }
        store()->addEvents(caller.account.customerId, isoTime(now()), records);
        sendJson(res, 200, Json{{"accepted", records.size()}});
    }

    void exceptions(Caller& caller, const Json& body, httplib::Response& res) {
        const auto text = body.find("exceptionText");
        if (text == body.end() || !text->is_string()) return sendError(res, 400, "\"exceptionText\" must be a text.");
        // Reports are cut to 10,000 characters by the program; four bytes each is the most that can take.
        if (text->get_ref<const std::string&>().size() > 40000) return sendError(res, 413, "Report too large.");
        store()->addException(caller.account.customerId, isoTime(now()), text->get<std::string>());
        sendMessage(res, 201, "Report received.");
    }

    // The public key an envelope carries: X-Sentry-Auth's sentry_key, else the query's.
    static std::string sentryKeyOf(const httplib::Request& req) {
        const std::string auth = req.get_header_value("X-Sentry-Auth");
        std::size_t at = 0;
        while ((at = auth.find("sentry_key=", at)) != std::string::npos) {
            // The name counts at the start of the header or after a blank or comma, so a longer
            // name that ends in "sentry_key=" is passed over. In "Sentry sentry_version=7,
            // sentry_key=abc" it is found at 25 and the value begins at 36, 11 characters on.
            if (at == 0 || auth[at - 1] == ' ' || auth[at - 1] == ',') {
                const std::size_t start = at + 11;
                const std::size_t end = auth.find_first_of(", ", start);
                return auth.substr(start, end == std::string::npos ? std::string::npos : end - start);
            }
            at += 11;
        }
        // Reached as well when the header is there but holds no such entry.
        return req.has_param("sentry_key") ? req.get_param_value("sentry_key") : std::string();
    }

    void crashEnvelope(const httplib::Request& req, httplib::Response& res) {
        const std::string project = req.matches[1];
        // With either option empty all envelopes are refused, which also keeps an empty configured
        // key from matching a request that carries none.
        if (options.crashProject.empty() || options.crashKey.empty() || project != options.crashProject) {
            return sendJson(res, 403, Json{{"detail", "unknown project"}});
        }
        if (!constantTimeEquals(sentryKeyOf(req), options.crashKey)) {
            return sendJson(res, 401, Json{{"detail", "invalid api key"}});
        }
        if (req.body.size() > jsonBodyLimit) return sendJson(res, 413, Json{{"detail", "envelope too large"}});
        const std::string& body = req.body;
        // The body is a header line followed by items, each a header line and a payload. `at`
        // stands on the line break before the next item; without any line break it is npos and the
        // whole body is the header.
        std::size_t at = body.find('\n');
        const Json header = parseBounded(body.substr(0, at));
        if (header.is_discarded() || !header.is_object()) {
            return sendJson(res, 400, Json{{"detail", "invalid envelope header"}});
        }
        // Stored after the whole envelope has been read, so an error in a later item leaves
        // nothing behind.
        std::vector<std::string> events;
        while (at != std::string::npos && at + 1 < body.size()) {
            const std::size_t itemStart = at + 1;
            const std::size_t itemEnd = body.find('\n', itemStart);
            const Json item = parseBounded(
                body.substr(itemStart, itemEnd == std::string::npos ? std::string::npos : itemEnd - itemStart));
            if (item.is_discarded() || !item.is_object() || !item.contains("type") || !item["type"].is_string()) {
                return sendJson(res, 400, Json{{"detail", "invalid item header"}});
            }
            // An item header on the last line, with no line break after it, has no payload and
            // ends the envelope.
            if (itemEnd == std::string::npos) break;
            std::size_t payloadStart = itemEnd + 1;
            std::size_t payloadEnd;
            if (item.contains("length")) {
                // payloadStart is at most body.size(), so the subtraction cannot wrap, and
                // comparing with what is left avoids a sum that could overflow. Negative and
                // fractional lengths fail the type test.
                if (!item["length"].is_number_unsigned() ||
                    item["length"].get<std::uint64_t>() > body.size() - payloadStart) {
                    return sendJson(res, 400, Json{{"detail", "invalid item length"}});
                }
                payloadEnd = payloadStart + item["length"].get<std::size_t>();
            } else {
                // Without a length the payload is the rest of its line.
                payloadEnd = body.find('\n', payloadStart);
                if (payloadEnd == std::string::npos) payloadEnd = body.size();
            }
            const std::string payload = body.substr(payloadStart, payloadEnd - payloadStart);
            // Items of other types are skipped, but their header and length were checked all the
            // same.
            if (item["type"] == "event") {
                const Json event = parseBounded(payload);
                if (event.is_discarded() || !event.is_object()) {
                    return sendJson(res, 400, Json{{"detail", "invalid event"}});
                }
                events.push_back(event.dump());
            }
            if (payloadEnd >= body.size()) break;
            // A payload with a length must be followed by a line break or the end. For a
            // 27-character item header with length 2 after "{}", the payload starts at 31 and ends
            // at 33; if the body goes on, byte 33 has to be the break.
            if (body[payloadEnd] != '\n') return sendJson(res, 400, Json{{"detail", "invalid item length"}});
            at = payloadEnd;
        }
        for (const auto& event : events) store()->addCrashEvent(project, isoTime(now()), event);
        sendJson(res, 200, Json{{"id", textClaim(header, "event_id")}});
    }

    void uploadResult(const httplib::Request& req, httplib::Response& res) {
        auto caller = authenticate(req, res, "access");
        if (!caller) return;
        if (req.body.size() > zipBodyLimit) return sendError(res, 413, "Request body too large.");
        // Inflating and parsing a whole school takes memory: two uploads at a time.
        std::string stored;
        SolverResultSummary summary;
        // The slot covers inflating, parsing and writing out again. Content and parsed document
        // are freed when the lambda returns, before the slot goes to the next upload; the compact
        // text in `stored` lives on.
        const bool read = inTurn(uploadSlots, [&] {
            std::string content;
            try {
                content = zipEntry(req.body, resultEntryName);
            } catch (const std::length_error&) {
                sendError(res, 413, "The archive unpacks beyond its limit.");
                return false;
            } catch (const std::invalid_argument& e) {
                sendError(res, 400, std::string("Invalid archive: ") + e.what() + ".");
                return false;
            }
            const Json payload = parseBounded(content, resultLimits);
            if (payload.is_discarded() || !payload.is_object()) {
                sendError(res, 400, "Invalid JSON in the archive.");
                return false;
            }
            // The names shift here: the payload's schoolId is kept as the summary's schoolName,
            // and its schoolObjectId as the summary's schoolId.
            if (const auto name = payload.find("schoolId"); name != payload.end() && name->is_string()) {
                summary.schoolName = name->get<std::string>();
            }
            if (const auto id = payload.find("schoolObjectId"); id != payload.end()) {
                // The id may be a whole number or a text and is kept as text. Any other type
                // leaves it unset, without refusing the upload.
                if (id->is_number_integer()) summary.schoolId = std::to_string(id->get<std::int64_t>());
                if (id->is_string()) summary.schoolId = id->get<std::string>();
            }
            // Writing the parsed value out again guarantees that the stored text is one complete
            // JSON object, which loadResult relies on when it pastes it into its answer.
            stored = payload.dump();
            return true;
        });
        if (!read) return;
        summary.id = "sr_" + randomHex(12);
        summary.receivedAt = isoTime(now());
        store()->addSolverResult(summary, caller->account.customerId, stored);
        sendJson(res, 201, Json{{"id", summary.id}});
    }

    std::optional<Caller> administrator(const httplib::Request& req, httplib::Response& res) {
        auto caller = authenticate(req, res, "access");
        if (!caller) return std::nullopt;
        // A valid token without the right gets 403, where a missing or bad one got 401 from
        // authenticate.
        if (!isAdmin(caller->account)) {
            sendMessage(res, 403, "Administrators only.");
            return std::nullopt;
        }
        return caller;
    }

    void listResults(const httplib::Request& req, httplib::Response& res) {
        // The returned Caller is a temporary that ends with this condition, so the account's lock
        // is already free while the query runs.
        if (!administrator(req, res)) return;
        const std::string from = req.get_param_value("from");
        const std::string to = req.get_param_value("to");
        if (!isDay(from) || !isDay(to)) return sendMessage(res, 400, "from and to must be dates (YYYY-MM-DD).");
        Json items = Json::array();
        for (const auto& result : store()->solverResults(from, to)) {
            Json item{{"id", result.id}, {"receivedAt", result.receivedAt}};
            // A missing name or id is left out of the item instead of being sent as null.
            if (result.schoolName) item["schoolName"] = *result.schoolName;
            if (result.schoolId) item["schoolId"] = *result.schoolId;
            items.push_back(std::move(item));
        }
        sendJson(res, 200, Json{{"items", std::move(items)}});
    }

    void loadResult(const httplib::Request& req, httplib::Response& res) {
        if (!administrator(req, res)) return;
        const std::string id = req.matches[1];
        const auto stored = store()->solverResultJson(id);
        if (!stored) return sendMessage(res, 404, "No stored result with this id.");
        // The stored text is the JSON this server wrote: it goes out as it is, not parsed again.
        res.status = 200;
        // The answer is put together as text; dump() supplies the quotes around the id.
        res.set_content("{\"id\":" + Json(id).dump() + ",\"resultJson\":" + *stored + "}",
                        "application/json; charset=utf-8");
    }

    void welcomePicture(const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        // Only the listed files: the name never becomes a path of its own.
        if (std::find(welcomePictures.begin(), welcomePictures.end(), name) == welcomePictures.end()) {
            return sendMessage(res, 404, "Not found.");
        }
        // Read from disk for each request. A picture deleted since the start gives 404, and one
        // added since is not in the list until the next start.
        std::ifstream in(options.welcomeImageDirectory + "/" + name, std::ios::binary);
        if (!in) return sendMessage(res, 404, "Not found.");
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        res.status = 200;
        res.set_content(bytes, "image/png");
    }

    void welcomeBackground(const httplib::Request& req, httplib::Response& res) {
        // The client already has this list, so the answer leaves it out.
        if (req.has_param("since") && req.get_param_value("since") == welcomeUpdatedAt) {
            return sendJson(res, 200, Json{{"changed", false}});
        }
        Json images = Json::array();
        for (const auto& url : options.welcomeImages) images.push_back(Json{{"url", url}});
        // Our own pictures, at the address this server listens on (never one the request names).
        for (const auto& name : welcomePictures) {
            // Uses the port that bind obtained, which matters when the system chose it, and the
            // prefix as configured, not the escaped form that the route patterns need.
            images.push_back(Json{{"url", "https://127.0.0.1:" + std::to_string(boundPort) + options.pathPrefix +
                                              "/app-config/welcome-background/images/" + name}});
        }
        sendJson(res, 200, Json{{"changed", true}, {"images", std::move(images)}, {"updatedAt", welcomeUpdatedAt}});
    }
};

BackendServer::BackendServer(BackendOptions options, Clock clock)
    : _impl(std::make_unique<Impl>(std::move(options), std::move(clock))) {}

BackendServer::~BackendServer() {
    // Asks a running server to end but does not wait for the thread inside run, so the owner has
    // to join that thread before destroying the object.
    stop();
}

int BackendServer::bind() {
    auto& impl = *_impl;
    // Port 0 leaves the choice to the system, and the library returns the port it got. Both
    // branches give -1 on failure, so one test covers them.
    if (impl.options.port == 0) {
        impl.boundPort = impl.server->bind_to_any_port("127.0.0.1");
    } else {
        impl.boundPort = impl.server->bind_to_port("127.0.0.1", impl.options.port) ? impl.options.port : -1;
    }
    if (impl.boundPort <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
    // A burst of connections waits in the queue for the accepting thread instead of being
    // dropped and retried by the clients a second or more later.
    if (impl.listeningSocket >= 0) ::listen(impl.listeningSocket, SOMAXCONN);
    return impl.boundPort;
}

bool BackendServer::run() {
    // Blocks the calling thread until the server stops, and needs a successful bind first.
    return _impl->server->listen_after_bind();
}

void BackendServer::stop() {
    // May be called from another thread than the one in run, which then returns.
    if (_impl && _impl->server) _impl->server->stop();
}

int BackendServer::port() const {
    // The actual port after bind, also when port 0 was asked for; -1 before.
    return _impl->boundPort;
}

}  // namespace morvalen::backend
