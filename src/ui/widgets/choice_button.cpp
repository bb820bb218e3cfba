#include "ui/widgets/choice_button.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/menuitem.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "ui/widgets/icon_only_button.h"

namespace morvalen {
namespace {

constexpr int choiceArrowSize = 16;
constexpr int choiceArrowGap = 6;

Glib::ustring choiceMarkup(const ChoiceButton::Entry& entry) {
    const Glib::ustring escaped = Glib::Markup::escape_text(entry.label);
    return entry.italic ? "<i>" + escaped + "</i>" : escaped;
}

}  // namespace

ChoiceButton::ChoiceButton() {
    get_style_context()->add_class("combo");
    _label.set_xalign(0.0f);
    _label.set_ellipsize(Pango::ELLIPSIZE_END);
    _label.set_single_line_mode(true);
    // Room at the end for the arrow the button draws.
    _label.set_margin_end(choiceArrowSize + choiceArrowGap);
    _label.show();
    add(_label);
    if (auto accessible = get_accessible()) accessible->set_role(Atk::ROLE_COMBO_BOX);
}

ChoiceButton::~ChoiceButton() {
    if (_menu) _menu->detach();
}

void ChoiceButton::setEntries(std::vector<Entry> entries, int active) {
    if (entries != _entries) {
        _entries = std::move(entries);
        _menuStale = true;
    }
    setActive(active);
}

void ChoiceButton::setActive(int index) {
    _active = index >= 0 && index < static_cast<int>(_entries.size()) ? index : -1;
    _showActive();
}

void ChoiceButton::_showActive() {
    const Glib::ustring markup = _active >= 0 ? choiceMarkup(_entries[static_cast<std::size_t>(_active)]) : "";
    if (_label.get_label() != markup) _label.set_markup(markup);
}

void ChoiceButton::_choose(int index) {
    if (index < 0 || index >= static_cast<int>(_entries.size()) || index == _active) return;
    _active = index;
    _showActive();
    _chosen.emit(index);
}

void ChoiceButton::on_clicked() {
    Gtk::Button::on_clicked();
    // The click (or key) that opens the list: the menu takes its grab from it.
    GdkEvent* trigger = gtk_get_current_event();
    _open(trigger);
    if (trigger != nullptr) gdk_event_free(trigger);
}

void ChoiceButton::_open(const GdkEvent* trigger) {
    if (_entries.empty()) return;
    if (!_menu || _menuStale) {
        if (_menu) _menu->detach();
        _menu = std::make_unique<Gtk::Menu>();
        _menu->set_name(get_name() + "-choices");
        for (std::size_t i = 0; i < _entries.size(); ++i) {
            auto* item = Gtk::make_managed<Gtk::MenuItem>();
            auto* text = Gtk::make_managed<Gtk::Label>();
            text->set_markup(choiceMarkup(_entries[i]));
            text->set_xalign(0.0f);
            item->add(*text);
            const int index = static_cast<int>(i);
            // Chosen once the menu has closed, so a rebuild the choice starts replaces no open menu.
            item->signal_activate().connect([this, index] {
                Glib::signal_idle().connect_once([alive = std::weak_ptr<bool>(_alive), this, index] {
                    if (!alive.expired()) _choose(index);
                });
            });
            _menu->append(*item);
        }
        _menu->show_all();
        _menu->attach_to_widget(*this);
        _menuStale = false;
    }
    _menu->set_size_request(get_allocated_width(), -1);
    _menu->popup_at_widget(this, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, trigger);
    // The shown choice is the one under the keyboard when the list opens.
    const auto items = _menu->get_children();
    if (_active >= 0 && static_cast<std::size_t>(_active) < items.size()) {
        if (auto* item = dynamic_cast<Gtk::MenuItem*>(items[static_cast<std::size_t>(_active)])) {
            _menu->select_item(*item);
        }
    }
}

bool ChoiceButton::on_key_press_event(GdkEventKey* event) {
    const bool alt = (event->state & GDK_MOD1_MASK) != 0;
    const int last = static_cast<int>(_entries.size()) - 1;
    switch (event->keyval) {
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            if (alt) {
                _open(reinterpret_cast<GdkEvent*>(event));
            } else {
                _choose(_active < 0 ? 0 : std::min(_active + 1, last));
            }
            return true;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            _choose(_active < 0 ? last : std::max(_active - 1, 0));
            return true;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home:
            _choose(0);
            return true;
        case GDK_KEY_End:
        case GDK_KEY_KP_End:
            _choose(last);
            return true;
        default:
            return Gtk::Button::on_key_press_event(event);
    }
}

namespace {

// A choice button's box (its shadows, background and border), drawn once for every button of the
// same size and style: the box of a theme's button, with its gradient and soft shadow, costs
// several times the rest of the button to draw, and the options pages build their buttons again
// at each change. Keyed by the kind of surface drawn on (a box is copied within the same kind),
// its scale, the area the box covers and the button's computed style as the style context writes
// it out and the colours it gives, so a state, a class or a theme of other colours is another box.
using ChoiceBoxKey = std::tuple<int, double, int, int, int, int, std::string>;

std::map<ChoiceBoxKey, Cairo::RefPtr<Cairo::Surface>>& choiceBoxes() {
    static auto* boxes = new std::map<ChoiceBoxKey, Cairo::RefPtr<Cairo::Surface>>;
    return *boxes;
}

std::string choiceStyleText(const Glib::RefPtr<Gtk::StyleContext>& style) {
    // The node (its name, classes and state), the theme, and the values the box is drawn from
    // that the style context gives out; the gradient and shadows follow the theme and state.
    gchar* node = gtk_style_context_to_string(style->gobj(), GTK_STYLE_CONTEXT_PRINT_NONE);
    std::string look = node != nullptr ? node : "";
    g_free(node);
    gchar* theme = nullptr;
    gboolean dark = FALSE;
    if (GtkSettings* settings = gtk_settings_get_for_screen(gtk_style_context_get_screen(style->gobj()))) {
        g_object_get(settings, "gtk-theme-name", &theme, "gtk-application-prefer-dark-theme", &dark, nullptr);
    }
    look += std::string(theme != nullptr ? theme : "") + (dark ? ";dark;" : ";light;");
    g_free(theme);
    const auto state = static_cast<GtkStateFlags>(style->get_state());
    GdkRGBA* colours[6] = {};
    gtk_style_context_get(style->gobj(), state, "background-color", &colours[0], "border-top-color", &colours[1],
                          "border-right-color", &colours[2], "border-bottom-color", &colours[3], "border-left-color",
                          &colours[4], "outline-color", &colours[5], nullptr);
    for (GdkRGBA* colour : colours) {
        gchar* text = colour != nullptr ? gdk_rgba_to_string(colour) : nullptr;
        look += (text != nullptr ? text : "none") + std::string(";");
        g_free(text);
        if (colour != nullptr) gdk_rgba_free(colour);
    }
    GdkRGBA text;
    gtk_style_context_get_color(style->gobj(), state, &text);
    gchar* textColour = gdk_rgba_to_string(&text);
    look += std::string(textColour != nullptr ? textColour : "") + ";";
    g_free(textColour);
    GtkBorder border;
    gtk_style_context_get_border(style->gobj(), state, &border);
    gint radius = 0;
    gtk_style_context_get(style->gobj(), state, "border-radius", &radius, nullptr);
    for (const int value : {static_cast<int>(border.top), static_cast<int>(border.right),
                            static_cast<int>(border.bottom), static_cast<int>(border.left), static_cast<int>(radius)}) {
        look += std::to_string(value) + ";";
    }
    return look;
}

}  // namespace

void ChoiceButton::_drawBox(const Cairo::RefPtr<Cairo::Context>& context) {
    const auto style = get_style_context();
    const int width = get_allocated_width();
    const int height = get_allocated_height();
    // The box's shadow reaches beyond the button into its clip.
    const Gtk::Allocation allocation = get_allocation();
    const Gtk::Allocation clip = get_clip();
    const int left = clip.get_x() - allocation.get_x();
    const int top = clip.get_y() - allocation.get_y();
    const auto target = context->get_target();
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(target->cobj(), &scaleX, &scaleY);
    ChoiceBoxKey key{static_cast<int>(cairo_surface_get_type(target->cobj())),
                     scaleX,
                     width,
                     height,
                     clip.get_width(),
                     clip.get_height(),
                     choiceStyleText(style)};
    auto& boxes = choiceBoxes();
    auto found = boxes.find(key);
    if (found == boxes.end()) {
        // Themes and states switched back and forth leave old boxes: the cache stays bounded.
        if (boxes.size() >= 128) boxes.clear();
        auto surface = Cairo::Surface::create(target, Cairo::CONTENT_COLOR_ALPHA, clip.get_width(), clip.get_height());
        const auto boxContext = Cairo::Context::create(surface);
        style->render_background(boxContext, -left, -top, width, height);
        style->render_frame(boxContext, -left, -top, width, height);
        found = boxes.emplace(std::move(key), surface).first;
    }
    context->set_source(found->second, left, top);
    context->paint();
}

bool ChoiceButton::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    // What the button draws, with its box from the boxes drawn before: the box, the label, and
    // the focus ring over them.
    _drawBox(context);
    propagate_draw(_label, context);
    if (has_visible_focus())
        get_style_context()->render_focus(context, 0, 0, get_allocated_width(), get_allocated_height());
    // The arrow sits in the room the label leaves at its end, inside the button's padding.
    const Gtk::Allocation button = get_allocation();
    const Gtk::Allocation text = _label.get_allocation();
    const int x = text.get_x() - button.get_x() + text.get_width() + choiceArrowGap;
    const int y = (button.get_height() - choiceArrowSize) / 2;
    drawThemeIcon(*this, "pan-down-symbolic", choiceArrowSize, context, x, y);
    return false;
}

}  // namespace morvalen
