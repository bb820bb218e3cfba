#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>

#include <memory>
#include <string>
#include <vector>

namespace morvalen {

// A drop-down of a few fixed choices: a button showing the current choice with a down arrow at
// its end that opens the list of choices below it; Up, Down, Home and End change the choice
// without opening it, Alt+Down opens it. It looks and works as a combo box does for the user, but
// it is one button and one label: the list's menu is made the first time it opens, and the
// arrow is drawn by the button. A combo box makes a tree of a dozen styled widgets and a menu item
// per choice as it is built, which cost more than the rest of an options row together.
class ChoiceButton : public Gtk::Button {
public:
    struct Entry {
        std::string label;
        // Shown in italics (a placeholder like "(None)").
        bool italic = false;
        bool operator==(const Entry&) const = default;
    };

    ChoiceButton();
    ~ChoiceButton() override;

    // Replaces the choices; active is the shown one (-1: none). Calls no one.
    void setEntries(std::vector<Entry> entries, int active);
    const std::vector<Entry>& entries() const noexcept { return _entries; }
    // The shown choice, -1 for none.
    int active() const noexcept { return _active; }
    // Shows that choice (-1: none) without calling anyone, as a refresh from the school does.
    void setActive(int index);
    // Called with the choice's index when the user picks another choice than the shown one.
    sigc::signal<void(int)>& signalChosen() { return _chosen; }
    // The list, once opened (attached to this button).
    Gtk::Menu* menu() const noexcept { return _menu.get(); }

protected:
    void on_clicked() override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override;

private:
    // The button's background and border, as the button would draw them.
    void _drawBox(const Cairo::RefPtr<Cairo::Context>& context);
    void _showActive();
    void _choose(int index);
    void _open(const GdkEvent* trigger);

    std::vector<Entry> _entries;
    int _active = -1;
    Gtk::Label _label;
    std::unique_ptr<Gtk::Menu> _menu;
    bool _menuStale = true;
    // Lets a choice picked in the menu land after the menu closed only while the button lives.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    sigc::signal<void(int)> _chosen;
};

}  // namespace morvalen
