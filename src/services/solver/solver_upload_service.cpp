/*
 * Uploads a solver result as a zipped JSON file and reports the outcome as a SolverUploadResult.
 * uploadSolverResult runs the steps in order: connectivity, JSON file, ZIP file, token check, then
 * up to four POST attempts. File work runs through runBlocking, and both files lie in a private
 * folder that is made on first use and kept in _private for later uploads. The handled failures
 * and the success path alike call cleanupFiles once files may exist.
 */
#include "services/solver/solver_upload_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "config/api_config.h"
#include "exceptions/errors.h"
#include "interfaces/clock.h"
#include "interfaces/xdg_directories.h"
#include "services/auth/api_client.h"
#include "services/auth/certificate_pinning.h"
#include "services/auth/system_host_resolver.h"
#include "utils/base64.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

// No separator is added after the tag, so callers start their text with a space.
void log(const std::string& text) {
    LogSink::write("[SOLVER-UPLOAD]" + text);
}

// Creates path exclusively, owner-only, refusing links, and writes bytes into it.
void writeExclusive(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw FileSystemError("Cannot create " + path.string() + ": " + std::strerror(errno));
    }
    std::size_t written = 0;
    // write() may take only part of the data, so the loop goes on from the first unwritten byte:
    // of 100000 bytes with 65536 taken, 34464 are left for the next call.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The reason is saved before close(), which may change errno.
            const std::string reason = std::strerror(errno);
            ::close(fd);
            throw FileSystemError("Cannot write " + path.string() + ": " + reason);
        }
        written += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on closing, so the file counts as written only
    // once this succeeds.
    if (::close(fd) != 0) {
        throw FileSystemError("Cannot write " + path.string() + ": " + std::strerror(errno));
    }
}

// Reads blocks of up to 64 KiB until read() returns 0, the end of the file. A link as the last
// part of the path is refused, as in writeExclusive.
std::string readWhole(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        throw FileSystemError("Cannot read " + path.string() + ": " + std::strerror(errno));
    }
    std::string bytes;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::string reason = std::strerror(errno);
            ::close(fd);
            throw FileSystemError("Cannot read " + path.string() + ": " + reason);
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// Copies the text into a string, because the original belongs to the error object and must not be
// used after zip_error_fini.
std::string zipError(zip_error_t* error) {
    return zip_error_strerror(error);
}

// One deflated entry, Unix mode 0644.
std::string zipOne(const std::string& name, const std::string& content) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer in memory that libzip grows as it writes, so the archive needs no file of
    // its own here.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        const std::string message = zipError(&error);
        zip_error_fini(&error);
        throw StateError(message);
    }
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        const std::string message = zipError(&error);
        // A failed open leaves the buffer with the caller, who has to free it.
        zip_source_free(buffer);
        zip_error_fini(&error);
        throw StateError(message);
    }
    zip_error_fini(&error);
    // The archive now owns the buffer and would release it on closing. This second reference keeps
    // it alive so that the finished bytes can be read back.
    zip_source_keep(buffer);
    // Discarding the archive drops its reference to the buffer, and zip_source_free drops the one
    // kept above. The message arrives as a string of its own, since zip_strerror's text goes away
    // with the archive.
    auto fail = [&](const std::string& message) {
        zip_discard(archive);
        zip_source_free(buffer);
        throw StateError(message);
    };
    // The final 0 tells libzip not to free the data. It reads the content only in zip_close, so
    // content must stay unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (!source) fail(zip_strerror(archive));
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // Only a successful zip_file_add takes over the source; after a failure it is still ours
        // to free.
        zip_source_free(source);
        fail(zip_strerror(archive));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    // For Unix entries the file type and mode sit in the upper 16 bits of the external attributes,
    // hence the shift.
    if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFREG | 0644) << 16) != 0) {
        fail(zip_strerror(archive));
    }
    // The compression happens here. When it fails the archive is still open, so fail() may discard
    // it; after success the handle is gone and only the buffer may be used.
    if (zip_close(archive) != 0) fail(zip_strerror(archive));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer, &stat) != 0 || zip_source_open(buffer) != 0) {
        const std::string message = zipError(zip_source_error(buffer));
        zip_source_free(buffer);
        throw StateError(message);
    }
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), stat.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    // Catches a short read as well as the -1 that libzip returns on an error.
    if (read != static_cast<zip_int64_t>(stat.size)) {
        throw StateError("the archive could not be read back");
    }
    return bytes;
}

