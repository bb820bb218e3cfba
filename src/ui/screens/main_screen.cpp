/*
 * Builds the widgets around the document area: a box with an update strip above its child, a box
 * with a session-ended banner above its child, and a root that switches between a welcome page and
 * the canvas. Each subscribes to a change source in its constructor and then runs its own
 * _rebuild, which reads the current state afresh and sets what shows. Button and key handlers
 * don't touch the layout themselves; they pass the request on to the source, the callback or the
 * save action. The listeners capture this, so the destructors disconnect them.
 */
#include "ui/screens/main_screen.h"

#include "app/startup_services.h"
#include "environment/canvas_commands.h"
#include "environment/gui_environment.h"
#include "interfaces/update_notice_source.h"
#include "services/localization/app_strings.h"
#include "ui/canvas/canvas_work_area.h"
#include "ui/problems/problems_rail.h"

namespace morvalen {

// ---- Update strip ----

UpdateNoticeHost::UpdateNoticeHost(UpdateNoticeSource* source, Gtk::Widget& child)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _source(source) {
    set_name("update-notice-host");
    _strip.set_name("update-strip");
    _icon.set_from_icon_name("software-update-available-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    _text.set_halign(Gtk::ALIGN_START);
    _text.set_hexpand(true);
    _text.set_ellipsize(Pango::ELLIPSIZE_END);
    _later.set_relief(Gtk::RELIEF_NONE);
    _later.set_name("update-later");
    _update.set_name("update-now");
    _update.get_style_context()->add_class("suggested-action");
    _strip.pack_start(_icon, false, false);
    _strip.pack_start(_text, true, true);
    _strip.pack_start(_later, false, false);
    _strip.pack_start(_update, false, false);
    _later.signal_clicked().connect([this] {
        if (_source != nullptr) {
            _source->dismiss();
        }
    });
    _update.signal_clicked().connect([this] {
        if (_source != nullptr) {
            _source->openUpdate();
        }
    });
    pack_start(_strip, false, false);
    pack_start(child, true, true);
    _strip.show_all();
    // Must follow show_all, which skips a widget that has this flag. From here on a show_all on a
    // parent can't bring the strip back, and its visibility is left to _rebuild.
    _strip.set_no_show_all(true);
    child.show();
    if (_source != nullptr) {
        _connection = _source->addListener([this] { _rebuild(); });
    }
    _rebuild();
}

UpdateNoticeHost::~UpdateNoticeHost() {
    _connection.disconnect();
}

bool UpdateNoticeHost::stripShown() const {
    return _strip.get_visible();
}

// A null source counts as nothing to show. The texts are fetched on each run, so a reappearing
// strip has current wording.
void UpdateNoticeHost::_rebuild() {
    const S texts = appStrings();
    const bool shown = _source != nullptr && _source->showsStrip();
    if (shown) {
        // The version is dereferenced unchecked: a source must have one whenever showsStrip() is
        // true.
        _text.set_text(texts.updateNoticeAvailableVersion(*_source->availableVersion()));
        _later.set_label(texts.updateNoticeLater());
        _update.set_label(texts.updateNoticeUpdate());
        // Only the update button is greyed while the source is busy; the strip can still be
        // dismissed.
        _update.set_sensitive(!_source->isBusy());
    }
    _strip.set_visible(shown);
}

// ---- Session-ended banner ----

AccountBannerFrame::AccountBannerFrame(StartupServices& account, std::function<void()> openSignIn, Gtk::Widget& child)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _account(account), _openSignIn(std::move(openSignIn)) {
    set_name("account-banner-frame");
    _banner.set_name("session-ended-banner");
    _icon.set_from_icon_name("system-lock-screen-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    _text.set_halign(Gtk::ALIGN_START);
    _text.set_hexpand(true);
    _text.set_line_wrap(true);
    // Aligns the wrapped lines inside the label, while halign above only places the label itself.
    _text.set_xalign(0);
    _signIn.set_name("account_banner_sign_in");
    _signIn.signal_clicked().connect([this] {
        if (_openSignIn) {
            _openSignIn();
        }
    });
    _banner.pack_start(_icon, false, false);
    _banner.pack_start(_text, true, true);
    _banner.pack_start(_signIn, false, false);
    pack_start(_banner, false, false);
    pack_start(child, true, true);
    _banner.show_all();
    _banner.set_no_show_all(true);
    child.show();
    _connection = _account.authChanges().addListener([this] { _rebuild(); });
    _rebuild();
}

AccountBannerFrame::~AccountBannerFrame() {
    _connection.disconnect();
}

bool AccountBannerFrame::bannerShown() const {
    return _banner.get_visible();
}

// The labels are filled in before the banner is made visible, and a hidden banner keeps its old
// ones until it is next shown.
void AccountBannerFrame::_rebuild() {
    const bool shown = _account.sessionEnded();
    if (shown) {
        const S texts = appStrings();
        _text.set_text(texts.sessionEndedBanner());
        _signIn.set_label(texts.accountSignIn());
    }
    _banner.set_visible(shown);
}

// ---- Main screen ----

MultiWindowRoot::MultiWindowRoot(GUIEnvironment& gui, ScreenContext* context,
                                 std::shared_ptr<PanelSizePersistence> widths)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _gui(gui), _context(context) {
    set_name("multi-window-root");
    // A box takes no focus by default; the grab_focus in _rebuild depends on this.
    set_can_focus(true);
    _toolbar.set_name("canvas-toolbar-place");
    _welcome.set_name("welcome-place");
    _rail.set_name("problems-rail-place");
    _canvasRow.set_name("canvas-row");
    _canvas = std::make_unique<CanvasWorkArea>(gui, context, std::move(widths));
    _canvasRow.pack_start(*_canvas, true, true);
    _canvasRow.pack_start(_rail, false, false);
    _body.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    _body.add(_welcome, "welcome");
    _body.add(_canvasRow, "canvas");
    pack_start(_toolbar, false, false);
    pack_start(_body, true, true);
    // A Gtk::Stack switches only to a child that is visible, so both pages have to be shown before
    // the first _rebuild picks one.
    show_all();
    // The rail manages which of its parts show, so it is shown on its own, after show_all.
    _problemsRail = std::make_unique<ProblemsRail>(gui);
    _rail.pack_start(*_problemsRail, true, true);
    _problemsRail->show();

    _actions = Gio::SimpleActionGroup::create();
    _save = _actions->add_action("save", [this] { handleSave(); });
    insert_action_group("main", _actions);
    _connection = _gui.addListener([this] { _rebuild(); });
    _rebuild();
}

MultiWindowRoot::~MultiWindowRoot() {
    // The listeners go first, so nothing that happens while the welcome screen is destroyed can
    // reach _rebuild or relabel through them.
    _connection.disconnect();
    _languageConnection.disconnect();
    _welcomeScreen.reset();
    _keyConnection.disconnect();
}

void MultiWindowRoot::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
    Gtk::Box::on_hierarchy_changed(previousToplevel);
    // get_toplevel returns the topmost ancestor even when it is no window; the cast then gives
    // null, and the old key handler is dropped without a new one.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (window == _keyedWindow) {
        return;
    }
    _keyConnection.disconnect();
    _keyedWindow = window;
    if (_keyedWindow != nullptr) {
        // After the window's own handling: a key that the focused widget (a text field above all)
        // takes, or that a mnemonic or a dialog's binding takes, never reaches the shortcut.
        _keyConnection = _keyedWindow->signal_key_press_event().connect(
            [this](GdkEventKey* event) { return _onKeyPress(event); }, true);
    }
}

bool MultiWindowRoot::isSaveShortcut(const GdkEventKey& event) {
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    // The letter as the key's first level gives it, so the shortcut keeps its key on any layout
    // where the key reads "s", with Shift or Caps Lock or not.
    guint keyval = 0;
    if (!gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode, static_cast<GdkModifierType>(0),
                                             event.group, &keyval, nullptr, nullptr, nullptr) ||
        gdk_keyval_to_lower(keyval) != GDK_KEY_s) {
        return false;
    }
    constexpr guint realModifiers = GDK_MOD1_MASK | GDK_MOD2_MASK | GDK_MOD3_MASK | GDK_MOD4_MASK | GDK_MOD5_MASK;
    // The real modifier a virtual one (Super, Meta) stands on, where that is a key of its own: on
    // an ordinary X keymap Meta shares Alt's modifier, and Alt with a letter is no command.
    const auto separateModifier = [keymap](GdkModifierType virtualModifier) -> guint {
        GdkModifierType mapped = virtualModifier;
        if (!gdk_keymap_map_virtual_modifiers(keymap, &mapped)) return 0;
        // The mapping call adds real bits to the virtual one it was given, so the virtual bit is
        // masked off. Super on Mod4 yields GDK_MOD4_MASK; Meta on Mod1 yields 0 and drops out of
        // the test.
        const guint real = static_cast<guint>(mapped) & realModifiers;
        return (real & GDK_MOD1_MASK) != 0 ? 0 : real;
    };
    const guint super = separateModifier(GDK_SUPER_MASK);
    const guint meta = separateModifier(GDK_META_MASK);
    // Held now, of the modifiers that change a key's meaning; Caps Lock and Num Lock do not.
    const guint held =
        static_cast<guint>(event.state) & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | super | meta);
    // Exactly one command modifier may be held. Ctrl+S with Caps Lock leaves just GDK_CONTROL_MASK
    // and matches; Ctrl+Shift+S leaves two bits and doesn't. Without the nonzero tests, a plain s
    // would match an unmapped Super, since both sides would be 0.
    return held == GDK_CONTROL_MASK || (super != 0 && held == super) || (meta != 0 && held == meta);
}

