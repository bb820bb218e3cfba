#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <string>

namespace morvalen {

// The header bar of the entity panels: a bold title on the theme's surface with a divider along
// its bottom edge, an optional smaller line under the title in the secondary text colour, and an
// optional refresh button at the right end.
class PanelHeaderBar : public Gtk::Box {
public:
    explicit PanelHeaderBar(const std::string& title);

    Gtk::Label& title() { return _title; }
    // Shows the line under the title.
    void setSubtitle(const std::string& text);
    Gtk::Label& subtitle() { return _subtitle; }
    // Shows the refresh button with its tooltip; a press runs onRefresh.
    void addRefresh(const std::string& tooltip, std::function<void()> onRefresh);

private:
    Gtk::Box _texts{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label _title;
    Gtk::Label _subtitle;
    Gtk::Button _refresh;
};

// Holds one child centred and at most maxWidth pixels wide, filling the height.
class CentredColumn : public Gtk::Bin {
public:
    explicit CentredColumn(int maxWidth) : _maxWidth(maxWidth) { set_has_window(false); }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    int _maxWidth;
};

// The entity panels' list of cards: the cards in a scrolling column 16 pixels from the edges, or,
// while there are none, a centred large muted icon over a muted line.
class EntityCardStack : public Gtk::Stack {
public:
    EntityCardStack(const char* emptyIcon, int emptyIconSize, const std::string& emptyText);

    Gtk::Label& emptyText() { return _emptyText; }
    // Takes every card out (they are managed: that frees them).
    void clearCards();
    void addCard(Gtk::Widget& card);
    void showEmpty(bool empty);

private:
    Gtk::ScrolledWindow _scroller;
    Gtk::Box _cards{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Label _emptyText;
};

// A card's line: the primary-coloured icon, then the title over the subtitle (none when empty),
// left-aligned and taking the spare width. Managed by the container it is packed into.
Gtk::Box* entityCardLine(const char* iconName, const std::string& title, const std::string& subtitle,
                         bool ellipsizeTitle = false);

class MessagesHook;
// Where the panels' snack bars go: the GUI environment's messages, which the application toasts;
// null while there is no GUI environment.
MessagesHook* panelMessages();

}  // namespace morvalen
