/*
 * Draws a set of toggle chips in one drawing area and handles their layout, input and
 * accessibility. _measure finds text layouts and chip sizes, _arrange turns them into rectangles
 * for a width, and the result in _areas serves drawing, pointer hits, tooltips and vertical focus
 * moves. Clicks, keys and accessible actions all end in toggleChip, which runs the chip's callback
 * last because that may destroy the flow. Text layouts and chip boxes are shared by the flows
 * through unlocked static maps, so this code belongs on the GTK thread. The accessibles find the
 * flow through a pointer stored on its GObject.
 */
#include "ui/panels/options/options_chip_flow.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <gtkmm/tooltip.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace morvalen {

// What the accessibles below reach of the flow.
struct OptionsChipFlowAccess {
    // The flow of its widget while the flow lives (it clears the mark when it goes).
    static OptionsChipFlow* flowOf(GtkWidget* widget) {
        // A chip accessible's flow field is null once the flow is destroyed, and g_object_get_data
        // needs a real object.
        if (widget == nullptr) return nullptr;
        // The stored value is a void pointer, so what the constructor stores must be exactly an
        // OptionsChipFlow pointer. A widget without the mark gives null.
        return static_cast<OptionsChipFlow*>(g_object_get_data(G_OBJECT(widget), flowKey));
    }
    static constexpr const char* flowKey = "mv-options-chip-flow";
    static std::size_t count(OptionsChipFlow& flow) { return flow._chips.size(); }
    static AtkObject* child(OptionsChipFlow& flow, std::size_t index) { return flow._accessibleChip(index); }
    static const OptionsChipFlow::Chip& chip(OptionsChipFlow& flow, std::size_t index) { return flow._chips[index]; }
    // Both tests are needed: _focused keeps its index while the keyboard focus is in another
    // widget.
    static bool focused(OptionsChipFlow& flow, std::size_t index) { return flow.has_focus() && flow._focused == index; }
    static Gdk::Rectangle area(OptionsChipFlow& flow, std::size_t index) { return flow.chipArea(index); }
    static void focus(OptionsChipFlow& flow, std::size_t index) {
        if (!flow._chips[index].enabled) return;
        // The chip is chosen before the widget takes the focus, so that on_focus_in_event finds an
        // enabled chip and keeps it instead of moving to the first one.
        flow._setFocused(index);
        flow.grab_focus();
    }
};

}  // namespace morvalen

// The accessibles: the flow is a panel whose children are its chips, each a toggle button that
// can be clicked, focused and located. They are plain GObject types, as the toolkit's own are.
extern "C" {

// The parent struct must stay the first field, as GObject casts between the two by address. The
// index is the chip's place in the flow's _chips and is -1 until _accessibleChip sets it.
struct MvOptionsChipAccessible {
    AtkObject parent;
    GtkWidget* flow;  // not owned: the flow clears it before it goes
    gint index;
};
struct MvOptionsChipAccessibleClass {
    AtkObjectClass parentClass;
};

// Needs no field for the flow: the widget accessible it extends already knows its widget.
struct MvOptionsChipFlowAccessible {
    GtkWidgetAccessible parent;
};
struct MvOptionsChipFlowAccessibleClass {
    GtkWidgetAccessibleClass parentClass;
};

// Declared ahead because the type definition below names these two functions. The class and
// instance init functions need no such lines, as the macro declares them itself.
static void mv_options_chip_accessible_component_init(AtkComponentIface* iface);
static void mv_options_chip_accessible_action_init(AtkActionIface* iface);

// The generated get_type function registers the type and its two interfaces when it is first
// called. The init functions further down must keep the names built from this prefix.
G_DEFINE_TYPE_WITH_CODE(MvOptionsChipAccessible, mv_options_chip_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, mv_options_chip_accessible_component_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, mv_options_chip_accessible_action_init))

G_DEFINE_TYPE(MvOptionsChipFlowAccessible, mv_options_chip_flow_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

}  // extern "C"

