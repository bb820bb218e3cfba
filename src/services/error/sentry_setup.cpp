/*
 * Chooses the crash-reporting settings, strips identifying fields from outgoing events and brings
 * up the one client the process uses. initSentry fills the options through configureSentry, which
 * takes the DSN from crashReportDsn and installs scrubSentryEvent as the filter. Once the client
 * has started, it is published as current, connected to CrashReportService's errors and set to
 * sending stored events.
 */
#include "services/error/sentry_setup.h"

#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "generated/backend_settings.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

std::mutex& dsnMutex() {
    static std::mutex mutex;
    return mutex;
}
// Hands out a bare reference, so callers hold dsnMutex for as long as they use it.
std::string& dsnOverride() {
    static std::string dsn;
    return dsn;
}

}  // namespace

std::string crashReportDsn() {
    {
        std::lock_guard lock(dsnMutex());
        // The returned copy is made before the lock is released, so a concurrent override cannot
        // change it midway.
        if (!dsnOverride().empty()) return dsnOverride();
    }
    return MV_CRASH_REPORT_DSN;
}

void setCrashReportDsnForTesting(const std::string& dsn) {
    std::lock_guard lock(dsnMutex());
    dsnOverride() = dsn;
}

void configureSentry(SentryOptions& options) {
    options.dsn = crashReportDsn();
    options.environment = "prod";
    options.release = "morvalen-timetable@" MV_APP_VERSION "+" MV_BUILD_NUMBER;
    options.enableLogBreadcrumbs = false;
    options.enableAutoSessionTracking = false;
    options.beforeSend = scrubSentryEvent;
}

Json scrubSentryEvent(Json event, const SentryHint&) {
    // Erasing by key throws on a JSON value that is not an object, so such an event goes back
    // unchanged.
    if (!event.is_object()) {
        return event;
    }
    event.erase("user");
    event.erase("server_name");
    event.erase("request");
    event.erase("message");
    if (auto exception = event.find("exception"); exception != event.end() && exception->is_object()) {
        if (auto values = exception->find("values"); values != exception->end() && values->is_array()) {
            for (auto& value : *values) {
                // The rest of each entry stays; erasing an absent key does nothing.
                if (value.is_object()) value.erase("value");
            }
        }
    }
    if (auto contexts = event.find("contexts"); contexts != event.end() && contexts->is_object()) {
        if (auto device = contexts->find("device"); device != contexts->end() && device->is_object()) {
            device->erase("name");
        }
        if (auto details = contexts->find(SentryClient::toolkitDetailsContext);
            details != contexts->end() && details->is_object()) {
            Json copy = *details;
            copy.erase("information");
            *details = std::move(copy);
        }
    }
    return event;
}

Task<void> initSentry(SentryPlatform platform) {
    static std::unique_ptr<SentryClient> client;
    try {
        SentryOptions options;
        configureSentry(options);
        // Checked before the platform, so a run without a DSN may leave every platform field
        // unset.
        if (options.dsn.empty()) {
            LogSink::write("Sentry: no DSN configured, the crash-reporting client stays off");
            co_return;
        }
        if (platform.executor == nullptr || platform.http == nullptr || !platform.applicationSupport) {
            throw StateError("no executor, HTTP client or application-support directory");
        }
        options.databasePath = platform.applicationSupport() / "sentry-native";
        auto made = std::make_unique<SentryClient>(*platform.executor, *platform.http, std::move(options));
        // A throw here, as for a malformed DSN, reaches the catch below before the client is
        // published or any listener set.
        made->start();
        SentryClient* started = made.get();
        client = std::move(made);
        SentryClient::setCurrent(started);
        // The comparison drops errors once another client, or none, is current.
        CrashReportService::instance().setErrorListener([started](const CaughtError& error) {
            if (SentryClient::current() == started) started->capture(error);
        });
        // What earlier runs left leaves in the background; start-up does not wait for it.
        startTask(started->sendStored(), [](TaskOutcome<void> outcome) {
            if (!outcome.ok()) LogSink::write("Sentry: sending stored events failed: " + outcome.errorMessage());
        });
    } catch (const std::exception& error) {
        LogSink::write(std::string("Sentry: init failed: ") + error.what());
    }
    co_return;
}

}  // namespace morvalen
