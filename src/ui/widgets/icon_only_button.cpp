#include "ui/widgets/icon_only_button.h"

#include <gtk/gtk.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace morvalen {
namespace {

// The theme's picture of a symbolic icon in one colour, kept for every button that shows it.
// The key holds what the picture depends on: the icon theme, the icon, its size and scale, and
// the style's foreground colour (the buttons show one-colour symbolic icons, painted in it).
using IconPictureKey = std::tuple<const void*, std::string, int, int, std::string>;

class IconPictureCache {
public:
    cairo_surface_t* find(const IconPictureKey& key) const {
        const auto it = _pictures.find(key);
        return it == _pictures.end() ? nullptr : it->second;
    }

    void keep(IconPictureKey key, cairo_surface_t* picture) {
        // A theme switched back and forth leaves pictures of old colours: the cache stays small.
        if (_pictures.size() >= 256) clear();
        _pictures.emplace(std::move(key), picture);
    }

    void clear() {
        for (auto& [key, picture] : _pictures) cairo_surface_destroy(picture);
        _pictures.clear();
    }

    // Another icon theme chosen in the settings keeps the screen's theme object: its pictures go.
    void watch(GtkIconTheme* theme) {
        if (std::find(_watched.begin(), _watched.end(), theme) != _watched.end()) return;
        _watched.push_back(theme);
        g_signal_connect(
            theme, "changed",
            G_CALLBACK(+[](GtkIconTheme*, gpointer cache) { static_cast<IconPictureCache*>(cache)->clear(); }), this);
    }

private:
    std::map<IconPictureKey, cairo_surface_t*> _pictures;
    std::vector<GtkIconTheme*> _watched;
};

// Kept for the whole run: the icon themes it watches outlive any order of teardown.
IconPictureCache& iconPictures() {
    static auto* cache = new IconPictureCache;
    return *cache;
}

std::string iconColourKey(GtkStyleContext* style) {
    GdkRGBA colour;
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &colour);
    gchar* text = gdk_rgba_to_string(&colour);
    std::string key = text;
    g_free(text);
    return key;
}

// The icon's picture for the button's style now, or null when the theme has no such icon.
cairo_surface_t* iconPicture(GtkWidget* widget, const std::string& name, int pixelSize) {
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    GtkIconTheme* theme = gtk_icon_theme_get_for_screen(gtk_widget_get_screen(widget));
    const int scale = gtk_widget_get_scale_factor(widget);
    IconPictureKey key{theme, name, pixelSize, scale, iconColourKey(style)};
    if (cairo_surface_t* found = iconPictures().find(key)) return found;
    iconPictures().watch(theme);
    GtkIconInfo* info =
        gtk_icon_theme_lookup_icon_for_scale(theme, name.c_str(), pixelSize, scale, GTK_ICON_LOOKUP_FORCE_SIZE);
    if (info == nullptr) return nullptr;
    GdkPixbuf* pixbuf = gtk_icon_info_load_symbolic_for_context(info, style, nullptr, nullptr);
    g_object_unref(info);
    if (pixbuf == nullptr) return nullptr;
    cairo_surface_t* picture = gdk_cairo_surface_create_from_pixbuf(pixbuf, scale, nullptr);
    g_object_unref(pixbuf);
    iconPictures().keep(std::move(key), picture);
    return picture;
}

}  // namespace

IconOnlyButton::IconOnlyButton(std::string iconName, int pixelSize)
    : _iconName(std::move(iconName)), _pixelSize(pixelSize) {
    get_style_context()->add_class("image-button");
}

int IconOnlyButton::_least(Gtk::Orientation orientation) const {
    GtkStyleContext* style = gtk_widget_get_style_context(const_cast<GtkWidget*>(GTK_WIDGET(gobj())));
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder padding, border, margin;
    gtk_style_context_get_padding(style, state, &padding);
    gtk_style_context_get_border(style, state, &border);
    gtk_style_context_get_margin(style, state, &margin);
    if (orientation == Gtk::ORIENTATION_HORIZONTAL) {
        return _pixelSize + padding.left + padding.right + border.left + border.right + margin.left + margin.right;
    }
    return _pixelSize + padding.top + padding.bottom + border.top + border.bottom + margin.top + margin.bottom;
}

// The button without a child measures its frame around the least content its style asks for;
// the icon makes the content at least its own size, as an image child would.
void IconOnlyButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Button::get_preferred_width_vfunc(minimum, natural);
    const int least = _least(Gtk::ORIENTATION_HORIZONTAL);
    minimum = std::max(minimum, least);
    natural = std::max(natural, least);
}

void IconOnlyButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::Button::get_preferred_height_vfunc(minimum, natural);
    const int least = _least(Gtk::ORIENTATION_VERTICAL);
    minimum = std::max(minimum, least);
    natural = std::max(natural, least);
}

void IconOnlyButton::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void IconOnlyButton::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

bool IconOnlyButton::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    Gtk::Button::on_draw(context);
    // Centred in the button, on whole pixels so the icon stays sharp.
    drawThemeIcon(*this, _iconName, _pixelSize, context, (get_allocated_width() - _pixelSize) / 2,
                  (get_allocated_height() - _pixelSize) / 2);
    return false;
}

void drawThemeIcon(Gtk::Widget& widget, const std::string& iconName, int pixelSize,
                   const Cairo::RefPtr<Cairo::Context>& context, int x, int y) {
    GtkWidget* native = widget.gobj();
    cairo_surface_t* picture = iconPicture(native, iconName, pixelSize);
    if (picture == nullptr) return;
    gtk_render_icon_surface(gtk_widget_get_style_context(native), context->cobj(), picture, x, y);
}

Gtk::Button* flatIconButton(const char* icon, const std::string& tooltip, const std::string& name,
                            const char* styleClass) {
    auto* button = Gtk::make_managed<IconOnlyButton>(icon);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->set_name(name);
    button->set_valign(Gtk::ALIGN_CENTER);
    if (styleClass != nullptr) button->get_style_context()->add_class(styleClass);
    return button;
}

}  // namespace morvalen
