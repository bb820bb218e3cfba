/*
 * Drives a chip flow, a widget that draws several toggle chips itself, through synthesized button
 * and key events, GTK focus moves, accessibility calls and a real pointer. The fixture puts one
 * flow of five chips between two buttons in a 300 pixel wide window, and the chips' callbacks
 * append to a shared list that tests compare with the flow's own state. Positions come from the
 * flow's chip boxes, which are meaningful only after the main loop has run and sized the window.
 * Colours are read back by drawing the window into an image, which shows whether two flows with
 * different styles keep their looks apart.
 */
#include "ui/panels/options/options_chip_flow.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ui/panels/options/options_panel_helpers.h"
#include "ui/theme/program_styles.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/xtest_pointer.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::screenshot;

// Sends a button event of the first button to the widget at a point of it.
void chipFlowTestButton(Gtk::Widget& widget, GdkEventType type, double x, double y) {
    GdkEvent* event = gdk_event_new(type);
    // Freeing the event drops a reference to its window, so the event is given one of its own;
    // without it the widget's window would lose a reference at each call.
    event->button.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
    event->button.x = x;
    event->button.y = y;
    event->button.button = 1;
    event->button.time = GDK_CURRENT_TIME;
    // A new event carries no device. The seat's pointer is set so that handlers asking the event
    // for its device get one.
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(widget.gobj(), event);
    gdk_event_free(event);
}

// Both boxes are in the widget's own coordinates, as chipArea returns them, and their centres are
// hit: a box at x 10 that is 50 wide is pressed at 35. Passing the same box twice is a plain
// click; two different boxes make a press that is released elsewhere.
void chipFlowTestClick(Gtk::Widget& widget, const Gdk::Rectangle& pressed, const Gdk::Rectangle& released) {
    chipFlowTestButton(widget, GDK_BUTTON_PRESS, pressed.get_x() + pressed.get_width() / 2.0,
                       pressed.get_y() + pressed.get_height() / 2.0);
    chipFlowTestButton(widget, GDK_BUTTON_RELEASE, released.get_x() + released.get_width() / 2.0,
                       released.get_y() + released.get_height() / 2.0);
}

// Only a key press is sent, with no release, no modifiers and no hardware key code. It goes
// straight to the widget, so the window's own key handling and its choice of the focused widget
// play no part; the caller picks the receiver.
void chipFlowTestKey(Gtk::Widget& widget, guint keyval) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
    event->key.keyval = keyval;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(widget.gobj(), event);
    gdk_event_free(event);
}

// Builds the window once per test. The callbacks capture the fixture and record into its list, so
// the list shows both which chips reported a change and in what order; a refused toggle must leave
// it as it was.
struct OptionsChipFlowUiTest : ::testing::Test {
    ThemeProvider theme;
    Gtk::Window window;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Button before{"Before"};
    Gtk::Button after{"After"};
    // What the chips' callbacks were called with: (chip, new state).
    std::vector<std::pair<std::string, bool>> toggled;
    // Owned by the column, since the flow is a managed widget; this pointer only borrows it.
    OptionsChipFlow* flow = nullptr;

    OptionsChipFlowUiTest() {
        theme.apply(false);
        installProgramStyles();
        std::vector<OptionsChipFlow::Chip> chips;
        // "A" cannot be toggled (it feeds another group), the rest can; five chips of this width
        // wrap onto two lines in 300 pixels.
        for (const std::string label : {"A", "Biology", "Chemistry", "Drama", "Economics"}) {
            const bool enabled = label != "A";
            // Chemistry alone starts selected, so a first click on it reports false while one on
            // Biology reports true. The label is captured by value because the loop's string is
            // gone after its pass.
            chips.push_back({label, label == "Chemistry", enabled, enabled ? "" : "Already feeds DIVER 2",
                             [this, label](bool selected) { toggled.emplace_back(label, selected); }});
        }
        flow = Gtk::make_managed<OptionsChipFlow>(std::move(chips));
        column.pack_start(before, Gtk::PACK_SHRINK);
        column.pack_start(*flow, Gtk::PACK_SHRINK);
        column.pack_start(after, Gtk::PACK_SHRINK);
        window.set_default_size(300, 200);
        window.add(column);
        window.show_all();
        // The main loop has to run before a test reads sizes: until the window is laid out, the
        // chips' boxes and the flow's allocation do not have their final values.
        pumpFor(150ms);
    }
    // The column and buttons are members rather than managed widgets, so the column is taken out
    // of the window before the members are destroyed one after another.
    ~OptionsChipFlowUiTest() override { window.remove(); }

