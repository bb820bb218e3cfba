/*
 * Turns a colour set into one style sheet and keeps that sheet on the default screen in step with
 * the desktop's light or dark preference. At construction and at each watched change of setting,
 * the preference is worked out afresh, the sheet's text is rebuilt and the scrollbar spacing is
 * read again. A call to apply ends this following and fixes the mode by hand. One provider stays
 * on the screen throughout and is only reloaded, so its place among the other sheets does not
 * change.
 */
#include "ui/theme/theme_provider.h"

#include <gtkmm.h>

#include <functional>

namespace morvalen {

namespace {

// A scrolled pane reads its scrollbar spacing, a style property, at every size request,
// allocation and draw, and each read walks the style sheets for the pane's place in the widget
// tree: with a few panes in each of ten document windows that is a good part of every layout.
// The spacing comes from the theme alone (no sheet of ours sets it), so it is read once per theme
// and handed to the pane's class, which the toolkit then reads instead.
void pinScrolledWindowSpacing() {
    // The new widget has a floating reference; sinking it makes it ours, so the probe outlives
    // gtk_widget_destroy and is freed by the unref. Building it also creates the class that pin
    // starts from.
    GtkWidget* probe = gtk_scrolled_window_new(nullptr, nullptr);
    g_object_ref_sink(probe);
    gint spacing = 0;
    // Read from the style, not from the class field, so a value pinned by an earlier call does not
    // come back after a theme change.
    gtk_widget_style_get(probe, "scrollbar-spacing", &spacing, nullptr);
    gtk_widget_destroy(probe);
    g_object_unref(probe);
    // Classes made later copy their parent's; those made already are set one by one.
    const std::function<void(GType)> pin = [&](GType type) {
        // Peeking creates no class: a type not used yet gives null and is skipped, to copy the
        // pinned value from its parent later.
        if (auto* klass = static_cast<GtkScrolledWindowClass*>(g_type_class_peek(type))) {
            klass->scrollbar_spacing = spacing;
        }
        guint count = 0;
        // The array belongs to the caller, hence the g_free after the recursion.
        GType* children = g_type_children(type, &count);
        for (guint i = 0; i < count; ++i) pin(children[i]);
        g_free(children);
    };
    pin(GTK_TYPE_SCROLLED_WINDOW);
}

}  // namespace

// Writes the colour definitions first, then rules that refer to them by name, so switching between
// light and dark needs only a new text. The definitions also serve the program's other sheets on
// the same screen: a name dropped here breaks their rules too.
std::string themeCss(const AppColors& c) {
    std::string css;
    const auto define = [&](const char* name, const Rgba& colour) {
        css += std::string("@define-color ") + name + " " + colour.css() + ";\n";
    };
    define("mv_background", c.background);
    define("mv_surface", c.surface);
    define("mv_surface_muted", c.surfaceMuted);
    define("mv_border", c.border);
    define("mv_text_primary", c.textPrimary);
    define("mv_text_secondary", c.textSecondary);
    define("mv_accent", c.accent);
    define("mv_accent_soft", c.accentSoft);
    define("mv_danger", c.danger);
    define("mv_warning", c.warning);
    define("mv_success", c.success);
    define("mv_info", c.info);
    // Text on accent and danger fills is computed from the fill itself, so it changes along with
    // that colour.
    define("mv_on_accent", readableOn(c.accent));
    define("mv_on_danger", readableOn(c.danger));
    // In mix, the factor is the share of the second colour: the session banner at 0.85 is 15 %
    // danger and 85 % surface. A shade factor above 1 lightens and one below 1 darkens. The action
    // buttons clear background-image because a desktop theme's gradient would otherwise cover
    // their background colour.
    css += R"css(
#splash, #blank-frame, #spinner-page, #placeholder-page, #sign-in-host {
  background-color: @mv_surface; color: @mv_text_primary;
  transition: background-color 200ms ease-in-out, color 200ms ease-in-out;
}
#splash { border: 4px solid #FF9800; }
#splash image.missing { color: @mv_text_secondary; }
#main-screen {
  background-color: @mv_background; color: @mv_text_primary;
  transition: background-color 200ms ease-in-out, color 200ms ease-in-out;
}
#placeholder-page label { color: @mv_text_secondary; }
.toast {
  background-color: @mv_surface; color: @mv_text_primary;
  border: 1px solid @mv_border; border-radius: 8px; padding: 10px 12px;
  box-shadow: 0 4px 14px rgba(0,0,0,0.18); margin: 16px;
}
.toast .toast-title { font-weight: 600; }
.toast .toast-description { font-size: smaller; color: @mv_text_secondary; }
.toast .toast-icon.success { color: @mv_success; }
.toast .toast-icon.info { color: @mv_info; }
.toast .toast-icon.warning { color: @mv_warning; }
.toast .toast-icon.error { color: @mv_danger; }
.toast button { padding: 2px; min-width: 20px; min-height: 20px; }
#canvas-work-area { background-color: @mv_background; }
menu separator { min-height: 1px; margin: 4px 0; background-color: @mv_border; }
/* The sub-window and its title bar draw these backgrounds and this border themselves, with the
   8-pixel corners in pieces; the frame inside keeps the border's pixel free. */
