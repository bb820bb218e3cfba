#include "ui/widgets/choice_button.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/menuitem.h>

#include <algorithm>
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

bool ChoiceButton::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    Gtk::Button::on_draw(context);
    // The arrow sits in the room the label leaves at its end, inside the button's padding.
    const Gtk::Allocation button = get_allocation();
    const Gtk::Allocation text = _label.get_allocation();
    const int x = text.get_x() - button.get_x() + text.get_width() + choiceArrowGap;
    const int y = (button.get_height() - choiceArrowSize) / 2;
    drawThemeIcon(*this, "pan-down-symbolic", choiceArrowSize, context, x, y);
    return false;
}

}  // namespace morvalen
