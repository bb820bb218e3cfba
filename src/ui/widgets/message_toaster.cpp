/*
 * Turns the panel's new messages into toasts laid over the application. A notification walks the
 * panel's messages, and an id not yet in _seen queues an idle callback that builds the toast. The
 * close button, the timer, the next message and the destructor all take a toast down through
 * Impl::removeToast, so the widget and its timer go together.
 */
#include "ui/widgets/message_toaster.h"

#include <gtkmm.h>

#include "environment/messages_panel.h"

namespace morvalen {

struct MessageToaster::Impl {
    Gtk::Overlay& host;
    // Owned here and not managed, so it must leave the overlay before it is deleted.
    std::unique_ptr<Gtk::Box> toast;
    sigc::connection closeTimer;
    // Queued idle callbacks hold this weakly and look at it before they touch the toaster, which
    // may be gone by then.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    void removeToast() {
        // The timer goes first: left running, it would close the toast that comes next.
        closeTimer.disconnect();
        if (toast) {
            static_cast<Gtk::Container&>(host).remove(*toast);
            toast.reset();
        }
    }
};

const char* messageIconName(MessageType type) {
    switch (type) {
        case MessageType::success:
            return "emblem-ok-symbolic";
        case MessageType::info:
            return "dialog-information-symbolic";
        case MessageType::warning:
            return "dialog-warning-symbolic";
        case MessageType::error:
            return "dialog-error-symbolic";
    }
    // Reached by a value that is none of the enumerators above.
    return "dialog-information-symbolic";
}

MessageToaster::MessageToaster(MessagesPanel& panel, Gtk::Overlay& host)
    : _panel(panel), _impl(std::make_unique<Impl>(Impl{host, nullptr, {}, std::make_shared<bool>(true)})) {
    // Recorded before the listener is added, so the first notification does not take them for new.
    for (const auto& message : _panel.messages()) {
        _seen.insert(message.id());
    }
    _connection = _panel.addListener([this] { _onMessages(); });
}

MessageToaster::~MessageToaster() {
    *_impl->alive = false;
    _connection.disconnect();
    _impl->removeToast();
}

Gtk::Widget* MessageToaster::currentToast() const {
    return _impl->toast.get();
}

void MessageToaster::_onMessages() {
    for (const auto& message : _panel.messages()) {
        // The panel hands over its whole list, so known ids are passed over here.
        if (!_seen.insert(message.id()).second) {
            continue;
        }
        // After the frame in which the panel notified, newest last, so the newest stays.
        std::weak_ptr<bool> alive = _impl->alive;
        // The message is captured by copy: the panel may have dropped it when the idle callback
        // runs.
        Glib::signal_idle().connect_once([this, alive, message] {
            if (const auto a = alive.lock(); a && *a) {
                _present(message);
            }
        });
    }
    // Past the limit the ids of messages gone from the panel are forgotten; those still in it are
    // recorded again, or they would be toasted a second time.
    if (_seen.size() > seenLimit) {
        _seen.clear();
        for (const auto& message : _panel.messages()) _seen.insert(message.id());
    }
}

void MessageToaster::_present(const UserMessage& message) {
    _impl->removeToast();
    auto toast = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    toast->set_name("toast");
    toast->get_style_context()->add_class("toast");
    toast->set_halign(Gtk::ALIGN_CENTER);
    toast->set_valign(Gtk::ALIGN_END);

    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(messageIconName(message.type()), Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->set_pixel_size(20);
    icon->get_style_context()->add_class("toast-icon");
    // The type's name doubles as a style class, so a style sheet can colour the icon by type.
    icon->get_style_context()->add_class(std::string(nameOf(message.type())));
    icon->set_valign(Gtk::ALIGN_START);
    toast->pack_start(*icon, false, false);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(message.title());
    title->set_name("toast-title");
    title->get_style_context()->add_class("toast-title");
    title->set_xalign(0);
    texts->pack_start(*title, false, false);
    // An empty description counts as none, so no blank line is left under the title.
    if (message.description() && !message.description()->empty()) {
        auto* description = Gtk::make_managed<Gtk::Label>(*message.description());
        description->set_name("toast-description");
        description->get_style_context()->add_class("toast-description");
        description->set_xalign(0);
        description->set_line_wrap(true);
        description->set_max_width_chars(60);
        texts->pack_start(*description, false, false);
    }
    toast->pack_start(*texts, true, true);

    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_valign(Gtk::ALIGN_START);
    close->set_name("toast-close");
    close->signal_clicked().connect([this] { _impl->removeToast(); });
    toast->pack_start(*close, false, false);

    toast->show_all();
    _impl->host.add_overlay(*toast);
    _impl->toast = std::move(toast);
    // The timeout counts in milliseconds, so autoDismissAfter must as well. Returning false ends
    // it after one run.
    _impl->closeTimer = Glib::signal_timeout().connect(
        [this] {
            _impl->removeToast();
            return false;
        },
        static_cast<unsigned>(message.autoDismissAfter().count()));
}

}  // namespace morvalen