    // The label must belong to a chip of the fixture's flow: the lookup's optional result is
    // dereferenced unchecked, here and in the method below.
    Gdk::Rectangle area(const std::string& label) { return flow->chipArea(*flow->chipLabelled(label)); }
    bool selected(const std::string& label) { return flow->chip(*flow->chipLabelled(label)).selected; }
};

// Walks the chips in order and compares each box with the one before it, so the line breaks need
// not be known in advance and the test does not depend on the exact width of the font.
TEST_F(OptionsChipFlowUiTest, ChipsWrapIntoLinesAndAPointFindsTheChipUnderIt) {
    ASSERT_EQ(flow->chipCount(), 5u);
    const int width = flow->get_allocated_width();
    int lines = 1;
    for (std::size_t index = 0; index < flow->chipCount(); ++index) {
        const auto box = flow->chipArea(index);
        EXPECT_LE(box.get_x() + box.get_width(), width) << index;
        EXPECT_EQ(box.get_height(), flow->chipArea(0).get_height()) << index;
        // The first chip has no predecessor, so it gets only the width and height checks.
        if (index == 0) continue;
        const auto previous = flow->chipArea(index - 1);
        // An equal y means the same line: after a chip at x 40 that is 70 wide, the next one must
        // start at 110 plus the spacing. Any other y has to be a new line, starting at x 0 and one
        // spacing below the previous line.
        if (box.get_y() == previous.get_y()) {
            EXPECT_EQ(box.get_x(), previous.get_x() + previous.get_width() + OptionsChipFlow::spacing) << index;
        } else {
            ++lines;
            EXPECT_EQ(box.get_x(), 0) << index;
            EXPECT_EQ(box.get_y(), previous.get_y() + previous.get_height() + OptionsChipFlow::spacing) << index;
        }
        const double middleX = box.get_x() + box.get_width() / 2.0;
        const double middleY = box.get_y() + box.get_height() / 2.0;
        EXPECT_EQ(flow->chipAt(middleX, middleY), index);
        // Corners belong to their chip; the gap before it to none.
        EXPECT_EQ(flow->chipAt(box.get_x(), box.get_y()), index);
        // A box's right and bottom edges are exclusive, so its last pixel is one less: a box at x
        // 10 that is 50 wide covers 10 to 59.
        EXPECT_EQ(flow->chipAt(box.get_x() + box.get_width() - 1, box.get_y() + box.get_height() - 1), index);
        // A chip at x 0 opens its line and has no gap before it.
        if (box.get_x() > 0) {
            EXPECT_FALSE(flow->chipAt(box.get_x() - 1, middleY).has_value()) << index;
        }
    }
    EXPECT_GE(lines, 2);
    // The widget is as high as its lines, and nothing is found beyond the last chip.
    const auto last = flow->chipArea(flow->chipCount() - 1);
    EXPECT_EQ(flow->get_allocated_height(), last.get_y() + last.get_height());
    // The right-most pixel column at the last line's middle; the check relies on the last line
    // ending short of the flow's full width.
    EXPECT_FALSE(flow->chipAt(width - 1, last.get_y() + last.get_height() / 2.0).has_value());
    EXPECT_FALSE(flow->chipAt(-1, 1).has_value());

    // Wider, the chips take fewer lines.
    int minimum = 0, natural = 0;
    // At 2000 pixels the five chips fit on one line, so the natural height must be that of a
    // single chip.
    flow->get_preferred_height_for_width(2000, minimum, natural);
    EXPECT_EQ(natural, flow->chipArea(0).get_height());
    screenshot(window, "options_chip_flow_light");
    theme.apply(true);
    pumpFor(150ms);
    screenshot(window, "options_chip_flow_dark");
    theme.apply(false);
}

