/*
 * Keeps the user's notices on show and closes each one after its own delay. The typed show calls
 * choose a duration and end in showMessage, which stores the message, starts a timer under the
 * message id and notifies the listeners. A firing timer and an outside caller both close a message
 * through dismissMessage, which moves it to the bounded history. The id ties together the list
 * entry, the timer and the timer's callback.
 */
#include "environment/messages_panel.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "environment/clock_ids.h"
#include "interfaces/executor.h"
#include "utils/iso_time.h"

namespace morvalen {

std::string_view nameOf(MessageType type) {
    switch (type) {
        case MessageType::success:
            return "success";
        case MessageType::info:
            return "info";
        case MessageType::warning:
            return "warning";
        case MessageType::error:
            return "error";
    }
    // Reached only by a value outside the four enumerators.
    return "info";
}

UserMessage::UserMessage(MessageType type, std::string title, std::optional<std::string> description,
                         Duration autoDismissAfter, const Clock& clock)
    : _id(ClockIds::next(ClockIds::Kind::userMessage, clock)),
      _type(type),
      _title(std::move(title)),
      _description(std::move(description)),
      _timestamp(clock.wallNow()),
      _autoDismissAfter(autoDismissAfter) {}

nlohmann::ordered_json UserMessage::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = _id;
    json["type"] = std::string(nameOf(_type));
    json["title"] = _title;
    // A missing description is written as JSON null, so the key is present either way.
    json["description"] = _description ? nlohmann::ordered_json(*_description) : nlohmann::ordered_json(nullptr);
    json["timestamp"] = toLocalIsoString(_timestamp);
    json["autoDismissAfter"] = static_cast<std::int64_t>(_autoDismissAfter.count());
    json["isDismissed"] = _isDismissed;
    return json;
}

MessagesPanel::MessagesPanel(Executor& executor) : _executor(executor) {}

MessagesPanel::~MessagesPanel() {
    dispose();
}

void MessagesPanel::showError(const std::string& title, const std::optional<std::string>& description) {
    show(MessageType::error, title, description, errorDuration);
}
void MessagesPanel::showWarning(const std::string& title, const std::optional<std::string>& description) {
    show(MessageType::warning, title, description, warningDuration);
}
void MessagesPanel::showSuccess(const std::string& title, const std::optional<std::string>& description) {
    show(MessageType::success, title, description, successDuration);
}
void MessagesPanel::showInfo(const std::string& title, const std::optional<std::string>& description) {
    show(MessageType::info, title, description, infoDuration);
}

void MessagesPanel::show(MessageType type, const std::string& title, const std::optional<std::string>& description,
                         UserMessage::Duration autoDismissAfter) {
    showMessage(UserMessage(type, title, description, autoDismissAfter, _executor.clock()));
}

void MessagesPanel::showMessage(UserMessage message) {
    // Id and delay are read before the move, which leaves the parameter unspecified. The callback
    // needs its own copy of the id, as this local ends with the call.
    const std::string id = message.id();
    const auto delay = message.autoDismissAfter();
    _messages.push_back(std::move(message));
    auto timer = std::make_unique<Timer>(_executor);
    timer->start(delay, [this, id] { dismissMessage(id); });
    _closeTimers[id] = std::move(timer);
    notifyListeners();
}

void MessagesPanel::dismissMessage(const std::string& id) {
    const auto it =
        std::find_if(_messages.begin(), _messages.end(), [&](const UserMessage& m) { return m.id() == id; });
    // An unknown or already dismissed id changes nothing and notifies nobody.
    if (it == _messages.end()) {
        return;
    }
    UserMessage message = *it;
    message.dismiss();
    // A timer may be destroyed from its own callback.
    _closeTimers.erase(id);
    _history.push_back(std::move(message));
    // Each call adds one entry, so removing one is enough: the 101st pushes out the oldest.
    if (_history.size() > historyLimit) {
        _history.erase(_history.begin());
    }
    _messages.erase(it);
    notifyListeners();
}

// Messages still showing stay in the list, and with their timers gone only dismissMessage closes
// them.
void MessagesPanel::dispose() {
    for (auto& [id, timer] : _closeTimers) {
        timer->stop();
    }
    _closeTimers.clear();
}

}  // namespace morvalen
