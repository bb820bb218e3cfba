/*
 * Checks an IconOnlyButton, which shows its icon without a child widget, against a Gtk::Button
 * holding a Gtk::Image of the same icon. The fixture shows both side by side with the same
 * settings, and helpers draw a widget into an image surface to count differing pixels or to find
 * the strongest red and green. Sizes are compared before pixels, since the pixel count needs
 * pictures that cover the same area. Further tests change the style's colour and click with the
 * pointer.
 */
#include "ui/widgets/icon_only_button.h"

#include <gtkmm.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "ui/ui_test_support.h"
#include "ui/xtest_pointer.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;

// The drawn button's pixels, for comparing two buttons of the same size.
Cairo::RefPtr<Cairo::ImageSurface> iconButtonPicture(Gtk::Widget& widget) {
    auto surface =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width(), widget.get_allocated_height());
    auto context = Cairo::Context::create(surface);
    gtk_widget_draw(widget.gobj(), context->cobj());
    surface->flush();
    return surface;
}

// Counts over the size of the first picture and reads the second at the same places, so the second
// must be at least as wide and high as the first.
std::size_t iconButtonPixelsApart(const Cairo::RefPtr<Cairo::ImageSurface>& one,
                                  const Cairo::RefPtr<Cairo::ImageSurface>& other) {
    std::size_t apart = 0;
    for (int y = 0; y < one->get_height(); ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(one->get_data() + y * one->get_stride());
        const auto* b = reinterpret_cast<const std::uint32_t*>(other->get_data() + y * other->get_stride());
        for (int x = 0; x < one->get_width(); ++x) apart += a[x] != b[x] ? 1 : 0;
    }
    return apart;
}

// The strongest red and green over the button's middle, where its icon is.
std::pair<int, int> iconButtonRedAndGreen(const Cairo::RefPtr<Cairo::ImageSurface>& picture) {
    int red = 0, green = 0;
    for (int y = picture->get_height() / 2 - 6; y < picture->get_height() / 2 + 6; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture->get_data() + y * picture->get_stride());
        for (int x = picture->get_width() / 2 - 6; x < picture->get_width() / 2 + 6; ++x) {
            // An ARGB32 pixel is a 32-bit number with red in bits 16 to 23 and green in bits 8 to
            // 15: 0xffff0000 gives red 255 and green 0. The two maxima may come from different
            // pixels of the 12 by 12 square.
            red = std::max(red, static_cast<int>((row[x] >> 16) & 0xff));
            green = std::max(green, static_cast<int>((row[x] >> 8) & 0xff));
        }
    }
    return {red, green};
}

struct IconOnlyButtonUiTest : ::testing::Test {
    Gtk::Window window;
    Gtk::Box box{Gtk::ORIENTATION_HORIZONTAL, 0};
    // The button as an image-only button was made before: an image child.
    Gtk::Button reference;
    Gtk::Image referenceIcon;
    IconOnlyButton button{"user-trash-symbolic"};

    IconOnlyButtonUiTest() {
        referenceIcon.set_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
        showIconOnly(reference, referenceIcon);
        // Both get the same relief, alignment and packing, so that what still differs comes from
        // how the icon is put in. Centred, neither is stretched to the height of the box.
        for (Gtk::Button* shown : {&reference, static_cast<Gtk::Button*>(&button)}) {
            shown->set_relief(Gtk::RELIEF_NONE);
            shown->set_valign(Gtk::ALIGN_CENTER);
            shown->set_halign(Gtk::ALIGN_CENTER);
            box.pack_start(*shown, Gtk::PACK_SHRINK);
        }
        window.add(box);
        window.show_all();
        pumpFor(150ms);
    }
    ~IconOnlyButtonUiTest() override { window.remove(); }
};

TEST_F(IconOnlyButtonUiTest, TakesTheSizeAndLookOfAnImageOnlyButtonWithThatIcon) {
    int referenceMinimum = 0, referenceNatural = 0, minimum = 0, natural = 0;
    reference.get_preferred_width(referenceMinimum, referenceNatural);
    button.get_preferred_width(minimum, natural);
    EXPECT_EQ(minimum, referenceMinimum);
    EXPECT_EQ(natural, referenceNatural);
    reference.get_preferred_height(referenceMinimum, referenceNatural);
    button.get_preferred_height(minimum, natural);
    EXPECT_EQ(minimum, referenceMinimum);
    EXPECT_EQ(natural, referenceNatural);
    ASSERT_EQ(button.get_allocated_width(), reference.get_allocated_width());
    ASSERT_EQ(button.get_allocated_height(), reference.get_allocated_height());
    EXPECT_EQ(button.get_children().size(), 0u);

    // Pixel for pixel the same picture, the icon included (an empty button would differ).
    const auto picture = iconButtonPicture(button);
    EXPECT_EQ(iconButtonPixelsApart(picture, iconButtonPicture(reference)), 0u);
    // A button with an unknown icon name serves as the counter-check: more than 10 pixels apart
    // shows that the comparison notices a different icon. It is local to the test, so it leaves
    // the box before it is destroyed.
    IconOnlyButton empty("no-such-icon-anywhere-symbolic");
    box.pack_start(empty, Gtk::PACK_SHRINK);
    empty.show();
    pumpFor(80ms);
    ASSERT_EQ(empty.get_allocated_width(), button.get_allocated_width());
    EXPECT_GT(iconButtonPixelsApart(iconButtonPicture(empty), picture), 10u);
    box.remove(empty);
}

TEST_F(IconOnlyButtonUiTest, PaintsTheIconInTheColourItsStyleGivesItNow) {
    auto css = Gtk::CssProvider::create();
    css->load_from_data("button.icon-test-red { color: #ff0000; } button.icon-test-green { color: #00ff00; }");
    // The provider is added to this button's own style context, so its rules don't reach the
    // reference; the class then picks which of the two rules applies.
    button.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    button.get_style_context()->add_class("icon-test-red");
    pumpFor(80ms);
    auto [red, green] = iconButtonRedAndGreen(iconButtonPicture(button));
    EXPECT_GT(red, 200);
    EXPECT_LT(green, 60);
    // Another colour is another picture, not the one kept for red.
    button.get_style_context()->remove_class("icon-test-red");
    button.get_style_context()->add_class("icon-test-green");
    pumpFor(80ms);
    std::tie(red, green) = iconButtonRedAndGreen(iconButtonPicture(button));
    EXPECT_LT(red, 60);
    EXPECT_GT(green, 200);
}

TEST_F(IconOnlyButtonUiTest, AClickWithTheRealPointerActivatesIt) {
    int clicks = 0;
    button.signal_clicked().connect([&] { ++clicks; });
    ui_testing::RealPointer pointer;
    pointer.click(button);
    // The click arrives as events, so the loop runs a little before the count is read; exactly 1
    // also rules out a double activation.
    pumpFor(40ms);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace morvalen
