#pragma once

#include <memory>
#include <set>
#include <string>

#include "utils/change_notifier.h"

namespace Gtk {
class Overlay;
class Widget;
}  // namespace Gtk

namespace morvalen {

class MessagesPanel;
class UserMessage;
enum class MessageType;

// The icon a message of the type wears, in its toast and in the bell's history.
const char* messageIconName(MessageType type);

// Shows each new user message as a floating toast over the application (one at a time, the
// newest), with the type's icon and colour, a close button, for the message's own time.
// Messages that were current when it started are never toasted.
class MessageToaster {
public:
    static constexpr std::size_t seenLimit = 400;

    // host is the toast host: the overlay that holds every screen.
    MessageToaster(MessagesPanel& panel, Gtk::Overlay& host);
    ~MessageToaster();
    MessageToaster(const MessageToaster&) = delete;
    MessageToaster& operator=(const MessageToaster&) = delete;

    // The toast on screen, or null.
    Gtk::Widget* currentToast() const;
    std::size_t seenCount() const { return _seen.size(); }

private:
    struct Impl;
    void _onMessages();
    void _present(const UserMessage& message);

    MessagesPanel& _panel;
    std::unique_ptr<Impl> _impl;
    std::set<std::string> _seen;
    Connection _connection;
};

}  // namespace morvalen