// The window's pixel at a point of a widget, drawn as it is on the screen now.
std::uint32_t chipFlowTestPixel(Gtk::Window& window, Gtk::Widget& widget, int x, int y) {
    // The image has the window's size, so the window's coordinates serve as pixel coordinates in
    // it.
    auto surface =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(), window.get_allocated_height());
    auto context = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), context->cobj());
    // Cairo may hold back drawing; the flush has to come before the raw pixel data is read.
    surface->flush();
    int wx = 0, wy = 0;
    widget.translate_coordinates(window, x, y, wx, wy);
    // The stride counts bytes, so the row offset is added to the byte pointer before the cast;
    // after the cast the index counts whole 32-bit pixels. The result reads as 0xAARRGGBB, so
    // opaque red is 0xffff0000.
    return reinterpret_cast<const std::uint32_t*>(surface->get_data() + wy * surface->get_stride())[wx];
}

// Compares single pixels at the same place in two flows: the chosen chip must differ, the plain
// one must match. Boxes shared by state alone, without regard to the style, would let the red show
// up in the fixture's flow.
TEST_F(OptionsChipFlowUiTest, FlowsShareTheBoxesOfChipsThatLookAlikeAndOnlyThose) {
    // A second flow of the same chips whose chosen chips are filled red by a style of its own.
    std::vector<OptionsChipFlow::Chip> chips;
    for (const std::string label : {"A", "Biology", "Chemistry", "Drama", "Economics"}) {
        chips.push_back({label, label == "Chemistry", label != "A", "", [](bool) {}});
    }
    auto* red = Gtk::make_managed<OptionsChipFlow>(std::move(chips));
    auto css = Gtk::CssProvider::create();
    css->load_from_data(".mv-options-chip:checked { background-color: #ff0000; }");
    // The provider is added to this one flow's style context, so the fixture's flow does not see
    // it, and its priority is ten above the application level, so it wins over rules installed
    // there.
    red->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
    column.pack_start(*red, Gtk::PACK_SHRINK);
    red->show();
    pumpFor(150ms);
    // The point has to meet the box's fill: 6 pixels in from the left at half height. A box at
    // (10, 0) that is 28 high gives (16, 14).
    const auto inside = [](const Gdk::Rectangle& box) {
        return std::pair{box.get_x() + 6, box.get_y() + box.get_height() / 2};
    };
    const auto chosen = inside(area("Chemistry"));
    const auto plain = inside(area("Biology"));
    // The same local coordinates are used in both flows below, so the pixels are comparable only
    // if the chip has the same box in both.
    ASSERT_EQ(red->chipArea(*red->chipLabelled("Chemistry")), area("Chemistry"));
    const std::uint32_t redChosen = chipFlowTestPixel(window, *red, chosen.first, chosen.second);
    // Red and green are checked apart: for 0xffff0000, shifting by 16 leaves ff and shifting by 8
    // leaves 00.
    EXPECT_EQ((redChosen >> 16) & 0xff, 0xffu);
    EXPECT_EQ((redChosen >> 8) & 0xff, 0u);
    EXPECT_NE(chipFlowTestPixel(window, *flow, chosen.first, chosen.second), redChosen);
    EXPECT_EQ(chipFlowTestPixel(window, *red, plain.first, plain.second),
              chipFlowTestPixel(window, *flow, plain.first, plain.second));
    // Drawn again in the dark theme, neither keeps a box of the light one.
    const std::uint32_t lightPlain = chipFlowTestPixel(window, *flow, plain.first, plain.second);
    theme.apply(true);
    pumpFor(150ms);
    EXPECT_NE(chipFlowTestPixel(window, *flow, plain.first, plain.second), lightPlain);
    EXPECT_NE(chipFlowTestPixel(window, *red, plain.first, plain.second), lightPlain);
    theme.apply(false);
    pumpFor(150ms);
    // The flow is managed and the column was its holder, so the pointer must not be used after
    // this.
    column.remove(*red);
}

