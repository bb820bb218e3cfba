#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

#include "utils/change_notifier.h"

namespace morvalen {

class StartupServices;

// "Offline" while the last connectivity check did not reach the back end; takes no room online.
class OfflineIndicator : public Gtk::EventBox {
public:
    explicit OfflineIndicator(StartupServices& account);
    ~OfflineIndicator() override;
    bool chipShown() const { return _chip.get_visible(); }
    void refresh();

private:
    StartupServices& _account;
    Gtk::Box _chip{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Image _icon;
    Gtk::Label _text;
    Connection _connection;
    Connection _language;
};

// The round button with the signed-in user's initials and its menu: the e-mail address and the
// school, My Profile, (Check for Updates…), Sign Out. A selection reports its value.
class AccountMenuButton : public Gtk::Button {
public:
    using Selection = std::function<void(const std::string& value)>;

    AccountMenuButton(StartupServices& account, Selection onSelect);
    ~AccountMenuButton() override;

    std::string initials() const { return _initials.get_text(); }
    std::string headerEmail() const { return _email.get_text(); }
    std::string headerSchool() const { return _school.get_text(); }
    void openMenu();
    bool menuOpen() const { return _menu->get_visible(); }
    // Chooses an entry as a click would: closes the menu, then reports the value.
    void select(const std::string& value);
    // Whether the update-check entry is offered (hidden until manual checks exist).
    bool updateEntryShown() const { return _updates.get_visible(); }
    void setManualCheckAvailable(bool available);
    // The "share anonymised solver results" entry: read gives the stored choice (on unless the
    // user switched it off), write stores a change. Hidden until given.
    void setDataSharing(std::function<bool()> read, std::function<void(bool)> write);
    bool dataSharingShown() const { return _sharing.get_visible(); }
    bool dataSharingOn() const { return _sharing.get_active(); }
    Gtk::CheckButton& dataSharingEntry() { return _sharing; }
    Gtk::Popover& menu() { return *_menu; }
    void refresh();

private:
    Gtk::Button& _entry(Gtk::Button& button, const char* name, const char* icon, const std::string& text);

    StartupServices& _account;
    Selection _onSelect;
    Gtk::Label _initials;
    // Made managed: GTK releases a pop-over together with the widget it points at.
    Gtk::Popover* _menu = nullptr;
    Gtk::Box _menuBox{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label _email;
    Gtk::Label _school;
    Gtk::Separator _firstDivider;
    Gtk::Button _profile;
    Gtk::Button _updates;
    Gtk::CheckButton _sharing;
    std::function<bool()> _readSharing;
    std::function<void(bool)> _writeSharing;
    bool _syncingSharing = false;
    Gtk::Separator _secondDivider;
    Gtk::Button _signOut;
    bool _manualCheckAvailable = false;
    Connection _connection;
};

}  // namespace morvalen