namespace {

using morvalen::OptionsChipFlow;
using morvalen::OptionsChipFlowAccess;

// Takes an untyped pointer so that one helper serves the AtkObject, AtkComponent and AtkAction
// callbacks, whose arguments point to the same instance.
MvOptionsChipAccessible* optionsChipAccessible(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_CAST(object, mv_options_chip_accessible_get_type(), MvOptionsChipAccessible);
}

// The flow of a chip's accessible and its index there; none once the flow is gone.
OptionsChipFlow* optionsChipAccessibleFlow(gpointer object, std::size_t& index) {
    auto* self = optionsChipAccessible(object);
    auto* flow = OptionsChipFlowAccess::flowOf(self->flow);
    // The sign is tested before the conversion, since -1 would turn into a huge unsigned number.
    // With five chips, indexes 0 to 4 pass and 5 gives no flow.
    if (flow == nullptr || self->index < 0 ||
        static_cast<std::size_t>(self->index) >= OptionsChipFlowAccess::count(*flow)) {
        return nullptr;
    }
    index = static_cast<std::size_t>(self->index);
    return flow;
}

const gchar* optionsChipAccessibleName(AtkObject* object) {
    std::size_t index = 0;
    auto* flow = optionsChipAccessibleFlow(object, index);
    // The text still belongs to the chip in the flow; the caller must not free it or keep it
    // beyond the flow's life.
    return flow == nullptr ? nullptr : OptionsChipFlowAccess::chip(*flow, index).label.c_str();
}

const gchar* optionsChipAccessibleDescription(AtkObject* object) {
    std::size_t index = 0;
    auto* flow = optionsChipAccessibleFlow(object, index);
    if (flow == nullptr) return nullptr;
    const auto& tooltip = OptionsChipFlowAccess::chip(*flow, index).tooltip;
    // Null tells the reader that there is no description, where an empty string would count as
    // one.
    return tooltip.empty() ? nullptr : tooltip.c_str();
}

gint optionsChipAccessibleIndex(AtkObject* object) {
    return optionsChipAccessible(object)->index;
}

// Builds a new set from the flow's present state at each call and hands its reference to the
// caller, who releases it.
AtkStateSet* optionsChipAccessibleStates(AtkObject* object) {
    AtkStateSet* states = atk_state_set_new();
    std::size_t index = 0;
    auto* flow = optionsChipAccessibleFlow(object, index);
    if (flow == nullptr) {
        // A chip whose flow is gone reports this state alone, since nothing else about it can be
        // known.
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    const auto& chip = OptionsChipFlowAccess::chip(*flow, index);
    atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
    if (flow->get_visible()) atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    if (flow->get_mapped()) atk_state_set_add_state(states, ATK_STATE_SHOWING);
    // A chip counts as usable only when it and the whole flow are: an enabled chip in an
    // insensitive flow gets none of these three states.
    if (chip.enabled && flow->is_sensitive()) {
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    }
    if (chip.selected) {
        atk_state_set_add_state(states, ATK_STATE_CHECKED);
        atk_state_set_add_state(states, ATK_STATE_PRESSED);
    }
    if (OptionsChipFlowAccess::focused(*flow, index)) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    return states;
}

// Starts from -1 for all four results, which remains the answer when there is no flow or no window
// to measure from. Otherwise the chip's rectangle within the flow is moved to the coordinates
// asked for.
void optionsChipAccessibleExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                                  AtkCoordType coordinates) {
    *x = *y = *width = *height = -1;
    std::size_t index = 0;
    auto* flow = optionsChipAccessibleFlow(component, index);
    // An unrealized widget has no GdkWindow, and the origin below is read from one.
    if (flow == nullptr || !flow->get_realized()) return;
    const Gdk::Rectangle area = OptionsChipFlowAccess::area(*flow, index);
    *width = area.get_width();
    *height = area.get_height();
    *x = area.get_x();
    *y = area.get_y();
    // The accessible parent is the flow itself, so the rectangle within the flow is already the
    // answer.
    if (coordinates == ATK_XY_PARENT) return;
    // The drawing area has a window of its own, placed where the widget is.
    gint originX = 0, originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(flow->gobj())), &originX, &originY);
    *x += originX;
    *y += originY;
    // Window coordinates are screen coordinates less the toplevel's origin. A chip at x 40 in a
    // flow at screen x 500 lies at 540 on the screen, and at 90 in a toplevel that starts at 450.
    if (coordinates == ATK_XY_WINDOW) {
        gint topX = 0, topY = 0;
        gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(flow->gobj()))), &topX, &topY);
        *x -= topX;
        *y -= topY;
    }
}

gboolean optionsChipAccessibleGrabFocus(AtkComponent* component) {
    std::size_t index = 0;
    auto* flow = optionsChipAccessibleFlow(component, index);
    // FALSE tells the caller that the focus did not move; a disabled chip is refused here as it is
    // by the mouse and the keyboard.
    if (flow == nullptr || !OptionsChipFlowAccess::chip(*flow, index).enabled) return FALSE;
    OptionsChipFlowAccess::focus(*flow, index);
    return TRUE;
}

gint optionsChipAccessibleActions(AtkAction*) {
    return 1;
}

gboolean optionsChipAccessibleDoAction(AtkAction* action, gint which) {
    std::size_t index = 0;
    auto* flow = optionsChipAccessibleFlow(action, index);
    if (flow == nullptr || which != 0) return FALSE;
    // Asks for the opposite of the present state. The flow must not be used after this call,
    // because the chip's callback may have destroyed it.
    return flow->toggleChip(index, !OptionsChipFlowAccess::chip(*flow, index).selected) ? TRUE : FALSE;
}

const gchar* optionsChipAccessibleActionName(AtkAction*, gint which) {
    return which == 0 ? "click" : nullptr;
}

gint optionsChipFlowAccessibleChildren(AtkObject* object) {
    auto* flow = OptionsChipFlowAccess::flowOf(gtk_accessible_get_widget(GTK_ACCESSIBLE(object)));
    // Counts the chips and not the accessibles made so far, since those are created only when
    // asked for.
    return flow == nullptr ? 0 : static_cast<gint>(OptionsChipFlowAccess::count(*flow));
}

AtkObject* optionsChipFlowAccessibleChild(AtkObject* object, gint index) {
    auto* flow = OptionsChipFlowAccess::flowOf(gtk_accessible_get_widget(GTK_ACCESSIBLE(object)));
    if (flow == nullptr || index < 0 || static_cast<std::size_t>(index) >= OptionsChipFlowAccess::count(*flow)) {
        return nullptr;
    }
    // ref_child must return a reference that the caller owns. The extra one is taken here because
    // the flow keeps its own in _accessibles until it is destroyed.
    return ATK_OBJECT(g_object_ref(OptionsChipFlowAccess::child(*flow, static_cast<std::size_t>(index))));
}

