/*
 * Runs the backend inside the test process and talks to it over HTTPS on the loopback address,
 * checking the status and JSON of each answer. Each test gets its own folder, database and server
 * thread from the fixture; start() has to come before the first call. Accounts are made with
 * registerAccount, then signIn or enrol gives what the later requests need. The server reads its
 * time from the fixture's clock, so tests step over token expiry, code steps and sign-in waits by
 * adding to it, without sleeping. Socket time-outs still run on real time, which the tests with
 * idle or half-sent connections rely on.
 */
#include "backend_server.h"

#include "backend_crypto.h"
#include "token_signer.h"
#include "totp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace morvalen::backend {
namespace {

using ServerJson = nlohmann::ordered_json;

// In UTC this is 15:06:40, which the expected timestamps further down are derived from: a token
// issued now with a lifetime of 3600 seconds expires at 16:06:40.
constexpr std::int64_t startTime = 1'750'000'000;  // 2025-06-15
const char* const userPassword = "Sesame Street 42";
// SetUp writes these bytes to the key file the server is given, and tests sign ID tokens with the
// same bytes. Both sides have to match for a Google sign-in to pass.
const std::string googleKey(40, 'g');

struct Reply {
    int status = 0;
    ServerJson body;
};

// Reads the part between the two dots without checking the signature, so it shows what a token
// says, not whether it is valid. In "aa.bbbb.cc" the dots are at 2 and 7, so substr(3, 4) takes
// "bbbb". A part that is not valid Base64url gives a null value.
ServerJson claimsOf(const std::string& token) {
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    const auto payload = base64UrlDecode(token.substr(first + 1, second - first - 1));
    return payload ? ServerJson::parse(*payload) : ServerJson();
}

// A ZIP archive holding `content` under `name`, deflated.
std::string zipOf(const std::string& name, const std::string& content) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* archive = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close drops the archive's own reference to this source. The extra reference taken here
    // keeps the finished bytes readable afterwards, and zip_source_free below gives it back.
    zip_source_keep(archive);
    zip_t* zip = zip_open_from_source(archive, ZIP_TRUNCATE, &error);
    // The last argument 0 leaves ownership of the bytes with the caller. They are read when
    // zip_close writes the archive, so `content` has to live until then.
    zip_source_t* entry = zip_source_buffer(zip, content.data(), content.size(), 0);
    zip_file_add(zip, name.c_str(), entry, ZIP_FL_ENC_UTF_8);
    zip_close(zip);
    zip_source_open(archive);
    // Seeking to the end and asking for the position gives the archive's size, so the string can
    // be allocated before the second seek goes back to read it.
    zip_source_seek(archive, 0, SEEK_END);
    std::string bytes(static_cast<std::size_t>(zip_source_tell(archive)), '\0');
    zip_source_seek(archive, 0, SEEK_SET);
    zip_source_read(archive, bytes.data(), bytes.size());
    zip_source_close(archive);
    zip_source_free(archive);
    zip_error_fini(&error);
    return bytes;
}

// start() reads welcomeDirectory and readTimeoutSeconds once, so a test has to set them before it.
// clientTimeoutSeconds and clientAddress are read at each call and may change between calls.
class BackendServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "mv_backend_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::ofstream(folder + "/google.key") << googleKey;
    }

    // The order matters: stop() lets run() return, the join waits for that, and only then may the
    // server object that the thread uses be destroyed. The folder goes last because the database
    // lies in it. A test that failed before start() has neither server nor thread, hence the two
    // checks.
    void TearDown() override {
        if (server) server->stop();
        if (serving.joinable()) serving.join();
        server.reset();
        std::filesystem::remove_all(folder);
    }

    void start(bool enrolmentRequired = false, bool withGoogleIssuer = true) {
        BackendOptions options;
        // Port 0 lets the system choose a free port; bind() returns the number chosen, and call()
        // connects to it.
        options.port = 0;
        options.databasePath = folder + "/backend.sqlite";
        options.certificatePath = MV_TEST_SERVER_CERT;
        options.privateKeyPath = MV_TEST_SERVER_KEY;
        options.enrolmentRequired = enrolmentRequired;
        options.adminEmails = {"Admin@School.test"};
        options.tokenLifetimeSeconds = 3600;
        if (withGoogleIssuer) {
            options.googleIssuer = "https://accounts.test";
            options.googleKeyFile = folder + "/google.key";
        }
        // A test gets either the two fixed addresses or its own picture directory, not both.
        if (welcomeDirectory.empty()) {
            options.welcomeImages = {"https://img.test/a.jpg", "https://img.test/b.jpg"};
        } else {
            options.welcomeImageDirectory = welcomeDirectory;
        }
        options.latestVersion = "2.1.0";
        options.readTimeoutSeconds = readTimeoutSeconds;
        // The server asks this function for the time while the test moves the clock from another
        // thread, which is why `now` is atomic.
        server = std::make_unique<BackendServer>(options, [this] { return now.load(); });
        // Binding before the thread starts means the port is known, and written, before anything
        // else reads it.
        port = server->bind();
        serving = std::thread([this] { server->run(); });
        // Waits for a first answer, so a server that cannot serve at all fails here and not at
        // some later expectation.
        ASSERT_EQ(call("GET", "/latest/version.json").status, 200);
    }

    // Opens a new TLS connection for each request, so no connection state passes from one call to
    // the next and several threads may call at once. A body is sent with PUT and POST; GET ignores
    // it, and any method name other than GET and PUT goes out as POST.
    Reply call(const std::string& method, const std::string& path, const std::string& token = "",
               const std::optional<std::string>& body = std::nullopt,
               const std::string& contentType = "application/json; charset=utf-8") {
        httplib::SSLClient client("127.0.0.1", port);
        client.set_ca_cert_path(MV_TEST_CA_FILE);
        client.enable_server_certificate_verification(true);
        // Password hashing under the sanitizers on a busy machine can take longer than the default
        // five seconds; a slow answer is still an answer.
        client.set_read_timeout(clientTimeoutSeconds, 0);
        client.set_connection_timeout(clientTimeoutSeconds, 0);
        // Binds the client's end to this local address, which the server then sees as the address
        // of the caller.
        if (!clientAddress.empty()) client.set_interface(clientAddress);
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        // Paths under /latest/ are sent as they are and the others get the API prefix:
        // "/auth/profile" becomes "/dev/v1/auth/profile".
        const std::string target = path.rfind("/latest/", 0) == 0 ? path : "/dev/v1" + path;
        httplib::Result result = method == "GET" ? client.Get(target.c_str(), headers)
                                 : method == "PUT"
                                     ? client.Put(target.c_str(), headers, body.value_or(""), contentType.c_str())
                                     : client.Post(target.c_str(), headers, body.value_or(""), contentType.c_str());
        // A missing answer is recorded as a failure and returned as status 0, which is no HTTP
        // status, so the caller's own check of the status fails too.
        if (!result) {
            ADD_FAILURE() << "no answer to " << method << " " << path << ": " << httplib::to_string(result.error());
            return {};
        }
        // With exceptions turned off, a body that is not JSON becomes a discarded value instead of
        // throwing, so the status can still be checked.
        Reply reply{result->status, ServerJson::parse(result->body, nullptr, false)};
        return reply;
    }

    Reply post(const std::string& path, const ServerJson& body, const std::string& token = "") {
        return call("POST", path, token, body.dump());
    }

    // Uses the password that signIn and enrol send, so those work on any account made here. The
    // assertion inside leaves just this helper: the test goes on after a failed registration.
    void registerAccount(const std::string& email, const std::string& schoolName = "Escola Nova") {
        const Reply reply = post("/auth/register", {{"name", "Ana"},
                                                    {"surname", "Puig"},
                                                    {"email", email},
                                                    {"password", userPassword},
                                                    {"phone", ""},
                                                    {"schoolName", schoolName},
                                                    {"address", ""}});
        ASSERT_EQ(reply.status, 201) << reply.body.dump();
    }

    // Meant for accounts that get in with the password alone. An answer without an access token,
    // such as one asking for a code, gives an empty string, which is why callers check for
    // empty().
    std::string signIn(const std::string& email) {
        const Reply reply = post("/auth/login", {{"email", email}, {"password", userPassword}});
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
        return reply.body.value("accessToken", "");
    }

    // Signs in for the first time on a server that requires enrolment and enrols; returns the key.
    std::string enrol(const std::string& email) {
        const std::string setupToken =
            post("/auth/login", {{"email", email}, {"password", userPassword}}).body.value("setupToken", "");
        const std::string key = post("/auth/totp/setup", ServerJson::object(), setupToken).body["manualEntryKey"];
        // This spends the code of the current step. A caller that wants to sign in with a code
        // next has to move `now` on by totpStepSeconds first, or the same code comes out again and
        // is refused.
        EXPECT_EQ(post("/auth/totp/verify", {{"totpCode", codeFor(key)}}, setupToken).status, 200);
        return key;
    }

    // Returns the whole reply, as callers have to tell an attempt that was checked and failed
    // (401) from one held back by a wait (429).
    Reply wrongPassword(const std::string& email) {
        return post("/auth/login", {{"email", email}, {"password", "Wrong Password 1"}});
    }

    // Computes the code from the same clock the server reads, so offset 0 is the code it expects
    // now and a positive offset gives one from a later step. The key has to be valid Base32,
    // because the decoded value is used without a check.
    std::string codeFor(const std::string& manualKey, std::int64_t stepOffset = 0) {
        return totpCode(*base32Decode(manualKey), totpStepAt(now.load()) + stepOffset);
    }

    std::string folder;
    // Left empty, the server is given the two fixed image addresses instead.
    std::string welcomeDirectory;
    int readTimeoutSeconds = 5;
    int clientTimeoutSeconds = 60;
    // The loopback address the calls come from; empty: 127.0.0.1.
    std::string clientAddress;
    // Seconds since 1970, as the server's clock. Adding to it moves expiry, code steps and waits
    // together.
    std::atomic<std::int64_t> now{startTime};
    std::unique_ptr<BackendServer> server;
    // Runs on the object `server` points to, so it has to be joined before that is reset.
    std::thread serving;
    int port = 0;
};

