#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "interfaces/executor.h"
#include "interfaces/http_client.h"
#include "interfaces/task.h"
#include "interfaces/timer.h"
#include "interfaces/update_notice_source.h"
#include "interfaces/url_launcher.h"

namespace morvalen {

// A newer release found on the download host.
struct AvailableUpdate {
    std::string version;
    bool mandatory = false;  // never set by this check
};

enum class UpdateCheckResult { upToDate, available, failed };

// Whether candidate is a newer version than installed: the parts before "+", split at ".",
// compared as integers from the left (missing or non-numeric parts count as 0).
bool isNewerVersion(const std::string& candidate, const std::string& installed);

// The download host's origin (https, no path): the deployment setting, or in builds without one
// the local stand-in's origin. Tests set their own.
std::string downloadHostUrl();
void setDownloadHostForTesting(const std::string& origin);

// Looks for a newer release 5 s after start, then every 12 hours and on the user's request, and
// holds what the update strip shows.
class StoreUpdateService : public UpdateNoticeSource {
public:
    static constexpr Executor::Duration firstCheckDelay = std::chrono::seconds(5);
    static constexpr Executor::Duration checkPeriod = std::chrono::seconds(43200);
    static constexpr Executor::Duration fetchLimit = std::chrono::seconds(15);
    static constexpr std::size_t maxVersionFileBytes = 64 * 1024;

    // http is the ordinary client (the system's trust store); launcher may be null (then the
    // download page cannot be opened); installedVersion gives the version without build number.
    StoreUpdateService(Executor& executor, HttpClient& http, UrlLauncher* launcher,
                       std::function<std::string()> installedVersion = {});
    ~StoreUpdateService() override { *_alive = false; }
    StoreUpdateService(const StoreUpdateService&) = delete;
    StoreUpdateService& operator=(const StoreUpdateService&) = delete;

    // The process-wide service the shell and the account menu use; null until one is set.
    static StoreUpdateService* instance();
    static void setInstance(StoreUpdateService* service);

    void start();
    Task<UpdateCheckResult> check(bool userInitiated = false);
    void dismiss() override;
    Task<void> startUpdate();

    const std::optional<AvailableUpdate>& available() const noexcept { return _available; }
    bool dismissed() const noexcept { return _dismissed; }
    bool updating() const noexcept { return _updating; }
    bool isStarted() const { return _periodicTimer != nullptr; }

    // What the update strip reads.
    std::optional<std::string> availableVersion() const override;
    bool isDismissed() const override { return _dismissed; }
    bool isBusy() const override { return _updating; }
    void openUpdate() override;

    Task<std::optional<AvailableUpdate>> _fetch();
    std::optional<AvailableUpdate> _newerThanInstalled(const std::optional<std::string>& version) const;
    Task<void> _open(std::string url, std::optional<std::string> fallback);

private:
    Executor& _executor;
    HttpClient& _http;
    UrlLauncher* _launcher;
    std::function<std::string()> _installedVersion;
    std::optional<AvailableUpdate> _available;
    bool _dismissed = false;
    bool _updating = false;
    std::unique_ptr<Timer> _periodicTimer;
    std::unique_ptr<Timer> _firstCheck;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The static front of the shell and the account menu.
class UpdateService {
public:
    static Task<void> init();
    static Task<UpdateCheckResult> checkNow();
    static bool isManualCheckAvailable() { return true; }
};

}  // namespace morvalen