TEST_F(OptionsChipFlowUiTest, AFlowInALargerFontMeasuresItsOwnTextsForTheSameLabels) {
    // The same labels as the fixture's flow, in a font a style of its own makes larger: flows
    // share their texts' measures only in the same font.
    std::vector<OptionsChipFlow::Chip> chips;
    for (const std::string label : {"A", "Biology", "Chemistry", "Drama", "Economics"}) {
        chips.push_back({label, false, true, "", [](bool) {}});
    }
    auto* large = Gtk::make_managed<OptionsChipFlow>(std::move(chips));
    auto css = Gtk::CssProvider::create();
    css->load_from_data(".mv-options-chip { font-size: 24px; }");
    large->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
    column.pack_start(*large, Gtk::PACK_SHRINK);
    large->show();
    pumpFor(150ms);
    // A one-letter and a nine-letter label: both the width and the height must grow with the font,
    // whatever the length of the text.
    for (const std::string label : {"A", "Economics"}) {
        const auto big = large->chipArea(*large->chipLabelled(label));
        EXPECT_GT(big.get_width(), area(label).get_width()) << label;
        EXPECT_GT(big.get_height(), area(label).get_height()) << label;
    }
    // A flow made after both, in the fixture's font, measures as the fixture's flow does.
    std::vector<OptionsChipFlow::Chip> again;
    again.push_back({"Economics", false, true, "", [](bool) {}});
    // Its label was measured at 24 pixels just before. A measure looked up by label alone could
    // hand this flow the large size, which the two comparisons below would show.
    auto* plain = Gtk::make_managed<OptionsChipFlow>(std::move(again));
    column.pack_start(*plain, Gtk::PACK_SHRINK);
    plain->show();
    pumpFor(150ms);
    EXPECT_EQ(plain->chipArea(0).get_width(), area("Economics").get_width());
    EXPECT_EQ(plain->chipArea(0).get_height(), area("Economics").get_height());
    column.remove(*plain);
    column.remove(*large);
}

// The events go to the flow's own handlers, and each outcome is checked twice: in the chip's state
// and in the recorded callbacks.
TEST_F(OptionsChipFlowUiTest, AClickTogglesAnEnabledChipOnlyWhenReleasedOnIt) {
    chipFlowTestClick(*flow, area("Biology"), area("Biology"));
    EXPECT_TRUE(selected("Biology"));
    chipFlowTestClick(*flow, area("Chemistry"), area("Chemistry"));
    EXPECT_FALSE(selected("Chemistry"));
    EXPECT_EQ(toggled, (std::vector<std::pair<std::string, bool>>{{"Biology", true}, {"Chemistry", false}}));
    EXPECT_EQ(flow->focusedChip(), flow->chipLabelled("Chemistry"));

    // Released on another chip: the press is taken back. A disabled chip takes no click.
    chipFlowTestClick(*flow, area("Drama"), area("Economics"));
    chipFlowTestClick(*flow, area("A"), area("A"));
    EXPECT_FALSE(selected("Drama"));
    EXPECT_FALSE(selected("Economics"));
    EXPECT_FALSE(selected("A"));
    EXPECT_EQ(toggled.size(), 2u);
    // The direct call reports whether anything changed: false for the disabled chip, and false for
    // Biology, which is already selected. Neither runs a callback, so the count stays at two.
    EXPECT_FALSE(flow->toggleChip(*flow->chipLabelled("A"), true));
    EXPECT_FALSE(flow->toggleChip(*flow->chipLabelled("Biology"), true));
    EXPECT_EQ(toggled.size(), 2u);
}

