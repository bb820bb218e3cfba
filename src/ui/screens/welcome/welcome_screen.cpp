/*
 * Draws the welcome screen: a gradient with an optional downloaded picture behind a logo and a
 * scrolling card of commands and recent files. The background syncs its picture addresses, fetches
 * the current picture through a cache and fades it in. The card is driven by the model: button
 * clicks start the model's tasks, and its change notifications run _rebuild, which refills the
 * texts and the recent-file rows. The model is started from an idle callback after construction.
 * Background tasks can outlast the widgets, so they hold shared objects and check a shared flag
 * before touching the widget.
 */
#include "ui/screens/welcome/welcome_screen.h"

#include <algorithm>
#include <cmath>

#include "environment/gui_environment.h"
#include "services/localization/app_strings.h"
#include "ui/screens/welcome/welcome_background_sync.h"
#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"
#include "ui/widgets/tick_callback.h"
#include "utils/error_logger.h"

namespace morvalen {

namespace {

// Used both to place the logo and in logoSideFor, so the computed space matches the real position.
constexpr int logoMargin = 10;
// Between the logo's right edge and the card's left edge.
constexpr int logoGap = 16;
// Around the card inside its scrolling area (room for the drop shadow).
constexpr int cardMargin = 16;
// When less room than this is left beside the card, the logo is hidden instead of shrunk further.
constexpr int smallestLogo = 32;

// Looks the name up in the style context's colours; the fallback keeps drawing possible when no
// loaded style sheet defines it.
Gdk::RGBA namedColour(const Glib::RefPtr<Gtk::StyleContext>& style, const char* name, const char* fallback) {
    Gdk::RGBA colour;
    if (!style->lookup_color(name, colour)) {
        colour.set(fallback);
    }
    return colour;
}

// Judges by the luminance of the background colour, whose three weights add up to 1. The fallback
// #FAFAFA gives about 0.98, so a missing colour counts as light; #212121 would give about 0.13,
// which is dark.
bool isDarkTheme(const Glib::RefPtr<Gtk::StyleContext>& style) {
    const Gdk::RGBA background = namedColour(style, "mv_background", "#FAFAFA");
    const double luminance =
        0.2126 * background.get_red() + 0.7152 * background.get_green() + 0.0722 * background.get_blue();
    return luminance < 0.5;
}

// Sets up a button that already exists and returns its address so the call can stand inside
// pack_start. The label is left out because _rebuild sets it in the current language. GTK may hide
// the image of a labelled button, hence set_always_show_image.
Gtk::Button* makeCommand(Gtk::Button& button, const char* name, const char* icon, bool raised) {
    button.set_name(name);
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button.set_always_show_image(true);
    button.set_hexpand(true);
    button.get_style_context()->add_class(raised ? "welcome-raised" : "welcome-outlined");
    if (raised) button.get_style_context()->add_class("suggested-action");
    return &button;
}

}  // namespace

// The selectors match the names and classes given to widgets in code, so renaming a widget
// silently drops its style. The @mv_ colours have to be defined by another style sheet in use.
// Besides the welcome card, the rules cover the tour card and the user guide.
const char* style_sheets::shellExtras() {
    return R"css(
#welcome-scroller, #welcome-scroller viewport, #tour-card viewport {
  background: transparent; border: none;
}
#welcome-card {
  background-color: alpha(@mv_surface, 0.95); color: @mv_text_primary;
  border-radius: 16px; padding: 28px 32px;
  box-shadow: 0 3px 10px rgba(0,0,0,0.10);
}
#welcome-card.dark { box-shadow: 0 3px 10px rgba(0,0,0,0.5); }
#welcome-title { font-size: 26px; font-weight: bold; }
#welcome-subtitle { color: @mv_text_secondary; font-size: 15px; }
#welcome-card button { padding: 8px 14px; }
#welcome-card button.welcome-outlined { background-image: none; background-color: transparent;
  border: 1px solid @mv_border; color: @mv_text_primary; }