// Follows one account through the whole flow: password, set-up token, key, first code, access
// token, then a second sign-in with a code. The two intermediate tokens each have to stop working
// once they have led to an access token.
TEST_F(BackendServerTest, EnrolmentFlowEndsInAnAccessTokenWithTheAccountsClaims) {
    start(/*enrolmentRequired=*/true);
    registerAccount("ana@school.test");

    const Reply login = post("/auth/login", {{"email", "ana@school.test"}, {"password", userPassword}});
    ASSERT_EQ(login.status, 200);
    EXPECT_EQ(login.body["requires2faSetup"], true);
    EXPECT_FALSE(login.body.contains("accessToken"));
    const std::string setupToken = login.body["setupToken"];

    const Reply setup = post("/auth/totp/setup", ServerJson::object(), setupToken);
    ASSERT_EQ(setup.status, 200) << setup.body.dump();
    const std::string key = setup.body["manualEntryKey"];
    // Twenty bytes are 160 bits, which Base32 writes as 32 characters.
    EXPECT_EQ(base32Decode(key)->size(), 20u);
    EXPECT_EQ(setup.body["otpauthUrl"], "otpauth://totp/Morvalen%20Timetable:ana@school.test?secret=" + key +
                                            "&issuer=Morvalen%20Timetable&algorithm=SHA1&digits=6&period=30");

    // Five steps of 30 seconds put this code 150 seconds ahead, too far to be taken. The next
    // request passes with the same set-up token, so a wrong code does not spend it.
    EXPECT_EQ(post("/auth/totp/verify", {{"totpCode", codeFor(key, 5)}}, setupToken).status, 401);
    const Reply verified = post("/auth/totp/verify", {{"totpCode", codeFor(key)}}, setupToken);
    ASSERT_EQ(verified.status, 200) << verified.body.dump();
    const std::string token = verified.body["accessToken"];
    const ServerJson claims = claimsOf(token);
    EXPECT_TRUE(claims["sub"].is_string());
    EXPECT_EQ(claims["exp"], startTime + 3600);
    EXPECT_EQ(claims["email"], "ana@school.test");
    EXPECT_EQ(claims["schoolName"], "Escola Nova");
    EXPECT_EQ(claims["role"], "user");
    EXPECT_EQ(claims["isGoogleUser"], false);
    EXPECT_EQ(claims["type"], "access");
    EXPECT_EQ(verified.body["expiresAt"], "2025-06-15T16:06:40Z");
    // The set-up token is spent.
    EXPECT_EQ(post("/auth/totp/setup", ServerJson::object(), setupToken).status, 401);

    const Reply profile = call("GET", "/auth/profile", token);
    ASSERT_EQ(profile.status, 200);
    EXPECT_EQ(profile.body["profile"]["customerId"], claims["sub"]);
    EXPECT_EQ(profile.body["profile"]["totpEnabled"], true);
    // Registration sent an empty phone; the profile has to give it back as null, not as an empty
    // string.
    EXPECT_EQ(profile.body["profile"]["phone"], nullptr);

    // From now on the account signs in with a code; the code of the enrolment's step is spent.
    const Reply second = post("/auth/login", {{"email", "ana@school.test"}, {"password", userPassword}});
    ASSERT_EQ(second.body["requires2fa"], true);
    const std::string sessionToken = second.body["sessionToken"];
    // The code is right for the current time but was already used to enrol. The refusal has to
    // leave the session token usable, since it is sent again below.
    const Reply reused = post("/auth/login/2fa", {{"totpCode", codeFor(key)}}, sessionToken);
    EXPECT_EQ(reused.status, 401);
    EXPECT_EQ(reused.body["error"], "Invalid code.");
    // One whole step further, codeFor gives a code that has not been used.
    now += totpStepSeconds;
    const Reply accepted = post("/auth/login/2fa", {{"totpCode", codeFor(key)}}, sessionToken);
    ASSERT_EQ(accepted.status, 200) << accepted.body.dump();
    EXPECT_EQ(claimsOf(accepted.body["accessToken"])["type"], "access");
    // The session token is spent as well.
    EXPECT_EQ(post("/auth/login/2fa", {{"totpCode", codeFor(key, 1)}}, sessionToken).status, 401);
}