void optionsChipFlowAccessibleInitialize(AtkObject* object, gpointer data) {
    // The parent class runs first, so that its own setup cannot overwrite the role set below.
    ATK_OBJECT_CLASS(mv_options_chip_flow_accessible_parent_class)->initialize(object, data);
    object->role = ATK_ROLE_PANEL;
}

}  // namespace

extern "C" {

// No entry is needed for the parent: _accessibleChip sets it with atk_object_set_parent.
static void mv_options_chip_accessible_class_init(MvOptionsChipAccessibleClass* klass) {
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = optionsChipAccessibleName;
    atk->get_description = optionsChipAccessibleDescription;
    atk->get_index_in_parent = optionsChipAccessibleIndex;
    atk->ref_state_set = optionsChipAccessibleStates;
}

// Until _accessibleChip fills in both fields, these values make optionsChipAccessibleFlow answer
// that there is no flow.
static void mv_options_chip_accessible_init(MvOptionsChipAccessible* self) {
    self->flow = nullptr;
    self->index = -1;
    ATK_OBJECT(self)->role = ATK_ROLE_TOGGLE_BUTTON;
}

static void mv_options_chip_accessible_component_init(AtkComponentIface* iface) {
    iface->get_extents = optionsChipAccessibleExtents;
    iface->grab_focus = optionsChipAccessibleGrabFocus;
}

static void mv_options_chip_accessible_action_init(AtkActionIface* iface) {
    iface->get_n_actions = optionsChipAccessibleActions;
    iface->do_action = optionsChipAccessibleDoAction;
    // This is the name of an action by its number, not the accessible's own name, which the object
    // class provides.
    iface->get_name = optionsChipAccessibleActionName;
}

static void mv_options_chip_flow_accessible_class_init(MvOptionsChipFlowAccessibleClass* klass) {
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = optionsChipFlowAccessibleChildren;
    atk->ref_child = optionsChipFlowAccessibleChild;
    atk->initialize = optionsChipFlowAccessibleInitialize;
}

static void mv_options_chip_flow_accessible_init(MvOptionsChipFlowAccessible*) {}

}  // extern "C"

