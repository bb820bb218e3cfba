#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/toolbar/message_bell_model.h"
#include "utils/change_notifier.h"

namespace morvalen {

class MessagesPanel;

// The toolbar's bell: a badge with the messages that arrived since the history was last opened,
// and the history of recent messages in a pop-over below it. Labelled "Messages" in a wide bar.
class MessageBell : public Gtk::Button {
public:
    explicit MessageBell(MessagesPanel& panel);
    ~MessageBell() override;

    void setWide(bool wide);
    // Moves the bell to another panel (the ones held there count as seen).
    void attach(MessagesPanel& panel);
    std::size_t unseenCount() const { return _model.unseenCount(); }
    bool badgeShown() const { return _badge.get_visible(); }
    std::string badgeText() const { return _badge.get_text(); }
    void openHistory();
    bool historyOpen() const;
    // The titles the open history lists, in order (the empty text's line when there are none).
    std::vector<std::string> historyLines();
    // The history's title labels, in order (tests read how they are laid out).
    std::vector<Gtk::Label*> historyTitles();
    Gtk::Popover& historyPopover() { return *_history; }

private:
    void _onMessages();
    void _refreshBadge();

    MessagesPanel* _panel = nullptr;
    toolbar::MessageBellModel _model;
    Gtk::Box _face{Gtk::ORIENTATION_VERTICAL, 1};
    Gtk::Overlay _iconOverlay;
    Gtk::Image _icon;
    Gtk::Label _badge;
    Gtk::Label _label;
    // Made managed: GTK releases a pop-over together with the widget it points at.
    Gtk::Popover* _history = nullptr;
    Gtk::ScrolledWindow _historyScroll;
    Gtk::Box _historyList{Gtk::ORIENTATION_VERTICAL};
    std::vector<std::unique_ptr<Gtk::Widget>> _rows;
    Connection _connection;
};

}  // namespace morvalen