// The failures on ana add up to five: the one below plus four in the loop. The attempt on the
// unknown address does not count towards her.
TEST_F(BackendServerTest, WrongPasswordAndUnknownEmailGetTheSameRefusalAndTheSixthFailureIsThrottled) {
    start();
    registerAccount("ana@school.test");
    const Reply wrong = post("/auth/login", {{"email", "ana@school.test"}, {"password", "Sesame Street 43"}});
    const Reply unknown = post("/auth/login", {{"email", "nobody@school.test"}, {"password", userPassword}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(unknown.status, 401);
    // Equal bodies as well as equal statuses, so the answer does not tell which addresses have an
    // account.
    EXPECT_EQ(wrong.body, unknown.body);
    EXPECT_EQ(wrong.body["error"], "Invalid email or password.");

    for (int i = 0; i < 4; ++i) {
        // The capitals have to count towards the same account as the lower-case address, or the
        // attempt after the loop would not be held back.
        EXPECT_EQ(post("/auth/login", {{"email", "ANA@school.test"}, {"password", "x"}}).status, 401);
    }
    // Five failures within 15 minutes: the sixth attempt is refused even with the right password.
    const Reply throttled = post("/auth/login", {{"email", "ana@school.test"}, {"password", userPassword}});
    EXPECT_EQ(throttled.status, 429);
    EXPECT_TRUE(throttled.body.contains("error"));
    now += 15 * 60;
    EXPECT_FALSE(signIn("ana@school.test").empty());
}

TEST_F(BackendServerTest, RefusedTokensGetA401WithoutError) {
    start(/*enrolmentRequired=*/true);
    registerAccount("ana@school.test");
    const std::string setupToken =
        post("/auth/login", {{"email", "ana@school.test"}, {"password", userPassword}}).body["setupToken"];
    const std::string key = post("/auth/totp/setup", ServerJson::object(), setupToken).body["manualEntryKey"];
    const std::string token = post("/auth/totp/verify", {{"totpCode", codeFor(key)}}, setupToken).body["accessToken"];
    ASSERT_FALSE(token.empty());

    const std::string header = token.substr(0, token.find('.'));
    const std::string payload = token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1);
    const std::string signature = token.substr(token.rfind('.') + 1);
    // The role is raised but the old signature is kept. It was made over the old payload, so it no
    // longer fits.
    ServerJson raised = claimsOf(token);
    raised["role"] = "admin";
    const std::string forged = header + "." + base64UrlEncode(raised.dump()) + "." + signature;
    // The payload is the real one; the header names no algorithm and the signature after the last
    // dot is left empty.
    const std::string unsignedToken = base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." + payload + ".";
    // Carries the right claims and a well-formed signature, made with another key.
    const std::string otherSecret = TokenSigner(std::string(32, 'z')).sign(claimsOf(token));

    // The last entry was issued by the server itself, but it is a set-up token, which must not
    // open the profile.
    for (const std::string& refused : {forged, unsignedToken, otherSecret, std::string("garbage"), setupToken}) {
        const Reply reply = call("GET", "/auth/profile", refused);
        EXPECT_EQ(reply.status, 401) << refused;
        // A wrong password or code also answers 401 but with an "error" text. Leaving it out here
        // keeps the two kinds of 401 apart.
        EXPECT_FALSE(reply.body.contains("error")) << reply.body.dump();
    }
    // No token at all, and an access token where a set-up token belongs.
    EXPECT_EQ(call("GET", "/auth/profile").status, 401);
    const Reply wrongType = post("/auth/totp/setup", ServerJson::object(), token);
    EXPECT_EQ(wrongType.status, 401);
    EXPECT_FALSE(wrongType.body.contains("error"));

    // Logout revokes the token; another token of the same account stays good.
    now += totpStepSeconds;
    const std::string sessionToken =
        post("/auth/login", {{"email", "ana@school.test"}, {"password", userPassword}}).body["sessionToken"];
    const std::string other = post("/auth/login/2fa", {{"totpCode", codeFor(key)}}, sessionToken).body["accessToken"];
    EXPECT_EQ(post("/auth/logout", ServerJson::object(), token).status, 200);
    const Reply revoked = post("/auth/token/renew", ServerJson::object(), token);
    EXPECT_EQ(revoked.status, 401);
    EXPECT_FALSE(revoked.body.contains("error"));
    EXPECT_EQ(call("GET", "/auth/profile", other).status, 200);

    // Expired: the moment of its "exp".
    now = claimsOf(other)["exp"].get<std::int64_t>();
    const Reply expired = call("GET", "/auth/profile", other);
    EXPECT_EQ(expired.status, 401);
    EXPECT_FALSE(expired.body.contains("error"));
}

// Claims are fixed when a token is signed, so saving the profile cannot change the token in hand.
// Only a renewal, which reads the account again, brings the new school name in.
TEST_F(BackendServerTest, RenewalRereadsTheAccountSoASavedSchoolNameEntersTheToken) {
    start();
    registerAccount("ana@school.test", "");
    const std::string token = signIn("ana@school.test");
    EXPECT_EQ(claimsOf(token)["schoolName"], "");

    const Reply updated = call("PUT", "/auth/profile", token,
                               ServerJson{{"schoolName", "Institut Mar"}, {"preferredLanguage", "ca"}}.dump());
    ASSERT_EQ(updated.status, 200) << updated.body.dump();
    EXPECT_EQ(updated.body["profile"]["schoolName"], "Institut Mar");
    // The request named just two fields; those it leaves out have to keep their values.
    EXPECT_EQ(updated.body["profile"]["name"], "Ana");
    EXPECT_EQ(updated.body["profile"]["preferredLanguage"], "ca");

    now += 60;
    const Reply renewed = post("/auth/token/renew", ServerJson::object(), token);
    ASSERT_EQ(renewed.status, 200);
    const ServerJson claims = claimsOf(renewed.body["accessToken"]);
    EXPECT_EQ(claims["schoolName"], "Institut Mar");
    // The new lifetime counts from the renewal, 60 seconds after the start, and not from the old
    // token's issue.
    EXPECT_EQ(claims["exp"], startTime + 60 + 3600);

    // A phone given as a number is refused, not converted. The renewed token is used because
    // renewal has revoked the first one.
    EXPECT_EQ(call("PUT", "/auth/profile", renewed.body["accessToken"], R"({"phone": 5})").status, 400);
}

TEST_F(BackendServerTest, RefusesBadBodiesTakenEmailsAndOversizedRequests) {
    start();
    registerAccount("ana@school.test");
    // Differs from the registered address in case alone and has to count as taken.
    const Reply taken = post("/auth/register", {{"name", "Ana"},
                                                {"surname", "Puig"},
                                                {"email", "ANA@school.test"},
                                                {"password", userPassword},
                                                {"phone", ""},
                                                {"schoolName", "X"},
                                                {"address", ""}});
    EXPECT_EQ(taken.status, 409);
    EXPECT_TRUE(taken.body.contains("error"));

    // A cut-off object, a list, an empty body and a bare string. The list and the string are valid
    // JSON, yet they get the same answer because a body has to be an object.
    for (const char* body : {"{\"email\": ", "[1]", "", "\"text\""}) {
        const Reply reply = call("POST", "/auth/login", "", std::string(body));
        EXPECT_EQ(reply.status, 400) << body;
        EXPECT_EQ(reply.body["error"], "Invalid JSON body.") << body;
    }
    const Reply weak = post("/auth/register", {{"name", "B"},
                                               {"surname", "C"},
                                               {"email", "b@school.test"},
                                               {"password", "short"},
                                               {"phone", ""},
                                               {"schoolName", ""},
                                               {"address", ""}});
    EXPECT_EQ(weak.status, 400);

    // Two megabytes in a well-formed object: the size alone has to refuse it, with 413 and not
    // 400.
    const std::string huge = ServerJson{{"email", std::string(2 * 1024 * 1024, 'a')}, {"password", "x"}}.dump();
    const Reply tooLarge = call("POST", "/auth/login", "", huge);
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_TRUE(tooLarge.body.contains("error"));

    const std::string token = signIn("ana@school.test");
    // Spaces deflate to a small fraction of their length, so the upload itself is small. What
    // exceeds the limit, by one byte, is the unpacked entry.
    const Reply bomb = call("POST", "/solver/results", token,
                            zipOf("solver_result.json", std::string(BackendServer::zipUnpackedLimit + 1, ' ')),
                            "application/octet-stream");
    EXPECT_EQ(bomb.status, 413);
    // Begins with the letters of a ZIP signature but is no archive.
    const Reply notZip =
        call("POST", "/solver/results", token, std::string("PK not really"), "application/octet-stream");
    EXPECT_EQ(notZip.status, 400);
    // A proper archive whose one entry has a name the server does not take.
    const Reply wrongEntry =
        call("POST", "/solver/results", token, zipOf("other.json", "{}"), "application/octet-stream");
    EXPECT_EQ(wrongEntry.status, 400);
}

// One account uploads and another, whose address is in adminEmails, reads. The uploader is refused
// even its own result.
TEST_F(BackendServerTest, UploadedResultsReachAdministratorsOnly) {
    start();
    registerAccount("ana@school.test");
    registerAccount("admin@school.test");
    const std::string user = signIn("ana@school.test");
    const std::string admin = signIn("admin@school.test");
    EXPECT_EQ(claimsOf(admin)["role"], "admin");

    const ServerJson payload{{"schoolId", "School A"}, {"schoolObjectId", 7}, {"stats", {{"sessionsPlaced", 3}}}};
    const Reply uploaded =
        call("POST", "/solver/results", user, zipOf("solver_result.json", payload.dump()), "application/octet-stream");
    ASSERT_EQ(uploaded.status, 201) << uploaded.body.dump();
    const std::string id = uploaded.body["id"];

    // Both ends name the day of the upload, so the range has to include its last day: a result
    // received at 15:06:40 on the 15th is listed.
    const std::string list = "/admin/solver/results/list?from=2025-06-15&to=2025-06-15";
    // The last path names no resource used in these tests and still gives 403, so the role is
    // checked for the /admin/ prefix and not per resource.
    for (const std::string& path : {list, "/admin/solver/results/" + id, std::string("/admin/anything")}) {
        const Reply refused = call("GET", path, user);
        EXPECT_EQ(refused.status, 403) << path;
        EXPECT_TRUE(refused.body.contains("message"));
    }
    const Reply listed = call("GET", list, admin);
    ASSERT_EQ(listed.status, 200);
    ASSERT_EQ(listed.body["items"].size(), 1u);
    // The listed names differ from the uploaded ones: the upload's "schoolId" appears as
    // schoolName, and its "schoolObjectId" 7 appears as schoolId, turned into the string "7".
    EXPECT_EQ(listed.body["items"][0],
              (ServerJson{
                  {"id", id}, {"receivedAt", "2025-06-15T15:06:40Z"}, {"schoolName", "School A"}, {"schoolId", "7"}}));
    EXPECT_TRUE(call("GET", "/admin/solver/results/list?from=2025-06-16&to=2025-06-20", admin).body["items"].empty());
    EXPECT_EQ(call("GET", "/admin/solver/results/list?from=today&to=2025-06-20", admin).status, 400);

    const Reply loaded = call("GET", "/admin/solver/results/" + id, admin);
    ASSERT_EQ(loaded.status, 200);
    // ordered_json compares objects with their keys in order, so the result has to come back with
    // its keys in the order they were uploaded.
    EXPECT_EQ(loaded.body["resultJson"], payload);
    EXPECT_EQ(call("GET", "/admin/solver/results/sr_missing", admin).status, 404);
}

TEST_F(BackendServerTest, EventsCrashReportsAndPublicFiles) {
    start();
    registerAccount("ana@school.test");
    const std::string token = signIn("ana@school.test");
    const ServerJson events{{"events", {{{"event", "app_opened"}, {"platform", "linux"}}, {{"event", "file_opened"}}}}};
    const Reply accepted = post("/events", events, token);
    EXPECT_EQ(accepted.status, 200);
    EXPECT_EQ(accepted.body["accepted"], 2);
    // The same events without a token are refused.
    EXPECT_EQ(post("/events", events).status, 401);
    // The list is there, but its element is a number and not an object.
    EXPECT_EQ(post("/events", {{"events", {1}}}, token).status, 400);
    EXPECT_EQ(post("/exceptions", {{"exceptionText", "appVersion: 0.1.0+1\nerror: x"}}, token).status, 201);
    EXPECT_EQ(post("/exceptions", {{"exceptionText", 3}}, token).status, 400);

    const Reply version = call("GET", "/latest/version.json");
    EXPECT_EQ(version.body, (ServerJson{{"version", "2.1.0"}, {"platform_versions", {{"linux", "2.1.0"}}}}));

    const Reply welcome = call("GET", "/app-config/welcome-background");
    ASSERT_EQ(welcome.status, 200);
    EXPECT_EQ(welcome.body["changed"], true);
    EXPECT_EQ(welcome.body["images"],
              (ServerJson{{{"url", "https://img.test/a.jpg"}}, {{"url", "https://img.test/b.jpg"}}}));
    // Sent back as `since`, this value means the client already has the current images, and the
    // answer shrinks to "changed": false. A value the server does not recognise, such as "old",
    // gets the full answer.
    const std::string since = welcome.body["updatedAt"];
    EXPECT_EQ(call("GET", "/app-config/welcome-background?since=" + since).body, (ServerJson{{"changed", false}}));
    EXPECT_EQ(call("GET", "/app-config/welcome-background?since=old").body["changed"], true);

    // No such account exists, yet the answer is 200, so it does not tell whether an address is
    // registered.
    EXPECT_EQ(post("/auth/forgot-password", {{"email", "nobody@school.test"}}).status, 200);
    EXPECT_EQ(post("/auth/resend-verification", {{"email", "ana@school.test"}}).status, 200);
}

TEST_F(BackendServerTest, WithoutAddressesTheServerOffersAndServesItsOwnPictures) {
    // Has to be set before start(), which otherwise configures the two fixed addresses.
    welcomeDirectory = folder + "/welcome";
    std::filesystem::create_directories(welcomeDirectory);
    std::ofstream(welcomeDirectory + "/hills.png", std::ios::binary) << "\x89PNG-hills";
    std::ofstream(welcomeDirectory + "/dawn.png", std::ios::binary) << "\x89PNG-dawn";
    std::ofstream(welcomeDirectory + "/notes.txt") << "not a picture";
    std::ofstream(welcomeDirectory + "/two words.png") << "refused name";
    start();
    const Reply welcome = call("GET", "/app-config/welcome-background");
    ASSERT_EQ(welcome.status, 200);
    // The addresses contain the port chosen at bind time, so they can be built only after start().
    const std::string base =
        "https://127.0.0.1:" + std::to_string(port) + "/dev/v1/app-config/welcome-background/images/";
    // The pictures come sorted by name, dawn before hills, although hills was written first. The
    // text file and the name with a space are left out.
    EXPECT_EQ(welcome.body["images"], (ServerJson{{{"url", base + "dawn.png"}}, {{"url", base + "hills.png"}}}));

    // A client of its own, because call() parses each body as JSON and drops the headers, and this
    // test needs the raw bytes and the content type.
    httplib::SSLClient client("127.0.0.1", port);
    client.set_ca_cert_path(MV_TEST_CA_FILE);
    client.enable_server_certificate_verification(true);
    auto picture = client.Get("/dev/v1/app-config/welcome-background/images/hills.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->body, "\x89PNG-hills");
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    // Three of these files exist, so the 404 is a decision about the name. Decoded,
    // "..%2Fbackend.sqlite" points from the picture directory to the database one level up.
    for (const char* refused : {"notes.txt", "missing.png", "..%2Fbackend.sqlite", "two%20words.png"}) {
        auto answer = client.Get((std::string("/dev/v1/app-config/welcome-background/images/") + refused).c_str());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 404) << refused;
    }
}

// No account is registered first: the sign-in itself creates one, with an empty school name
// because the ID token gives none.
TEST_F(BackendServerTest, GoogleSignInTrustsTheConfiguredIssuerOnly) {
    start();
    const TokenSigner issuer(googleKey);
    const ServerJson idClaims{{"iss", "https://accounts.test"},
                              {"email", "marta@gmail.test"},
                              {"email_verified", true},
                              {"given_name", "Marta"},
                              {"exp", startTime + 300}};
    const Reply signedIn = post("/auth/google", {{"idToken", issuer.sign(idClaims)}});
    ASSERT_EQ(signedIn.status, 200) << signedIn.body.dump();
    const ServerJson claims = claimsOf(signedIn.body["accessToken"]);
    EXPECT_EQ(claims["isGoogleUser"], true);
    EXPECT_EQ(claims["schoolName"], "");
    EXPECT_EQ(claims["email"], "marta@gmail.test");

    ServerJson otherIssuer = idClaims;
    otherIssuer["iss"] = "https://accounts.google.com";
    ServerJson expired = idClaims;
    expired["exp"] = startTime;
    // Each of the three tokens departs from the accepted one in a single point: the issuer, an
    // "exp" equal to the current time, or the signing key.
    for (const std::string& idToken :
         {issuer.sign(otherIssuer), issuer.sign(expired), TokenSigner(std::string(40, 'h')).sign(idClaims)}) {
        const Reply refused = post("/auth/google", {{"idToken", idToken}});
        EXPECT_EQ(refused.status, 401);
        EXPECT_TRUE(refused.body.contains("error"));
    }
}

TEST_F(BackendServerTest, GoogleClaimsOfAnotherTypeAreRefusedAsUnverified) {
    start();
    const TokenSigner issuer(googleKey);
    const ServerJson idClaims{{"iss", "https://accounts.test"},
                              {"email", "marta@gmail.test"},
                              {"email_verified", true},
                              {"exp", startTime + 300}};
    // Each entry replaces one claim with a value that must not be converted: "true" and 1 do not
    // count as true, and a list holding the right address does not count as an address.
    const std::vector<std::pair<const char*, ServerJson>> changes{{"email_verified", "true"},
                                                                  {"email_verified", 1},
                                                                  {"email_verified", false},
                                                                  {"email_verified", nullptr},
                                                                  {"email_verified", ServerJson::object()},
                                                                  {"iss", 7},
                                                                  {"email", ServerJson::array({"marta@gmail.test"})}};
    for (const auto& [key, value] : changes) {
        ServerJson claims = idClaims;
        claims[key] = value;
        // The changed claims are signed with the right key, so the refusal has to come from the
        // claim's value and not from the signature.
        const Reply refused = post("/auth/google", {{"idToken", issuer.sign(claims)}});
        EXPECT_EQ(refused.status, 401) << key << " " << value.dump();
        EXPECT_EQ(refused.body["error"], "Invalid Google ID token.") << key << " " << value.dump();
    }
    // The unchanged claims pass, which shows that the changed value caused each refusal above.
    EXPECT_EQ(post("/auth/google", {{"idToken", issuer.sign(idClaims)}}).status, 200);
}

// The key file still lies in the folder, but the options name neither it nor an issuer, so a token
// signed with that very key is refused.
TEST_F(BackendServerTest, GoogleSignInIsRefusedWithoutAConfiguredIssuer) {
    start(/*enrolmentRequired=*/false, /*withGoogleIssuer=*/false);
    const ServerJson idClaims{
        {"iss", "https://accounts.test"}, {"email", "marta@gmail.test"}, {"exp", startTime + 300}};
    const Reply refused = post("/auth/google", {{"idToken", TokenSigner(googleKey).sign(idClaims)}});
    EXPECT_EQ(refused.status, 401);
    EXPECT_TRUE(refused.body.contains("error"));
}

TEST_F(BackendServerTest, TheDatabaseIsOwnerOnlyAndHoldsNoPasswordText) {
    start();
    registerAccount("ana@school.test");
    signIn("ana@school.test");
    // The database and its write-ahead log and index: each owner-only, none with the password,
    // the account in them.
    std::string all;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Written by SetUp and not by the server, so its mode says nothing about what the server
        // creates.
        if (entry.path().filename() == "google.key") continue;
        ++files;
        struct stat info {};
        ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600) << entry.path();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(userPassword), std::string::npos) << entry.path();
        // A password stored merely encoded would get past the plain search, so its Base64 form is
        // looked for as well.
        EXPECT_EQ(bytes.find(base64Encode(userPassword)), std::string::npos) << entry.path();
        all += bytes;
    }
    EXPECT_GE(files, 1);
    EXPECT_TRUE(std::filesystem::exists(folder + "/backend.sqlite"));
    // Looks through all files together, since a fresh row may still be in the write-ahead log and
    // not in the main file. Finding the address also shows that the bytes searched for the
    // password were real data.
    EXPECT_NE(all.find("ana@school.test"), std::string::npos);
}

}  // namespace
}  // namespace morvalen::backend

