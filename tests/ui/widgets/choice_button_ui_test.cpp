/*
 * Drives a ChoiceButton in a real GTK window with synthetic pointer and key input, and checks what
 * it shows, announces and paints. The fixture's handler writes the announced indices to chosen,
 * and the tests compare that list with active() and the label text: a user's pick must reach all
 * three, while setEntries and setActive must change the last two alone. Input is handled
 * asynchronously, so a test pumps the main loop before it looks. The drawing tests render the
 * widget into an image surface and read its pixels, one of them against a plain button of the same
 * size.
 */
#include "ui/widgets/choice_button.h"

#include <gtkmm.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ui/choice_input.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/xtest_input.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::chooseWithPointer;
using ui_testing::openChoiceItems;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;

struct ChoiceButtonUiTest : ::testing::Test {
    Gtk::Window window;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL, 0};
    ChoiceButton choice;
    std::vector<int> chosen;
    ui_testing::XTestInput input;

    ChoiceButtonUiTest() {
        choice.setEntries({{"(None)", true}, {"Lower", false}, {"Upper", false}}, 0);
        choice.set_size_request(240, -1);
        choice.set_halign(Gtk::ALIGN_START);
        choice.signalChosen().connect([this](int index) { chosen.push_back(index); });
        box.pack_start(choice, Gtk::PACK_SHRINK);
        window.add(box);
        window.set_default_size(400, 300);
        window.move(0, 0);
        window.show_all();
        input.focus(window);
    }
    ~ChoiceButtonUiTest() override {
        // The body runs while the members still exist, so an open list is closed before the button
        // goes. menu() is null in a test that never opened it.
        if (choice.menu() != nullptr) choice.menu()->popdown();
        window.remove();
    }
    std::string shownText() {
        auto* label = dynamic_cast<Gtk::Label*>(choice.get_child());
        return label != nullptr ? std::string(label->get_text()) : "";
    }
};

TEST_F(ChoiceButtonUiTest, AClickOpensTheListBelowAndAPickedEntryIsShownAndAnnounced) {
    EXPECT_EQ(shownText(), "(None)");
    EXPECT_EQ(choice.menu(), nullptr);  // made the first time it opens
    ASSERT_TRUE(chooseWithPointer(input, choice, 2));
    ASSERT_TRUE(pumpUntil([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, (std::vector<int>{2}));
    EXPECT_EQ(choice.active(), 2);
    EXPECT_EQ(shownText(), "Upper");

    // The list opens under the button, as wide as it, its entries as given ("(None)" in italics).
    input.moveTo(choice, 1, 1);
    input.click(choice);
    ASSERT_TRUE(pumpUntil([&] { return !openChoiceItems(choice).empty(); }));
    const auto items = openChoiceItems(choice);
    ASSERT_EQ(items.size(), 3u);
    auto* first = dynamic_cast<Gtk::Label*>(items[0]->get_child());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_label(), "<i>(None)</i>");
    int buttonX = 0, buttonY = 0, listX = 0, listY = 0;
    // get_window() gives the window that holds the button, so the allocation's offset is added to
    // reach the button's own corner on the screen. A button at y 10 with height 34 ends at 44, and
    // the list may start at 42 or lower, two pixels of overlap being allowed.
    choice.get_window()->get_origin(buttonX, buttonY);
    buttonX += choice.get_allocation().get_x();
    buttonY += choice.get_allocation().get_y();
    choice.menu()->get_toplevel()->get_window()->get_origin(listX, listY);
    EXPECT_GE(listY, buttonY + choice.get_allocated_height() - 2);
    EXPECT_GE(choice.menu()->get_allocated_width(), choice.get_allocated_width());
    if (auto* list = dynamic_cast<Gtk::Window*>(choice.menu()->get_toplevel())) {
        ui_testing::screenshot(*list, "choice_button_list");
    }
    // The shown entry again: nothing to announce.
    pumpFor(200ms);
    input.click(*items[2]);
    // Silence can't be waited for, so a fixed time passes; chosen must still hold just the 2 from
    // the first pick.
    pumpFor(200ms);
    EXPECT_EQ(chosen, (std::vector<int>{2}));
}

TEST_F(ChoiceButtonUiTest, ArrowKeysHomeAndEndChangeTheChoiceWithoutOpeningTheList) {
    choice.grab_focus();
    pumpFor(50ms);
    struct Step {
        unsigned long key;
        int shown;
    };
    // Up on the first entry and Down on the last stay where they are, unannounced.
    const Step steps[] = {{XK_Down, 1}, {XK_End, 2}, {XK_Down, 2}, {XK_Home, 0}, {XK_Up, 0}, {XK_Down, 1}};
    // From entry 0 the six keys lead to 1, 2, 2, 0, 0, 1. Steps that leave the entry as it was add
    // nothing, so expected ends as 1, 2, 0, 1.
    std::vector<int> expected;
    for (const auto& step : steps) {
        const int before = choice.active();
        input.key(step.key);
        pumpFor(60ms);
        EXPECT_EQ(choice.active(), step.shown) << step.key;
        if (step.shown != before) expected.push_back(step.shown);
    }
    EXPECT_EQ(chosen, expected);
    EXPECT_TRUE(choice.menu() == nullptr || !choice.menu()->get_mapped());
    EXPECT_EQ(shownText(), "Lower");
    // Alt+Down opens the list instead, on the shown entry.
    input.altKey(XK_Down);
    ASSERT_TRUE(pumpUntil([&] { return !openChoiceItems(choice).empty(); }));
    EXPECT_EQ(choice.menu()->get_selected_item(), openChoiceItems(choice)[1]);
    EXPECT_EQ(chosen, expected);
}

TEST_F(ChoiceButtonUiTest, ARefreshShowsNewEntriesAndAChoiceWithoutAnnouncingIt) {
    // Picking once makes the list widget, so the later setEntries has an already built list to
    // bring up to date. chosen is then emptied, so that an announcement caused by the refresh
    // would be seen.
    ASSERT_TRUE(chooseWithPointer(input, choice, 1));
    ASSERT_TRUE(pumpUntil([&] { return !chosen.empty(); }));
    chosen.clear();
    choice.setEntries({{"(None)", true}, {"Lower", false}, {"Middle", false}, {"Upper", false}}, 3);
    EXPECT_EQ(shownText(), "Upper");
    // -1 stands for no choice and clears the text; 7 lies past the four entries 0 to 3, and the
    // choice reads -1 after it.
    choice.setActive(-1);
    EXPECT_EQ(shownText(), "");
    EXPECT_EQ(choice.active(), -1);
    choice.setActive(7);
    EXPECT_EQ(choice.active(), -1);
    EXPECT_TRUE(chosen.empty());
    // The list made before has the new entries once it opens again.
    ASSERT_TRUE(chooseWithPointer(input, choice, 2));
    ASSERT_TRUE(pumpUntil([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, (std::vector<int>{2}));
    EXPECT_EQ(shownText(), "Middle");
}

TEST_F(ChoiceButtonUiTest, TheButtonDrawsItsArrowAtItsEnd) {
    pumpFor(100ms);
    auto surface =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, choice.get_allocated_width(), choice.get_allocated_height());
    auto context = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(choice.gobj()), context->cobj());
    surface->flush();
    // Across the middle line, the arrow's box near the end is not one plain colour; the room
    // between text and arrow is.
    const auto distinct = [&](int fromX, int toX) {
        std::vector<std::uint32_t> seen;
        const int y = surface->get_height() / 2;
        // The stride counts bytes, so it is applied to the byte pointer before the cast to 32-bit
        // pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
        for (int x = fromX; x < toX; ++x) {
            if (std::find(seen.begin(), seen.end(), row[x]) == seen.end()) seen.push_back(row[x]);
        }
        return seen.size();
    };
    const int width = surface->get_width();
    // For a 240 pixel wide button these are columns 210 to 227, which must hold at least two
    // colours, and 180 to 199, which must hold one; toX itself is not read.
    EXPECT_GT(distinct(width - 30, width - 12), 1u);
    EXPECT_EQ(distinct(width - 60, width - 40), 1u);
}

// The widget drawn alone: its pixel at a point of its own.
std::uint32_t choiceTestPixel(Gtk::Widget& widget, int x, int y) {
    auto surface =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width(), widget.get_allocated_height());
    auto context = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(widget.gobj()), context->cobj());
    surface->flush();
    return reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride())[x];
}

