// What hostile requests cost the stand-in back end: a sign-in body of one object of 99,000 keys,
// a result upload of one object of 200,000 keys, and a sign-in beside 64 idle connections; each
// with the time to its answer, and the process's peak memory at the end.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "backend_server.h"

namespace {

using namespace morvalen::backend;

// Shared by registration and sign-in, which must send the same value for the sign-ins to succeed.
const char* const password = "Sturdy-Pass1";

// Builds a JSON object of `keys` distinct members, all zero, followed by `rest`. A key is its
// index in base 62, lowest digit first: 61 is "Z" and 62 is "01". `rest` must hold at least one
// member, because the text before it ends in a comma. Up to 200000 keys the names have at most
// three characters, so they cannot collide with "email", "password" or "schoolId".
std::string wideObject(int keys, const std::string& rest) {
    static const std::string digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text = "{";
    for (int i = 0; i < keys; ++i) {
        std::string key;
        // The key.empty() test gives index 0 its one digit; without it the first key would be an
        // empty string.
        for (int n = i; n > 0 || key.empty(); n /= 62) key += digits[static_cast<std::size_t>(n % 62)];
        text += "\"" + key + "\":0,";
    }
    return text + rest + "}";
}

// Packs the content as the single entry of a ZIP archive built wholly in memory and returns the
// archive's bytes.
std::string zipped(const std::string& content) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* archive = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive gives up its own reference to the source. This extra one keeps the
    // buffer alive to be read back, and zip_source_free releases it at the end.
    zip_source_keep(archive);
    zip_t* zip = zip_open_from_source(archive, ZIP_TRUNCATE, &error);
    // The final 0 leaves ownership of the buffer with the caller. libzip reads it during
    // zip_close, so `content` must stay alive until then.
    zip_file_add(zip, "solver_result.json", zip_source_buffer(zip, content.data(), content.size(), 0),
                 ZIP_FL_ENC_UTF_8);
    zip_close(zip);
    zip_source_open(archive);
    // The position at the end is the archive's size, which sets the length of the string before
    // the source is rewound and read.
    zip_source_seek(archive, 0, SEEK_END);
    std::string bytes(static_cast<std::size_t>(zip_source_tell(archive)), '\0');
    zip_source_seek(archive, 0, SEEK_SET);
    zip_source_read(archive, bytes.data(), bytes.size());
    zip_source_close(archive);
    zip_source_free(archive);
    zip_error_fini(&error);
    return bytes;
}

// A status of 0 means that no HTTP response arrived.
struct Answer {
    int status = 0;
    std::string body;
    double seconds = 0;
};

// Uses a new client for each request. The connection is opened inside the Post call, so the
// measured time includes connecting and the TLS handshake as well as the server's work.
Answer post(int port, const std::string& path, const std::string& body, const char* type,
            const std::string& token = "") {
    httplib::SSLClient client("127.0.0.1", port);
    client.set_ca_cert_path(MV_BENCH_CA_FILE);
    client.enable_server_certificate_verification(true);
    // Long enough for a slow answer to be measured instead of being cut off as a failure.
    client.set_read_timeout(300, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    const auto start = std::chrono::steady_clock::now();
    const auto result = client.Post(("/dev/v1" + path).c_str(), headers, body, type);
    Answer answer;
    answer.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result) {
        answer.status = result->status;
        answer.body = result->body;
    }
    return answer;
}

// The ordinary request used as a probe: its time is taken alone, beside the wide body and beside
// idle connections.
Answer signIn(int port) {
    return post(port, "/auth/login", nlohmann::json{{"email", "ana@alder.test"}, {"password", password}}.dump(),
                "application/json");
}

}  // namespace

int main() {
    // The process id keeps runs at the same time from sharing a folder and its database.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mv-backend-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    BackendOptions options;
    // Port 0 lets the system choose a free port; bind() returns the one to connect to.
    options.port = 0;
    options.databasePath = (folder / "backend.sqlite").string();
    options.certificatePath = MV_BENCH_SERVER_CERT;
    options.privateKeyPath = MV_BENCH_SERVER_KEY;
    options.readTimeoutSeconds = 30;
    int status = 0;
    {
        BackendServer server(options);
        const int port = server.bind();
        // Started after bind(), so the port is known before any request is made.
        std::thread serving([&server] { server.run(); });
        // Creates the account that the sign-ins below depend on. Its answer is not kept, but a
        // failed registration would show in their statuses.
        post(port, "/auth/register",
             nlohmann::json{{"name", "Ana"},
                            {"surname", "Puig"},
                            {"email", "ana@alder.test"},
                            {"password", password},
                            {"phone", ""},
                            {"schoolName", "Alder"},
                            {"address", ""}}
                 .dump(),
             "application/json");

        const Answer alone = signIn(port);
        std::printf("sign-in alone: %d in %.3f s\n", alone.status, alone.seconds);
        // The upload below sends this token. If the field is absent the token is empty, and post()
        // then leaves out the Authorization header.
        const std::string token = nlohmann::json::parse(alone.body, nullptr, false).value("accessToken", "");

        // The credentials come after the 99000 filler keys. The password is wrong as well, yet the
        // status expected at the end is 400, a refusal of the body itself.
        const std::string wide = wideObject(99000, "\"email\":\"ana@alder.test\",\"password\":\"x\"");
        Answer refused;
        // The thread writes `refused`, so it may be read only after the join. The normal sign-in
        // is sent meanwhile from this thread.
        std::thread stranger([&] { refused = post(port, "/auth/login", wide, "application/json"); });
        const Answer beside = signIn(port);
        stranger.join();
        std::printf("sign-in body of 99000 keys (%zu bytes): %d in %.3f s; a sign-in beside it: %d in %.3f s\n",
                    wide.size(), refused.status, refused.seconds, beside.status, beside.seconds);

        const Answer upload = post(port, "/solver/results", zipped(wideObject(200000, "\"schoolId\":\"Alder\"")),
                                   "application/zip", token);
        std::printf("result upload of 200000 keys in one object: %d in %.3f s\n", upload.status, upload.seconds);

        // Plain TCP connections that send nothing, not even the start of a TLS handshake. Only
        // those that connect are kept, so the printed count is the number really open, and they
        // are closed after the sign-in has been timed.
        std::vector<int> idle;
        for (int i = 0; i < 64; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) idle.push_back(fd);
        }
        const Answer crowded = signIn(port);
        std::printf("sign-in beside %zu idle connections: %d in %.3f s\n", idle.size(), crowded.status,
                    crowded.seconds);
        for (const int fd : idle) ::close(fd);

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux reports ru_maxrss in kilobytes, hence the division by 1024. Server and clients
        // share this process, so the peak also includes the request bodies built here.
        std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
        // Success needs both oversized requests refused with 400 and both accompanying sign-ins
        // answered with 200. The times are printed but do not affect the exit status.
        status = refused.status == 400 && beside.status == 200 && upload.status == 400 && crowded.status == 200 ? 0 : 1;
        // Stopping comes before the join, which waits for run() to return.
        server.stop();
        serving.join();
    }
    // The server went out of scope with the block above, so it is destroyed before the folder with
    // its database is deleted.
    std::filesystem::remove_all(folder);
    return status;
}