namespace morvalen::backend {
namespace {

TEST_F(BackendServerTest, DeeplyNestedBodiesAreRefusedAndTheServerStaysUp) {
    start();
    registerAccount("ana@school.test");
    // Makes 100,000 bytes nested 50,000 deep. Code that calls itself once per level would need as
    // many stack frames, which could end the whole process.
    const std::string deep = std::string(50000, '[') + std::string(50000, ']');
    for (const char* path : {"/auth/login", "/auth/register", "/auth/google", "/auth/forgot-password"}) {
        const Reply reply = call("POST", path, "", "{\"email\":" + deep + ",\"password\":\"x\"}");
        EXPECT_EQ(reply.status, 400) << path;
        EXPECT_EQ(reply.body["error"], "Invalid JSON body.") << path;
    }
    // A body of a great many empty lists is refused too, before it is built.
    std::string wide = "{\"email\":[";
    // Three bytes each make about 900,000 bytes, less than half the size refused with 413 in
    // another test. The expected 400 is therefore about the number of values.
    for (int i = 0; i < 300000; ++i) wide += "[],";
    wide += "[]]}";
    EXPECT_EQ(call("POST", "/auth/login", "", wide).status, 400);
    // A sign-in that still works shows the process outlived the bodies above.
    EXPECT_FALSE(signIn("ana@school.test").empty());
}

// A Google sign-in stands in for the password and not for the second factor. The token's address
// is written in another case and still has to find the enrolled account.
TEST_F(BackendServerTest, GoogleSignInOfATwoFactorAccountAsksForTheCode) {
    start(/*enrolmentRequired=*/true);
    registerAccount("ana@school.test");
    const std::string key = enrol("ana@school.test");
    const TokenSigner issuer(googleKey);
    const ServerJson idClaims{{"iss", "https://accounts.test"},
                              {"email", "ANA@School.test"},
                              {"email_verified", true},
                              {"exp", startTime + 300}};
    const Reply google = post("/auth/google", {{"idToken", issuer.sign(idClaims)}});
    ASSERT_EQ(google.status, 200) << google.body.dump();
    EXPECT_EQ(google.body["requires2fa"], true);
    EXPECT_FALSE(google.body.contains("accessToken"));
    // enrol() spent the current code.
    now += totpStepSeconds;
    const Reply coded = post("/auth/login/2fa", {{"totpCode", codeFor(key)}}, google.body["sessionToken"]);
    ASSERT_EQ(coded.status, 200) << coded.body.dump();
    EXPECT_EQ(claimsOf(coded.body["accessToken"])["type"], "access");

    // A new Google account on a server that requires enrolment enrols first.
    ServerJson newcomer = idClaims;
    newcomer["email"] = "marta@gmail.test";
    const Reply enrolment = post("/auth/google", {{"idToken", issuer.sign(newcomer)}});
    ASSERT_EQ(enrolment.status, 200);
    EXPECT_EQ(enrolment.body["requires2faSetup"], true);
    EXPECT_FALSE(enrolment.body.contains("accessToken"));

    // A token that does not say the address is verified is not taken as verified.
    ServerJson unverified = newcomer;
    // Here the claim is missing altogether, which has to be refused just like the value false.
    unverified.erase("email_verified");
    EXPECT_EQ(post("/auth/google", {{"idToken", issuer.sign(unverified)}}).status, 401);
}

TEST_F(BackendServerTest, SignInLimitsDelayAttemptsWithoutLockingTheUserOut) {
    start();
    registerAccount("ana@school.test");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(wrongPassword("ana@school.test").status, 401);
    EXPECT_EQ(post("/auth/login", {{"email", "ana@school.test"}, {"password", userPassword}}).status, 429);
    // After the first wait the right password gets in and the account's count starts again.
    now += BackendServer::firstThrottleSeconds;
    EXPECT_FALSE(signIn("ana@school.test").empty());

    // Each failure past the allowed count doubles the wait after it.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(wrongPassword("ana@school.test").status, 401);
    now += BackendServer::firstThrottleSeconds;
    // The first wait is over, so this sixth failure is checked and gets 401. It sets the next wait
    // to twice firstThrottleSeconds: one length later the right password is still held back, two
    // lengths later it passes. The held-back attempt in between does not prolong the wait.
    EXPECT_EQ(wrongPassword("ana@school.test").status, 401);
    now += BackendServer::firstThrottleSeconds;
    EXPECT_EQ(post("/auth/login", {{"email", "ana@school.test"}, {"password", userPassword}}).status, 429);
    now += BackendServer::firstThrottleSeconds;
    EXPECT_FALSE(signIn("ana@school.test").empty());
}

TEST_F(BackendServerTest, OneClientSprayingAPasswordOverManyAccountsIsDelayedOnThoseAccounts) {
    start();
    registerAccount("ana@school.test");
    // None of these addresses is registered; failures on unknown accounts count for the client
    // too.
    for (int i = 0; i < BackendServer::clientFailuresAllowed; ++i) {
        EXPECT_EQ(wrongPassword("user" + std::to_string(i) + "@school.test").status, 401);
    }
    // No account has failed more than once, yet this client now waits on each it tried.
    EXPECT_EQ(wrongPassword("user0@school.test").status, 429);
    // Relies on user19 being among the names tried, so clientFailuresAllowed has to be at least
    // 20.
    EXPECT_EQ(wrongPassword("user19@school.test").status, 429);
    // An account it has not failed on is not held back: on one network, every user shares it.
    EXPECT_FALSE(signIn("ana@school.test").empty());
    now += BackendServer::firstThrottleSeconds;
    EXPECT_EQ(wrongPassword("user0@school.test").status, 401);
}

// Addresses 127.0.0.2 and 127.0.0.3 stand for other machines: the loopback answers them all.
TEST_F(BackendServerTest, AGuesserElsewhereHoldsOutNeitherTheOwnerNorTheOtherAccountsOfItsAddress) {
    start();
    registerAccount("ana@school.test");
    registerAccount("bob@school.test");
    // Someone at .2 tries ana's account once a second: five guesses, then waits.
    clientAddress = "127.0.0.2";
    int refused = 0;
    // The clock moves one second per attempt. The fifth failure falls at second 4 and the last
    // attempt at second 29, so the count checked below holds only if the first wait is longer than
    // 25 seconds.
    for (int i = 0; i < 30; ++i, now += 1) {
        const int status = wrongPassword("ana@school.test").status;
        EXPECT_TRUE(status == 401 || status == 429) << status;
        if (status == 401) ++refused;
    }
    EXPECT_EQ(refused, BackendServer::failuresAllowed);
    for (int i = 0; i < BackendServer::clientFailuresAllowed; ++i) {
        EXPECT_EQ(wrongPassword("user" + std::to_string(i) + "@school.test").status, 401);
    }
    // The guesser waits on ana even with her password, and on the accounts it sprayed.
    EXPECT_EQ(post("/auth/login", {{"email", "ana@school.test"}, {"password", userPassword}}).status, 429);
    EXPECT_EQ(wrongPassword("user3@school.test").status, 429);
    // Bob at that same address never failed there: he gets in.
    EXPECT_FALSE(signIn("bob@school.test").empty());

    // An address that failed on ana once itself waits on her account's count as well.
    clientAddress = "127.0.0.3";
    // The first attempt from this address is checked despite the account's many failures, and gets
    // 401. Having now failed here itself, the address has to wait from the next attempt on.
    EXPECT_EQ(wrongPassword("ana@school.test").status, 401);
    EXPECT_EQ(post("/auth/login", {{"email", "ana@school.test"}, {"password", userPassword}}).status, 429);

    // Ana at her own address has not failed: her right password gets in through the account's count.
    clientAddress.clear();
    EXPECT_FALSE(signIn("ana@school.test").empty());
    // The guesser still waits.
    clientAddress = "127.0.0.2";
    // Ana's success from her own address must not clear the failures recorded for this one.
    EXPECT_EQ(post("/auth/login", {{"email", "ana@school.test"}, {"password", userPassword}}).status, 429);
}

TEST_F(BackendServerTest, SecondFactorFailuresCountApartFromPasswords) {
    start(/*enrolmentRequired=*/true);
    registerAccount("ana@school.test");
    const std::string key = enrol("ana@school.test");
    now += totpStepSeconds;
    const std::string sessionToken =
        post("/auth/login", {{"email", "ana@school.test"}, {"password", userPassword}}).body["sessionToken"];
    // Codes seven steps ahead are wrong for the current time, so each attempt counts as a failure
    // of the second factor.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(post("/auth/login/2fa", {{"totpCode", codeFor(key, 7)}}, sessionToken).status, 401);
    }
    EXPECT_EQ(post("/auth/login/2fa", {{"totpCode", codeFor(key)}}, sessionToken).status, 429);
    // The password still passes: five wrong codes are not five wrong passwords.
    EXPECT_EQ(post("/auth/login", {{"email", "ana@school.test"}, {"password", userPassword}}).status, 200);
    now += BackendServer::firstThrottleSeconds;
    // The session token has to survive five wrong codes and the wait. codeFor is asked again
    // because the clock has moved on and the earlier code belongs to a past step.
    EXPECT_EQ(post("/auth/login/2fa", {{"totpCode", codeFor(key)}}, sessionToken).status, 200);
}

// One object of many keys costs a parser that keeps key order the square of their number; the
// body is measured and refused before that, and nobody else waits for it.
std::string objectOfManyKeys(int count, const std::string& rest) {
    static const std::string digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        // Short distinct keys: 99,000 of them fit a sign-in body's size.
        std::string key;
        // Writes i in base 62 with the lowest digit first: 0 gives "0", 61 gives "Z" and 62 gives
        // "01". The key.empty() test lets zero have its one digit. Keys stay at three characters
        // or fewer up to 238,327, enough for both callers.
        for (int n = i; n > 0 || key.empty(); n /= 62) key += digits[static_cast<std::size_t>(n % 62)];
        text += "\"" + key + "\":0,";
    }
    // Each generated pair ends in a comma, so `rest` has to hold at least one more member for the
    // text to be valid JSON.
    return text + rest + "}";
}