#welcome-card button.welcome-outlined:hover { background-color: alpha(@mv_accent, 0.08); }
#welcome-recent-title { font-weight: 600; }
#welcome-recent-list { border: 1px solid @mv_border; border-radius: 8px; }
#welcome-recent-list separator { background-color: @mv_border; min-height: 1px; }
#welcome-recent-list button { border: none; background: transparent; border-radius: 0; padding: 6px 10px; }
#welcome-recent-list button:hover { background-color: alpha(@mv_accent, 0.08); }
.welcome-recent-path { color: @mv_text_secondary; font-size: smaller; }
.welcome-muted { color: @mv_text_secondary; font-size: smaller; }
#welcome-licences { border: none; background: transparent; padding: 0; color: @mv_text_secondary; font-size: smaller; }
#welcome-logo-fallback { color: @mv_accent; }
#tour-card { background-color: @mv_text_primary; color: @mv_surface; border-radius: 12px; }
#tour-card label { color: @mv_surface; }
#tour-card .tour-counter { font-size: smaller; opacity: 0.7; }
#tour-card .tour-title { font-weight: 600; font-size: 16px; }
#tour-card button.tour-secondary { background: transparent; background-image: none; border: none;
  box-shadow: none; color: @mv_surface; }
#tour-card button.tour-secondary label { color: @mv_surface; }
#tour-card button.tour-primary { background-image: none; background-color: @mv_accent; color: @mv_on_accent; border: none; }
#tour-card button.tour-primary label { color: @mv_on_accent; }
.guide-quote { background-color: @mv_accent_soft; border-left: 3px solid @mv_accent; padding: 8px 12px; }
.guide-table { border: 1px solid @mv_border; }
.guide-table .guide-cell { border-right: 1px solid @mv_border; border-bottom: 1px solid @mv_border; padding: 4px 8px; }
.guide-table .guide-header { background-color: @mv_surface_muted; }
#user-guide-dialog, #user-guide-dialog textview text { background-color: @mv_surface; color: @mv_text_primary; }
#user-guide-title { font-weight: 600; font-size: 16px; }
)css";
}

// ---- Background ----

WelcomeBackground::WelcomeBackground(std::shared_ptr<KeyValueStore> store, HttpClient* http, std::string apiBase,
                                     std::string cacheFolder) {
    set_name("welcome-background");
    set_hexpand(true);
    set_vexpand(true);
    // Without a client or a store, _sync and _cache stay empty, currentAddress gives none and the
    // widget paints the gradient alone.
    if (http == nullptr || !store) {
        return;
    }
    _sync = std::make_shared<WelcomeBackgroundSync>(std::move(store), *http, std::move(apiBase));
    _cache = std::make_shared<WelcomeImageCache>(
        *http, cacheFolder.empty() ? WelcomeImageCache::defaultFolder() : std::move(cacheFolder));
    // Set before init, so a change announced during init already reaches _showCurrent.
    _sync->onChanged = [this] { _showCurrent(); };
    _sync->init();
    // The flows hold the sync and the cache: the screen may go while a request is out.
    auto flow = [](std::shared_ptr<bool> stillShown, std::shared_ptr<WelcomeBackgroundSync> syncer,
                   std::shared_ptr<WelcomeImageCache> images) -> Task<void> {
        auto syncing = syncer->sync([stillShown] { return *stillShown; });
        const auto urls = co_await syncing;
        // The screen may have gone during the wait; no pre-fetch is started then.
        if (!*stillShown) co_return;
        // Pre-fetches run side by side and nobody waits for them; each stops once the screen went.
        for (const auto& url : urls) {
            // The lambda captures nothing on purpose: captures live in the lambda object, which
            // ends with this loop pass, while parameters are kept in the coroutine's own frame
            // until it finishes.
            auto prefetch = [](std::shared_ptr<bool> on, std::shared_ptr<WelcomeImageCache> imageCache,
                               std::string address) -> Task<void> {
                if (!*on) co_return;
                auto fetching = imageCache->fetch(address);
                co_await fetching;
            };
            // The empty handler ignores the outcome, so one failed pre-fetch does not disturb the
            // others.
            startTask(prefetch(stillShown, images, url), [](TaskOutcome<void>) {});
        }
    };
    startTask(flow(_alive, _sync, _cache), [](TaskOutcome<void>) {});
}

