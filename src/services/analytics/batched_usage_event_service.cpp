/*
 * Collects usage records in memory and posts them in batches through a replaceable sender.
 * install() must run first, because log() drops everything until a session ordinal is set. log()
 * stamps a record, queues it and then either calls flush() or arms the timer that will. flush()
 * takes the whole queue and hands it to _send(), which puts it back if the sender throws. _sending
 * lets one batch out at a time, and _alive tells a resumed _send() whether the service still
 * exists.
 */
#include "services/analytics/batched_usage_event_service.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "generated/backend_settings.h"
#include "interfaces/clock.h"
#include "services/auth/api_client.h"
#include "services/localization/system_locale.h"
#include "utils/iso_time.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

using Json = nlohmann::ordered_json;

// A 64-bit value needs at most 16 hex digits and a terminator, so 32 bytes are enough; 255 gives
// "ff".
std::string hex(unsigned long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", value);
    return text;
}

// Joins the parts that exist with hyphens: language zh, script Hant and region TW give
// "zh-Hant-TW". Without a locale the result is "", which _locale() turns into "und".
std::string environmentLocaleTag() {
    const auto locale = systemLocale();
    if (!locale) {
        return "";
    }
    std::string tag = locale->language();
    if (locale->script()) {
        tag += "-" + *locale->script();
    }
    if (locale->region()) {
        tag += "-" + *locale->region();
    }
    return tag;
}

}  // namespace

BatchedUsageEventService::BatchedUsageEventService(Executor& executor, Platform platform)
    : _executor(executor), _platform(std::move(platform)) {
    // A sender passed in wins over the transport. With neither, the sender stays empty and flush()
    // discards the queue. The lambda captures the transport pointer, not this.
    if (!_platform.sender && _platform.transport != nullptr) {
        HttpClient* transport = _platform.transport;
        _platform.sender = [transport](OwnedJson body, std::string token) -> Task<ApiResponse> {
            ApiClient client(*transport, std::move(token));
            auto posting = client.post("/events", body.get());
            co_return co_await posting;
        };
    }
    if (!_platform.systemLocale) {
        _platform.systemLocale = environmentLocaleTag;
    }
    if (!_platform.appVersion) {
        _platform.appVersion = [] { return std::string(MV_APP_VERSION "+" MV_BUILD_NUMBER); };
    }
}

// A _send() still waiting holds its own reference to this flag, so it can read false after the
// service is gone and leave without touching members.
BatchedUsageEventService::~BatchedUsageEventService() {
    *_alive = false;
}

Task<void> BatchedUsageEventService::install() {
    if (_installed) {
        co_return;
    }
    // Set before anything can throw, so a second call returns at once and keeps the first
    // session's id and ordinal.
    _installed = true;
    try {
        _sessionId = _newSessionId();
        auto store = _platform.preferences ? _platform.preferences() : nullptr;
        if (!store) {
            throw StateError("no preferences store");
        }
        const double previous = store->getDouble(ordinalKey).value_or(0);
        // A stored 4 gives 5; a missing value counts as 0 and gives 1. Negative, NaN or huge
        // values fail the test and restart at 1, which also keeps the cast within int.
        const int ordinal = previous >= 0 && previous < 1e9 ? static_cast<int>(previous) + 1 : 1;
        // Kept in memory before the write, so a store that throws on saving does not lose the
        // number.
        _sessionOrdinal = ordinal;
        store->setDouble(ordinalKey, ordinal);
        _appVersion = _platform.appVersion();
    } catch (const std::exception& error) {
        LogSink::write(std::string("[UsageEvent] install failed: ") + error.what());
        // Fills only what the failed step left unset, so log() works even without a store.
        // _appVersion may stay empty, and log() then writes "unknown".
        if (_sessionOrdinal == 0) {
            _sessionOrdinal = 1;
        }
        if (_sessionId.empty()) {
            _sessionId = _newSessionId();
        }
    }
    // The system's language does not change while the program runs.
    _localeValue = _locale();
    co_return;
}

void BatchedUsageEventService::log(std::string_view event, const UsageEventFields& fields) {
    if (!_installed || _sessionOrdinal == 0) {
        return;
    }
    try {
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(_executor.clock().wallNow().time_since_epoch())
                .count();
        Json record = Json::object();
        record["event"] = std::string(event);
        record["at"] = utcIsoTimestamp(micros);
        record["appVersion"] = _appVersion.empty() ? std::string("unknown") : _appVersion;
        record["platform"] = "linux";
        record["locale"] = _localeValue.empty() ? _locale() : _localeValue;
        record["sessionOrdinal"] = _sessionOrdinal;
        record["sessionId"] = _sessionId;
        // An optional field that is not set leaves no key in the record, rather than a null.
        if (fields.demo) record["demo"] = *fields.demo;
        if (fields.errors) record["errors"] = *fields.errors;
        if (fields.warnings) record["warnings"] = *fields.warnings;
        if (fields.outcome) record["outcome"] = *fields.outcome;
        if (fields.durationMs) record["durationMs"] = *fields.durationMs;
        if (fields.placed) record["placed"] = *fields.placed;
        if (fields.total) record["total"] = *fields.total;
        if (fields.screen) record["screen"] = *fields.screen;
        if (fields.format) record["format"] = *fields.format;
        _queue.emplace_back(std::move(record));
        _trim();
        if (_queue.size() >= flushAt) {
            flush();
        } else if (!_flushTimer || !_flushTimer->isActive()) {
            if (!_flushTimer) {
                _flushTimer = std::make_unique<Timer>(_executor);
            }
            // Reached only while no timer is active, so steady logging cannot keep pushing the
            // flush back.
            _flushTimer->start(flushDelay, [this] { flush(); });
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("[UsageEvent] log failed: ") + error.what());
    }
}

