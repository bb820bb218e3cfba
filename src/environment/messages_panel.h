#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/clock.h"
#include "interfaces/messages_hook.h"
#include "interfaces/timer.h"
#include "utils/change_notifier.h"

namespace morvalen {

class Executor;

enum class MessageType { success, info, warning, error };

std::string_view nameOf(MessageType type);

// One short notice to the user. Immutable but for the dismissed flag.
class UserMessage {
public:
    using WallTime = Clock::WallTime;
    using Duration = std::chrono::milliseconds;

    // The id and the time stamp come from the clock (ids rise strictly, see ClockIds).
    UserMessage(MessageType type, std::string title, std::optional<std::string> description, Duration autoDismissAfter,
                const Clock& clock);

    const std::string& id() const noexcept { return _id; }
    MessageType type() const noexcept { return _type; }
    const std::string& title() const noexcept { return _title; }
    const std::optional<std::string>& description() const noexcept { return _description; }
    WallTime timestamp() const { return _timestamp; }
    Duration autoDismissAfter() const noexcept { return _autoDismissAfter; }
    bool isDismissed() const noexcept { return _isDismissed; }
    void dismiss() { _isDismissed = true; }

    // {"id", "type", "title", "description", "timestamp", "autoDismissAfter", "isDismissed"}.
    nlohmann::ordered_json toJson() const;

private:
    std::string _id;
    MessageType _type;
    std::string _title;
    std::optional<std::string> _description;
    WallTime _timestamp;
    Duration _autoDismissAfter;
    bool _isDismissed = false;
};

// The process's user messages: the ones showing now, each closed by its own timer, and the
// history of closed ones (at most 100, oldest first).
class MessagesPanel : public ChangeNotifier, public MessagesHook {
public:
    static constexpr std::size_t historyLimit = 100;
    static constexpr std::chrono::seconds errorDuration{10};
    static constexpr std::chrono::seconds warningDuration{8};
    static constexpr std::chrono::seconds successDuration{5};
    static constexpr std::chrono::seconds infoDuration{5};

    explicit MessagesPanel(Executor& executor);
    ~MessagesPanel() override;

    void showError(const std::string& title, const std::optional<std::string>& description) override;
    void showWarning(const std::string& title, const std::optional<std::string>& description) override;
    void showSuccess(const std::string& title, const std::optional<std::string>& description) override;
    void showInfo(const std::string& title, const std::optional<std::string>& description) override;
    // A message of an explicit duration (the 10 s "Save failed" of quitting is an error anyway).
    void show(MessageType type, const std::string& title, const std::optional<std::string>& description,
              UserMessage::Duration autoDismissAfter);
    void showMessage(UserMessage message);
    void dismissMessage(const std::string& id);

    std::vector<UserMessage> messages() const { return _messages; }
    std::vector<UserMessage> messageHistory() const { return _history; }
    // Stops every close timer.
    void dispose();

private:
    Executor& _executor;
    std::vector<UserMessage> _messages;
    std::vector<UserMessage> _history;
    std::map<std::string, std::unique_ptr<Timer>> _closeTimers;
};

}  // namespace morvalen
