#include "environment/canvas_window_manager.h"

#include <string>

#include <gtest/gtest.h>

namespace morvalen {
namespace {

struct CanvasWindowManagerTest : ::testing::Test {
    CanvasWindowManager canvas;
    int notified = 0;
    Connection connection = canvas.addListener([this] { ++notified; });

    CanvasPoint positionOf(const std::string& id) { return canvas.getWindowGeometry(id)->position; }
};

TEST_F(CanvasWindowManagerTest, WindowsAreCentredThenCascadeAndWrap) {
    canvas.setCanvasSize({1600, 1000});
    for (int i = 0; i <= 10; ++i) canvas.addWindow("w" + std::to_string(i));
    EXPECT_EQ(canvas.getWindowGeometry("w0")->size, (CanvasSize{960, 700}));
    EXPECT_EQ(positionOf("w0"), (CanvasPoint{320, 150}));
    EXPECT_EQ(positionOf("w1"), (CanvasPoint{30, 30}));
    EXPECT_EQ(positionOf("w10"), (CanvasPoint{300, 0}));
    EXPECT_EQ(canvas.windowZOrder().front(), "w10");
    // A second add of a placed id changes nothing.
    const int before = notified;
    canvas.addWindow("w3");
    EXPECT_EQ(notified, before);
}

TEST_F(CanvasWindowManagerTest, CompactIsStrictlyBelowAThousandBySevenHundred) {
    struct Case {
        CanvasSize size;
        bool valid, compact;
    };
    for (const Case& c : {Case{{999, 800}, true, true}, Case{{1200, 699}, true, true},
                          Case{{1000, 700}, true, false}}) {
        CanvasWindowManager m;
        m.setCanvasSize(c.size);
        EXPECT_EQ(m.hasValidCanvasSize(), c.valid);
        EXPECT_EQ(m.isCompact(), c.compact) << c.size.width << "x" << c.size.height;
    }
    CanvasWindowManager unset;
    EXPECT_FALSE(unset.hasValidCanvasSize());
    EXPECT_FALSE(unset.isCompact());
    unset.setCanvasSize({0, 0});
    EXPECT_FALSE(unset.hasValidCanvasSize());
}

TEST_F(CanvasWindowManagerTest, MaximiseRestoresAndStaysMaximisedOnACompactCanvas) {
    canvas.setCanvasSize({1600, 1000});
    canvas.addWindow("a");
    canvas.maximizeWindow("a");
    EXPECT_TRUE(canvas.getWindowGeometry("a")->isMaximized);
    EXPECT_EQ(canvas.getWindowGeometry("a")->size, (CanvasSize{1600, 1000}));
    canvas.maximizeWindow("a");
    EXPECT_FALSE(canvas.getWindowGeometry("a")->isMaximized);
    EXPECT_EQ(positionOf("a"), (CanvasPoint{320, 150}));

    canvas.setCanvasSize({900, 650});
    canvas.maximizeWindow("a");
    canvas.maximizeWindow("a");
    EXPECT_TRUE(canvas.getWindowGeometry("a")->isMaximized);
}

TEST_F(CanvasWindowManagerTest, ShrinkingTheCanvasRefitsEveryWindowAndTheSameSizeNotifiesOnce) {
    canvas.setCanvasSize({1600, 1000});
    canvas.addWindow("a");
    canvas.addWindow("b");
    canvas.maximizeWindow("b");
    const int before = notified;
    canvas.setCanvasSize({800, 600});
    canvas.setCanvasSize({800, 600});
    EXPECT_EQ(notified, before + 1);
    EXPECT_EQ(canvas.getWindowGeometry("a")->size, (CanvasSize{800, 600}));
    EXPECT_EQ(positionOf("a"), (CanvasPoint{0, 0}));
    EXPECT_EQ(canvas.getWindowGeometry("b")->size, (CanvasSize{800, 600}));
}

TEST_F(CanvasWindowManagerTest, FrontWindowAndUnknownIdsNotifyNothing) {
    canvas.setCanvasSize({1600, 1000});
    canvas.addWindow("a");
    canvas.addWindow("b");
    const int before = notified;
    canvas.bringToFront("b");
    canvas.maximizeWindow("zzz");
    canvas.removeWindow("zzz");
    EXPECT_EQ(notified, before);
    canvas.bringToFront("a");
    EXPECT_EQ(canvas.windowZOrder(), (std::vector<std::string>{"a", "b"}));
    canvas.removeWindow("a");
    EXPECT_EQ(canvas.getWindowGeometry("a"), nullptr);
    EXPECT_EQ(canvas.windowZOrder(), (std::vector<std::string>{"b"}));
}

TEST_F(CanvasWindowManagerTest, AWindowAddedBeforeTheCanvasHasASizeIsPlacedAfterTheNextFrame) {
    std::vector<std::function<void()>> frames;
    canvas.setFrameScheduler([&](std::function<void()> job) { frames.push_back(std::move(job)); });
    canvas.addWindow("a");
    EXPECT_EQ(canvas.getWindowGeometry("a"), nullptr);
    ASSERT_EQ(frames.size(), 1u);
    canvas.setCanvasSize({1600, 1000});
    frames.front()();
    ASSERT_NE(canvas.getWindowGeometry("a"), nullptr);
}

}  // namespace
}  // namespace morvalen