// Clearing the shared flag tells running flows not to use their pointer to this widget any more.
// The tick callback captures that pointer too, so a fade still under way is removed here.
WelcomeBackground::~WelcomeBackground() {
    *_alive = false;
    removeTickCallback(*this, _tick);
}

std::optional<std::string> WelcomeBackground::currentAddress() const {
    return _sync ? _sync->current() : std::nullopt;
}

// Reads the size with gdk_pixbuf_get_file_info before decoding, so an oversized picture is turned
// away without its pixels being unpacked. Each side is checked by itself, and a side of exactly
// maxImageSide is accepted. An unknown format, an empty size or a failed decode all give an empty
// pointer, which the caller treats as no picture.
Glib::RefPtr<Gdk::Pixbuf> WelcomeBackground::decodeCapped(const std::string& path) {
    int width = 0;
    int height = 0;
    if (gdk_pixbuf_get_file_info(path.c_str(), &width, &height) == nullptr || width <= 0 || height <= 0 ||
        width > WelcomeBackgroundSync::maxImageSide || height > WelcomeBackgroundSync::maxImageSide) {
        return {};
    }
    try {
        return Gdk::Pixbuf::create_from_file(path);
    } catch (const Glib::Error&) {
        return {};
    }
}

// Drops the old picture at once, so the plain gradient shows until the new one has been fetched
// and decoded. With no address it stays that way.
void WelcomeBackground::_showCurrent() {
    _picture.reset();
    queue_draw();
    const auto address = currentAddress();
    if (!address || !_cache) return;
    // Takes the widget as a bare pointer beside the shared flag: self may be used only after the
    // flag has been checked, and again after each wait.
    auto flow = [](std::shared_ptr<bool> stillAlive, std::shared_ptr<WelcomeImageCache> images, std::string url,
                   WelcomeBackground* self) -> Task<void> {
        if (!*stillAlive) co_return;
        auto fetching = images->fetch(url);
        const auto path = co_await fetching;
        // The address may have changed during the fetch. Comparing it with the current one keeps a
        // slow, outdated download from replacing the picture of a later call.
        if (!*stillAlive || !path || self->currentAddress() != url) co_return;
        self->_picture = decodeCapped(*path);
        if (!self->_picture) co_return;
        // Restarted for each picture, even when a tick callback is still running. That callback
        // then serves the new fade: if it began at 0 ms and the next picture arrives at 300 ms, it
        // runs on until just after 700 ms.
        self->_fadeStart = g_get_monotonic_time();
        if (self->_tick == 0) {
            self->_tick = self->add_tick_callback([self](const Glib::RefPtr<Gdk::FrameClock>&) {
                self->queue_draw();
                // The monotonic clock counts microseconds, so the fade lasts 0.4 s; on_draw
                // divides by the same number, and the two must change together.
                if (g_get_monotonic_time() - self->_fadeStart > 400000) {
                    // Returning false makes GTK remove the callback. Setting the id to 0 first
                    // lets the next picture add a new one and keeps the destructor from removing
                    // an id that is gone.
                    self->_tick = 0;
                    return false;
                }
                return true;
            });
        }
        self->queue_draw();
    };
    startTask(flow(_alive, _cache, *address, this), [](TaskOutcome<void>) {});
}

