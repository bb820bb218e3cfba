/*
 * Checks a version file on the download host, remembers a newer version and opens the download
 * when asked. The timers and UpdateService both go through StoreUpdateService::check, which awaits
 * _fetch, stores the answer and notifies the listeners. Versions are compared number by number.
 * The service instance and the host override are process-wide, each behind its own mutex. Code
 * that resumes after a wait in check or startUpdate looks at the alive flag before it touches
 * members.
 */
#include "services/update/update_service.h"

#include <cctype>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/api_config.h"
#include "generated/backend_settings.h"
#include "interfaces/clock.h"
#include "interfaces/completion.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// Splits a version into numbers for comparison. Anything from a plus sign on is dropped and outer
// blanks are trimmed, so " 1.4.0+12" gives 1, 4, 0. A piece that is empty or holds anything but
// digits counts as 0, and an empty text gives a single 0.
std::vector<long long> versionNumbers(const std::string& text) {
    std::string core = text.substr(0, text.find('+'));
    const auto first = core.find_first_not_of(" \t\r\n");
    const auto last = core.find_last_not_of(" \t\r\n");
    core = first == std::string::npos ? std::string() : core.substr(first, last - first + 1);
    std::vector<long long> numbers;
    std::size_t start = 0;
    while (true) {
        const auto dot = core.find('.', start);
        const std::string piece = core.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        long long value = 0;
        // Eighteen digits always fit a long long, so std::stoll below cannot overflow; a longer
        // piece counts as 0.
        bool digits = !piece.empty() && piece.size() <= 18;
        for (const char c : piece) {
            digits = digits && std::isdigit(static_cast<unsigned char>(c)) != 0;
        }
        if (digits) {
            value = std::stoll(piece);
        }
        numbers.push_back(value);
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    return numbers;
}

// Function-local statics are created on first use, and C++ makes that creation thread-safe, so
// these helpers also work during static initialisation.
std::mutex& hostMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& hostOverride() {
    static std::string origin;
    return origin;
}

std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

// Returns a reference to the pointer so that setInstance can replace it. Nothing here deletes the
// service; it belongs to whoever registers it.
StoreUpdateService*& theInstance() {
    static StoreUpdateService* service = nullptr;
    return service;
}

// The origin of a URL: scheme, "://" and the authority.
std::string originOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) {
        return url;
    }
    // The search starts three characters on, past the "://", whose own slashes would otherwise be
    // taken for the start of the path.
    const auto path = url.find('/', scheme + 3);
    return path == std::string::npos ? url : url.substr(0, path);
}

}  // namespace

bool isNewerVersion(const std::string& candidate, const std::string& installed) {
    const auto a = versionNumbers(candidate);
    const auto b = versionNumbers(installed);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // Missing pieces count as 0, so "1.4" and "1.4.0" are equal and neither is newer. The
        // comparison is numeric: "1.10" is newer than "1.9".
        const long long x = i < a.size() ? a[i] : 0;
        const long long y = i < b.size() ? b[i] : 0;
        if (x != y) {
            return x > y;
        }
    }
    return false;
}

// The first host that is set wins: the override, then the built-in setting, then the origin of the
// API address. The lock covers just the override and is released before the rest.
std::string downloadHostUrl() {
    {
        std::lock_guard lock(hostMutex());
        if (!hostOverride().empty()) {
            return hostOverride();
        }
    }
    const std::string configured = MV_DOWNLOAD_HOST_URL;
    if (!configured.empty()) {
        return configured;
    }
    // Development builds: the stand-in back end serves the version file at its origin's root.
    return originOf(apiBaseUrl());
}

// An empty origin removes the override again.
void setDownloadHostForTesting(const std::string& origin) {
    std::lock_guard lock(hostMutex());
    hostOverride() = origin;
}

StoreUpdateService::StoreUpdateService(Executor& executor, HttpClient& http, UrlLauncher* launcher,
                                       std::function<std::string()> installedVersion)
    : _executor(executor), _http(http), _launcher(launcher), _installedVersion(std::move(installedVersion)) {
    // Calling an empty std::function throws, so a missing version source is replaced by the
    // built-in version here, once, and later calls need no check.
    if (!_installedVersion) {
        _installedVersion = [] { return std::string(MV_APP_VERSION); };
    }
}