// Returning false lets the key travel on, which also happens on the welcome page, where the action
// is disabled.
bool MultiWindowRoot::_onKeyPress(GdkEventKey* event) {
    if (event == nullptr || !_save->get_enabled() || !isSaveShortcut(*event)) {
        return false;
    }
    _save->activate();
    return true;
}

std::string MultiWindowRoot::layout() const {
    return _body.get_visible_child_name();
}

bool MultiWindowRoot::saveShortcutEnabled() const {
    return _save->get_enabled();
}

void MultiWindowRoot::handleSave() {
    startTask(canvas_commands::handleSaveShortcut(_gui, _context));
}

// The factory is kept and called from _rebuild when a welcome screen is needed. A screen already
// showing stays until it is next replaced.
void MultiWindowRoot::setWelcomeFactory(WelcomeFactory factory) {
    _welcomeFactory = std::move(factory);
    _rebuild();
}

// One notifier is followed at a time; a second call replaces the first. Nothing is relabelled
// until it signals.
void MultiWindowRoot::followLanguage(ChangeNotifier& languageChanges) {
    _languageConnection.disconnect();
    _languageConnection = languageChanges.addListener([this] { relabel(); });
}

// Renews the texts by building the parts anew. Releasing the welcome screen leaves its pointer
// null, which makes the closing _rebuild ask the factory for another if no document window is
// open.
void MultiWindowRoot::relabel() {
    _canvas->rebuildWindows();
    _rail.remove(*_problemsRail);
    _problemsRail = std::make_unique<ProblemsRail>(_gui);
    _rail.pack_start(*_problemsRail, true, true);
    _problemsRail->show();
    // The welcome screen, too, when it is the one shown.
    if (_welcomeScreen && _welcomeFactory) {
        _welcome.remove(*_welcomeScreen);
        auto* leaving = _welcomeScreen.release();
        Glib::signal_idle().connect_once([leaving] { delete leaving; });
    }
    _rebuild();
}

