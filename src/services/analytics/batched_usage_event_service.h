#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/executor.h"
#include "interfaces/http_client.h"
#include "interfaces/key_value_store.h"
#include "interfaces/task.h"
#include "interfaces/timer.h"
#include "interfaces/usage_event_service.h"
#include "services/auth/api_response.h"
#include "utils/owned_json.h"
#include "utils/random_source.h"

namespace morvalen {

// The usage events of the signed-in user: records queue in memory (the newest 100) and leave in
// batches 5 s after the first of them, or at once when 10 are waiting. Nothing is written to
// disk and nothing ever raises to a caller.
class BatchedUsageEventService : public UsageEventService {
public:
    using TokenProvider = std::function<std::optional<std::string>()>;
    // Posts one batch body ({"events": [...]}) with the token; may raise.
    using BatchSender = std::function<Task<ApiResponse>(OwnedJson body, std::string token)>;

    static constexpr std::size_t maxQueued = 100;
    static constexpr std::size_t flushAt = 10;
    static constexpr Executor::Duration flushDelay = std::chrono::seconds(5);
    static constexpr const char* ordinalKey = "usage_session_ordinal";

    struct Platform {
        // The preferences store holding the run's ordinal; null counts as a failure to read it.
        std::function<std::shared_ptr<KeyValueStore>()> preferences;
        // Sends through the back end's API client on this transport when no sender is given.
        HttpClient* transport = nullptr;
        BatchSender sender;
        // The system's locale as a language tag ("en-US"); none: the environment's.
        std::function<std::string()> systemLocale;
        // The application's version and build number, "0.1.0+1"; none: this build's.
        std::function<std::string()> appVersion;
        RandomSource* random = nullptr;  // none: the process default
    };

    BatchedUsageEventService(Executor& executor, Platform platform);
    ~BatchedUsageEventService() override;
    BatchedUsageEventService(const BatchedUsageEventService&) = delete;
    BatchedUsageEventService& operator=(const BatchedUsageEventService&) = delete;

    Task<void> install();
    void setTokenProvider(TokenProvider provider) { _tokenProvider = std::move(provider); }

    using UsageEventService::log;
    void log(std::string_view event, const UsageEventFields& fields) override;
    void flush();
    void logAppOpenedOnce();

    std::string _locale() const;
    std::string _newSessionId() const;

    std::size_t queuedCount() const { return _queue.size(); }
    // The queued records' event names, oldest first (tests).
    std::deque<std::string> queuedEvents() const;
    bool isSending() const noexcept { return _sending; }
    int sessionOrdinal() const noexcept { return _sessionOrdinal; }
    const std::string& sessionId() const noexcept { return _sessionId; }
    const std::string& appVersion() const noexcept { return _appVersion; }

private:
    void _trim();
    Task<void> _send(std::shared_ptr<std::deque<OwnedJson>> batch, std::string token);

    Executor& _executor;
    Platform _platform;
    TokenProvider _tokenProvider;
    std::deque<OwnedJson> _queue;
    std::unique_ptr<Timer> _flushTimer;
    bool _sending = false;
    std::string _appVersion;
    std::string _sessionId;
    int _sessionOrdinal = 0;
    bool _installed = false;
    bool _appOpenedLogged = false;
    std::string _localeValue;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
