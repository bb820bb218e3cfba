#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>
#include <string>

namespace morvalen {

// A flat icon button of a list row drawn by one small widget: the theme's symbolic icon in the
// widget's colour, a soft fill under the pointer and while pressed, and the focus ring. A click,
// or Space or Enter with the focus on it, calls its action; its tooltip says what it does and
// assistive technologies read it as a push button of that name. A real button makes an input
// window, a styled node tree and reads its style properties at each step: a page of rows with
// two of them spent half of its opening on them.
class RowActionIcon : public Gtk::DrawingArea {
public:
    // Its side: the size an image-only flat button of a 16 pixel icon takes.
    static constexpr int side = 34;

    RowActionIcon(std::string iconName, const std::string& tooltip, std::function<void()> action);

    const std::string& iconName() const noexcept { return _iconName; }
    // Calls the action, as a click does.
    void runAction();

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_focus_in_event(GdkEventFocus* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    std::string _iconName;
    std::string _tooltip;
    std::function<void()> _action;
    bool _hovered = false;
    bool _pressed = false;
};

}  // namespace morvalen