// Measures real time, independent of the fixture's clock.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(BackendServerTest, AWideBodyIsRefusedBeforeParsingWhileAnotherClientSignsIn) {
    start();
    registerAccount("ana@school.test");
    // The 99,000 short pairs come to about 788,000 bytes. The last two members are a complete
    // sign-in, so nothing but the number of keys is wrong with the body.
    const std::string wide = objectOfManyKeys(99000, "\"email\":\"ana@school.test\",\"password\":\"x\"");
    // Within the size limit: the count refuses it, not the size.
    ASSERT_LT(wide.size(), BackendServer::jsonBodyLimit);
    Reply refused;
    double refusedAfter = 0;
    // The thread writes `refused` and `refusedAfter`, which may be read only after the join below.
    // The times are printed and not asserted, so a busy machine does not fail the test.
    std::thread stranger([&] {
        const auto started = std::chrono::steady_clock::now();
        refused = call("POST", "/auth/login", "", wide);
        refusedAfter = secondsSince(started);
    });
    const auto started = std::chrono::steady_clock::now();
    const std::string token = signIn("ana@school.test");
    const double signedInAfter = secondsSince(started);
    stranger.join();
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body["error"], "Invalid JSON body.");
    EXPECT_FALSE(token.empty());
    std::printf("[ figures  ] %zu-byte body of 99000 keys refused in %.3f s; a sign-in beside it took %.3f s\n",
                wide.size(), refusedAfter, signedInAfter);

    // An uploaded result of 200,000 keys in one object is refused the same way; one of 200,000
    // small objects in a list, as a large school is, is taken.
    auto upload = [&](const std::string& content) {
        const std::string archive = zipOf("solver_result.json", content);
        const auto at = std::chrono::steady_clock::now();
        const Reply reply = call("POST", "/solver/results", token, archive, "application/zip");
        std::printf("[ figures  ] %zu-byte result answered %d in %.3f s\n", content.size(), reply.status,
                    secondsSince(at));
        return reply;
    };
    const Reply wideResult = upload(objectOfManyKeys(200000, "\"schoolId\":\"Alder\""));
    EXPECT_EQ(wideResult.status, 400);
    EXPECT_EQ(wideResult.body["error"], "Invalid JSON in the archive.");
    std::string longList = "{\"schoolId\":\"Alder\",\"sessions\":[";
    // Puts a comma before each object but the first; the caller adds the closing "]}". No object
    // here has more than one key, although there are as many objects as the refused upload had
    // keys.
    for (int i = 0; i < 200000; ++i) longList += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i) + "}";
    EXPECT_EQ(upload(longList + "]}").status, 201);
}

