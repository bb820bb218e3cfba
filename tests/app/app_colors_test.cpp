/*
 * Checks the colour sets by number: blending from light to dark, the fallback to the light set,
 * and the contrast of labels on filled colours.
 */
#include "app/app_colors.h"

#include <gtest/gtest.h>

namespace morvalen {
namespace {

TEST(AppColors, LerpEndsAtEitherSetAndHalfwayIsTheChannelMean) {
    const AppColors& light = AppColors::light();
    const AppColors& dark = AppColors::dark();
    EXPECT_EQ(light.lerp(&dark, 0), light);
    EXPECT_EQ(light.lerp(&dark, 1), dark);
    // #F4F5F7 and #15171C: (244+21)/2, (245+23)/2, (247+28)/2, rounded.
    EXPECT_EQ(light.lerp(&dark, 0.5).background, (Rgba{255, 133, 134, 138}));
    // Without a second set there is nothing to blend towards, so the fraction has no effect.
    EXPECT_EQ(light.lerp(nullptr, 0.7), light);
}

TEST(AppColors, AThemeWithoutTheSetGivesTheLightOneAndDarkChangesDanger) {
    EXPECT_EQ(AppColors::of(nullptr), AppColors::light());
    EXPECT_EQ(AppColors::of(&AppColors::light()).danger.css(), "#D5402B");
    EXPECT_EQ(AppColors::of(&AppColors::dark()).danger.css(), "#E5705E");
    EXPECT_EQ(AppColors::dark().accent, AppColors::dark().info);
}

TEST(AppColors, LabelsOnFilledColoursReadAtFourAndAHalfToOne) {
    // The two ends of the contrast scale: white on black gives (1 + 0.05) / (0 + 0.05) = 21, and
    // equal colours give 1.
    EXPECT_NEAR(contrastRatio(Rgba::hex(0xFFFFFF), Rgba::hex(0x000000)), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Rgba::hex(0x777777), Rgba::hex(0x777777)), 1.0, 1e-9);
    // The light accent keeps white labels; the dark set's lighter accent needs dark ones.
    EXPECT_EQ(readableOn(AppColors::light().accent), Rgba::hex(0xFFFFFF));
    EXPECT_NE(readableOn(AppColors::dark().accent), Rgba::hex(0xFFFFFF));
    // Four fills are tried, accent and danger of both sets; a failure prints the fill's colour.
    for (const AppColors* set : {&AppColors::light(), &AppColors::dark()}) {
        for (const Rgba& fill : {set->accent, set->danger}) {
            EXPECT_GE(contrastRatio(readableOn(fill), fill), 4.5) << fill.css();
        }
    }
}

}  // namespace
}  // namespace morvalen
