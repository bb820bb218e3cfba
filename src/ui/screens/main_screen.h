#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "utils/change_notifier.h"

namespace morvalen {

class CanvasWorkArea;
class GUIEnvironment;
class PanelSizePersistence;
class ProblemsRail;
class ScreenContext;
class StartupServices;
class UpdateNoticeSource;

// The update strip above its child: "Morvalen Timetable <version> is available.", Later and
// Update, while an update is available and not dismissed. Rebuilds when the source notifies.
class UpdateNoticeHost : public Gtk::Box {
public:
    // Without a source the strip never shows.
    UpdateNoticeHost(UpdateNoticeSource* source, Gtk::Widget& child);
    ~UpdateNoticeHost() override;
    bool stripShown() const;
    Gtk::Button& laterButton() { return _later; }
    Gtk::Label& stripText() { return _text; }

private:
    void _rebuild();

    UpdateNoticeSource* _source;
    Gtk::Box _strip{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Image _icon;
    Gtk::Label _text;
    Gtk::Button _later;
    Gtk::Button _update;
    Connection _connection;
};

// The session-ended banner above the main screen while the sign-in has run out; its Sign in
// button opens the sign-in flow. Documents stay open and editable below it.
class AccountBannerFrame : public Gtk::Box {
public:
    AccountBannerFrame(StartupServices& account, std::function<void()> openSignIn, Gtk::Widget& child);
    ~AccountBannerFrame() override;
    bool bannerShown() const;
    Gtk::Button& signInButton() { return _signIn; }

private:
    void _rebuild();

    StartupServices& _account;
    std::function<void()> _openSignIn;
    Gtk::Box _banner{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Image _icon;
    Gtk::Label _text;
    Gtk::Button _signIn;
    Connection _connection;
};

// The main screen: the toolbar's place above the welcome screen's place while no document
// window is open, otherwise above the canvas with the problems rail's place at its right. The
// canvas layout carries the save shortcut: Control+S, or S with a Super or Meta key that is a key of
// its own; a key that the focused widget takes is never the shortcut.
class MultiWindowRoot : public Gtk::Box {
public:
    MultiWindowRoot(GUIEnvironment& gui, ScreenContext* context, std::shared_ptr<PanelSizePersistence> widths);
    ~MultiWindowRoot() override;

    // "welcome" or "canvas".
    std::string layout() const;
    CanvasWorkArea* canvas() noexcept { return _canvas.get(); }
    Gtk::Box& toolbarPlace() { return _toolbar; }
    // Makes the welcome screen each time the welcome layout shows; it is let go when the canvas
    // takes its place, so the screen starts afresh next time.
    using WelcomeFactory = std::function<std::unique_ptr<Gtk::Widget>()>;
    void setWelcomeFactory(WelcomeFactory factory);
    Gtk::Widget* welcomeScreen() noexcept { return _welcomeScreen.get(); }
    bool saveShortcutEnabled() const;
    // Whether the key press is the save shortcut on this display's keymap.
    static bool isSaveShortcut(const GdkEventKey& event);
    // The save shortcut's action, as the key binding runs it.
    void handleSave();
    // Relabels every view at once when the language changes: the document windows, their
    // panels and the problems rail are built anew in the new language.
    void followLanguage(ChangeNotifier& languageChanges);
    void relabel();
    ProblemsRail* problemsRail() noexcept { return _problemsRail.get(); }

protected:
    void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

private:
    void _rebuild();
    bool _onKeyPress(GdkEventKey* event);

    GUIEnvironment& _gui;
    ScreenContext* _context;
    Gtk::Box _toolbar{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Stack _body;
    Gtk::Box _welcome{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box _canvasRow{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box _rail{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<CanvasWorkArea> _canvas;
    std::unique_ptr<ProblemsRail> _problemsRail;
    Glib::RefPtr<Gio::SimpleActionGroup> _actions;
    Glib::RefPtr<Gio::SimpleAction> _save;
    Gtk::Window* _keyedWindow = nullptr;
    sigc::connection _keyConnection;
    Connection _connection;
    Connection _languageConnection;
    WelcomeFactory _welcomeFactory;
    std::unique_ptr<Gtk::Widget> _welcomeScreen;
};

}  // namespace morvalen