// The flow is one widget to GTK but several stops for the keyboard. Focus moves inside it change
// its focused chip while GTK's focus stays on the flow, and only a move past its first or last
// enabled chip goes on to a neighbouring button.
TEST_F(OptionsChipFlowUiTest, TabAndArrowsStepThroughTheEnabledChipsAndSpaceOrEnterToggles) {
    // Tab from the button before enters at the first enabled chip, past the disabled one.
    // The window is active, as the user's is (no window manager gives it the focus here).
    GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
    focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    focusIn->focus_change.in = TRUE;
    gtk_widget_send_focus_change(GTK_WIDGET(window.gobj()), focusIn);
    gdk_event_free(focusIn);
    before.grab_focus();
    window.child_focus(Gtk::DIR_TAB_FORWARD);
    ASSERT_TRUE(flow->is_focus());
    EXPECT_EQ(flow->focusedChip(), flow->chipLabelled("Biology"));
    chipFlowTestKey(*flow, GDK_KEY_space);
    EXPECT_TRUE(selected("Biology"));
    window.child_focus(Gtk::DIR_TAB_FORWARD);
    EXPECT_EQ(flow->focusedChip(), flow->chipLabelled("Chemistry"));
    chipFlowTestKey(*flow, GDK_KEY_Return);
    EXPECT_FALSE(selected("Chemistry"));
    EXPECT_EQ(toggled, (std::vector<std::pair<std::string, bool>>{{"Biology", true}, {"Chemistry", false}}));

    // Right and left move along the chips; the last chip's Tab leaves for the next widget.
    EXPECT_TRUE(flow->child_focus(Gtk::DIR_RIGHT));
    EXPECT_EQ(flow->focusedChip(), flow->chipLabelled("Drama"));
    EXPECT_TRUE(flow->child_focus(Gtk::DIR_LEFT));
    EXPECT_EQ(flow->focusedChip(), flow->chipLabelled("Chemistry"));
    // Two steps from Chemistry: Drama, then Economics, the last chip.
    window.child_focus(Gtk::DIR_TAB_FORWARD);
    window.child_focus(Gtk::DIR_TAB_FORWARD);
    EXPECT_EQ(flow->focusedChip(), flow->chipLabelled("Economics"));
    window.child_focus(Gtk::DIR_TAB_FORWARD);
    EXPECT_TRUE(after.is_focus());
    // Shift+Tab comes back at the last chip; backwards, the disabled first chip is passed over.
    window.child_focus(Gtk::DIR_TAB_BACKWARD);
    EXPECT_EQ(flow->focusedChip(), flow->chipLabelled("Economics"));
    // Three steps back from Economics pass Drama and Chemistry and end at Biology. One more leaves
    // the flow, since A before it is disabled.
    for (int step = 0; step < 3; ++step) window.child_focus(Gtk::DIR_TAB_BACKWARD);
    EXPECT_EQ(flow->focusedChip(), flow->chipLabelled("Biology"));
    window.child_focus(Gtk::DIR_TAB_BACKWARD);
    EXPECT_TRUE(before.is_focus());
}

