#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/executor.h"
#include "interfaces/http_client.h"
#include "interfaces/task.h"
#include "services/error/crash_report_service.h"
#include "utils/owned_json.h"

namespace morvalen {

// A crash-reporting service's address: https://<public key>@<host>/<project>.
struct SentryDsn {
    std::string scheme;
    std::string publicKey;
    std::string host;  // with the port, when one is given
    std::string projectId;

    // Throws ArgumentError when text is not of that form.
    static SentryDsn parse(const std::string& text);
    std::string text() const;
    // Where envelopes are posted: "<scheme>://<host>/api/<project>/envelope/".
    std::string envelopeUrl() const;
    // The X-Sentry-Auth header's value.
    std::string authHeader() const;
};

// What the filter before sending learns besides the event.
struct SentryHint {
    const CaughtError* error = nullptr;
};

using SentryBeforeSend = std::function<nlohmann::ordered_json(nlohmann::ordered_json event, const SentryHint& hint)>;

struct SentryOptions {
    std::string dsn;
    std::string environment = "production";
    std::string release;
    bool enableLogBreadcrumbs = true;
    bool enableAutoSessionTracking = true;
    SentryBeforeSend beforeSend;
    // The folder of unsent events and fatal-signal records.
    std::filesystem::path databasePath;
};

// Our crash-reporting client: builds events in the service's published JSON form, runs the filter,
// and posts each as an envelope. Events that cannot be sent, and the record a fatal signal
// leaves, wait in the database folder (the newest 10) for the next start.
class SentryClient {
public:
    static constexpr std::size_t maxStored = 10;
    static constexpr const char* toolkitDetailsContext = "toolkit_error_details";

    SentryClient(Executor& executor, HttpClient& http, SentryOptions options);
    ~SentryClient();
    SentryClient(const SentryClient&) = delete;
    SentryClient& operator=(const SentryClient&) = delete;

    // Reads the DSN (throws ArgumentError when it is not one), makes the database folder,
    // installs the fatal-signal handlers and starts sending what earlier runs left.
    void start();
    const SentryDsn& dsn() const noexcept { return _dsn; }

    // The process-wide client once initSentry has started one; null otherwise.
    static SentryClient* current();
    static void setCurrent(SentryClient* client);

    // Builds, filters and sends the event of an error; a fatal one is only stored (the process
    // is ending).
    void capture(const CaughtError& error);
    nlohmann::ordered_json buildEvent(const CaughtError& error) const;
    std::string envelopeOf(const nlohmann::ordered_json& event) const;
    // Sends what the database folder holds; files that were sent or refused are removed.
    Task<void> sendStored();
    // The event a fatal-signal record stands for; none when the record cannot be read.
    std::optional<OwnedJson> eventOfRecord(const std::string& record) const;
    // Stores an envelope for the next start, keeping the newest maxStored files.
    void store(const std::string& envelope);

    // The record the fatal-signal handler writes (tests of its format call it directly).
    static void writeFatalRecord(int signal);
    void installFatalSignalHandlers();

private:
    Task<bool> _post(std::string envelope);
    void _trimStore(std::size_t keep);

    Executor& _executor;
    HttpClient& _http;
    SentryOptions _options;
    SentryDsn _dsn;
    bool _started = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