// Paints the gradient on every draw and lays the picture over it, so a picture that is missing,
// half faded or partly transparent still has a background. The theme is examined anew each time,
// so a redraw after a theme change picks the other set of colours.
bool WelcomeBackground::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    _dark = isDarkTheme(get_style_context());
    const char* light[] = {"#E3F2FD", "#C5CAE9", "#F3E5F5"};
    const char* dark[] = {"#212121", "#263238", "#424242"};
    auto gradient = Cairo::LinearGradient::create(0, 0, width, height);
    for (int i = 0; i < 3; ++i) {
        Gdk::RGBA colour(_dark ? dark[i] : light[i]);
        // The three colours sit at 0, 0.5 and 1 along the diagonal from the top left to the bottom
        // right corner.
        gradient->add_color_stop_rgb(i / 2.0, colour.get_red(), colour.get_green(), colour.get_blue());
    }
    cr->set_source(gradient);
    cr->paint();
    if (_picture && width > 0 && height > 0) {
        // The larger ratio makes the picture cover the whole area, cutting off what sticks out. A
        // 500 x 500 picture in a 1000 x 800 widget has ratios 2 and 1.6, so it is drawn 1000 x
        // 1000 and moved up by 100 to stay centred.
        const double scale = std::max(width / _picture->get_width(), height / _picture->get_height());
        const double drawnWidth = _picture->get_width() * scale;
        const double drawnHeight = _picture->get_height() * scale;
        // The opacity follows the time since the fade began: 100 ms gives 0.25, and it stays at 1
        // after 400 ms.
        const double progress =
            std::clamp(static_cast<double>(g_get_monotonic_time() - _fadeStart) / 400000.0, 0.0, 1.0);
        cr->save();
        cr->rectangle(0, 0, width, height);
        cr->clip();
        // The offsets are in widget units, so the move has to come before the scaling; after it,
        // an offset of -100 at scale 2 would become -200.
        cr->translate((width - drawnWidth) / 2, (height - drawnHeight) / 2);
        cr->scale(scale, scale);
        Gdk::Cairo::set_source_pixbuf(cr, _picture, 0, 0);
        cr->paint_with_alpha(progress);
        cr->restore();
    }
    return true;
}

// ---- Screen ----

