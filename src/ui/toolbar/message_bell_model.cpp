/*
 * Counts each message id once at most, whichever of the panel's two lists it turns up in, because
 * ids enter a set that is not emptied here. The panel is kept as a plain pointer, so it must
 * outlive its use in onMessages.
 */
#include "ui/toolbar/message_bell_model.h"

namespace morvalen::toolbar {

void MessageBellModel::attach(const MessagesPanel& panel) {
    if (_panel == &panel) {
        return;
    }
    _panel = &panel;
    for (const auto& message : panel.messageHistory()) _seen.insert(message.id());
    for (const auto& message : panel.messages()) _seen.insert(message.id());
}

std::size_t MessageBellModel::onMessages() {
    if (_panel == nullptr) {
        return 0;
    }
    std::size_t added = 0;
    for (const auto& message : _panel->messages()) {
        // insert answers false for a known id, so a repeated notification adds nothing.
        if (_seen.insert(message.id()).second) ++added;
    }
    _unseen += added;
    return added;
}

std::vector<UserMessage> MessageBellModel::recentMessages(const MessagesPanel& panel) {
    std::vector<UserMessage> recent;
    std::set<std::string> taken;
    const auto take = [&](const std::vector<UserMessage>& list) {
        for (auto it = list.rbegin(); it != list.rend() && recent.size() < recentLimit; ++it) {
            if (taken.insert(it->id()).second) recent.push_back(*it);
        }
    };
    take(panel.messages());
    take(panel.messageHistory());
    return recent;
}

}  // namespace morvalen::toolbar