StoreUpdateService* StoreUpdateService::instance() {
    std::lock_guard lock(instanceMutex());
    return theInstance();
}

void StoreUpdateService::setInstance(StoreUpdateService* service) {
    std::lock_guard lock(instanceMutex());
    theInstance() = service;
}

void StoreUpdateService::start() {
    // The periodic timer doubles as the started mark, so a second call neither adds timers nor
    // repeats the first check.
    if (_periodicTimer) {
        return;
    }
    // Both timers run this same work. The outcome is ignored, as check logs its failures and
    // announces its findings through the listeners.
    auto check = [this] { startTask(this->check(false), [](TaskOutcome<UpdateCheckResult>) {}); };
    _periodicTimer = std::make_unique<Timer>(_executor);
    _periodicTimer->startPeriodic(checkPeriod, check);
    _firstCheck = std::make_unique<Timer>(_executor);
    _firstCheck->start(firstCheckDelay, check);
}

Task<UpdateCheckResult> StoreUpdateService::check(bool userInitiated) {
    // The local copy keeps the flag readable after the wait without going through this, which may
    // be gone by then.
    const std::shared_ptr<bool> alive = _alive;
    std::optional<AvailableUpdate> found;
    try {
        auto fetching = _fetch();
        found = co_await fetching;
    } catch (const std::exception& error) {
        LogSink::write(std::string("[StoreUpdate] check failed: ") + error.what());
        // A failed check leaves _available and _dismissed as they were and notifies nobody, so an
        // update found earlier stays on offer.
        co_return UpdateCheckResult::failed;
    }
    if (!*alive) {
        co_return UpdateCheckResult::failed;
    }
    // An empty answer is stored too, which withdraws an earlier offer that no longer holds.
    _available = found;
    // Someone who asks for a check wants to see the answer, so an earlier dismissal is lifted; the
    // timers' checks leave it in place.
    if (userInitiated) {
        _dismissed = false;
    }
    notifyListeners();
    co_return _available ? UpdateCheckResult::available : UpdateCheckResult::upToDate;
}

// Hides nothing by itself: it sets the mark and notifies, while _available keeps the version that
// was found.
void StoreUpdateService::dismiss() {
    _dismissed = true;
    notifyListeners();
}

Task<void> StoreUpdateService::startUpdate() {
    // A second call while one is under way returns at once, so the download is not opened twice.
    if (_updating) {
        co_return;
    }
    const std::shared_ptr<bool> alive = _alive;
    _updating = true;
    notifyListeners();
    try {
        auto opening = _open(downloadHostUrl() + "/latest/MorvalenTimetable-linux-x86_64.AppImage", std::nullopt);
        co_await opening;
    } catch (const std::exception& error) {
        // The failure stops here, so the code below still clears _updating and a later attempt is
        // possible.
        LogSink::write(std::string("[StoreUpdate] update failed: ") + error.what());
    }
    if (!*alive) {
        co_return;
    }
    _updating = false;
    notifyListeners();
}

// A mandatory update gives none, just like no update at all.
std::optional<std::string> StoreUpdateService::availableVersion() const {
    if (!_available || _available->mandatory) {
        return std::nullopt;
    }
    return _available->version;
}

void StoreUpdateService::openUpdate() {
    startTask(startUpdate(), [](TaskOutcome<void>) {});
}