WelcomeScreen::WelcomeScreen(Options options)
    : _model(std::make_shared<WelcomeScreenModel>(options.environment)),
      _background(options.store, options.http, options.apiBase, options.cacheFolder) {
    installProgramStyles();
    set_name("welcome-screen");
    // The background is the overlay's main child; the logo and the scroller are added as overlays
    // and so lie above it.
    add(_background);

    const std::string logoPath = options.environment.assetsDirectory + "/media/logo_transparent.png";
    try {
        _logoSource = Gdk::Pixbuf::create_from_file(logoPath);
        _logoLoaded = true;
    } catch (const std::exception& error) {
        ErrorLogger::logError(WelcomeScreenModel::logComponent, "loadLogoAsset", std::make_exception_ptr(error));
    } catch (const Glib::Error& error) {
        // In the glibmm used with GTK 3, Glib::Error does not derive from std::exception, so it
        // needs a handler of its own and is wrapped before logging. A failure is not fatal: the
        // themed icon below takes the logo's place.
        ErrorLogger::logError(WelcomeScreenModel::logComponent, "loadLogoAsset",
                              std::make_exception_ptr(std::runtime_error(error.what())));
    }
    if (!_logoLoaded) {
        _logo.set_from_icon_name("x-office-calendar-symbolic", Gtk::ICON_SIZE_DIALOG);
        _logo.set_pixel_size(64);
        _logo.set_name("welcome-logo-fallback");
    } else {
        _logo.set_name("welcome-logo");
    }
    _logo.set_halign(Gtk::ALIGN_START);
    _logo.set_valign(Gtk::ALIGN_START);
    _logo.set_margin_start(logoMargin);
    _logo.set_margin_top(logoMargin);
    add_overlay(_logo);
    // Lets clicks on the logo pass through to what lies beneath it.
    set_overlay_pass_through(_logo, true);

    _card.set_name("welcome-card");
    // Room for the drop shadow inside the scrolling area.
    for (const auto side : {&Gtk::Widget::set_margin_start, &Gtk::Widget::set_margin_end, &Gtk::Widget::set_margin_top,
                            &Gtk::Widget::set_margin_bottom}) {
        (_card.*side)(cardMargin);
    }
    _title.set_text("Morvalen Timetable");
    _title.set_name("welcome-title");
    _subtitle.set_name("welcome-subtitle");
    _card.pack_start(_title, false, false);
    _card.pack_start(_subtitle, false, false, 0);
    _subtitle.set_margin_bottom(12);
    _card.pack_start(*makeCommand(_openFile, "welcome-open-file", "document-open-symbolic", true), false, false);
    _card.pack_start(*makeCommand(_newDocument, "welcome-new-document", "list-add-symbolic", false), false, false);
    _card.pack_start(*makeCommand(_quickSetup, "welcome-quick-setup", "starred-symbolic", false), false, false);
    _card.pack_start(*makeCommand(_demo, "welcome-open-demo", "user-home-symbolic", false), false, false);
    _card.pack_start(*makeCommand(_restore, "welcome-restore-session", "edit-undo-symbolic", false), false, false);
    _recentTitle.set_name("welcome-recent-title");
    _recentTitle.set_halign(Gtk::ALIGN_START);
    _clear.set_name("welcome-clear-recent");
    _clear.set_relief(Gtk::RELIEF_NONE);
    _recentHeader.pack_start(_recentTitle, true, true);
    _recentHeader.pack_end(_clear, false, false);
    _recentHeader.set_margin_top(12);
    _recentList.set_name("welcome-recent-list");
    _card.pack_start(_recentHeader, false, false);
    _card.pack_start(_recentList, false, false);
    _versionLabel.set_name("welcome-version");
    _versionLabel.get_style_context()->add_class("welcome-muted");
    _versionLabel.set_margin_top(12);
    _copyright.set_name("welcome-copyright");
    _copyright.get_style_context()->add_class("welcome-muted");
    _copyright.set_line_wrap(true);
    _copyright.set_justify(Gtk::JUSTIFY_CENTER);
    _licences.set_name("welcome-licences");
    _licences.set_relief(Gtk::RELIEF_NONE);
    _licences.set_halign(Gtk::ALIGN_CENTER);
    _card.pack_start(_versionLabel, false, false);
    _card.pack_start(_copyright, false, false);
    _card.pack_start(_licences, false, false);

    _scroller.set_name("welcome-scroller");
    // There is no horizontal scrolling, so the contents have to fit the card's width; the long
    // paths in the recent list are shortened for that reason.
    _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The scroller grows with the card and begins to scroll only at the maximum height set in
    // on_size_allocate.
    _scroller.set_propagate_natural_height(true);
    _scroller.set_halign(Gtk::ALIGN_CENTER);
    _scroller.set_valign(Gtk::ALIGN_CENTER);
    _scroller.set_margin_top(16);
    _scroller.set_margin_bottom(16);
    _scroller.add(_card);
    add_overlay(_scroller);
    show_all();
    // These must come after show_all: set earlier, they would make it skip the three widgets and
    // leave their children hidden. From here on a show_all from outside cannot reveal them, and
    // their visibility is decided by _rebuild and the listener below.
    _recentHeader.set_no_show_all(true);
    _recentList.set_no_show_all(true);
    _restore.set_no_show_all(true);

    // The handlers can hold a plain pointer because the screen owns both the buttons and a share
    // of the model. A flow once started keeps the model alive by itself.
    auto* model = _model.get();
    _openFile.signal_clicked().connect([model] { startTask(model->openFile()); });
    _newDocument.signal_clicked().connect([model] { startTask(model->newDocument()); });
    _quickSetup.signal_clicked().connect([model] { startTask(model->quickSchoolSetup()); });
    _demo.signal_clicked().connect([model] { startTask(model->openDemoSchool()); });
    _restore.signal_clicked().connect([model] { startTask(model->restoreLastSession()); });
    _clear.signal_clicked().connect([model] { startTask(model->clearRecentFiles()); });
    _licences.signal_clicked().connect([model] { model->showLicenses(); });
    _modelConnection = _model->addListener([this] { _rebuild(); });
    // A change in the environment can only affect whether there is a session to restore, as far as
    // this screen is concerned, so one button is updated and the rows are left alone.
    if (options.environment.gui != nullptr) {
        _guiConnection =
            options.environment.gui->addListener([this] { _restore.set_visible(_model->hasSessionToRestore()); });
    }
    // Fills in the texts now; the model has not been started yet and would otherwise notify too
    // late for the first display.
    _rebuild();
    // After the screen is on screen: the recovery dialog must not come up before it.
    Glib::signal_idle().connect(sigc::mem_fun(*this, &WelcomeScreen::_startModel));
}

