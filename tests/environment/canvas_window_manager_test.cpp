/*
 * Checks how CanvasWindowManager places, raises, maximises, drags, resizes and tiles windows, and
 * when it notifies its listeners. The first group uses a fixture that counts notifications, so a
 * test can take the count, act, and see whether the action was silent. The geometry group starts
 * from a window forced to a known rectangle, or from n windows added in order, and compares exact
 * coordinates. The canvas size usually comes first, because a window has no geometry while the
 * canvas has no size.
 */
#include "environment/canvas_window_manager.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvalen {
namespace {

struct CanvasWindowManagerTest : ::testing::Test {
    CanvasWindowManager canvas;
    int notified = 0;
    // Declared last so that it is destroyed first, before the counter and the canvas its listener
    // depends on.
    Connection connection = canvas.addListener([this] { ++notified; });

    // Dereferences the pointer unchecked, so the id must already be placed; otherwise it is null.
    CanvasPoint positionOf(const std::string& id) { return canvas.getWindowGeometry(id)->position; }
};

// On 1600x1000 a new window measures 960x700, which leaves 640 by 300 free; half of that is the
// centred origin (320, 150). Later windows step by 30 each way, so w1 is at (30, 30). For w10 the
// step reaches 300: x still fits, while y has used up its 300 and starts again at 0.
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
    // One short side is enough: 999 is too narrow although 800 is high enough, and 699 too low
    // although 1200 is wide enough. Exactly 1000 by 700 is no longer compact.
    for (const Case& c :
         {Case{{999, 800}, true, true}, Case{{1200, 699}, true, true}, Case{{1000, 700}, true, false}}) {
        CanvasWindowManager m;
        m.setCanvasSize(c.size);
        EXPECT_EQ(m.hasValidCanvasSize(), c.valid);
        EXPECT_EQ(m.isCompact(), c.compact) << c.size.width << "x" << c.size.height;
    }
    // A canvas without a usable size is not compact either, so a false isCompact() alone does not
    // mean there is room.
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
    // The call is a toggle: the second one brings back the rectangle held before the first.
    canvas.maximizeWindow("a");
    EXPECT_FALSE(canvas.getWindowGeometry("a")->isMaximized);
    EXPECT_EQ(positionOf("a"), (CanvasPoint{320, 150}));

    // 900 by 650 is compact, and there the toggle works one way only: the second call leaves the
    // window maximised.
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
    // Taken after the setup, so the difference covers the two size calls alone: one notification
    // for the change, although two windows are refitted, and none for the repeat.
    const int before = notified;
    canvas.setCanvasSize({800, 600});
    canvas.setCanvasSize({800, 600});
    EXPECT_EQ(notified, before + 1);
    // 960x700 exceeds the new canvas both ways, so the window is cut to 800x600, and (0, 0) is
    // then the only origin that fits.
    EXPECT_EQ(canvas.getWindowGeometry("a")->size, (CanvasSize{800, 600}));
    EXPECT_EQ(positionOf("a"), (CanvasPoint{0, 0}));
    EXPECT_EQ(canvas.getWindowGeometry("b")->size, (CanvasSize{800, 600}));
}

TEST_F(CanvasWindowManagerTest, FrontWindowAndUnknownIdsNotifyNothing) {
    canvas.setCanvasSize({1600, 1000});
    canvas.addWindow("a");
    canvas.addWindow("b");
    const int before = notified;
    // b was added last and is already in front, so raising it is as silent as the calls with an
    // unknown id.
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
    // Frames are held here instead of run, so the test decides when the next one happens. Adding a
    // window to the unsized canvas asks for exactly one.
    canvas.setFrameScheduler([&](std::function<void()> job) { frames.push_back(std::move(job)); });
    canvas.addWindow("a");
    EXPECT_EQ(canvas.getWindowGeometry("a"), nullptr);
    ASSERT_EQ(frames.size(), 1u);
    canvas.setCanvasSize({1600, 1000});
    frames.front()();
    ASSERT_NE(canvas.getWindowGeometry("a"), nullptr);
}

// A manager with one window at the given geometry on a canvas of the given size.
struct PlacedWindow {
    CanvasWindowManager canvas;
    // The size is set first, since on an unsized canvas the new window would have no geometry and
    // the pointer would be null. The rectangle is then written straight into the geometry, past
    // the default placement, so nothing here clamps it.
    explicit PlacedWindow(CanvasSize canvasSize, CanvasPoint position, CanvasSize size, const std::string& id = "w") {
        canvas.setCanvasSize(canvasSize);
        canvas.addWindow(id);
        WindowGeometry* geometry = canvas.getWindowGeometry(id);
        geometry->position = position;
        geometry->size = size;
    }
    const WindowGeometry& geometry(const std::string& id = "w") { return *canvas.getWindowGeometry(id); }
};