.sub-window {
  background-color: @mv_surface; color: @mv_text_primary;
  border: 1px solid @mv_border;
}
.sub-window-frame { padding: 1px; }
.sub-window-title-bar {
  background-color: @mv_surface_muted; color: @mv_text_secondary;
  transition: background-color 200ms ease-in-out, color 200ms ease-in-out;
}
.sub-window-title-bar.active { background-color: @mv_accent; color: @mv_on_accent; }
.sub-window-title-bar label { font-size: 14px; font-weight: 500; color: inherit; }
.sub-window-title-bar button { color: inherit; padding: 2px; min-width: 24px; min-height: 24px; }
.sub-window-title-bar button image { color: inherit; }
/* Nothing inside a document window animates its style: the widgets of a window just shown change
   state and class as they settle, and each change would restyle and lay out the window again at
   every frame of a 200-300 ms transition, for every window opening beside it. */
#document-window-content, #document-window-content * { transition: none; }
.tree-panel { border-right: 1px solid @mv_border; background-color: @mv_surface_muted; }
.canvas-place { background-color: @mv_surface; }
#canvas-toolbar-place { min-height: 48px; background-color: @mv_surface; border-bottom: 1px solid @mv_border; }
#problems-rail-place { min-width: 48px; background-color: @mv_surface; border-left: 1px solid @mv_border; }
#welcome-place { background-color: @mv_background; }
#content-error .error-icon, #content-error .error-title { color: @mv_danger; }
#content-error .error-detail { font-size: smaller; }
#update-strip { background-color: @mv_accent_soft; color: @mv_text_primary; padding: 6px 12px; }
#session-ended-banner {
  background-color: mix(@mv_danger, @mv_surface, 0.85); color: @mv_text_primary; padding: 6px 12px;
}
#session-ended-banner image { color: @mv_danger; }
button.suggested-action {
  background-image: none; background-color: @mv_accent; border-color: shade(@mv_accent, 0.8);
  color: @mv_on_accent; text-shadow: none; -gtk-icon-shadow: none;
}
button.suggested-action:hover { background-color: shade(@mv_accent, 1.08); }
button.suggested-action:active, button.suggested-action:checked { background-color: shade(@mv_accent, 0.9); }
button.suggested-action label, button.suggested-action image { color: @mv_on_accent; }
button.suggested-action:disabled { background-color: alpha(@mv_accent, 0.45); }
button.suggested-action:disabled label, button.suggested-action:disabled image { color: alpha(@mv_on_accent, 0.7); }
button.destructive-action {
  background-image: none; background-color: @mv_danger; border-color: shade(@mv_danger, 0.8);
  color: @mv_on_danger; text-shadow: none; -gtk-icon-shadow: none;
}
button.destructive-action:hover { background-color: shade(@mv_danger, 1.08); }
button.destructive-action:active, button.destructive-action:checked { background-color: shade(@mv_danger, 0.9); }
button.destructive-action label, button.destructive-action image { color: @mv_on_danger; }
button.destructive-action:disabled { background-color: alpha(@mv_danger, 0.45); }
button.destructive-action:disabled label, button.destructive-action:disabled image { color: alpha(@mv_on_danger, 0.7); }
)css";
    return css;
}

// Empty connections are harmless: disconnecting one that was never made does nothing, so the
// destructor and apply cut all three unconditionally.
struct ThemeProvider::Impl {
    Glib::RefPtr<Gtk::CssProvider> provider = Gtk::CssProvider::create();
    sigc::connection followDarkSetting;
    sigc::connection followThemeName;
    // Kept as a member because the colour-scheme handler is lost once its settings object is
    // released.
    Glib::RefPtr<Gio::Settings> desktopInterface;
    sigc::connection followColorScheme;
};