// The error_code overloads do not throw for file system errors, so a failed removal cannot replace
// the upload's own result. Removing a file that is not there is no error either.
void cleanupFiles(const std::optional<std::filesystem::path>& json, const std::optional<std::filesystem::path>& zip) {
    std::error_code ignored;
    if (json) std::filesystem::remove(*json, ignored);
    if (zip) std::filesystem::remove(*zip, ignored);
}

// Formats seconds since the epoch in the local time zone. tm counts years from 1900 and months
// from 0, so 125 and 0 print as 2025-01; the milliseconds are fixed at .000.
std::string localExpiry(long long seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.000", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace

// Fills in each part of the platform that the caller left unset and keeps those given. The
// executor is held by reference here and in the default client factory, so it has to outlive the
// service.
BackendSolverUploadService::BackendSolverUploadService(Executor& executor, Platform platform)
    : _executor(executor), _platform(std::move(platform)) {
    if (!_platform.makeClient) {
        _platform.makeClient = [&executor] { return CertificatePinning::createClient(executor); };
    }
    if (!_platform.resolver) {
        _platform.resolver = std::make_shared<SystemHostResolver>(executor);
    }
    if (!_platform.temporaryDirectory) {
        _platform.temporaryDirectory = [] { return XdgDirectories().temporary(); };
    }
    if (!_platform.uploadUrl) {
        _platform.uploadUrl = [] { return solverAdminBaseUrl() + "/solver/results"; };
    }
    if (!_platform.host) {
        // A URL without a host becomes an empty string, which _checkConnectivity reports as no
        // connectivity.
        _platform.host = [] { return hostOfUrl(apiBaseUrl()).value_or(""); };
    }
}

std::filesystem::path BackendSolverUploadService::privateDirectory() {
    // The folder is checked on each call, so one that has been removed in the meantime is replaced
    // by a new one.
    if (_private && std::filesystem::is_directory(*_private)) {
        return *_private;
    }
    std::string pattern = (_platform.temporaryDirectory() / "morvalen-upload-XXXXXX").string();
    // mkdtemp overwrites the six X characters in pattern with a unique ending and creates the
    // folder with access for the owner only. Afterwards pattern holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw FileSystemError("Cannot create a private folder in " + _platform.temporaryDirectory().string() + ": " +
                              std::strerror(errno));
    }
    _private = pattern;
    return *_private;
}

// Connectivity here means that the API host's name resolves to at least one non-empty address; the
// upload server itself is not contacted. Every exception counts as no connectivity.
Task<bool> BackendSolverUploadService::_checkConnectivity() {
    try {
        const std::string host = _platform.host();
        if (host.empty()) {
            co_return false;
        }
        auto resolving = _platform.resolver->resolve(host);
        const auto addresses = co_await resolving;
        for (const auto& address : addresses) {
            if (!address.empty()) {
                co_return true;
            }
        }
        co_return false;
    } catch (...) {
        co_return false;
    }
}