TEST(CanvasGeometryTest, DraggingClampsIntoTheCanvasAndRaises) {
    PlacedWindow placed({1000, 800}, {100, 50}, {300, 200});
    placed.canvas.addWindow("other");
    ASSERT_EQ(placed.canvas.windowZOrder().front(), "other");
    placed.canvas.startDrag("w", {120, 60});
    EXPECT_EQ(placed.canvas.windowZOrder().front(), "w");
    EXPECT_EQ(placed.canvas.draggingWindowId(), std::optional<std::string>("w"));
    // updateDrag takes a movement, not a pointer position. From x = 100 a step of 2000 stops at
    // 1000 − 300 = 700.
    placed.canvas.updateDrag({2000, 0});
    EXPECT_EQ(placed.geometry().position, (CanvasPoint{700, 50}));
    // The next step counts from the clamped place, not from the overshoot: 700 − 30 = 670, and 50
    // − 80 is held at 0.
    placed.canvas.updateDrag({-30, -80});
    EXPECT_EQ(placed.geometry().position, (CanvasPoint{670, 0}));
    placed.canvas.endDrag();
    placed.canvas.updateDrag({-100, 0});
    EXPECT_EQ(placed.geometry().position, (CanvasPoint{670, 0}));
    // An unknown id starts nothing.
    placed.canvas.startDrag("nobody", {0, 0});
    EXPECT_FALSE(placed.canvas.draggingWindowId());
}

TEST(CanvasGeometryTest, ResizingKeepsTheOppositeSideAndTheLeastSize) {
    struct Case {
        const char* name;
        CanvasPoint position;
        CanvasSize size;
        ResizeEdge edge;
        CanvasPoint delta;
        CanvasPoint wantPosition;
        CanvasSize wantSize;
    };
    // In the first row 300 + 2000 is cut to the canvas width of 1000, and x gives way from 100 to
    // 0. In the second the right side stays at 400 + 300 = 700; 300 − 250 = 50 is below the least
    // width of 200, so x becomes 700 − 200 = 500. In the third the size grows by 50 each way,
    // while the origin is held at 0.
    const Case cases[] = {
        {"right past the canvas", {100, 0}, {300, 200}, ResizeEdge::right, {2000, 0}, {0, 0}, {1000, 200}},
        {"left past the least width", {400, 0}, {300, 200}, ResizeEdge::left, {250, 0}, {500, 0}, {200, 200}},
        {"top-left out of the canvas", {0, 0}, {400, 300}, ResizeEdge::topLeft, {-50, -50}, {0, 0}, {450, 350}},
        {"top moves the top side", {100, 200}, {300, 300}, ResizeEdge::top, {0, -40}, {100, 160}, {300, 340}},
        {"bottom past the least height", {100, 200}, {300, 300}, ResizeEdge::bottom, {0, -500}, {100, 200}, {300, 150}},
        {"bottom-left", {400, 100}, {300, 300}, ResizeEdge::bottomLeft, {-100, 50}, {300, 100}, {400, 350}},
        {"top-right", {100, 100}, {300, 300}, ResizeEdge::topRight, {60, 20}, {100, 120}, {360, 280}},
    };
    for (const Case& c : cases) {
        PlacedWindow placed({1000, 800}, c.position, c.size);
        placed.canvas.startResize("w", c.edge);
        placed.canvas.updateResize(c.delta);
        EXPECT_EQ(placed.geometry().position, c.wantPosition) << c.name;
        EXPECT_EQ(placed.geometry().size, c.wantSize) << c.name;
    }
}

TEST(CanvasGeometryTest, SuccessiveResizeReportsAddUpAndStopAtTheEnd) {
    PlacedWindow placed({1000, 800}, {100, 100}, {300, 200});
    placed.canvas.startResize("w", ResizeEdge::right);
    EXPECT_EQ(placed.canvas.resizingWindowId(), std::optional<std::string>("w"));
    // Each report is the movement since the last one: 300 + 5 · 10 = 350.
    for (int i = 0; i < 5; ++i) placed.canvas.updateResize({10, 0});
    EXPECT_EQ(placed.geometry().size.width, 350);
    placed.canvas.endResize();
    EXPECT_FALSE(placed.canvas.resizingWindowId());
    placed.canvas.updateResize({10, 0});
    EXPECT_EQ(placed.geometry().size.width, 350);
    // Removing the window being resized ends the resize.
    placed.canvas.startResize("w", ResizeEdge::right);
    placed.canvas.removeWindow("w");
    EXPECT_FALSE(placed.canvas.resizingWindowId());
    placed.canvas.updateResize({10, 0});
}

