/*
 * Drives the tour's state and card geometry without showing a window. The steps form three runs:
 * explanations, one offer, then guided steps. The buttons' methods return an action that tells the
 * caller what to do, and on a guided step the model waits for advance() before it moves. The
 * layout is computed from the target, its rectangle and the window size alone, so it is checked
 * apart from the steps.
 */
#include "ui/tour/first_run_tour_model.h"

#include <gtest/gtest.h>

#include "services/localization/app_strings.h"

namespace morvalen {
namespace {

using TourTargetUnderTest = FirstRunTourTarget;
using TourActionUnderTest = FirstRunTourModel::Action;

TEST(FirstRunTourModelTest, EightStepsWithoutViewsNineWithAndTheirCounters) {
    const S texts = appStrings();
    FirstRunTourModel eight(FirstRunTourModel::buildSteps(false));
    ASSERT_EQ(eight.steps().size(), 8u);
    // Four explanations take places 0 to 3, the offer is at 4 and three guided steps follow: 4 + 1
    // + 3 = 8. The views step adds a fifth explanation and makes nine.
    EXPECT_EQ(eight.offerPosition(), 4);
    EXPECT_EQ(eight.counter(texts), "1 of 4");
    EXPECT_EQ(eight.title(texts), "Your school, in the tree");

    FirstRunTourModel nine(FirstRunTourModel::buildSteps(true));
    ASSERT_EQ(nine.steps().size(), 9u);
    EXPECT_EQ(nine.steps()[4], (TourStep{TourStepKind::explain, TourTargetUnderTest::views}));
    EXPECT_EQ(nine.counter(texts), "1 of 5");
    // Skipping an explanation jumps past the remaining ones to the offer, and the tour stays open.
    EXPECT_EQ(nine.skip(), TourActionUnderTest::stay);
    EXPECT_EQ(nine.current().kind, TourStepKind::offer);
    EXPECT_FALSE(nine.counter(texts).has_value());
    EXPECT_EQ(nine.secondaryLabel(texts), "No, thanks");
    EXPECT_EQ(nine.primaryLabel(texts), "Yes, show me");
    EXPECT_EQ(nine.primary(), TourActionUnderTest::stay);
    // Accepting the offer moves on by itself, and the counter starts afresh for the guided run.
    EXPECT_EQ(nine.counter(texts), "1 of 3");
    EXPECT_EQ(nine.target(), TourTargetUnderTest::tree);
    EXPECT_EQ(nine.body(texts), "First, let's open the tree and see the timetable of a group of students.");
}

TEST(FirstRunTourModelTest, SkipLeadsToTheOfferNoEndsAndGuidedStepsActivateThenTheLastClosesFirst) {
    const S texts = appStrings();
    FirstRunTourModel tour(FirstRunTourModel::buildSteps(false));
    EXPECT_EQ(tour.skip(), TourActionUnderTest::stay);
    EXPECT_EQ(tour.index(), 4u);
    EXPECT_EQ(tour.skip(), TourActionUnderTest::close);  // "No, thanks" / Escape on the offer

    FirstRunTourModel guided(FirstRunTourModel::buildSteps(false));
    guided.skip();
    guided.primary();
    // On a guided step the press only reports what to do. The caller activates the target and then
    // calls advance(); without that call the tour would stay on the tree.
    EXPECT_EQ(guided.primary(), TourActionUnderTest::activateThenAdvance);  // tree
    guided.advance();
    EXPECT_EQ(guided.target(), TourTargetUnderTest::check);
    EXPECT_EQ(guided.body(texts),
              "Now let's check the data for any programming errors. Anything found appears in the "
              "Problems list on the right.");
    EXPECT_EQ(guided.primary(), TourActionUnderTest::activateThenAdvance);
    guided.advance();
    EXPECT_TRUE(guided.isLast());
    EXPECT_EQ(guided.primaryLabel(texts), "Do it");
    // The last step reverses the order: the tour closes before its target is activated, so no
    // advance() follows.
    EXPECT_EQ(guided.primary(), TourActionUnderTest::closeThenActivate);
    // Escape on a guided step ends the tour.
    EXPECT_EQ(guided.skip(), TourActionUnderTest::close);

    // Next walks the explanations.
    FirstRunTourModel next(FirstRunTourModel::buildSteps(false));
    EXPECT_EQ(next.primary(), TourActionUnderTest::stay);
    EXPECT_EQ(next.counter(texts), "2 of 4");
    EXPECT_EQ(next.body(texts),
              "Press Check to look for errors. They are listed in the Problems panel on the right, "
              "and every error must be fixed before solving.");
}

TEST(FirstRunTourModelTest, CardPlacement) {
    const double W = 1600;
    const double H = 900;
    // No target: centred, at fit((H - 230) / 2, 16, H), no hole.
    auto centred = FirstRunTourModel::layout(TourTargetUnderTest::check, std::nullopt, W, H);
    // The card is 320 wide, so x is (1600 - 320) / 2 = 640, and y is (900 - 230) / 2 = 335.
    EXPECT_DOUBLE_EQ(centred.x, (W - 320) / 2);
    EXPECT_DOUBLE_EQ(centred.y, (H - 230) / 2);
    EXPECT_FALSE(centred.hole.has_value());
    EXPECT_EQ(centred.arrow, TourCardLayout::Arrow::none);

    // The tree with room to its right: beside it, arrow pointing left.
    const TourRect tree{0, 60, 250, 700};
    auto beside = FirstRunTourModel::layout(TourTargetUnderTest::tree, tree, W, H);
    // The tree ends at 0 + 250, and a gap of 14 puts the card at 264. The arrow starts 8 before
    // the card, at 256.
    EXPECT_DOUBLE_EQ(beside.x, 264);
    EXPECT_DOUBLE_EQ(beside.y, 108);
    EXPECT_EQ(beside.arrow, TourCardLayout::Arrow::left);
    EXPECT_DOUBLE_EQ(beside.arrowX, 256);
    EXPECT_DOUBLE_EQ(beside.arrowY, 128);
    ASSERT_TRUE(beside.hole.has_value());
    // The hole is the target grown by 6 on every side, so width and height gain 12: 250 becomes
    // 262 and 700 becomes 712.
    EXPECT_EQ(*beside.hole, (TourRect{-6, 54, 262, 712}));
    EXPECT_DOUBLE_EQ(FirstRunTourModel::holeRadius, 10);
    EXPECT_DOUBLE_EQ(FirstRunTourModel::ringWidth, 3);

    // A toolbar button: below it, centred, arrow up.
    const TourRect check{700, 8, 80, 32};
    auto below = FirstRunTourModel::layout(TourTargetUnderTest::check, check, W, H);
    // The button ends at 8 + 32 = 40, and the same gap of 14 gives 54. Its centre is 700 + 40 =
    // 740, less half the card's width for x.
    EXPECT_DOUBLE_EQ(below.y, 54);
    EXPECT_DOUBLE_EQ(below.x, 740 - 160);
    EXPECT_EQ(below.arrow, TourCardLayout::Arrow::up);
    EXPECT_DOUBLE_EQ(below.arrowX, 732);
    EXPECT_DOUBLE_EQ(below.arrowY, 46);

    // Narrow windows: W - 32, and 0 below 32.
    EXPECT_DOUBLE_EQ(FirstRunTourModel::layout(TourTargetUnderTest::check, std::nullopt, 300, H).width, 268);
    EXPECT_DOUBLE_EQ(FirstRunTourModel::layout(TourTargetUnderTest::check, std::nullopt, 20, H).width, 0);
    // Low windows: the card may grow to at least 120.
    EXPECT_DOUBLE_EQ(FirstRunTourModel::layout(TourTargetUnderTest::check, std::nullopt, W, 100).maxHeight, 120);
    // When the upper bound lies below the lower one, the lower one wins. std::clamp would not do
    // here, as it is undefined for such bounds.
    EXPECT_DOUBLE_EQ(FirstRunTourModel::fit(5, 16, 10), 16);
}

}  // namespace
}  // namespace morvalen
