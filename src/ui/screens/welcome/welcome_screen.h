#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/screens/welcome/welcome_model.h"
#include "utils/change_notifier.h"

namespace morvalen {

class HttpClient;
class KeyValueStore;
class WelcomeBackgroundSync;
class WelcomeImageCache;

// The welcome background: the theme's three-colour gradient and, on it, a picture of the back
// end's list scaled to cover and fading in. Without a picture only the gradient shows.
class WelcomeBackground : public Gtk::DrawingArea {
public:
    // Without a store or a client only the gradient shows.
    WelcomeBackground(std::shared_ptr<KeyValueStore> store, HttpClient* http, std::string apiBase,
                      std::string cacheFolder);
    ~WelcomeBackground() override;

    std::optional<std::string> currentAddress() const;
    // Whether the gradient of the dark theme is drawn.
    bool drawsDark() const noexcept { return _dark; }
    // Decodes a downloaded picture unless it is larger than 4096 pixels a side; none otherwise.
    static Glib::RefPtr<Gdk::Pixbuf> decodeCapped(const std::string& path);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void _showCurrent();

    std::shared_ptr<WelcomeBackgroundSync> _sync;
    std::shared_ptr<WelcomeImageCache> _cache;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Glib::RefPtr<Gdk::Pixbuf> _picture;
    gint64 _fadeStart = 0;
    guint _tick = 0;
    bool _dark = false;
};

// The start screen while no document window is open: the background, the logo in the top-left
// corner and the centred card with the commands, the recent files, the version and the licences.
class WelcomeScreen : public Gtk::Overlay {
public:
    struct Options {
        WelcomeEnvironment environment;
        std::shared_ptr<KeyValueStore> store;
        HttpClient* http = nullptr;
        std::string apiBase;
        std::string cacheFolder;
    };

    explicit WelcomeScreen(Options options);
    ~WelcomeScreen() override;

    WelcomeScreenModel& model() { return *_model; }
    WelcomeBackground& background() { return _background; }
    Gtk::Button& openFileButton() { return _openFile; }
    Gtk::Button& newDocumentButton() { return _newDocument; }
    Gtk::Button& restoreButton() { return _restore; }
    Gtk::Button& clearButton() { return _clear; }
    Gtk::Label& versionLabel() { return _versionLabel; }
    bool recentFilesShown() const { return _recentHeader.get_visible(); }
    // The rows of the recent-file list, in list order.
    std::vector<Gtk::Button*> recentRows();
    bool logoIsImage() const noexcept { return _logoLoaded; }
    Gtk::Image& logo() { return _logo; }
    Gtk::Widget& card() { return _card; }
    // The card's width in a screen of this width: at most 600, 16 clear of each side.
    static int cardWidthFor(int width);
    // The logo's side: 30 % of the width, but never reaching under the card; 0 where there is
    // no room for it beside the card.
    static int logoSideFor(int width);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void _rebuild();
    bool _startModel();
    void _sizeLogo(int width);

    std::shared_ptr<WelcomeScreenModel> _model;
    WelcomeBackground _background;
    Gtk::Image _logo;
    Glib::RefPtr<Gdk::Pixbuf> _logoSource;
    bool _logoLoaded = false;
    int _logoSide = 0;
    Gtk::ScrolledWindow _scroller;
    Gtk::Box _card{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Label _title;
    Gtk::Label _subtitle;
    Gtk::Button _openFile;
    Gtk::Button _newDocument;
    Gtk::Button _quickSetup;
    Gtk::Button _demo;
    Gtk::Button _restore;
    Gtk::Box _recentHeader{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label _recentTitle;
    Gtk::Button _clear;
    Gtk::Box _recentList{Gtk::ORIENTATION_VERTICAL};
    std::vector<std::unique_ptr<Gtk::Widget>> _recentWidgets;
    std::vector<Gtk::Button*> _recentRows;
    Gtk::Label _versionLabel;
    Gtk::Label _copyright;
    Gtk::Button _licences;
    Connection _modelConnection;
    Connection _guiConnection;
    int _cardWidth = 0;
};

}  // namespace morvalen