// Raw loopback connections that never speak.
struct IdleConnections {
    // Holds the connected sockets until the destructor closes them. A failed connection is closed
    // at once and left out, so callers compare the size with the count they asked for.
    std::vector<int> sockets;
    IdleConnections(int port, int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                sockets.push_back(fd);
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    ~IdleConnections() {
        for (const int fd : sockets) ::close(fd);
    }
};

// A connection through TLS that sends the start of a request's headers and then nothing more.
struct HalfSentRequest {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = nullptr;
    int fd = -1;
    // True once the TLS handshake is done and the partial headers are written. closedWithin uses
    // the TLS object, so callers check this first.
    bool sent = false;
    explicit HalfSentRequest(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Returning here leaves `ssl` null, which the destructor allows for.
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        // Stops in the middle of a header name, with no blank line to end the headers, so the
        // server has to go on waiting for the rest.
        const std::string start = "POST /dev/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Ty";
        sent = SSL_connect(ssl) == 1 && SSL_write(ssl, start.data(), static_cast<int>(start.size())) > 0;
    }
    // True when the server ended the connection within `seconds` (after an answer or without).
    bool closedWithin(int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        char buffer[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            // Bytes that OpenSSL has already decrypted no longer make the socket readable. Polling
            // while some are pending could wait for data that is already here.
            if (SSL_pending(ssl) == 0) {
                pollfd watch{fd, POLLIN, 0};
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                // The remaining time can round to 0 or drop below it, and a negative time-out
                // would make poll wait without end, so at least 1 ms is passed. Any result but 1
                // means nothing arrived in time.
                if (::poll(&watch, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 1))) != 1) return false;
            }
            // An answer is read and thrown away and the loop goes on; a result of 0 or less means
            // the connection has ended.
            if (SSL_read(ssl, buffer, sizeof buffer) <= 0) return true;
        }
        return false;
    }
    ~HalfSentRequest() {
        if (ssl != nullptr) SSL_free(ssl);
        // SSL_free does not close a descriptor set with SSL_set_fd, so it is closed separately.
        if (fd >= 0) ::close(fd);
        SSL_CTX_free(context);
    }
};