namespace morvalen {
namespace {

// The style's opacity of a chip in that state (a disabled chip is faded).
double optionsChipOpacity(const Glib::RefPtr<Gtk::StyleContext>& style, Gtk::StateFlags state) {
    double opacity = 1.0;
    // The style must already carry the chip's class. The value is written through an untyped
    // pointer, so the variable must be a double like the property, and the final null ends the
    // argument list.
    gtk_style_context_get(style->gobj(), static_cast<GtkStateFlags>(state), "opacity", &opacity, nullptr);
    return opacity;
}

// Two independent flags give four possible states. on_draw groups the chips by this value, so a
// new flag here also means more groups there.
Gtk::StateFlags optionsChipState(const OptionsChipFlow::Chip& chip) {
    auto state = Gtk::STATE_FLAG_NORMAL;
    if (chip.selected) state |= Gtk::STATE_FLAG_CHECKED;
    if (!chip.enabled) state |= Gtk::STATE_FLAG_INSENSITIVE;
    return state;
}

}  // namespace

OptionsChipFlow::OptionsChipFlow(std::vector<Chip> chips, std::string chipClass, int chipSpacing)
    : Glib::ObjectBase("MvOptionsChipFlow"),
      _chips(std::move(chips)),
      _chipClass(std::move(chipClass)),
      _spacing(chipSpacing) {
    // The accessible type is set on the widget class, so once is enough for all flows. The name
    // given to Glib::ObjectBase gives this class a GObject type of its own; without it the setting
    // would land on a class shared with other drawing areas.
    static const bool accessibleTypeSet = [this] {
        gtk_widget_class_set_accessible_type(GTK_WIDGET_GET_CLASS(gobj()), mv_options_chip_flow_accessible_get_type());
        return true;
    }();
    (void)accessibleTypeSet;
    // The mark by which the accessibles find this object; the destructor takes it away again.
    g_object_set_data(G_OBJECT(gobj()), OptionsChipFlowAccess::flowKey, this);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
    const bool anyEnabled = std::any_of(_chips.begin(), _chips.end(), [](const Chip& chip) { return chip.enabled; });
    // With no enabled chip the flow cannot take the focus at all, so keyboard navigation passes
    // over it.
    set_can_focus(anyEnabled);
    const bool anyTooltip =
        std::any_of(_chips.begin(), _chips.end(), [](const Chip& chip) { return !chip.tooltip.empty(); });
    set_has_tooltip(anyTooltip);
    // The false connects the handler ahead of the default one, so that the chip's own tooltip is
    // tried first.
    if (anyTooltip) signal_query_tooltip().connect(sigc::mem_fun(*this, &OptionsChipFlow::_queryTooltip), false);
}

OptionsChipFlow::~OptionsChipFlow() {
    // The object may be going already when a container destroys its managed flow.
    if (gobj() != nullptr) g_object_set_data(G_OBJECT(gobj()), OptionsChipFlowAccess::flowKey, nullptr);
    // Others may hold references to these accessibles and keep them after the flow. So each is
    // first cut off from the widget, then announced as defunct, and only then is the flow's own
    // reference dropped. Slots of chips nobody asked about are null.
    for (AtkObject* accessible : _accessibles) {
        if (accessible == nullptr) continue;
        optionsChipAccessible(accessible)->flow = nullptr;
        atk_object_notify_state_change(accessible, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(accessible);
    }
}

std::optional<std::size_t> OptionsChipFlow::chipLabelled(const std::string& label) const {
    // Searched from the front, so the lowest index wins when several chips have the same label.
    for (std::size_t index = 0; index < _chips.size(); ++index) {
        if (_chips[index].label == label) return index;
    }
    return std::nullopt;
}

std::optional<std::size_t> OptionsChipFlow::chipAt(double x, double y) const {
    for (std::size_t index = 0; index < _areas.size(); ++index) {
        const auto& area = _areas[index];
        // The left and top edges belong to a chip, the right and bottom ones do not. A chip at x 0
        // with width 50 is hit at 49.9 but not at 50, and the gap between two chips hits neither.
        // Before the first allocation there are no areas and so no hit.
        if (x >= area.get_x() && y >= area.get_y() && x < area.get_x() + area.get_width() &&
            y < area.get_y() + area.get_height()) {
            return index;
        }
    }
    return std::nullopt;
}

Gdk::Rectangle OptionsChipFlow::chipArea(std::size_t index) const {
    if (index < _areas.size()) return _areas[index];
    // Without stored areas, before an allocation or after a style change, the place is worked out
    // for the present width. An index beyond the chips makes at() throw.
    return _arrange(get_allocated_width()).at(index);
}

bool OptionsChipFlow::toggleChip(std::size_t index, bool selected) {
    // False means that nothing happened: no such chip, a disabled one, or one already in that
    // state. The last case also stops a callback that sets the same state again from going round
    // in circles.
    if (index >= _chips.size() || !_chips[index].enabled || _chips[index].selected == selected) return false;
    // Changed before the callback runs, so that a callback which asks the flow sees the new state.
    _chips[index].selected = selected;
    queue_draw();
    if (index < _accessibles.size() && _accessibles[index] != nullptr) {
        atk_object_notify_state_change(_accessibles[index], ATK_STATE_CHECKED, selected);
    }
    // The callback may have the page rebuilt: it runs from a copy, and nothing of this flow is
    // touched after it.
    const auto callback = _chips[index].onToggled;
    if (callback) callback(selected);
    return true;
}

// Sets a chip from the program's side: unlike toggleChip it also works on a disabled chip and does
// not run onToggled, so passing on a change made elsewhere cannot echo back.
void OptionsChipFlow::setSelected(std::size_t index, bool selected) {
    if (index >= _chips.size() || _chips[index].selected == selected) return;
    _chips[index].selected = selected;
    // Only the chip's own rectangle needs drawing again, as selection does not change its size.
    // Without stored areas the whole flow is redrawn.
    if (index < _areas.size()) {
        const auto& area = _areas[index];
        queue_draw_area(area.get_x(), area.get_y(), area.get_width(), area.get_height());
    } else {
        queue_draw();
    }
    if (index < _accessibles.size() && _accessibles[index] != nullptr) {
        atk_object_notify_state_change(_accessibles[index], ATK_STATE_CHECKED, selected);
    }
}

OptionsChipFlow::ChipStyle OptionsChipFlow::_chipStyle() const {
    const auto style = const_cast<OptionsChipFlow*>(this)->get_style_context();
    // This is the widget's own style context, changed for a moment. The restore below must be
    // reached, or the flow itself would stay styled as a chip.
    style->context_save();
    style->add_class(_chipClass);
    // Measured in the normal state whatever the chips' states are, so that selecting or disabling
    // a chip does not move its neighbours.
    style->set_state(Gtk::STATE_FLAG_NORMAL);
    ChipStyle chip{style->get_padding(Gtk::STATE_FLAG_NORMAL), style->get_border(Gtk::STATE_FLAG_NORMAL),
                   style->get_font(Gtk::STATE_FLAG_NORMAL)};
    gtk_style_context_get(style->gobj(), GTK_STATE_FLAG_NORMAL, "min-height", &chip.minHeight, nullptr);
    style->context_restore();
    return chip;
}

// Decides in on_style_updated whether the measured sizes still hold. A field added to ChipStyle
// that affects sizes must be compared here too, or a change of it would leave old sizes in use.
bool OptionsChipFlow::ChipStyle::operator==(const ChipStyle& other) const {
    const auto same = [](const Gtk::Border& a, const Gtk::Border& b) {
        return a.get_left() == b.get_left() && a.get_right() == b.get_right() && a.get_top() == b.get_top() &&
               a.get_bottom() == b.get_bottom();
    };
    return same(padding, other.padding) && same(border, other.border) && font == other.font &&
           minHeight == other.minHeight;
}

namespace {

// A chip's text laid out once for every flow that shows it in the same font and on the same
// kind of screen: the pages build their flows again at each change, and many flows show the same
// group names. The layout has a context of its own, taken from the first flow that asked, so
// later changes to that flow's context leave it alone; a change of font, resolution, font
// options or direction asks for another one.
struct OptionsChipText {
    Glib::RefPtr<Pango::Layout> layout;
    // The text's own size in pixels, without the padding and border that a flow adds to it.
    int width = 0;
    int height = 0;
};

using OptionsChipTextKey = std::tuple<std::string, std::string, const void*, double, unsigned long, int>;

std::map<OptionsChipTextKey, OptionsChipText>& optionsChipTexts() {
    // Allocated and never deleted, so that the layouts are not released among the static objects
    // at process exit.
    static auto* texts = new std::map<OptionsChipTextKey, OptionsChipText>;
    return *texts;
}

}  // namespace

void OptionsChipFlow::_measure() const {
    // The work is done once and kept until on_style_updated clears the flag, so the size requests,
    // _arrange and on_draw can each call this first at little cost.
    if (_measured) return;
    auto* self = const_cast<OptionsChipFlow*>(this);
    _style = _chipStyle();
    const Gtk::Border& padding = _style.padding;
    const Gtk::Border& border = _style.border;
    const Pango::FontDescription& font = _style.font;
    _textLeft = padding.get_left() + border.get_left();
    _textTop = padding.get_top() + border.get_top();
    // With 12 pixels of padding and 1 of border on each side, _textLeft is 13 and sides is 26, so
    // a text 40 pixels wide gives a chip of 66.
    const int sides = _textLeft + padding.get_right() + border.get_right();
    int textHeight = 0;
    _layouts.clear();
    _widths.clear();
    PangoContext* widgetContext = self->get_pango_context()->gobj();
    const cairo_font_options_t* options = pango_cairo_context_get_font_options(widgetContext);
    const std::string fontName = font.to_string();
    const void* fontMap = pango_context_get_font_map(widgetContext);
    const double resolution = pango_cairo_context_get_resolution(widgetContext);
    // A context may have no font options set; zero then stands for that in the key.
    const unsigned long optionsHash = options != nullptr ? cairo_font_options_hash(options) : 0;
    const int direction = static_cast<int>(pango_context_get_base_dir(widgetContext));
    // Emptying the shared map does no harm to flows already measured, since their _layouts hold
    // references of their own.
    auto& texts = optionsChipTexts();
    // Fonts and screens switched back and forth leave old texts: the cache stays bounded.
    if (texts.size() >= 4096) texts.clear();
    for (const auto& chip : _chips) {
        // Whatever changes the shape of the text must be in this key, or a flow would get a layout
        // made for another font or screen. The font map is compared by address only.
        OptionsChipTextKey key{fontName, chip.label, fontMap, resolution, optionsHash, direction};
        auto found = texts.find(key);
        if (found == texts.end()) {
            OptionsChipText text;
            text.layout = Pango::Layout::create(self->create_pango_context());
            text.layout->set_font_description(font);
            // Set as plain text and not as markup, so characters such as an ampersand in a label
            // appear as they are.
            text.layout->set_text(chip.label);
            text.layout->get_pixel_size(text.width, text.height);
            found = texts.emplace(std::move(key), std::move(text)).first;
        }
        // The tallest text sets the height for all chips of the flow, which keeps its lines even.
        textHeight = std::max(textHeight, found->second.height);
        _layouts.push_back(found->second.layout);
        _widths.push_back(found->second.width + sides);
    }
    // The minimum height is compared with the whole box, padding and border included. A text of 17
    // with 4 above and below needs 25; a minimum of 32 makes the chip 32 high, and half of the
    // spare 7, rounded down to 3, moves _textTop from 4 to 7.
    _chipHeight = std::max(_style.minHeight, textHeight + _textTop + padding.get_bottom() + border.get_bottom());
    // Text centred in a chip its min-height makes taller.
    _textTop += (_chipHeight - (textHeight + _textTop + padding.get_bottom() + border.get_bottom())) / 2;
    _measured = true;
}

// Places the chips from left to right in their order. With width 200, spacing 6 and chips of 80,
// 90 and 60, the second starts at 86 and ends at 176; the third would run from 182 to 242, so it
// begins the next line.
std::vector<Gdk::Rectangle> OptionsChipFlow::_arrange(int width) const {
    _measure();
    std::vector<Gdk::Rectangle> areas;
    areas.reserve(_chips.size());
    int x = 0, y = 0;
    for (std::size_t index = 0; index < _chips.size(); ++index) {
        // A chip that does not fit starts the next line, unless it is the first of its line.
        if (x > 0 && x + _widths[index] > width) {
            x = 0;
            y += _chipHeight + _spacing;
        }
        areas.emplace_back(x, y, _widths[index], _chipHeight);
        // The spacing is added after the chip and is not part of the fit test, so the last chip of
        // a line may end exactly at the edge.
        x += _widths[index] + _spacing;
    }
    return areas;
}

Gtk::SizeRequestMode OptionsChipFlow::get_request_mode_vfunc() const {
    // Tells GTK to settle the width first and then ask for the height, which depends on how many
    // lines the chips break into.
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

// The minimum is the widest chip, the natural width is all chips on one line. Chips of 80, 90 and
// 60 with spacing 6 give 90 and 242; with _naturalIsWidest both are 90.
void OptionsChipFlow::get_preferred_width_vfunc(int& minimum, int& natural) const {
    _measure();
    minimum = 0;
    natural = 0;
    for (const int width : _widths) {
        minimum = std::max(minimum, width);
        // A natural width still at zero marks the first chip, which has no spacing before it.
        natural += (natural > 0 ? _spacing : 0) + width;
    }
    if (_naturalIsWidest) natural = minimum;
}

void OptionsChipFlow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    const auto areas = _arrange(width);
    // Lines only go downwards and share one height, so the bottom of the last chip is the bottom
    // of the flow. A flow without chips asks for no height.
    minimum = natural = areas.empty() ? 0 : areas.back().get_y() + areas.back().get_height();
}

// Without a width to go by, the height is the one needed at the minimum width, where the chips
// break into the most lines.
void OptionsChipFlow::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int narrowest = 0, widest = 0;
    get_preferred_width_vfunc(narrowest, widest);
    get_preferred_height_for_width_vfunc(narrowest, minimum, natural);
}

// The height is ignored: a lower flow cannot be had by asking for another width here.
void OptionsChipFlow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void OptionsChipFlow::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::DrawingArea::on_size_allocate(allocation);
    // Uses the same arrangement as the height request, so the lines drawn match the height that
    // was asked for.
    _areas = _arrange(allocation.get_width());
}