namespace {

// Gives the desktop's interface settings, or an empty reference where the schema or its
// color-scheme key is absent. Both are checked beforehand because GSettings ends the program,
// rather than reporting an error, on an unknown schema or key.
Glib::RefPtr<Gio::Settings> desktopInterfaceSettings() {
    auto source = Gio::SettingsSchemaSource::get_default();
    if (!source || !source->lookup("org.gnome.desktop.interface", true)) {
        return {};
    }
    auto settings = Gio::Settings::create("org.gnome.desktop.interface");
    for (const auto& key : settings->list_keys()) {
        if (key == "color-scheme") {
            return settings;
        }
    }
    return {};
}

}  // namespace

// Asks several sources in turn, and the first that says dark decides. Any other answer only passes
// the question on: with color-scheme at "default" and a theme named "Adwaita-dark", the last check
// still returns true.
bool ThemeProvider::desktopPrefersDark() {
    if (const auto settings = desktopInterfaceSettings()) {
        if (settings->get_string("color-scheme") == "prefer-dark") {
            return true;
        }
    }
    const auto gtk = Gtk::Settings::get_default();
    if (!gtk) {
        return false;
    }
    // apply writes this same property, so while its true stands this function answers true
    // whatever the desktop prefers.
    if (gtk->property_gtk_application_prefer_dark_theme().get_value()) {
        return true;
    }
    // GTK_THEME ("Adwaita:dark") overrides the theme without touching the settings.
    const Glib::ustring forced = Glib::getenv("GTK_THEME");
    if (forced.lowercase().find("dark") != Glib::ustring::npos) {
        return true;
    }
    const Glib::ustring theme = gtk->property_gtk_theme_name().get_value();
    // A match anywhere in the name counts, in any letter case.
    return theme.lowercase().find("dark") != Glib::ustring::npos;
}

// Needs GTK to be initialised and a default screen to exist. The provider goes on the screen while
// still empty; the first follow fills it.
ThemeProvider::ThemeProvider() : _impl(std::make_unique<Impl>()) {
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), _impl->provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Captures this, so its connections must be cut before the object goes. One desktop switch may
    // run it several times; each run reads the settings as they then are, so the last one stands.
    const auto follow = [this] {
        _dark = desktopPrefersDark();
        _impl->provider->load_from_data(themeCss(colors()));
        pinScrolledWindowSpacing();
    };
    follow();
    if (const auto gtk = Gtk::Settings::get_default()) {
        _impl->followDarkSetting = gtk->property_gtk_application_prefer_dark_theme().signal_changed().connect(follow);
        _impl->followThemeName = gtk->property_gtk_theme_name().signal_changed().connect(follow);
    }
    _impl->desktopInterface = desktopInterfaceSettings();
    if (_impl->desktopInterface) {
        _impl->followColorScheme =
            _impl->desktopInterface->signal_changed("color-scheme").connect([follow](const Glib::ustring&) {
                follow();
            });
    }
}

// The handlers go first, as they use this object. The screen holds its own reference to the
// provider, so without the explicit removal the rules would outlive the theme.
ThemeProvider::~ThemeProvider() {
    _impl->followDarkSetting.disconnect();
    _impl->followThemeName.disconnect();
    _impl->followColorScheme.disconnect();
    Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), _impl->provider);
}

// Disconnecting must come before the property is written: that write can signal a change, and
// follow would then replace the chosen mode with the desktop's. With color-scheme at
// "prefer-dark", apply(false) would end up dark again. Nothing reconnects afterwards, so later
// desktop changes are ignored.
void ThemeProvider::apply(bool dark) {
    _impl->followDarkSetting.disconnect();
    _impl->followThemeName.disconnect();
    _impl->followColorScheme.disconnect();
    _dark = dark;
    if (const auto gtk = Gtk::Settings::get_default()) {
        // Makes GTK pick the matching variant of the desktop theme, for the parts our sheet leaves
        // unstyled.
        gtk->property_gtk_application_prefer_dark_theme() = dark;
    }
    _impl->provider->load_from_data(themeCss(colors()));
    // Comes after the property write, since the other theme variant may bring a different spacing.
    pinScrolledWindowSpacing();
}

}  // namespace morvalen
