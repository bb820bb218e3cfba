/*
 * Turns an error caught by a global hook into a plain-text report and hands it to the back end.
 * install sets the hooks; both entry points build a CaughtError and pass it to handle, which calls
 * report and then the listener. report drops repeats, anything past the limit and errors raised
 * while there is no token, then scrubs, shortens and sends the rest as a started task. Providers,
 * listener and counters live in one shared instance, so an error that arrives before a token
 * provider is set is not reported.
 */
#include "services/error/crash_report_service.h"

#include <sys/utsname.h>

#include <atomic>
#include <cctype>
#include <exception>
#include <functional>

#include <nlohmann/json.hpp>

#include "generated/backend_settings.h"
#include "interfaces/unobserved_failures.h"
#include "services/auth/api_client.h"
#include "services/localization/system_locale.h"
#include "services/solver/staff_anonymiser.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

bool isTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}
bool isLocalChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool isDomainChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
}

// Three dot-separated base64url runs whose first begins like an encoded JSON header.
std::size_t jwtLengthAt(std::string_view text, std::size_t at) {
    // A run that starts in the middle of a longer word is not a token.
    if (at > 0 && isTokenChar(text[at - 1])) return 0;
    if (text.compare(at, 3, "eyJ") != 0) return 0;
    std::size_t i = at;
    for (int part = 0; part < 3; ++part) {
        const std::size_t start = i;
        while (i < text.size() && isTokenChar(text[i])) ++i;
        // The first two parts need at least 4 characters and the last at least 1, so "eyJh.abcd.x"
        // gives 4 + 1 + 4 + 1 + 1 = 11 and "eyJ.abcd.x" gives 0.
        if (i - start < (part == 2 ? 1u : 4u)) return 0;
        if (part < 2) {
            if (i >= text.size() || text[i] != '.') return 0;
            ++i;
        }
    }
    return i - at;
}

// Replaces the e-mail addresses of text by "***".
std::string scrubEmails(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        if (at < copied) continue;
        std::size_t begin = at;
        while (begin > copied && isLocalChar(text[begin - 1])) --begin;
        std::size_t end = at + 1;
        while (end < text.size() && isDomainChar(text[end])) ++end;
        while (end > at + 1 && (text[end - 1] == '.' || text[end - 1] == '-')) --end;
        const std::string_view domain(text.data() + at + 1, end - at - 1);
        const auto dot = domain.rfind('.');
        // A domain needs a last label of two or more letters: in "host.abc" the dot is at 4 and 8
        // - 4 - 1 = 3 characters follow, while "host.a" leaves 1 and is kept as it is.
        bool valid = begin < at && dot != std::string_view::npos && dot > 0 && domain.size() - dot - 1 >= 2;
        if (valid) {
            for (std::size_t k = dot + 1; k < domain.size(); ++k) {
                valid = valid && std::isalpha(static_cast<unsigned char>(domain[k])) != 0;
            }
        }
        // copied stays where it was, so this stretch goes out with a later append.
        if (!valid) continue;
        out.append(text, copied, begin - copied);
        out += "***";
        copied = end;
        at = end - 1;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

std::string kernelVersion() {
    utsname name{};
    if (::uname(&name) != 0) {
        return "";
    }
    return std::string(name.release) + " " + name.version;
}

std::string underscoreLocale() {
    const auto locale = systemLocale();
    if (!locale) {
        return "";
    }
    return locale->region() ? locale->language() + "_" + *locale->region() : locale->language();
}

void onTerminate();
std::terminate_handler previousTerminate = nullptr;
// Lets only the first call report, should the handler be entered again or from a second thread.
std::atomic<bool> terminating{false};

void onTerminate() {
    if (!terminating.exchange(true)) {
        try {
            CrashReportService::instance().handlePlatformError(std::current_exception(), true);
        } catch (...) {
        }
    }
    // Passing the call on to itself would recurse without end.
    if (previousTerminate != nullptr && previousTerminate != &onTerminate) {
        previousTerminate();
    }
    // A terminate handler must not return, so the process ends here if the earlier one came back
    // or was absent.
    std::abort();
}

}  // namespace

std::string CaughtError::text() const {
    return message.empty() ? type : type + ": " + message;
}

CaughtError CaughtError::from(const std::exception_ptr& error, std::string context, bool fatal, bool fromToolkit) {
    CaughtError caught;
    caught.error = error;
    const ExceptionDescription description = describeError(error);
    caught.type = description.type;
    caught.message = description.message;
    // Taken from the trace recorded at the throw, since the stack at this point is the hook's. The
    // recording is switched on by install.
    caught.frames = resolveFrames(ThrowTraces::of(error));
    caught.stackTrace = formatStackTrace(caught.frames);
    caught.context = std::move(context);
    caught.fatal = fatal;
    caught.fromToolkit = fromToolkit;
    return caught;
}