// Returning false removes the idle callback, so the model is started once. Because it is connected
// through mem_fun, the callback is dropped if the screen is destroyed first.
bool WelcomeScreen::_startModel() {
    _model->start();
    return false;
}

// A running flow can keep the model alive beyond the screen. The model is therefore told first
// that it is no longer shown, and then both listeners, which capture this screen, are
// disconnected.
WelcomeScreen::~WelcomeScreen() {
    _model->setShown(false);
    _modelConnection.disconnect();
    _guiConnection.disconnect();
}

// The pointers are valid only until the next _rebuild, which destroys the rows and makes new ones.
std::vector<Gtk::Button*> WelcomeScreen::recentRows() {
    return _recentRows;
}

// Brings the whole card in line with the model and the current language. It may run any number of
// times: texts are overwritten, and the recent list is emptied and built again from the start.
void WelcomeScreen::_rebuild() {
    const S texts = appStrings();
    _subtitle.set_text(texts.welcomeScreenSubtitle());
    _openFile.set_label(texts.welcomeScreenOpenFile());
    _newDocument.set_label(texts.welcomeScreenNewDocument());
    _quickSetup.set_label(texts.welcomeScreenQuickSetup());
    _demo.set_label(texts.welcomeScreenOpenDemo());
    _restore.set_label(texts.welcomeScreenRestoreLastSession());
    _restore.set_visible(_model->hasSessionToRestore());
    _recentTitle.set_text(texts.welcomeScreenRecentFiles());
    _clear.set_label(texts.welcomeScreenClear());
    _versionLabel.set_text(texts.welcomeScreenVersion(_model->version()));
    _copyright.set_text(texts.welcomeScreenCopyright());
    // The underline needs markup, which goes onto the button's inner label, as set_label takes
    // plain text. If there is no label child yet, set_label creates one first. Escaping keeps a
    // character such as & in the text from breaking the markup.
    if (auto* label = dynamic_cast<Gtk::Label*>(_licences.get_child())) {
        label->set_markup("<u>" + Glib::Markup::escape_text(texts.welcomeScreenOssLicenses()) + "</u>");
    } else {
        _licences.set_label(texts.welcomeScreenOssLicenses());
        if (auto* made = dynamic_cast<Gtk::Label*>(_licences.get_child())) {
            made->set_markup("<u>" + Glib::Markup::escape_text(texts.welcomeScreenOssLicenses()) + "</u>");
        }
    }

    // _recentWidgets owns the rows and the separators, while _recentRows only points to the rows,
    // so both lists are cleared together.
    for (auto& widget : _recentWidgets) {
        if (widget->get_parent() == &_recentList) _recentList.remove(*widget);
    }
    _recentWidgets.clear();
    _recentRows.clear();
    const auto& files = _model->recentFiles();
    auto* model = _model.get();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Copied because the click handler keeps it, while the model's list may change before the
        // click.
        const std::string path = files[i];
        // Separators go between rows only: three files give two separators and five widgets in
        // all.
        if (i > 0) {
            auto separator = std::make_unique<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
            _recentList.pack_start(*separator, false, false);
            separator->show();
            _recentWidgets.push_back(std::move(separator));
        }
        auto row = std::make_unique<Gtk::Button>();
        row->set_name("welcome-recent-row");
        row->set_relief(Gtk::RELIEF_NONE);
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        auto* icon = Gtk::manage(new Gtk::Image());
        icon->set_from_icon_name("text-x-generic-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
        auto* texts2 = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        const auto slash = path.rfind('/');
        auto* name = Gtk::manage(new Gtk::Label(slash == std::string::npos ? path : path.substr(slash + 1)));
        name->set_halign(Gtk::ALIGN_START);
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        auto* whole = Gtk::manage(new Gtk::Label(path));
        whole->set_halign(Gtk::ALIGN_FILL);
        whole->set_xalign(0);
        whole->set_ellipsize(Pango::ELLIPSIZE_END);
        whole->set_single_line_mode(true);
        // A tiny natural width keeps a long path from widening the card. The label still fills the
        // row through its expand and fill settings, and the text is cut with an ellipsis where the
        // row ends.
        whole->set_max_width_chars(1);
        whole->set_hexpand(true);
        whole->get_style_context()->add_class("welcome-recent-path");
        texts2->pack_start(*name, false, false);
        texts2->pack_start(*whole, false, false);
        box->pack_start(*icon, false, false);
        box->pack_start(*texts2, true, true);
        row->add(*box);
        row->signal_clicked().connect([model, path] { startTask(model->openRecentFile(path)); });
        _recentList.pack_start(*row, false, false);
        // New widgets start hidden, and the list itself is closed to show_all, so each row is
        // shown here with its contents.
        row->show_all();
        // The plain pointer has to be taken before the row is moved into _recentWidgets, which
        // leaves the local pointer empty.
        _recentRows.push_back(row.get());
        _recentWidgets.push_back(std::move(row));
    }
    // Without recent files both the heading with its clear button and the list's empty frame
    // disappear.
    _recentHeader.set_visible(!files.empty());
    _recentList.set_visible(!files.empty());
    // The class selects the stronger shadow in the style sheet. It is refreshed only when _rebuild
    // runs.
    if (isDarkTheme(get_style_context())) {
        _card.get_style_context()->add_class("dark");
    } else {
        _card.get_style_context()->remove_class("dark");
    }
}