void BatchedUsageEventService::flush() {
    try {
        if (_flushTimer) {
            _flushTimer->stop();
        }
        if (_sending || _queue.empty()) {
            return;
        }
        std::optional<std::string> token;
        if (_tokenProvider) {
            token = _tokenProvider();
        }
        if (!token || token->empty() || !_platform.sender) {
            // Events of nobody signed in are never sent.
            _queue.clear();
            return;
        }
        // Shared with the task so the records outlive this call and can return to the queue. A
        // moved-from deque has unspecified content, hence the clear().
        auto batch = std::make_shared<std::deque<OwnedJson>>(std::move(_queue));
        _queue.clear();
        // Set before the task starts: if the task finished inside startTask, a later assignment
        // would overwrite its reset and block further flushes.
        _sending = true;
        startTask(_send(std::move(batch), *token), [](TaskOutcome<void>) {});
    } catch (const std::exception& error) {
        _sending = false;
        LogSink::write(std::string("[UsageEvent] flush failed: ") + error.what());
    }
}

Task<void> BatchedUsageEventService::_send(std::shared_ptr<std::deque<OwnedJson>> batch, std::string token) {
    const std::shared_ptr<bool> alive = _alive;
    std::string failure;
    try {
        Json events = Json::array();
        for (const auto& record : *batch) {
            // Copies the record, since the batch must stay whole in case the send throws.
            events.push_back(record.get());
        }
        auto posting = _platform.sender(OwnedJson(Json{{"events", std::move(events)}}), std::move(token));
        const ApiResponse response = co_await posting;
        // Nothing of this object may be touched after the wait until the flag is read; the failure
        // path below checks it too.
        if (!*alive) {
            co_return;
        }
        _sending = false;
        // A refused batch is not queued again, so records the server rejects do not come back with
        // later flushes.
        if (response.statusCode() >= 400) {
            LogSink::write("[UsageEvent] rejected (" + std::to_string(response.statusCode()) + "), dropping batch");
        }
        co_return;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (!*alive) {
        co_return;
    }
    _sending = false;
    // The batch goes back in front of what was logged meanwhile; the bound still holds.
    for (auto it = batch->rbegin(); it != batch->rend(); ++it) {
        // Walking backwards keeps the order: batch A, B with C waiting becomes A, B, C.
        _queue.push_front(std::move(*it));
    }
    // With 95 waiting and 10 returned there are 105, so the 5 oldest, all from the batch, are
    // dropped.
    _trim();
    LogSink::write("[UsageEvent] send failed, will retry: " + failure);
}

void BatchedUsageEventService::logAppOpenedOnce() {
    try {
        if (_appOpenedLogged || !_installed) {
            return;
        }
        // The flag is set only once a token exists, so a call made before sign-in leaves the event
        // for a later call.
        const auto token = _tokenProvider ? _tokenProvider() : std::nullopt;
        if (token && !token->empty()) {
            _appOpenedLogged = true;
            log("app_opened");
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("[UsageEvent] log failed: ") + error.what());
    }
}

std::string BatchedUsageEventService::_locale() const {
    try {
        std::string tag = _platform.systemLocale();
        if (tag.empty()) {
            return "und";
        }
        // Longer tags are cut to 16 bytes; the result is never empty, as an empty tag or an error
        // gives "und".
        return tag.size() > 16 ? tag.substr(0, 16) : tag;
    } catch (const std::exception&) {
        return "und";
    }
}

std::string BatchedUsageEventService::_newSessionId() const {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(_executor.clock().wallNow().time_since_epoch()).count();
    RandomSource& random = _platform.random != nullptr ? *_platform.random : RandomSource::processDefault();
    const int draw = random.nextInt(2147483647);
    // Time 255 and draw 16 would give "s-ff-10"; the draw helps to tell apart sessions started in
    // the same microsecond.
    return "s-" + hex(static_cast<unsigned long long>(micros)) + "-" + hex(static_cast<unsigned long long>(draw));
}

std::deque<std::string> BatchedUsageEventService::queuedEvents() const {
    std::deque<std::string> names;
    for (const auto& record : _queue) {
        names.push_back(record.get().value("event", ""));
    }
    return names;
}

void BatchedUsageEventService::_trim() {
    while (_queue.size() > maxQueued) {
        _queue.pop_front();
    }
}

}  // namespace morvalen
