#pragma once

// The message bell's counting without any widget: which messages it has seen, how many arrived
// since the history was last opened, and the recent messages the history lists.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "environment/messages_panel.h"

namespace morvalen::toolbar {

class MessageBellModel {
public:
    static constexpr std::size_t recentLimit = 15;

    // Attaches to the panel: every message it holds now (current or in the history) counts as
    // seen. Attaching to the same panel again does nothing; the unseen count stays.
    void attach(const MessagesPanel& panel);
    const MessagesPanel* panel() const noexcept { return _panel; }
    // On a notification of the panel: marks the current messages seen and answers how many of
    // them were new (they are added to the unseen count).
    std::size_t onMessages();
    std::size_t unseenCount() const noexcept { return _unseen; }
    // Opening the history clears the count.
    void historyOpened() { _unseen = 0; }

    // At most 15: the current messages newest first, then the history newest first, each id once.
    static std::vector<UserMessage> recentMessages(const MessagesPanel& panel);

private:
    const MessagesPanel* _panel = nullptr;
    std::set<std::string> _seen;
    std::size_t _unseen = 0;
};

}  // namespace morvalen::toolbar