namespace {

// What a chip's box looks like in the style set for its state: its fill, border and corners.
std::string optionsChipLook(const Glib::RefPtr<Gtk::StyleContext>& style, Gtk::StateFlags state) {
    // The style call allocates both colours for the caller, who frees them below. The border and
    // the radius are plain values.
    GdkRGBA* background = nullptr;
    GdkRGBA* borderColour = nullptr;
    GtkBorder border;
    gint radius = 0;
    gtk_style_context_get(style->gobj(), static_cast<GtkStateFlags>(state), "background-color", &background,
                          "border-color", &borderColour, "border-radius", &radius, nullptr);
    gtk_style_context_get_border(style->gobj(), static_cast<GtkStateFlags>(state), &border);
    std::string look;
    for (const GdkRGBA* colour : {background, borderColour}) {
        // A colour the style does not give is written as none, and g_free accepts the null text of
        // that case.
        gchar* text = colour != nullptr ? gdk_rgba_to_string(colour) : nullptr;
        look += (text != nullptr ? text : "none") + std::string(";");
        g_free(text);
    }
    if (background != nullptr) gdk_rgba_free(background);
    if (borderColour != nullptr) gdk_rgba_free(borderColour);
    for (const int value : {static_cast<int>(border.top), static_cast<int>(border.right),
                            static_cast<int>(border.bottom), static_cast<int>(border.left), static_cast<int>(radius)}) {
        // A white chip with a black border of 1 and a radius of 12 gives
        // rgb(255,255,255);rgb(0,0,0);1;1;1;1;12; as its look. Styles with the same text share one
        // cached drawing.
        look += std::to_string(value) + ";";
    }
    return look;
}

// Chip boxes kept for every flow: pages built again at each change draw their chips from the
// boxes drawn for the page before. Keyed by the kind of surface drawn on (a box is copied within
// the same kind), its scale, the box's size and its look.
using OptionsChipBoxKey = std::tuple<int, double, int, int, std::string>;

std::map<OptionsChipBoxKey, Cairo::RefPtr<Cairo::Surface>>& optionsChipBoxes() {
    // Never deleted, like the text cache, so that no surface is released among the static objects
    // at process exit.
    static auto* boxes = new std::map<OptionsChipBoxKey, Cairo::RefPtr<Cairo::Surface>>;
    return *boxes;
}

}  // namespace