// Returns the problem, or nullopt when the token has three parts and an integer exp that has not
// passed. The signature is not examined here.
std::optional<std::string> BackendSolverUploadService::_validateJwt(const std::string& token) const {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = token.find('.', start);
        // Splits at the dots and keeps empty parts: "a.b.c" gives three, an empty token gives one.
        parts.push_back(token.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.size() != 3) {
        return "JWT absent or malformed";
    }
    try {
        std::string payload = parts[1];
        // Tokens use unpadded base64url, so padding and the standard alphabet are restored before
        // decoding. A length of 6 gets "==" and one of 7 gets "="; after the first case the length
        // is a multiple of 4, so the second does not apply.
        if (payload.size() % 4 == 2) payload += "==";
        if (payload.size() % 4 == 3) payload += "=";
        for (char& c : payload) {
            c = c == '-' ? '+' : c == '_' ? '/' : c;
        }
        const Json claims = Json::parse(base64Decode(payload));
        if (!claims.is_object()) {
            throw FormatError("the token's claims are not a JSON object");
        }
        const auto exp = claims.find("exp");
        if (exp == claims.end() || exp->is_null()) {
            return "JWT has no exp claim";
        }
        if (!exp->is_number_integer()) {
            throw FormatError("\"exp\" is not an integer");
        }
        const long long expires = exp->get<long long>();
        const long long now =
            std::chrono::duration_cast<std::chrono::seconds>(_executor.clock().wallNow().time_since_epoch()).count();
        // A token that expires in the current second still passes.
        if (expires < now) {
            return "JWT expired at " + localExpiry(expires);
        }
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string("JWT validation error: ") + error.what();
    }
}