void MultiWindowRoot::_rebuild() {
    const bool canvasLayout = !_gui.documentWindows().empty();
    const std::string wanted = canvasLayout ? "canvas" : "welcome";
    _save->set_enabled(canvasLayout);
    if (canvasLayout && _welcomeScreen) {
        // Let go after the current signal: an action of the screen may be what opened the window,
        // and its flow counts the screen as shown until then.
        _welcome.remove(*_welcomeScreen);
        // A slot must be copyable and so can't hold the unique_ptr; the raw pointer carries
        // ownership until the idle callback deletes the screen.
        auto* leaving = _welcomeScreen.release();
        Glib::signal_idle().connect_once([leaving] { delete leaving; });
    } else if (!canvasLayout && !_welcomeScreen && _welcomeFactory) {
        _welcomeScreen = _welcomeFactory();
        // A factory may return null; the page then stays empty and the next _rebuild asks again.
        if (_welcomeScreen) {
            _welcome.pack_start(*_welcomeScreen, true, true);
            _welcomeScreen->show();
        }
    }
    // Focus moves only on an actual switch to the canvas. Opening a first window takes it; opening
    // a second finds the layout already "canvas" and leaves the focus where the user is typing.
    if (layout() != wanted) {
        _body.set_visible_child(wanted);
        if (canvasLayout) {
            grab_focus();
        }
    }
}

}  // namespace morvalen