Cairo::RefPtr<Cairo::Surface> OptionsChipFlow::_chipBox(const Cairo::RefPtr<Cairo::Context>& context,
                                                        const Glib::RefPtr<Gtk::StyleContext>& style, int width,
                                                        int height, const std::string& look) {
    const auto target = context->get_target();
    double scaleX = 1, scaleY = 1;
    // A similar surface takes over the target's device scale, so a box of 66 by 25 holds 132 by 50
    // pixels at scale 2. Hence the scale is in the key beside the size.
    cairo_surface_get_device_scale(target->cobj(), &scaleX, &scaleY);
    OptionsChipBoxKey key{static_cast<int>(cairo_surface_get_type(target->cobj())), scaleX, width, height, look};
    auto& boxes = optionsChipBoxes();
    if (const auto found = boxes.find(key); found != boxes.end()) return found->second;
    // The rounded border costs several times the text to draw: chips of one width and look
    // share one drawing of their box. Themes switched back and forth leave old looks: the
    // boxes stay few.
    if (boxes.size() >= 256) boxes.clear();
    auto surface = Cairo::Surface::create(target, Cairo::CONTENT_COLOR_ALPHA, width, height);
    const auto boxContext = Cairo::Context::create(surface);
    // The style must already carry the chip's class and the state that look was read from, as
    // on_draw arranges; otherwise a wrong drawing would be kept under this key.
    style->render_background(boxContext, 0, 0, width, height);
    style->render_frame(boxContext, 0, 0, width, height);
    boxes.emplace(std::move(key), surface);
    // The returned reference keeps the surface alive even if a later miss empties the map.
    return surface;
}

