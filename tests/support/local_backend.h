/*
 * Runs the back-end program as a child process and talks to it over HTTPS on the loopback address.
 * start() forks, reads one line of the child's output and takes baseUrl and port from it, so it
 * must succeed before an account is registered or signed in. The destructor calls stop(), which
 * ends the child. The free functions are independent of the process: one computes a time-based
 * code from a base32 key, the other tells how long the current code stays valid.
 */
#pragma once

// The stand-in back end as a separate program on a port of its own, stopped with the test; and
// the codes an authenticator app would show for its enrolment keys.

#include <httplib.h>
#include <openssl/hmac.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvalen::testing {

class LocalBackend {
public:
    LocalBackend() = default;
    // Two copies would hold the same process id, and each destructor would signal and wait for it.
    LocalBackend(const LocalBackend&) = delete;
    LocalBackend& operator=(const LocalBackend&) = delete;
    ~LocalBackend() { stop(); }

    // Starts it with a database in folder; false when it did not announce its address.
    bool start(const std::filesystem::path& folder, const std::vector<std::string>& options = {}) {
        int out[2];
        if (::pipe(out) != 0) return false;
        const std::string database = (folder / "backend.sqlite").string();
        // The program is asked for port 0, so the real port is known only from the line it prints.
        // The caller's options come last.
        std::vector<std::string> arguments{MV_BACKEND_PROGRAM, "--port", "0", "--database", database};
        arguments.insert(arguments.end(), options.begin(), options.end());
        _pid = ::fork();
        if (_pid < 0) return false;
        if (_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            // execv needs a null-terminated array of mutable pointers. They point into the child's
            // own copy of arguments, which lives until the program image is replaced.
            std::vector<char*> argv;
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(MV_BACKEND_PROGRAM, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has closed its write end by now, so a child that exits without printing gives
        // end of file here instead of blocking fgets.
        FILE* stream = ::fdopen(out[0], "r");
        char line[256] = {};
        const bool gotLine = std::fgets(line, sizeof line, stream) != nullptr;
        std::fclose(stream);
        std::smatch match;
        // The match keeps iterators into this string, so it must be a named object that outlives
        // the reads of match below.
        const std::string text = line;
        // On a mismatch _pid stays set, so stop() or the destructor still ends the child.
        if (!gotLine ||
            !std::regex_search(text, match, std::regex(R"(listening on (https://127\.0\.0\.1:(\d+)/dev/v1))"))) {
            return false;
        }
        baseUrl = match[1];
        port = std::stoi(match[2]);
        return true;
    }
    void stop() {
        // The guard matters because kill with -1 would signal every process the user may signal.
        // Waiting reaps the child, and resetting _pid makes a second call do nothing.
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
            _pid = -1;
        }
    }

    // Registers an account with this password; true when it was created.
    bool registerAccount(const std::string& email, const std::string& password,
                         const std::string& schoolName = "Alder School") const {
        httplib::SSLClient client("127.0.0.1", port);
        _trust(client);
        const nlohmann::json account{{"name", "Ada"},       {"surname", "Lovelace"},    {"email", email},
                                     {"phone", ""},         {"schoolName", schoolName}, {"address", ""},
                                     {"password", password}};
        const auto reply = client.Post("/dev/v1/auth/register", account.dump(), "application/json");
        // The reply converts to false when no response arrived, so it is tested before its status
        // is read.
        return reply && reply->status == 201;
    }
    // Registers and signs in an account without two-factor; the access token ("" on failure).
    std::string signedInToken(const std::string& email) const {
        if (!registerAccount(email, "Sturdy-Pass1")) return "";
        httplib::SSLClient client("127.0.0.1", port);
        _trust(client);
        const nlohmann::json login{{"email", email}, {"password", "Sturdy-Pass1"}};
        const auto reply = client.Post("/dev/v1/auth/login", login.dump(), "application/json");
        if (!reply || reply->status != 200) return "";
        // A reply without an accessToken member also ends as the empty string.
        return nlohmann::json::parse(reply->body).value("accessToken", "");
    }

    std::string baseUrl;
    int port = 0;

private:
    static void _trust(httplib::SSLClient& client) {
        client.set_ca_cert_path(MV_BACKEND_CA_FILE);
        client.enable_server_certificate_verification(true);
    }

    pid_t _pid = -1;
};

// The whole seconds left before the authenticator's 30 s step changes.
inline int secondsLeftInTotpStep() {
    // The result runs from 30 down to 1, never 0: at second 60 it is 30, at second 89 it is 1.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return 30 - static_cast<int>(now.count() % 30);
}

// The six digits an authenticator shows for a base32 key at a moment (RFC 6238, SHA-1, 30 s).
inline std::string totpCode(const std::string& base32Key, std::chrono::system_clock::time_point at) {
    std::string key;
    // Collects five bits per character and emits a byte once eight are there. "MY" gives 12 and
    // 24, so buffer is 408 with 10 bits, and 408 >> 2 is 102, the byte 'f'; the two bits left over
    // are dropped.
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : base32Key) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        if (c >= 'a' && c <= 'z') value = c - 'a';
        if (c >= '2' && c <= '7') value = c - '2' + 26;
        // Padding, spaces and other characters outside the alphabet are skipped, so a key grouped
        // for reading works too.
        if (value < 0) continue;
        buffer = (buffer << 5) | static_cast<unsigned>(value);
        bits += 5;
        if (bits >= 8) {
            key += static_cast<char>((buffer >> (bits - 8)) & 0xFF);
            bits -= 8;
        }
    }
    const auto step = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count() / 30);
    unsigned char counter[8];
    // The counter is hashed with its highest byte first: step 1 becomes seven zero bytes and then
    // 1.
    for (int i = 0; i < 8; ++i) counter[i] = static_cast<unsigned char>(step >> (56 - 8 * i));
    unsigned char digest[20];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), counter, sizeof counter, digest, &length);
    // The low four bits of the last byte give 0 to 15, so the four bytes read from there end at
    // index 18 at most. Masking the first byte with 0x7F keeps the number within 31 bits.
    const int offset = digest[19] & 0x0F;
    const std::uint32_t binary = (static_cast<std::uint32_t>(digest[offset] & 0x7F) << 24) |
                                 (static_cast<std::uint32_t>(digest[offset + 1]) << 16) |
                                 (static_cast<std::uint32_t>(digest[offset + 2]) << 8) | digest[offset + 3];
    char code[8];
    // Leading zeros are part of the code: 42 is shown as 000042.
    std::snprintf(code, sizeof code, "%06u", binary % 1000000);
    return code;
}

}  // namespace morvalen::testing
