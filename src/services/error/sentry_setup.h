#pragma once

#include <filesystem>
#include <functional>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/executor.h"
#include "interfaces/http_client.h"
#include "interfaces/task.h"
#include "services/error/sentry_client.h"

namespace morvalen {

// The crash-reporting client's settings: the DSN of this deployment, "prod", no breadcrumbs from
// log lines, no session tracking, scrubSentryEvent before each send.
void configureSentry(SentryOptions& options);

// Removes the user, the server name, the request, the message, every exception's value, the
// device's name and the toolkit details' "information"; never drops the event.
nlohmann::ordered_json scrubSentryEvent(nlohmann::ordered_json event, const SentryHint& hint);

// The deployment's DSN; tests set their own (an empty override restores the setting).
std::string crashReportDsn();
void setCrashReportDsnForTesting(const std::string& dsn);

struct SentryPlatform {
    Executor* executor = nullptr;
    // The ordinary HTTPS client (the system's trust store); must live as long as the process.
    HttpClient* http = nullptr;
    std::function<std::filesystem::path()> applicationSupport;
};

// Starts the process-wide crash-reporting client with its database under the
// application-support directory ("sentry-native") and hands it the crash reporter's errors.
// An empty DSN leaves it off (logged); any failure is logged and the program runs on.
Task<void> initSentry(SentryPlatform platform);

}  // namespace morvalen