CrashReportService& CrashReportService::instance() {
    static CrashReportService service;
    return service;
}

// Can run again with another platform: the settings are replaced, while the hooks go in once. A
// second set_terminate would return onTerminate itself as the previous handler and lose the real
// one.
void CrashReportService::install(Platform platform) {
    _platform = std::move(platform);
    if (!_platform.sender && _platform.transport != nullptr) {
        HttpClient* transport = _platform.transport;
        // Captures the bare pointer and not this object, so the transport must outlive the reports
        // sent through it.
        _platform.sender = [transport](OwnedJson body, std::string token) -> Task<ApiResponse> {
            ApiClient client(*transport, std::move(token));
            auto posting = client.post("/exceptions", body.get());
            co_return co_await posting;
        };
    }
    if (!_platform.osVersion) _platform.osVersion = kernelVersion;
    if (!_platform.locale) _platform.locale = underscoreLocale;
    if (!_platform.appVersion) {
        _platform.appVersion = [] { return std::string(MV_APP_VERSION "+" MV_BUILD_NUMBER); };
    }
    if (!_installed) {
        _installed = true;
        ThrowTraces::setEnabled(true);
        previousTerminate = std::set_terminate(&onTerminate);
        setUnobservedFailureHandler(
            [](const std::exception_ptr& error) { CrashReportService::instance().handlePlatformError(error, false); });
    }
    try {
        // Read once here and kept, so that building a report later does not depend on the
        // callback; if it throws, the version is empty.
        _appVersion = _platform.appVersion();
    } catch (...) {
        _appVersion.clear();
    }
}

void CrashReportService::setTokenProvider(TokenProvider provider) {
    _tokenProvider = std::move(provider);
}
void CrashReportService::setStaffNamesProvider(StaffNamesProvider provider) {
    _staffNamesProvider = std::move(provider);
}
void CrashReportService::setErrorListener(ErrorListener listener) {
    _listener = std::move(listener);
}

void CrashReportService::handleToolkitError(const std::exception_ptr& error) {
    try {
        const CaughtError caught = CaughtError::from(error, toolkitContext, false, true);
        // The toolkit's usual presentation: the details on the debug console.
        LogSink::write("[CrashReport] toolkit error: " + caught.text() + "\n" + caught.stackTrace);
        handle(caught);
    } catch (const std::exception& failure) {
        LogSink::write(std::string("[CrashReport] internal error: ") + failure.what());
    }
}

void CrashReportService::handlePlatformError(const std::exception_ptr& error, bool fatal) {
    try {
        handle(CaughtError::from(error, platformContext, fatal, false));
    } catch (const std::exception& failure) {
        LogSink::write(std::string("[CrashReport] internal error: ") + failure.what());
    }
}

void CrashReportService::handle(const CaughtError& caught) {
    // The reporter runs first, and the listener gets the error even when the report was dropped as
    // a repeat or for lack of a token.
    report(caught.text(), caught.stackTrace, caught.context);
    if (_listener) {
        try {
            _listener(caught);
        } catch (const std::exception& failure) {
            LogSink::write(std::string("[CrashReport] internal error: ") + failure.what());
        }
    }
}

std::string CrashReportService::reportText(const std::string& errorText, const std::string& stackTrace,
                                           const std::string& context) const {
    std::string text = "appVersion: " + _appVersion;
    text += "\nplatform: linux " + (_platform.osVersion ? _platform.osVersion() : std::string());
    text += "\nlocale: " + (_platform.locale ? _platform.locale() : std::string());
    text += "\ncontext: " + context;
    text += "\nerror: " + errorText;
    text += "\nstack:";
    if (!stackTrace.empty()) {
        text += "\n" + stackTrace;
    }
    return text;
}

