#pragma once

#include <gtkmm/border.h>
#include <gtkmm/drawingarea.h>
#include <pangomm/fontdescription.h>
#include <pangomm/layout.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _AtkObject AtkObject;

namespace morvalen {

// A flow of rounded toggle chips that wrap from line to line, drawn in one widget: a card of a
// dozen chips is one widget instead of two dozen, so pages of hundreds of chips are built again
// within a frame. Each chip is drawn by its style class (the options pages' "mv-options-chip" unless
// told; ":checked" when on, ":disabled" when it cannot be toggled), as tall as its text and padding
// or its style's min-height. A click, or Space or Enter on the focused chip, turns an
// enabled chip on or off; Tab and the arrow keys move the focus from chip to chip; a chip's
// tooltip shows for its own area. Assistive technologies see each chip as a toggle button.
class OptionsChipFlow : public Gtk::DrawingArea {
public:
    struct Chip {
        std::string label;
        bool selected = false;
        bool enabled = true;
        // Empty: no tooltip.
        std::string tooltip;
        // Called with the chip's new state after the user toggled it.
        std::function<void(bool)> onToggled;
    };

    // Between chips on a line and between lines, unless told.
    static constexpr int spacing = 8;

    explicit OptionsChipFlow(std::vector<Chip> chips, std::string chipClass = "mv-options-chip",
                             int chipSpacing = spacing);
    ~OptionsChipFlow() override;

    std::size_t chipCount() const noexcept { return _chips.size(); }
    const Chip& chip(std::size_t index) const { return _chips.at(index); }
    // The first chip with that label.
    std::optional<std::size_t> chipLabelled(const std::string& label) const;
    // The chip under a point of the widget, or none (between chips, outside).
    std::optional<std::size_t> chipAt(double x, double y) const;
    // The chip's box in the widget at its present width.
    Gdk::Rectangle chipArea(std::size_t index) const;
    // The tooltip shown for a point of the widget (the pointer's) or, with keyboard, for the
    // focused chip; empty where there is none.
    std::string tooltipAt(double x, double y, bool keyboard = false) const;
    // The chip that has the keyboard focus when the widget has it.
    std::optional<std::size_t> focusedChip() const noexcept { return _focused; }
    // Turns an enabled chip on or off as the user does, calling its callback; false (and nothing
    // done) for a disabled chip or when it already is in that state.
    bool toggleChip(std::size_t index, bool selected);
    // Its natural width becomes its widest chip's instead of all chips on one line: for a holder
    // whose width is set otherwise, which the chips then wrap to.
    void askForWidestChipOnly() { _naturalIsWidest = true; }
    // Shows a chip on or off as its owner's state has it, calling no one.
    void setSelected(std::size_t index, bool selected);

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_focus(Gtk::DirectionType direction) override;
    bool on_focus_in_event(GdkEventFocus* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;
    void on_style_updated() override;

private:
    friend struct OptionsChipFlowAccess;

    // What the chips' sizes depend on.
    struct ChipStyle {
        Gtk::Border padding;
        Gtk::Border border;
        Pango::FontDescription font;
        int minHeight = 0;
        bool operator==(const ChipStyle& other) const;
    };
    ChipStyle _chipStyle() const;
    // The chips' sizes, measured once per style.
    void _measure() const;
    // Each chip's box for a width.
    std::vector<Gdk::Rectangle> _arrange(int width) const;
    // A chip's background and border, drawn once per size and look (what the chip's style paints,
    // from chipLook) for every flow.
    static Cairo::RefPtr<Cairo::Surface> _chipBox(const Cairo::RefPtr<Cairo::Context>& context,
                                                  const Glib::RefPtr<Gtk::StyleContext>& style, int width, int height,
                                                  const std::string& look);
    bool _queryTooltip(int x, int y, bool keyboardTooltip, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
    void _setFocused(std::optional<std::size_t> index);
    std::optional<std::size_t> _nextEnabled(std::optional<std::size_t> from, bool forward) const;
    // The chip's accessible, made on first asking.
    AtkObject* _accessibleChip(std::size_t index);

    std::vector<Chip> _chips;
    std::string _chipClass;
    int _spacing;
    bool _naturalIsWidest = false;
    mutable std::vector<Glib::RefPtr<Pango::Layout>> _layouts;
    mutable std::vector<int> _widths;
    mutable int _chipHeight = 0;
    mutable int _textLeft = 0;
    mutable int _textTop = 0;
    mutable bool _measured = false;
    mutable ChipStyle _style;
    std::vector<Gdk::Rectangle> _areas;
    std::optional<std::size_t> _focused;
    std::optional<std::size_t> _pressed;
    std::vector<AtkObject*> _accessibles;
};

}  // namespace morvalen