Task<SolverUploadResult> BackendSolverUploadService::uploadSolverResult(std::string exerciseId,
                                                                        nlohmann::ordered_json payload,
                                                                        std::string token, std::string schoolName) {
    auto connected = _checkConnectivity();
    if (!co_await connected) {
        log(" Skipping upload — no connectivity (school=" + schoolName + ", exercise=" + exerciseId + ")");
        co_return SolverUploadResult::fail("No connectivity");
    }
    // Set once a path is chosen, so that cleanupFiles knows which files to remove, even
    // half-written ones.
    std::optional<std::filesystem::path> jsonFile;
    std::optional<std::filesystem::path> zipFile;
    std::string failure;
    try {
        // 2. The JSON file.
        std::size_t jsonSize = 0;
        try {
            const auto folder = privateDirectory();
            const auto path = folder / ("solver_result_" + exerciseId + ".json");
            // The JSON text is made here, before the job is handed over, and the job owns its
            // copies of path and text. An exception from dump() also ends in the handler below.
            auto writing = runBlocking(_executor, [path, text = payload.dump()] {
                writeExclusive(path, text);
                return text.size();
            });
            jsonFile = path;
            jsonSize = co_await writing;
            log(" JSON written: " + std::to_string(jsonSize) + " bytes");
        } catch (const std::exception& error) {
            const std::string message = std::string("Temp file write failed: ") + error.what();
            log(" " + message);
            cleanupFiles(jsonFile, zipFile);
            co_return SolverUploadResult::fail(message);
        }
        // 3. The ZIP file.
        std::size_t zipSize = 0;
        try {
            const auto path = privateDirectory() / ("solver_result_" + exerciseId + ".zip");
            const auto source = *jsonFile;
            zipFile = path;
            auto packing = runBlocking(_executor, [source, path] {
                const std::string bytes = zipOne(entryName, readWhole(source));
                writeExclusive(path, bytes);
                return bytes.size();
            });
            zipSize = co_await packing;
            char ratio[32];
            // The size of the ZIP as a percentage of the JSON: 500 of 2000 bytes gives 25.0. An
            // empty JSON gives 0.0 instead of a division by zero.
            std::snprintf(ratio, sizeof ratio, "%.1f",
                          jsonSize == 0 ? 0.0 : static_cast<double>(zipSize) / static_cast<double>(jsonSize) * 100.0);
            log(" ZIP created: " + std::to_string(zipSize) + " bytes (ratio: " + ratio + "%)");
        } catch (const std::exception& error) {
            const std::string message = std::string("Compression failed: ") + error.what();
            log(" " + message);
            cleanupFiles(jsonFile, zipFile);
            co_return SolverUploadResult::fail(message);
        }
        // 4. The token.
        if (const auto problem = _validateJwt(token)) {
            log(" " + *problem);
            cleanupFiles(jsonFile, zipFile);
            co_return SolverUploadResult::fail(*problem);
        }
        // 5. The transfer.
        const auto zipPath = *zipFile;
        auto reading = runBlocking(_executor, [zipPath] { return readWhole(zipPath); });
        const std::string bytes = co_await reading;
        const std::string url = _platform.uploadUrl();
        log(" POSTing to " + url + " (" + std::to_string(bytes.size()) + " bytes)");
        // Seconds to wait before each attempt. The first entry is not used, since attempt 0 starts
        // at once; if all four attempts run, the waits add up to 7 seconds.
        static constexpr int pauses[] = {0, 1, 2, 4};
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (attempt > 0) {
                log(" Retry " + std::to_string(attempt) + "/3 after " + std::to_string(pauses[attempt]) + "s");
                auto pausing = sleepFor(_executor, std::chrono::seconds(pauses[attempt]));
                co_await pausing;
            }
            HttpOutcome outcome;
            try {
                // Client and request are built anew for each attempt, because send() is given the
                // request by move. The body is copied from bytes, which therefore stays whole for
                // the next try.
                auto client = _platform.makeClient();
                HttpRequest request;
                request.method = "POST";
                request.url = url;
                request.connectTimeout = connectTimeout;
                // A server that accepts and then stalls must not hold the upload (and the
                // program's exit) for ever.
                request.idleTimeout = ApiClient::idleTimeout;
                request.maxResponseBytes = 1024 * 1024;
                request.headers.emplace_back("Content-Type", "application/octet-stream");
                request.headers.emplace_back("Authorization", "Bearer " + token);
                if (!bytes.empty()) {
                    request.body = bytes;
                }
                auto sending = client->send(std::move(request));
                outcome = co_await sending;
            } catch (const std::exception& error) {
                // An exception becomes a failed outcome, so it is logged and retried like a
                // failure that the client reports itself.
                outcome = HttpOutcome::failed(HttpFailureKind::other, error.what());
            }
            if (!outcome.received()) {
                const auto& why = outcome.failure;
                const std::string kind = why.kind == HttpFailureKind::socket     ? " SocketException"
                                         : why.kind == HttpFailureKind::protocol ? " HttpException"
                                                                                 : " Unexpected error";
                log(kind + " on attempt " + std::to_string(attempt) + ": " + why.message);
                continue;
            }
            const HttpReply& reply = *outcome.reply;
            if (reply.status >= 200 && reply.status <= 299) {
                cleanupFiles(jsonFile, zipFile);
                std::optional<std::string> id;
                // With exceptions turned off, a reply that is not JSON comes back as a discarded
                // value. The upload still counts as a success then, with an empty id.
                const Json body = Json::parse(reply.body, nullptr, false);
                if (!body.is_discarded() && body.is_object()) {
                    if (const auto it = body.find("id"); it != body.end() && it->is_string()) {
                        id = it->get<std::string>();
                    }
                }
                log(" Upload succeeded (id=" + id.value_or("null") + ", school=" + schoolName +
                    ", exercise=" + exerciseId + ")");
                co_return SolverUploadResult::ok(id.value_or(""));
            }
            log(" HTTP " + std::to_string(reply.status) + ": " + reply.body);
            // These two end the upload at once, as the same token would be sent again. Any other
            // status outside 200 to 299, such as 404 or 500, goes on to the next attempt.
            if (reply.status == 401 || reply.status == 403) {
                cleanupFiles(jsonFile, zipFile);
                co_return SolverUploadResult::fail("Auth error (" + std::to_string(reply.status) + ")");
            }
        }
        cleanupFiles(jsonFile, zipFile);
        co_return SolverUploadResult::fail("Upload failed after 4 attempts");
    } catch (const std::exception& error) {
        // Reached by errors outside the handlers above, for instance when the ZIP cannot be read
        // back or the upload URL cannot be built.
        failure = error.what();
    }
    log(" Unexpected pipeline error: " + failure + "\n(no stack trace)");
    cleanupFiles(jsonFile, zipFile);
    co_return SolverUploadResult::fail("Pipeline error: " + failure);
}

}  // namespace morvalen
