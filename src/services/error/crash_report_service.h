#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/http_client.h"
#include "interfaces/task.h"
#include "services/auth/api_response.h"
#include "services/error/throw_trace.h"
#include "utils/owned_json.h"

namespace morvalen {

// One error that reached a global hook, with what is known of it.
struct CaughtError {
    std::exception_ptr error;        // may be empty (a terminate without an exception)
    std::string type;                // demangled type of the exception
    std::string message;             // what() of the exception
    std::vector<StackFrame> frames;  // the throw site's stack, innermost first
    std::string stackTrace;          // the frames as text
    std::string context;             // the hook's label
    bool fatal = false;              // the process ends after the hook
    bool fromToolkit = false;

    // "type: message" (the type alone without a message).
    std::string text() const;
    static CaughtError from(const std::exception_ptr& error, std::string context, bool fatal, bool fromToolkit);
};

// The program's own crash reporter: a short plain-text report of each distinct error that
// reaches the toolkit's or the platform's hook, sent to the back end for the signed-in user, at
// most 10 per run, scrubbed of staff names, quoted person-like names, tokens and e-mail
// addresses. It also hands every error on to the crash-reporting client.
class CrashReportService {
public:
    using TokenProvider = std::function<std::optional<std::string>()>;
    using StaffNamesProvider = std::function<std::vector<std::vector<std::string>>()>;
    using Sender = std::function<Task<ApiResponse>(OwnedJson body, std::string token)>;
    using ErrorListener = std::function<void(const CaughtError&)>;

    static constexpr const char* toolkitContext = "toolkit error hook";
    static constexpr const char* platformContext = "platform uncaught-error hook";
    static constexpr int maxReports = 10;
    static constexpr std::size_t maxReportLength = 10000;

    struct Platform {
        // Sends through the back end's API client on this transport when no sender is given.
        HttpClient* transport = nullptr;
        Sender sender;
        // The operating system's version text; none: the kernel's release.
        std::function<std::string()> osVersion;
        // The system's locale as language_COUNTRY ("en_US"); none: the environment's.
        std::function<std::string()> locale;
        // Version and build number ("0.1.0+1"); none: this build's.
        std::function<std::string()> appVersion;
    };

    static CrashReportService& instance();

    // Installs the platform's hooks (terminate, failures of started tasks nobody observes),
    // turns on throw-site traces and reads the version. The toolkit's hook calls
    // handleToolkitError.
    void install(Platform platform);

    void setTokenProvider(TokenProvider provider);
    void setStaffNamesProvider(StaffNamesProvider provider);
    // The crash-reporting client; it sees every error after this reporter.
    void setErrorListener(ErrorListener listener);

    void handleToolkitError(const std::exception_ptr& error);
    void handlePlatformError(const std::exception_ptr& error, bool fatal = false);
    void handle(const CaughtError& caught);

    // Reports one error; never raises.
    void report(const std::string& errorText, const std::string& stackTrace, const std::string& context);
    std::string scrub(const std::string& text) const;
    // The report text before scrubbing.
    std::string reportText(const std::string& errorText, const std::string& stackTrace,
                           const std::string& context) const;

    int reportCount() const noexcept { return _reportCount; }
    const std::string& appVersion() const noexcept { return _appVersion; }
    // Forgets the run's reports, providers, listener and platform (tests).
    void resetForTesting();

private:
    CrashReportService() = default;

    Platform _platform;
    bool _installed = false;
    TokenProvider _tokenProvider;
    StaffNamesProvider _staffNamesProvider;
    ErrorListener _listener;
    std::set<std::size_t> _reportedKeys;
    int _reportCount = 0;
    std::string _appVersion;
};

// Texts that must never leave in a report: JWT-shaped tokens, the values after "Bearer" and
// e-mail addresses, each replaced by "***".
std::string scrubSecrets(std::string_view text);

}  // namespace morvalen