bool OptionsChipFlow::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    _measure();
    // After a style change the areas are empty until the next allocation, and the loops below
    // index them by chip. They are worked out here for the width the flow still has.
    if (_areas.size() != _chips.size()) _areas = _arrange(get_allocated_width());
    const auto style = get_style_context();
    const bool focusShown = has_visible_focus();
    // The chips of one state are drawn under one styling of a chip: each styling looks the chip's
    // style up afresh, which costs more than drawing a chip.
    std::vector<Gtk::StateFlags> states;
    // Collects the distinct states in use, at most four. Two hundred enabled chips of which thirty
    // are selected need two stylings, not two hundred.
    for (const auto& chip : _chips) {
        const auto state = optionsChipState(chip);
        if (std::find(states.begin(), states.end(), state) == states.end()) states.push_back(state);
    }
    for (const auto state : states) {
        style->context_save();
        style->add_class(_chipClass);
        style->set_state(state);
        const double opacity = optionsChipOpacity(style, state);
        const bool faded = opacity < 1.0;
        const std::string look = optionsChipLook(style, state);
        for (std::size_t index = 0; index < _chips.size(); ++index) {
            if (optionsChipState(_chips[index]) != state) continue;
            const auto& area = _areas[index];
            const double x = area.get_x(), y = area.get_y(), width = area.get_width(), height = area.get_height();
            if (faded) {
                // Faded as a whole: drawn into a group of the chip's own size, then painted through.
                context->save();
                context->rectangle(x, y, width, height);
                context->clip();
                context->push_group();
            }
            // The offset puts the corner of the shared box at the chip's corner; the fill of the
            // same rectangle then copies just that box.
            context->set_source(_chipBox(context, style, area.get_width(), area.get_height(), look), x, y);
            context->rectangle(x, y, width, height);
            context->fill();
            style->render_layout(context, x + _textLeft, y + _textTop, _layouts[index]);
            if (faded) {
                // Box and text are faded together as one picture. Fading each by itself at 0.5
                // would let the box show through the letters.
                context->pop_group_to_source();
                context->paint_with_alpha(opacity);
                context->restore();
            }
            // Drawn after the group is painted, so the focus mark is not faded. It lies 2 pixels
            // inside each edge, which is why the width and height shrink by 4.
            if (focusShown && _focused == index) style->render_focus(context, x + 2, y + 2, width - 4, height - 4);
        }
        style->context_restore();
    }
    return true;
}

bool OptionsChipFlow::on_button_press_event(GdkEventButton* event) {
    // A double click also sends an event of another type between its ordinary presses; the type
    // test drops that one, so each real press counts once. Returning false lets the event go on to
    // the parent.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
    const auto index = chipAt(event->x, event->y);
    if (!index || !_chips[*index].enabled) return false;
    _pressed = index;
    // The chip is set before the focus is grabbed, so that on_focus_in_event keeps the clicked
    // chip.
    _setFocused(index);
    grab_focus();
    return true;
}

bool OptionsChipFlow::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || !_pressed) return false;
    // Copied and cleared before the toggle, because the chip's callback may destroy the flow and
    // no member may be touched after it.
    const auto pressed = *_pressed;
    _pressed.reset();
    // A release away from the pressed chip takes the press back.
    if (chipAt(event->x, event->y) == pressed) toggleChip(pressed, !_chips[pressed].selected);
    return true;
}

bool OptionsChipFlow::on_key_press_event(GdkEventKey* event) {
    switch (event->keyval) {
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            if (_focused && _chips[*_focused].enabled) {
                // Nothing of the flow is used after this call, only a constant is returned, since
                // the callback may have destroyed it.
                toggleChip(*_focused, !_chips[*_focused].selected);
                return true;
            }
            // Without an enabled focused chip the key is left unhandled, so that a parent may act
            // on it.
            return false;
        default:
            return Gtk::DrawingArea::on_key_press_event(event);
    }
}

// Finds the nearest enabled chip after or before the given one, which is itself left out. It does
// not wrap round: with chips enabled, disabled, enabled, going forward from 0 gives 2, and from 2
// gives none. Without a start it searches from the end that the direction comes from.
std::optional<std::size_t> OptionsChipFlow::_nextEnabled(std::optional<std::size_t> from, bool forward) const {
    const std::size_t count = _chips.size();
    if (count == 0) return std::nullopt;
    std::size_t index = 0;
    if (from) {
        // The ends are tested before the step, because an unsigned index of 0 less one would
        // become a huge number.
        if (forward ? *from + 1 >= count : *from == 0) return std::nullopt;
        index = forward ? *from + 1 : *from - 1;
    } else {
        index = forward ? 0 : count - 1;
    }
    while (true) {
        if (_chips[index].enabled) return index;
        if (forward ? index + 1 >= count : index == 0) return std::nullopt;
        index = forward ? index + 1 : index - 1;
    }
}