TEST_F(ChoiceButtonUiTest, TheBoxIsAPlainButtonsInEachThemeAndState) {
    // A plain button of the same kind and size beside it, with no text: where neither text nor
    // arrow lies, the two boxes are the same in every theme and state, however often drawn.
    ThemeProvider theme;
    Gtk::Button plain;
    plain.get_style_context()->add_class("combo");
    plain.set_size_request(240, choice.get_allocated_height());
    plain.set_halign(Gtk::ALIGN_START);
    box.pack_start(plain, Gtk::PACK_SHRINK);
    plain.show();
    struct Case {
        bool dark;
        Gtk::StateFlags state;
    };
    // The last case repeats the first, so a box left over from the dark theme or from another
    // state would differ from the plain button there.
    for (const Case& step : {Case{false, Gtk::STATE_FLAG_NORMAL}, Case{true, Gtk::STATE_FLAG_NORMAL},
                             Case{true, Gtk::STATE_FLAG_PRELIGHT}, Case{false, Gtk::STATE_FLAG_PRELIGHT},
                             Case{false, Gtk::STATE_FLAG_INSENSITIVE}, Case{false, Gtk::STATE_FLAG_NORMAL}}) {
        theme.apply(step.dark);
        for (Gtk::Widget* button : {static_cast<Gtk::Widget*>(&choice), static_cast<Gtk::Widget*>(&plain)}) {
            // set_state_flags with false only adds flags, so those of the earlier case are taken
            // off first; prelight would otherwise stay on in the insensitive case.
            button->unset_state_flags(Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_INSENSITIVE);
            button->set_state_flags(step.state, false);
        }
        pumpFor(150ms);
        ASSERT_EQ(plain.get_allocated_width(), choice.get_allocated_width());
        ASSERT_EQ(plain.get_allocated_height(), choice.get_allocated_height());
        const int width = choice.get_allocated_width();
        const int height = choice.get_allocated_height();
        // Six points: the two outermost rows at top and bottom, and one point near each side. The
        // size checks above make equal coordinates mean the same place on both boxes.
        for (const auto& [x, y] :
             {std::pair{width / 2, 0}, std::pair{width / 2, 1}, std::pair{width / 2, height - 1},
              std::pair{width / 2, height - 2}, std::pair{3, height / 2}, std::pair{width - 3, height / 2}}) {
            EXPECT_EQ(choiceTestPixel(choice, x, y), choiceTestPixel(plain, x, y))
                << "dark " << step.dark << ", state " << static_cast<int>(step.state) << ", at " << x << "," << y;
        }
    }
    theme.apply(false);
    box.remove(plain);
}

}  // namespace
}  // namespace morvalen
