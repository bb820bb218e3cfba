#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace morvalen {

// The optional fields of one usage event; the ones left empty are not sent.
struct UsageEventFields {
    std::optional<bool> demo;
    std::optional<std::int64_t> durationMs;
    std::optional<int> errors;
    std::optional<std::string> format;
    std::optional<std::string> outcome;
    std::optional<int> placed;
    std::optional<std::string> screen;
    std::optional<int> total;
    std::optional<int> warnings;
};

// Records how the program is used, in batches, on behalf of the signed-in user. The online
// services install the real one at start-up; until then events are dropped. Never throws.
class UsageEventService {
public:
    virtual ~UsageEventService() = default;
    virtual void log(std::string_view event, const UsageEventFields& fields) = 0;
    void log(std::string_view event) { log(event, UsageEventFields{}); }

    // The process-wide service: the installed one, or one that drops every event.
    static std::shared_ptr<UsageEventService> instance();
    static void install(std::shared_ptr<UsageEventService> service);
};

}  // namespace morvalen