TEST_F(BackendServerTest, IdleConnectionsLeaveASignInWorking) {
    // Idle connections are closed only after a long read time-out here: a sign-in that waited
    // for them would wait that long, past what the client allows it.
    readTimeoutSeconds = 40;
    start();
    registerAccount("ana@school.test");
    const IdleConnections idle(port, 64);
    EXPECT_EQ(idle.sockets.size(), 64u);
    std::vector<std::unique_ptr<HalfSentRequest>> slow;
    for (int i = 0; i < 16; ++i) {
        // Held by pointer, so a growing vector moves pointers and does not copy an object that
        // owns a socket.
        slow.push_back(std::make_unique<HalfSentRequest>(port));
        EXPECT_TRUE(slow.back()->sent);
    }
    // Half the server's read time-out of 40 seconds: a sign-in that had to wait for the silent
    // connections would fail here.
    clientTimeoutSeconds = 20;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(signIn("ana@school.test").empty());
    std::printf("[ figures  ] a sign-in beside 64 idle connections and 16 half-sent headers took %.3f s\n",
                secondsSince(started));
}

TEST_F(BackendServerTest, AConnectionThatSendsNothingIsClosedAfterTheReadTimeOut) {
    readTimeoutSeconds = 1;
    start();
    const IdleConnections idle(port, 1);
    ASSERT_EQ(idle.sockets.size(), 1u);
    pollfd watch{idle.sockets[0], POLLIN, 0};
    // A closed connection counts as readable, so poll wakes up when the server hangs up. The 20
    // seconds are slack for a slow machine; recv returning 0 then means closed without any data.
    ASSERT_EQ(::poll(&watch, 1, 20000), 1);
    char byte = 0;
    EXPECT_EQ(::recv(idle.sockets[0], &byte, 1, 0), 0);
    // Nor is a request whose headers stop half-way kept waiting.
    HalfSentRequest halfSent(port);
    ASSERT_TRUE(halfSent.sent);
    EXPECT_TRUE(halfSent.closedWithin(20));
}