// Fetches the version file and answers the update it announces, or none when there is nothing
// newer. Problems with the transfer or the content are thrown, and check turns them into a failed
// result.
Task<std::optional<AvailableUpdate>> StoreUpdateService::_fetch() {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(_executor.clock().wallNow().time_since_epoch()).count();
    HttpRequest request;
    request.method = "GET";
    // The time in milliseconds changes the address from one check to the next, so a cache that
    // goes by address does not answer with an old file.
    request.url = downloadHostUrl() + "/latest/version.json?t=" + std::to_string(millis);
    // These two limits cover connecting and idle time; an answer that trickles in could outlast
    // both, which is why the whole transfer is raced against fetchLimit below.
    request.connectTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(fetchLimit);
    request.idleTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(fetchLimit);
    request.maxResponseBytes = maxVersionFileBytes;

    // The whole answer must arrive within the limit; a late one is dropped.
    auto outcome = std::make_shared<std::optional<HttpOutcome>>();
    // The lambda captures nothing and takes what it needs as parameters, because parameters live
    // in the coroutine's frame while captures would die with the lambda object. The shared outcome
    // gives a late answer a valid place to go after this function has given up.
    auto sending = [](HttpClient& http, HttpRequest req,
                      std::shared_ptr<std::optional<HttpOutcome>> into) -> Task<void> {
        auto send = http.send(std::move(req));
        HttpOutcome done = co_await send;
        into->emplace(std::move(done));
    };
    auto racing = finishesWithin(_executor, sending(_http, std::move(request), outcome), fetchLimit);
    const bool inTime = co_await racing;
    // Finishing in time is not enough: the slot stays empty when the sending ended without an
    // outcome.
    if (!inTime || !outcome->has_value()) {
        throw std::runtime_error("no answer within 15 s");
    }
    const HttpOutcome& result = **outcome;
    if (!result.received()) {
        throw std::runtime_error(result.failure.message);
    }
    if (result.reply->status != 200) {
        throw std::runtime_error(std::to_string(result.reply->status));
    }
    // With exceptions switched off, the parser marks broken text as discarded, so one check covers
    // bad JSON and JSON of the wrong kind.
    const nlohmann::json body = nlohmann::json::parse(result.reply->body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        throw std::runtime_error("the version file is not a JSON object");
    }
    // Points into body, which must stay alive and unchanged until the text is copied out below.
    const nlohmann::json* announced = nullptr;
    if (const auto platforms = body.find("platform_versions"); platforms != body.end()) {
        if (!platforms->is_object()) {
            throw std::runtime_error("\"platform_versions\" is not an object");
        }
        // A version for this platform goes before the general one: with "linux" at "2.1" and
        // "version" at "2.0", "2.1" is announced. A missing or null entry falls back to "version".
        if (const auto own = platforms->find("linux"); own != platforms->end() && !own->is_null()) {
            announced = &*own;
        }
    }
    if (announced == nullptr) {
        if (const auto version = body.find("version"); version != body.end() && !version->is_null()) {
            announced = &*version;
        }
    }
    // Stays empty when neither place names a version, which counts as nothing newer and not as an
    // error.
    std::optional<std::string> version;
    if (announced != nullptr) {
        if (!announced->is_string()) {
            throw std::runtime_error("the announced version is not a text");
        }
        version = announced->get<std::string>();
    }
    co_return _newerThanInstalled(version);
}

std::optional<AvailableUpdate> StoreUpdateService::_newerThanInstalled(
    const std::optional<std::string>& version) const {
    if (!version) {
        return std::nullopt;
    }
    // An equal or older version gives none, so a host that lags behind the installed version
    // offers no downgrade.
    if (isNewerVersion(*version, _installedVersion())) {
        return AvailableUpdate{*version, false};
    }
    return std::nullopt;
}

Task<void> StoreUpdateService::_open(std::string url, std::optional<std::string> fallback) {
    if (_launcher == nullptr) {
        throw std::runtime_error("no browser to open " + url);
    }
    // The fallback is tried only if one was given and the launcher answers false for the first
    // address.
    if (!_launcher->launch(url) && fallback) {
        _launcher->launch(*fallback);
    }
    co_return;
}

// Does nothing without a registered service; repeated calls are harmless because start() runs its
// setup once.
Task<void> UpdateService::init() {
    if (auto* service = StoreUpdateService::instance()) {
        service->start();
    }
    co_return;
}

Task<UpdateCheckResult> UpdateService::checkNow() {
    auto* service = StoreUpdateService::instance();
    if (service == nullptr) {
        // Nothing to ask: never claim the version is the latest.
        co_return UpdateCheckResult::failed;
    }
    // Passes true, so a successful check also brings back an update that was dismissed.
    auto checking = service->check(true);
    co_return co_await checking;
}

}  // namespace morvalen
