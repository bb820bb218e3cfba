/*
 * Draws a small icon button by hand and turns mouse, key and focus events into its look and its
 * action. The event handlers only set the hovered and pressed flags and ask for a redraw;
 * on_draw() reads the flags. Mouse release and the activating keys both end in runAction().
 */
#include "ui/widgets/row_action_icon.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/stylecontext.h>

#include <utility>

#include "ui/board/box_painter.h"
#include "ui/widgets/icon_only_button.h"

namespace morvalen {
namespace {

constexpr int rowActionIconPixels = 16;
constexpr double rowActionIconRadius = 6.0;

}  // namespace

RowActionIcon::RowActionIcon(std::string iconName, const std::string& tooltip, std::function<void()> action)
    : _iconName(std::move(iconName)), _tooltip(tooltip), _action(std::move(action)) {
    set_can_focus(true);
    set_tooltip_text(tooltip);
    set_size_request(side, side);
    set_valign(Gtk::ALIGN_CENTER);
    // A drawing area gets none of these events unless it asks for them.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK |
               Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
}

void RowActionIcon::runAction() {
    // The action may rebuild the row and so destroy this widget: it is called last.
    if (_action) {
        // The local copy keeps the function and what it captured alive while it runs, even if
        // _action is destroyed with the widget.
        const auto action = _action;
        action();
    }
}

bool RowActionIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    const int width = get_allocated_width();
    const int height = get_allocated_height();
    const auto style = get_style_context();
    if (_hovered || _pressed) {
        // The fill a flat button shows under the pointer, in the icon's colour.
        const Gdk::RGBA colour = style->get_color(style->get_state());
        context->save();
        // The stronger fill goes with a press: opacity 0.18 against 0.10 for hovering alone.
        context->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), _pressed ? 0.18 : 0.10);
        roundedRect(context, 0, 0, width, height, rowActionIconRadius);
        context->fill();
        context->restore();
    }
    // Centres the icon: in a 34 by 34 area it starts at (34 - 16) / 2 = 9 on both axes.
    drawThemeIcon(*this, _iconName, rowActionIconPixels, context, (width - rowActionIconPixels) / 2,
                  (height - rowActionIconPixels) / 2);
    // The ring sits 2 pixels in from each edge, so 34 pixels leave it 30.
    if (has_visible_focus()) style->render_focus(context, 2, 2, width - 4, height - 4);
    return true;
}

bool RowActionIcon::on_button_press_event(GdkEventButton* event) {
    // A double click sends an extra event of another type besides its two plain presses; the type
    // check drops that one.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
    _pressed = true;
    queue_draw();
    return true;
}

bool RowActionIcon::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || !_pressed) return false;
    // Cleared before the action runs, since no member may be touched after it.
    _pressed = false;
    queue_draw();
    // A release away from the icon takes the press back.
    if (event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() && event->y < get_allocated_height()) {
        runAction();
    }
    return true;
}

bool RowActionIcon::on_enter_notify_event(GdkEventCrossing* event) {
    _hovered = true;
    queue_draw();
    return Gtk::DrawingArea::on_enter_notify_event(event);
}

bool RowActionIcon::on_leave_notify_event(GdkEventCrossing* event) {
    // _pressed stays set, so the fill remains while the button is held outside; the release then
    // decides.
    _hovered = false;
    queue_draw();
    return Gtk::DrawingArea::on_leave_notify_event(event);
}

bool RowActionIcon::on_key_press_event(GdkEventKey* event) {
    switch (event->keyval) {
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            runAction();
            return true;
        default:
            return Gtk::DrawingArea::on_key_press_event(event);
    }
}

bool RowActionIcon::on_focus_in_event(GdkEventFocus* event) {
    queue_draw();
    return Gtk::DrawingArea::on_focus_in_event(event);
}

bool RowActionIcon::on_focus_out_event(GdkEventFocus* event) {
    queue_draw();
    return Gtk::DrawingArea::on_focus_out_event(event);
}

// The base class may give no accessible object, so the role and name are set only when there is
// one.
Glib::RefPtr<Atk::Object> RowActionIcon::get_accessible_vfunc() {
    auto accessible = Gtk::DrawingArea::get_accessible_vfunc();
    if (accessible) {
        accessible->set_role(Atk::ROLE_PUSH_BUTTON);
        accessible->set_name(_tooltip);
    }
    return accessible;
}

}  // namespace morvalen
