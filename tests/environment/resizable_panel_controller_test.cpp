/*
 * Checks how a panel's width is kept between a fixed least of 200 and a movable maximum, at
 * construction, when the maximum changes and during a drag. Listeners count notifications, which
 * shows that calls leaving the width as it was stay silent. Refused maximums are observed through
 * the developer log.
 */
#include "environment/resizable_panel_controller.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/developer_log.h"

namespace morvalen {
namespace {

TEST(ResizablePanelControllerTest, TheStartingWidthIsClampedIntoTheFirstRange) {
    EXPECT_EQ(ResizablePanelController(800).currentSize(), 500);
    EXPECT_EQ(ResizablePanelController(120).currentSize(), 200);
    EXPECT_EQ(ResizablePanelController(ResizablePanelController::defaultSize).currentSize(), 250);
    // NaN compares false with both limits, so clamping alone would not catch it; the default width
    // is used.
    EXPECT_EQ(ResizablePanelController(std::nan("")).currentSize(), 250);
}

TEST(ResizablePanelControllerTest, TheMaximumFollowsHalfTheContentButNeverBelowTheLeast) {
    std::vector<std::string> lines;
    // The writer holds a reference to lines, so the previous one is put back before lines goes out
    // of scope.
    const auto previous = DeveloperLog::setWriter([&](std::string_view line) { lines.emplace_back(line); });
    ResizablePanelController wide(800);
    int notified = 0;
    auto connection = wide.addListener([&] { ++notified; });
    wide.updateMaxSize(700);  // a content 1400 wide
    // A higher maximum gives room but does not widen the panel, which stays at 500.
    EXPECT_EQ(wide.maxSize(), 700);
    EXPECT_EQ(wide.currentSize(), 500);
    ResizablePanelController narrow(400);
    narrow.updateMaxSize(350);  // 700 wide
    EXPECT_EQ(narrow.currentSize(), 350);
    // Below the least width of 200, so it is refused and logged, and the maximum stays 350.
    narrow.updateMaxSize(150);  // 300 wide
    narrow.updateMaxSize(std::numeric_limits<double>::infinity());
    EXPECT_EQ(narrow.maxSize(), 350);
    EXPECT_EQ(notified, 0);
    DeveloperLog::setWriter(previous);
    EXPECT_EQ(lines, (std::vector<std::string>{"Invalid max size: 150", "Invalid max size: inf"}));
}

TEST(ResizablePanelControllerTest, DraggingStopsAtTheLimitsWhereTheHandleTurnsAmber) {
    ResizablePanelController controller(250);
    controller.updateMaxSize(600);
    int notified = 0;
    auto connection = controller.addListener([&] { ++notified; });
    controller.startResize();
    EXPECT_TRUE(controller.isResizing());
    EXPECT_FALSE(controller.isAtConstraint());
    // The argument is a step added to the current width, not a new width: 250 - 1000 is held at
    // 200.
    controller.updateSizeSafely(-1000);
    EXPECT_EQ(controller.currentSize(), 200);
    EXPECT_TRUE(controller.isAtConstraint());
    const int atLimit = notified;
    controller.updateSizeSafely(-20);  // no change, no notification
    controller.updateSizeSafely(std::nan(""));
    EXPECT_EQ(notified, atLimit);
    // Counts from the limit, not from where the pointer overshot to: 200 + 30 gives 230.
    controller.updateSizeSafely(30);
    EXPECT_EQ(controller.currentSize(), 230);
    controller.updateSizeSafely(5000);
    EXPECT_EQ(controller.currentSize(), 600);
    EXPECT_TRUE(controller.isAtConstraint());
    controller.endResize();
    EXPECT_FALSE(controller.isResizing());
}

}  // namespace
}  // namespace morvalen