// Moves the focus from chip to chip inside the one widget. Returning false tells GTK that the flow
// has no further chip that way, so the focus goes on to another widget.
bool OptionsChipFlow::on_focus(Gtk::DirectionType direction) {
    if (!is_sensitive() || !get_can_focus()) return false;
    const bool forward = direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_RIGHT || direction == Gtk::DIR_DOWN;
    // The focus widget of its window, whether or not that window is active now.
    if (!is_focus()) {
        // Coming from outside, a forward move enters at the first enabled chip and a backward one
        // at the last.
        const auto first = _nextEnabled(std::nullopt, forward);
        if (!first) return false;
        _setFocused(first);
        grab_focus();
        return true;
    }
    std::optional<std::size_t> next;
    if ((direction == Gtk::DIR_UP || direction == Gtk::DIR_DOWN) && _focused && _areas.size() == _chips.size()) {
        // Up and down go to the enabled chip of the nearest line above or below whose middle is
        // nearest the focused chip's middle.
        const auto& from = _areas[*_focused];
        const int middle = from.get_x() + from.get_width() / 2;
        // Line tops are zero or more, so -1 can stand for no line found yet.
        int bestLine = -1;
        int bestDistance = std::numeric_limits<int>::max();
        for (std::size_t index = 0; index < _chips.size(); ++index) {
            const auto& area = _areas[index];
            const bool beyond = forward ? area.get_y() > from.get_y() : area.get_y() < from.get_y();
            if (!beyond || !_chips[index].enabled) continue;
            // A nearer line replaces the choice whatever its distance; within one line the smaller
            // distance wins. For a middle of 125 and chips below with middles 40, 120 and 190 the
            // distances are 85, 5 and 65, so the second is taken.
            const bool nearerLine = bestLine < 0 || (forward ? area.get_y() < bestLine : area.get_y() > bestLine);
            const int distance = std::abs(area.get_x() + area.get_width() / 2 - middle);
            if (nearerLine || (area.get_y() == bestLine && distance < bestDistance)) {
                bestLine = area.get_y();
                bestDistance = distance;
                next = index;
            }
        }
    } else {
        // Tab, left and right follow the chips' order, and so do up and down while there is no
        // focused chip or no matching set of areas.
        next = _nextEnabled(_focused, forward);
    }
    if (!next) return false;
    _setFocused(next);
    return true;
}

void OptionsChipFlow::_setFocused(std::optional<std::size_t> index) {
    if (index == _focused) return;
    const auto previous = _focused;
    _focused = index;
    queue_draw();
    // Both chips are visited: the former one is told that it is no longer focused, the new one
    // that it is, provided the widget itself has the focus. Chips without an accessible are passed
    // over.
    for (const auto& changed : {previous, index}) {
        if (changed && *changed < _accessibles.size() && _accessibles[*changed] != nullptr) {
            atk_object_notify_state_change(_accessibles[*changed], ATK_STATE_FOCUSED,
                                           has_focus() && changed == _focused);
        }
    }
}

bool OptionsChipFlow::on_focus_in_event(GdkEventFocus* event) {
    // The chip that had the focus keeps it while it is enabled; otherwise the first enabled chip
    // takes over, so the keys have a chip to act on.
    if (!_focused || !_chips[*_focused].enabled) _setFocused(_nextEnabled(std::nullopt, true));
    queue_draw();
    return Gtk::DrawingArea::on_focus_in_event(event);
}

// Leaves _focused as it is and only redraws, since the focus mark depends on the widget's focus.
bool OptionsChipFlow::on_focus_out_event(GdkEventFocus* event) {
    queue_draw();
    return Gtk::DrawingArea::on_focus_out_event(event);
}

std::string OptionsChipFlow::tooltipAt(double x, double y, bool keyboard) const {
    // A tooltip asked for from the keyboard has no meaningful pointer position, so the focused
    // chip answers instead.
    const auto index = keyboard ? _focused : chipAt(x, y);
    return index ? _chips[*index].tooltip : std::string();
}

bool OptionsChipFlow::_queryTooltip(int x, int y, bool keyboardTooltip, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
    const std::string text = tooltipAt(x, y, keyboardTooltip);
    const auto index = keyboardTooltip ? _focused : chipAt(x, y);
    // The focused chip may exist while the areas are still empty after a style change; the last
    // test keeps such an index from reading beyond them.
    if (text.empty() || !index || *index >= _areas.size()) return false;
    tooltip->set_text(text);
    // The tip stays while the pointer is over the same chip, and is asked again beyond it.
    tooltip->set_tip_area(_areas[*index]);
    return true;
}

void OptionsChipFlow::on_style_updated() {
    Gtk::DrawingArea::on_style_updated();
    // Colours may have changed (a dark theme): the chips are drawn again (in boxes of their new look).
    queue_draw();
    // Another font or padding (a theme or a font setting changed): the chips are measured again.
    // Styles are also updated when the flow joins its page; measured sizes stay valid then.
    if (!_measured || _chipStyle() == _style) return;
    // With the flag cleared and the areas gone, the queued resize measures the chips again in the
    // size requests and fills _areas in on_size_allocate. A draw that comes earlier arranges them
    // itself.
    _measured = false;
    _areas.clear();
    queue_resize();
}

// Makes a chip's accessible when it is first asked for and returns the same one afterwards, so
// state notifications reach the object that readers hold. The index must be below the number of
// chips; the result is the flow's own reference, not the caller's.
AtkObject* OptionsChipFlow::_accessibleChip(std::size_t index) {
    if (_accessibles.size() < _chips.size()) _accessibles.resize(_chips.size(), nullptr);
    if (_accessibles[index] == nullptr) {
        auto* accessible = optionsChipAccessible(g_object_new(mv_options_chip_accessible_get_type(), nullptr));
        accessible->flow = GTK_WIDGET(gobj());
        accessible->index = static_cast<gint>(index);
        // Links the chip to the flow's accessible as its parent, matching the child that the
        // flow's ref_child returns for this index.
        atk_object_set_parent(ATK_OBJECT(accessible), gtk_widget_get_accessible(GTK_WIDGET(gobj())));
        _accessibles[index] = ATK_OBJECT(accessible);
    }
    return _accessibles[index];
}

}  // namespace morvalen
