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
    EXPECT_EQ(light.lerp(nullptr, 0.7), light);
}

TEST(AppColors, AThemeWithoutTheSetGivesTheLightOneAndDarkChangesDanger) {
    EXPECT_EQ(AppColors::of(nullptr), AppColors::light());
    EXPECT_EQ(AppColors::of(&AppColors::light()).danger.css(), "#D5402B");
    EXPECT_EQ(AppColors::of(&AppColors::dark()).danger.css(), "#E5705E");
    EXPECT_EQ(AppColors::dark().accent, AppColors::dark().info);
}

}  // namespace
}  // namespace morvalen