// Leaves 32 pixels beside the card and stops at 600: a width of 1000 gives 600, 400 gives 368, and
// 20 gives 0 instead of a negative size.
int WelcomeScreen::cardWidthFor(int width) {
    return std::max(0, std::min(600, width - 32));
}

// Takes the smaller of 30 % of the width and the free space left of the card. At 1000 the card's
// edge is at 200 + 16 = 216, leaving 216 - 10 - 16 = 190, which is below 300 and wins. At 680 only
// 56 - 26 = 30 remain, less than smallestLogo, so the result is 0 and the logo is hidden.
int WelcomeScreen::logoSideFor(int width) {
    const int cardLeft = (width - cardWidthFor(width)) / 2 + cardMargin;
    const int side = std::min(static_cast<int>(std::lround(width * 0.3)), cardLeft - logoMargin - logoGap);
    return side < smallestLogo ? 0 : side;
}

void WelcomeScreen::_sizeLogo(int width) {
    if (!_logoLoaded) return;
    const int side = logoSideFor(width);
    // Allocation happens often, and changing the image asks for another layout; stopping at an
    // unchanged side avoids needless scaling and repeated layouts.
    if (side == _logoSide) return;
    _logoSide = side;
    _logo.set_visible(side > 0);
    // Scales from the untouched source each time, so repeated resizing does not add up to a
    // blurred logo.
    if (side > 0) _logo.set(_logoSource->scale_simple(side, side, Gdk::INTERP_BILINEAR));
}

// Derives the card's width, the scroller's height limit and the logo's side from the space
// granted, and does so before the base class lays out the children. The width request is renewed
// only when it changes, since each new request queues another layout.
void WelcomeScreen::on_size_allocate(Gtk::Allocation& allocation) {
    const int cardWidth = cardWidthFor(allocation.get_width());
    if (cardWidth != _cardWidth) {
        _cardWidth = cardWidth;
        _scroller.set_size_request(cardWidth, -1);
    }
    // The 32 are the scroller's top and bottom margins of 16 each, so a height of 600 allows 568.
    // The lower bound matters because GTK reads -1 as no limit, which a height of 31 would
    // otherwise produce.
    _scroller.set_max_content_height(std::max(1, allocation.get_height() - 32));
    _sizeLogo(allocation.get_width());
    Gtk::Overlay::on_size_allocate(allocation);
}

}  // namespace morvalen