void CrashReportService::report(const std::string& errorText, const std::string& stackTrace,
                                const std::string& context) {
    try {
        std::string firstLines;
        std::size_t start = 0;
        // Only three lines of the trace count: lines a, b, c and d give "a|b|c", so errors with
        // the same text that differ further down are one error.
        for (int line = 0; line < 3 && start <= stackTrace.size(); ++line) {
            const auto end = stackTrace.find('\n', start);
            if (line > 0) firstLines += "|";
            firstLines += stackTrace.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        const std::size_t key = std::hash<std::string>{}(errorText)*31 + std::hash<std::string>{}(firstLines);
        if (_reportCount >= maxReports || _reportedKeys.count(key) > 0) {
            return;
        }
        // Checked before the key is recorded: an error seen without a signed-in user uses up
        // nothing and can still be reported when it comes again.
        const auto token = _tokenProvider ? _tokenProvider() : std::nullopt;
        if (!token || token->empty()) {
            return;
        }
        // Recorded before sending, so a failed send is not tried again and still uses one of the
        // ten reports.
        _reportedKeys.insert(key);
        ++_reportCount;
        // Scrubbing comes before cutting; a token cut in half might no longer match its pattern
        // and would stay readable.
        std::string text = scrub(reportText(errorText, stackTrace, context));
        // The size is in bytes but the limit counts characters: 6000 two-byte characters make
        // 12000 bytes, enter this branch and come out whole.
        if (text.size() > maxReportLength) {
            // Whole characters: never cut a UTF-8 sequence in two.
            std::size_t cut = 0;
            std::size_t characters = 0;
            while (cut < text.size() && characters < maxReportLength) {
                // Takes one lead byte, then the continuation bytes (10xxxxxx in binary) that
                // belong to it.
                ++cut;
                while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
                ++characters;
            }
            text.resize(cut);
        }
        if (!_platform.sender) {
            LogSink::write("[CrashReport] send failed: no connection to the back end");
            return;
        }
        // Takes what it needs as parameters and captures nothing: the lambda is gone when report
        // returns, while parameters live in the coroutine's frame. The copy of sender also keeps
        // the closure behind the call alive until that call ends.
        auto sending = [](Sender sender, std::string body, std::string bearer) -> Task<void> {
            try {
                auto posting = sender(OwnedJson(Json{{"exceptionText", std::move(body)}}), std::move(bearer));
                const ApiResponse response = co_await posting;
                LogSink::write("[CrashReport] sent (" + std::to_string(response.statusCode()) + ")");
            } catch (const std::exception& error) {
                LogSink::write(std::string("[CrashReport] send failed: ") + error.what());
            }
        };
        startTask(sending(_platform.sender, std::move(text), *token), [](TaskOutcome<void>) {});
    } catch (const std::exception& error) {
        LogSink::write(std::string("[CrashReport] internal error: ") + error.what());
    }
}

// Staff names go first, one list at a time on the result so far, then quoted names, then tokens
// and addresses.
std::string CrashReportService::scrub(const std::string& text) const {
    std::string result = text;
    if (_staffNamesProvider) {
        for (const auto& names : _staffNamesProvider()) {
            result = StaffAnonymiser::forNames(names).scrub(result);
        }
    }
    return scrubSecrets(redactQuotedNames(result));
}

void CrashReportService::resetForTesting() {
    if (_installed) {
        std::set_terminate(previousTerminate);
        setUnobservedFailureHandler(nullptr);
        ThrowTraces::setEnabled(false);
        _installed = false;
    }
    _platform = Platform{};
    _tokenProvider = nullptr;
    _staffNamesProvider = nullptr;
    _listener = nullptr;
    _reportedKeys.clear();
    _reportCount = 0;
    _appVersion.clear();
}

// Copies the text in one pass from left to right and jumps over what it masks; e-mail addresses
// are masked in a second pass on the result.
std::string scrubSecrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (const std::size_t jwt = jwtLengthAt(text, i); jwt > 0) {
            out += "***";
            i += jwt;
            continue;
        }
        // "Bearer" and its value, in any case.
        if (i + 6 < text.size() && (i == 0 || !isTokenChar(text[i - 1])) && (text[i] == 'B' || text[i] == 'b')) {
            std::string word(text.substr(i, 6));
            for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::size_t j = i + 6;
            if (word == "bearer" && j < text.size() &&
                (text[j] == ' ' || text[j] == '\t' || text[j] == ':' || text[j] == '=')) {
                while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == ':' || text[j] == '=')) ++j;
                std::size_t end = j;
                // The value ends at the first character outside this set, so "Bearer: ab12, next"
                // becomes "Bearer: ***, next".
                while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) != 0 ||
                                             std::string_view("-._~+/=").find(text[end]) != std::string_view::npos)) {
                    ++end;
                }
                if (end > j) {
                    out.append(text.substr(i, j - i));
                    out += "***";
                    i = end;
                    continue;
                }
            }
        }
        out += text[i];
        ++i;
    }
    return scrubEmails(out);
}

}  // namespace morvalen