TEST_F(BackendServerTest, AccountsSignInAndWriteSideBySide) {
    start();
    constexpr int accounts = 8;
    for (int i = 0; i < accounts; ++i) registerAccount("user" + std::to_string(i) + "@school.test");
    std::vector<std::thread> users;
    std::atomic<int> done{0};
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < accounts; ++i) {
        // `i` is captured by value because the loop changes it while the threads run.
        users.emplace_back([&, i] {
            const std::string token = signIn("user" + std::to_string(i) + "@school.test");
            const ServerJson events{{"events", ServerJson::array({{{"event", "opened"}}, {{"event", "solved"}}})}};
            const Reply sent = post("/events", events, token);
            const Reply profile = call("PUT", "/auth/profile", token, ServerJson{{"phone", std::to_string(i)}}.dump());
            const Reply uploaded =
                call("POST", "/solver/results", token,
                     zipOf("solver_result.json", ServerJson{{"schoolId", "School " + std::to_string(i)}}.dump()),
                     "application/zip");
            // A thread counts itself done only if all its requests succeeded and its own number
            // came back as the phone, so a mix-up between accounts shows as well.
            if (!token.empty() && sent.status == 200 && profile.status == 200 &&
                profile.body["profile"]["phone"] == std::to_string(i) && uploaded.status == 201) {
                ++done;
            }
        });
    }
    for (auto& user : users) user.join();
    EXPECT_EQ(done.load(), accounts);
    std::printf("[ figures  ] %d accounts signed in and wrote side by side in %.3f s\n", accounts,
                secondsSince(started));
}

TEST_F(BackendServerTest, RenewalRevokesTheTokenItReplaces) {
    start();
    registerAccount("ana@school.test");
    const std::string token = signIn("ana@school.test");
    // Well inside the hour the first token is good for, so its refusal below comes from the
    // renewal and not from expiry.
    now += 60;
    const Reply renewed = post("/auth/token/renew", ServerJson::object(), token);
    ASSERT_EQ(renewed.status, 200);
    EXPECT_EQ(call("GET", "/auth/profile", token).status, 401);
    EXPECT_EQ(post("/auth/token/renew", ServerJson::object(), token).status, 401);
    EXPECT_EQ(call("GET", "/auth/profile", renewed.body["accessToken"]).status, 200);
}

}  // namespace
}  // namespace morvalen::backend
