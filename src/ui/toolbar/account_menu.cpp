/*
 * Two toolbar widgets that mirror the state of StartupServices: an offline chip and an account
 * button with a pop-over menu. Both build their children once in the constructor, subscribe to
 * change notifications and leave texts and visibility to refresh(). A click on a menu entry goes
 * through select(), which closes the menu and hands a value string to the owner's callback. The
 * sharing check box skips that path and calls the functions given to setDataSharing(). Both
 * destructors disconnect, since the listeners capture this.
 */
#include "ui/toolbar/account_menu.h"

#include "app/startup_services.h"
#include "services/localization/app_strings.h"
#include "ui/toolbar/toolbar_rules.h"

namespace morvalen {

// ---- Offline indicator ----

OfflineIndicator::OfflineIndicator(StartupServices& account) : _account(account) {
    set_name("toolbar-offline");
    set_visible_window(false);
    _chip.set_name("offline-chip");
    _chip.get_style_context()->add_class("offline-chip");
    _chip.set_valign(Gtk::ALIGN_CENTER);
    _icon.set_from_icon_name("network-offline-symbolic", Gtk::ICON_SIZE_MENU);
    _icon.set_pixel_size(14);
    _chip.pack_start(_icon, false, false);
    _chip.pack_start(_text, false, false);
    add(_chip);
    _chip.show_all();
    // Set after show_all(), so the icon and text are already shown while the chip itself ignores a
    // later show_all() of the toolbar. From here on refresh() alone decides whether it appears.
    _chip.set_no_show_all(true);
    // connectivityChanges() may return null; the chip then keeps the state it read last and is
    // renewed by language changes or a direct refresh().
    if (auto* changes = _account.connectivityChanges()) {
        _connection = changes->addListener([this] { refresh(); });
    }
    _language = _account.languageChanges().addListener([this] { refresh(); });
    refresh();
}

OfflineIndicator::~OfflineIndicator() {
    _connection.disconnect();
    _language.disconnect();
}

void OfflineIndicator::refresh() {
    const bool offline = !_account.isOnline();
    if (offline) {
        const S texts = appStrings();
        _text.set_text(texts.canvasToolbarOffline());
        set_tooltip_text(texts.canvasToolbarOfflineTooltip());
    } else {
        // The tooltip belongs to the event box, not to the chip, so it has to be switched off
        // separately when the chip is hidden.
        set_has_tooltip(false);
    }
    _chip.set_visible(offline);
}

// ---- Account menu ----

AccountMenuButton::AccountMenuButton(StartupServices& account, Selection onSelect)
    : _account(account), _onSelect(std::move(onSelect)) {
    _menu = Gtk::make_managed<Gtk::Popover>(*this);
    set_name("toolbar-account");
    set_relief(Gtk::RELIEF_NONE);
    set_valign(Gtk::ALIGN_CENTER);
    get_style_context()->add_class("account-avatar");
    _initials.set_name("account-initials");
    add(_initials);
    _initials.show();

    _menu->set_name("account-menu");
    _menu->set_position(Gtk::POS_BOTTOM);
    _menu->set_transitions_enabled(false);
    _menuBox.set_border_width(8);
    _menuBox.set_size_request(240, -1);
    _email.set_name("account-email");
    _email.get_style_context()->add_class("account-header-email");
    _email.set_xalign(0);
    // A long address is cut in its middle, never at its end; the tooltip holds it whole.
    _email.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    _email.set_max_width_chars(34);
    _school.set_name("account-school");
    _school.get_style_context()->add_class("account-header-school");
    _school.set_xalign(0);
    _school.set_ellipsize(Pango::ELLIPSIZE_END);
    _school.set_max_width_chars(34);
    _menuBox.pack_start(_email, false, false);
    _menuBox.pack_start(_school, false, false, 2);
    _menuBox.pack_start(_firstDivider, false, false, 4);
    _menuBox.pack_start(_profile, false, false);
    _menuBox.pack_start(_updates, false, false);
    _menuBox.pack_start(_sharing, false, false);
    _menuBox.pack_start(_secondDivider, false, false, 4);
    _menuBox.pack_start(_signOut, false, false);
    _signOut.get_style_context()->add_class("danger-text");
    _profile.signal_clicked().connect([this] { select("profile"); });
    _updates.signal_clicked().connect([this] { select("check_updates"); });
    _signOut.signal_clicked().connect([this] { select("sign_out"); });
    _menu->add(_menuBox);
    _menuBox.show_all();
    // Same order as for the offline chip: the children are shown first, then the entry is shielded
    // from show_all() and hidden until a manual check is available.
    _updates.set_no_show_all(true);
    _updates.hide();
    _sharing.set_name("account-share-results");
    _sharing.get_style_context()->add_class("account-entry");
    _sharing.set_margin_start(6);
    _sharing.signal_toggled().connect([this] {
        // The toggled signal also fires when refresh() sets the box from the stored choice.
        // _syncingSharing keeps that echo from being written back as if the user had clicked.
        if (!_syncingSharing && _writeSharing) _writeSharing(_sharing.get_active());
    });
    _sharing.set_no_show_all(true);
    _sharing.hide();
    signal_clicked().connect([this] { openMenu(); });
    _connection = _account.authChanges().addListener([this] { refresh(); });
    refresh();
}

AccountMenuButton::~AccountMenuButton() {
    _connection.disconnect();
}

// Dresses a menu button with a fresh icon and label row. It runs on every refresh(), so the
// previous row is removed first: a Gtk::Button holds a single child. The button itself stays, and
// with it the click handler connected once in the constructor.
Gtk::Button& AccountMenuButton::_entry(Gtk::Button& button, const char* name, const char* icon,
                                       const std::string& text) {
    button.set_name(name);
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_style_context()->add_class("account-entry");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    row->pack_start(*image, false, false);
    row->pack_start(*label, true, true);
    if (auto* old = button.get_child()) {
        button.remove();
        (void)old;
    }
    button.add(*row);
    row->show_all();
    return button;
}

void AccountMenuButton::refresh() {
    const S texts = appStrings();
    // Without an e-mail claim the text is empty, and initialsOf() must cope with that.
    const std::string email = _account.claim("email").value_or("");
    _initials.set_text(toolbar::initialsOf(email));
    set_tooltip_text(texts.canvasToolbarAccount());
    _email.set_text(email);
    _email.set_tooltip_text(email);
    _school.set_text(_account.claim("schoolName").value_or(""));
    _school.set_tooltip_text(_school.get_text());
    _entry(_profile, "account-profile", "avatar-default-symbolic", texts.canvasToolbarMyProfile());
    _entry(_updates, "account-check-updates", "software-update-available-symbolic",
           texts.canvasToolbarCheckForUpdates());
    _entry(_signOut, "account-sign-out", "system-log-out-symbolic", texts.canvasToolbarSignOut());
    _updates.set_visible(_manualCheckAvailable);
    _sharing.set_label(texts.canvasToolbarShareSolverResults());
    _sharing.set_tooltip_text(texts.canvasToolbarShareSolverResultsTooltip());
    _syncingSharing = true;
    // With no reader set the box counts as on. The flag is raised around set_active() because the
    // signal handler runs inside that call.
    _sharing.set_active(_readSharing ? _readSharing() : true);
    _syncingSharing = false;
    // Visibility hangs on the writer alone: a reader without a writer leaves the entry hidden.
    _sharing.set_visible(static_cast<bool>(_writeSharing));
}

void AccountMenuButton::setDataSharing(std::function<bool()> read, std::function<void(bool)> write) {
    _readSharing = std::move(read);
    _writeSharing = std::move(write);
    refresh();
}

void AccountMenuButton::setManualCheckAvailable(bool available) {
    // Kept in a field as well as applied, because each refresh() sets the entry's visibility again
    // from it.
    _manualCheckAvailable = available;
    _updates.set_visible(available);
}

void AccountMenuButton::openMenu() {
    // The choice may have changed elsewhere (another window's menu).
    refresh();
    _menu->popup();
}

void AccountMenuButton::select(const std::string& value) {
    _menu->popdown();
    // Makes menuOpen() false before the callback runs, so a command started by the selection finds
    // the menu already closed.
    _menu->hide();
    if (_onSelect) {
        _onSelect(value);
    }
}

}  // namespace morvalen
