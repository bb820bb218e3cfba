#pragma once

#include <gtkmm/button.h>
#include <gtkmm/image.h>

#include <string>

namespace morvalen {

// Puts the image in the button as its only child, laid out as an image-only button is. Setting
// it as the button's image instead (Gtk::Button::set_image) wraps it in more widgets and reads the
// button's style properties at once, before the button is on the screen: for the buttons of a
// row or of a window being opened that costs more than the rest of the row together.
inline void showIconOnly(Gtk::Button& button, Gtk::Image& image) {
    image.show();
    button.add(image);
    button.get_style_context()->add_class("image-button");
}

// A button that shows one symbolic icon of the theme and nothing else, drawn by the button
// itself in the button's colour for its state: no image widget inside, and the icon's picture is
// made once per icon, size and colour for every such button. It takes the size an image-only
// button with that icon takes. Pages that build rows of icon buttons at every change (a list of
// hundreds of names) spend about half of each row on the image widgets otherwise.
class IconOnlyButton : public Gtk::Button {
public:
    explicit IconOnlyButton(std::string iconName, int pixelSize = 16);

    const std::string& iconName() const noexcept { return _iconName; }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override;

private:
    // The icon's room plus the button's padding, border and margin along one axis.
    int _least(Gtk::Orientation orientation) const;

    std::string _iconName;
    int _pixelSize;
};

// Paints a symbolic icon of the theme at (x, y) in the widget's colour for its state, from the
// pictures IconOnlyButton keeps; nothing when the theme has no such icon.
void drawThemeIcon(Gtk::Widget& widget, const std::string& iconName, int pixelSize,
                   const Cairo::RefPtr<Cairo::Context>& context, int x, int y);

// A managed flat icon button of a row: no relief, centred, its tooltip and its name (tests and
// screen readers find it by it), with an optional style class ("destructive-action" and the like).
Gtk::Button* flatIconButton(const char* icon, const std::string& tooltip, const std::string& name,
                            const char* styleClass = nullptr);

}  // namespace morvalen