// n windows placed in order w0 … w(n−1); the z-order is then front-most first w(n−1) … w0.
std::vector<std::string> placeWindows(CanvasWindowManager& canvas, CanvasSize size, int n) {
    canvas.setCanvasSize(size);
    for (int i = 0; i < n; ++i) canvas.addWindow("w" + std::to_string(i));
    return canvas.windowZOrder();
}

TEST(CanvasGeometryTest, TilingFillsCellsFrontMostFirst) {
    {
        CanvasWindowManager canvas;
        const auto ids = placeWindows(canvas, {1200, 800}, 3);
        // Three windows get two columns and two rows of 600 by 400, filled row by row; the fourth
        // cell stays empty.
        canvas.distributeGrid();
        EXPECT_EQ(canvas.getWindowGeometry(ids[0])->position, (CanvasPoint{0, 0}));
        EXPECT_EQ(canvas.getWindowGeometry(ids[1])->position, (CanvasPoint{600, 0}));
        EXPECT_EQ(canvas.getWindowGeometry(ids[2])->position, (CanvasPoint{0, 400}));
        for (const auto& id : ids) EXPECT_EQ(canvas.getWindowGeometry(id)->size, (CanvasSize{600, 400}));
        EXPECT_EQ(canvas.windowZOrder(), ids);
    }
    {
        // Cells keep the least size; windows beyond the canvas lie against its sides.
        CanvasWindowManager canvas;
        const auto ids = placeWindows(canvas, {500, 300}, 5);
        canvas.distributeGrid();
        // Five windows take three columns and two rows. A third of 500 is below the least width,
        // so cells are 200 wide and the third would start at 400; it is moved back to 500 − 200 =
        // 300 and overlaps its neighbour.
        const CanvasPoint want[] = {{0, 0}, {200, 0}, {300, 0}, {0, 150}, {200, 150}};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(canvas.getWindowGeometry(ids[i])->position, want[i]) << i;
            EXPECT_EQ(canvas.getWindowGeometry(ids[i])->size, (CanvasSize{200, 150}));
        }
    }
    {
        CanvasWindowManager canvas;
        const auto ids = placeWindows(canvas, {900, 600}, 3);
        canvas.distributeHorizontally();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(canvas.getWindowGeometry(ids[i])->position, (CanvasPoint{300.0 * i, 0}));
            EXPECT_EQ(canvas.getWindowGeometry(ids[i])->size, (CanvasSize{300, 600}));
        }
        canvas.distributeVertically();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(canvas.getWindowGeometry(ids[i])->position, (CanvasPoint{0, 200.0 * i}));
            EXPECT_EQ(canvas.getWindowGeometry(ids[i])->size, (CanvasSize{900, 200}));
        }
    }
}

TEST(CanvasGeometryTest, TilingOneWindowChangesNothingAndTwoUnMaximise) {
    CanvasWindowManager canvas;
    placeWindows(canvas, {1600, 1000}, 1);
    canvas.maximizeWindow("w0");
    int notified = 0;
    auto connection = canvas.addListener([&] { ++notified; });
    canvas.distributeGrid();
    canvas.distributeVertically();
    canvas.distributeHorizontally();
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(canvas.getWindowGeometry("w0")->isMaximized);

    canvas.addWindow("w1");
    canvas.distributeHorizontally();
    // One notification for adding w1 and one for the tiling as a whole.
    EXPECT_EQ(notified, 2);
    const WindowGeometry& first = *canvas.getWindowGeometry("w0");
    EXPECT_FALSE(first.isMaximized);
    // w1 was added last and is in front, so it takes the left half; w0 starts at 1600 / 2 = 800.
    EXPECT_EQ(first.position, (CanvasPoint{800, 0}));
    EXPECT_EQ(first.size, (CanvasSize{800, 1000}));
    // The geometry before the maximisation stays recorded.
    EXPECT_EQ(first.previousSize, (CanvasSize{960, 700}));
}

}  // namespace
}  // namespace morvalen