TEST_F(OptionsChipFlowUiTest, TooltipsBelongToTheirChipsAndEachChipIsAnAccessibleToggleButton) {
    const auto disabled = area("A");
    EXPECT_TRUE(flow->get_has_tooltip());
    EXPECT_EQ(flow->tooltipAt(disabled.get_x() + 2, disabled.get_y() + 2), "Already feeds DIVER 2");
    const auto enabled = area("Biology");
    EXPECT_EQ(flow->tooltipAt(enabled.get_x() + 2, enabled.get_y() + 2), "");
    // Two pixels right of A's box is outside the chip, so its text must not be returned there.
    EXPECT_EQ(flow->tooltipAt(disabled.get_x() + disabled.get_width() + 2, disabled.get_y() + 2), "");

    AtkObject* panel = gtk_widget_get_accessible(GTK_WIDGET(flow->gobj()));
    ASSERT_EQ(atk_object_get_n_accessible_children(panel), 5);
    // The children come with references of their own, released at the end of the test; the panel's
    // accessible above is only borrowed and must not be released.
    AtkObject* first = atk_object_ref_accessible_child(panel, 0);
    AtkObject* third = atk_object_ref_accessible_child(panel, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(atk_object_get_role(third), ATK_ROLE_TOGGLE_BUTTON);
    EXPECT_STREQ(atk_object_get_name(third), "Chemistry");
    EXPECT_STREQ(atk_object_get_description(first), "Already feeds DIVER 2");
    EXPECT_EQ(atk_object_get_index_in_parent(third), 2);
    EXPECT_EQ(atk_object_get_parent(third), panel);
    // The state set is a new object for each call and is released before returning. It is asked
    // for again after the action below, since a set fetched earlier need not follow the change.
    const auto hasState = [](AtkObject* object, AtkStateType state) {
        AtkStateSet* states = atk_object_ref_state_set(object);
        const bool has = atk_state_set_contains_state(states, state);
        g_object_unref(states);
        return has;
    };
    EXPECT_TRUE(hasState(third, ATK_STATE_CHECKED));
    EXPECT_TRUE(hasState(third, ATK_STATE_ENABLED));
    EXPECT_FALSE(hasState(first, ATK_STATE_ENABLED));
    EXPECT_FALSE(hasState(first, ATK_STATE_CHECKED));
    // The chip's action toggles it as a click does; a disabled chip's does nothing.
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(third), 0));
    EXPECT_FALSE(selected("Chemistry"));
    EXPECT_FALSE(hasState(third, ATK_STATE_CHECKED));
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(first), 0));
    EXPECT_EQ(toggled, (std::vector<std::pair<std::string, bool>>{{"Chemistry", false}}));
    // Where it is on the screen: its box, relative to the flow.
    gint x = 0, y = 0, width = 0, height = 0;
    atk_component_get_extents(ATK_COMPONENT(third), &x, &y, &width, &height, ATK_XY_PARENT);
    EXPECT_EQ(Gdk::Rectangle(x, y, width, height), area("Chemistry"));
    g_object_unref(first);
    g_object_unref(third);
}

// Whether a tooltip window is on screen.
bool chipFlowTooltipShown() {
    // The list itself belongs to the caller and is freed below, but the windows in it do not.
    GList* tops = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* item = tops; item != nullptr; item = item->next) {
        auto* top = GTK_WINDOW(item->data);
        // GTK can keep a tooltip's window after hiding it, so its existence proves nothing; only a
        // mapped one counts as shown.
        if (gtk_window_get_type_hint(top) == GDK_WINDOW_TYPE_HINT_TOOLTIP && gtk_widget_get_mapped(GTK_WIDGET(top))) {
            shown = true;
        }
    }
    g_list_free(tops);
    return shown;
}

// Hovers the pointer over the middle of a chip, moving a little as a hand does.
void chipFlowTestHover(ui_testing::RealPointer& pointer, Gtk::Widget& flow, const Gdk::Rectangle& chip) {
    // Moves to the centre and then 1, 2 and 3 pixels to its right, so that motion events arrive
    // within the chip and not just one jump onto it.
    for (int step = 0; step < 4; ++step) {
        pointer.moveTo(flow, chip.get_x() + chip.get_width() / 2.0 + step, chip.get_y() + chip.get_height() / 2.0);
    }
}

// Uses the real pointer because the tooltip is raised by GTK itself from pointer motion over the
// widget. The waits poll up to a limit rather than sleeping, as the tooltip's delay is GTK's.
TEST_F(OptionsChipFlowUiTest, AChipsTooltipGoesWhenThePointerLeavesOrTheFlowIsHidden) {
    pumpFor(300ms);
    ui_testing::RealPointer pointer;
    const auto disabled = area("A");
    chipFlowTestHover(pointer, *flow, disabled);
    ASSERT_TRUE(ui_testing::pumpUntil([] { return chipFlowTooltipShown(); }, 5s)) << "the tooltip comes up";
    pointer.moveToCentre(after);
    EXPECT_TRUE(ui_testing::pumpUntil([] { return !chipFlowTooltipShown(); }, 2s)) << "leaving the flow hides it";

    chipFlowTestHover(pointer, *flow, disabled);
    ASSERT_TRUE(ui_testing::pumpUntil([] { return chipFlowTooltipShown(); }, 5s));
    // The pointer stays where it is, so the tooltip has to go because of the hiding alone.
    flow->hide();
    EXPECT_TRUE(ui_testing::pumpUntil([] { return !chipFlowTooltipShown(); }, 2s)) << "hiding the flow hides it";
}

}  // namespace
}  // namespace morvalen
