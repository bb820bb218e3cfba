#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "environment/window_data_structures.h"
#include "utils/change_notifier.h"

namespace morvalen {

// The geometry and stacking order of the document windows on the canvas. Every change of a
// geometry, the order or the canvas size notifies once it is done.
class CanvasWindowManager : public ChangeNotifier {
public:
    // Runs a job after the next frame has been drawn. The GTK layer hands in the frame clock;
    // without one the job runs at once (tests, headless use).
    using FrameScheduler = std::function<void(std::function<void()>)>;

    static constexpr const char* logComponent = "CanvasWindowManager";

    void setFrameScheduler(FrameScheduler scheduler) { _afterNextFrame = std::move(scheduler); }

    void addWindow(const std::string& id);
    void removeWindow(const std::string& id);
    void maximizeWindow(const std::string& id);
    void bringToFront(const std::string& id);
    // The live geometry, or null.
    WindowGeometry* getWindowGeometry(const std::string& id);
    std::vector<std::string> windowZOrder() const { return _zOrder; }
    const CanvasSize& canvasSize() const noexcept { return _canvasSize; }
    bool hasValidCanvasSize() const { return _canvasSize.width > 0 && _canvasSize.height > 0; }
    bool isCompact() const { return hasValidCanvasSize() && (_canvasSize.width < 1000 || _canvasSize.height < 700); }
    void setCanvasSize(CanvasSize size);
    // Moving by the title bar and resizing by an edge: each update is the pointer's movement
    // since the previous report, applied to the current geometry and clamped into the canvas.
    void startDrag(const std::string& id, CanvasPoint pointer);
    void updateDrag(CanvasPoint delta);
    void endDrag();
    void startResize(const std::string& id, ResizeEdge edge);
    void updateResize(CanvasPoint delta);
    void endResize();
    // Tile every window, front-most first, into a grid, a stack or a row; with fewer than two
    // windows nothing happens.
    void distributeGrid();
    void distributeVertically();
    void distributeHorizontally();

    static constexpr double minWindowWidth = 200;
    static constexpr double minWindowHeight = 150;

    const std::optional<std::string>& draggingWindowId() const noexcept { return _draggingWindowId; }
    const std::optional<std::string>& resizingWindowId() const noexcept { return _resizingWindowId; }

protected:
    // Drag and resize state, filled by the drag and resize gestures of the canvas.
    std::optional<std::string> _draggingWindowId;
    std::optional<CanvasPoint> _dragStartPosition;
    std::optional<std::string> _resizingWindowId;
    std::optional<ResizeEdge> _resizeEdge;
    std::optional<CanvasSize> _resizeStartSize;
    std::optional<CanvasPoint> _resizeStartPosition;

private:
    // The ids of the z-order that have a geometry, each un-maximised; empty below two.
    std::vector<std::string> _windowsToTile();
    void _deferred(std::function<void()> job, const char* failureLine);

    CanvasSize _canvasSize;
    // Insertion order is kept beside the map.
    std::map<std::string, WindowGeometry> _geometries;
    std::vector<std::string> _insertionOrder;
    std::vector<std::string> _zOrder;
    FrameScheduler _afterNextFrame;
    // Deferred jobs check it, so a late frame never reaches a destroyed manager.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

public:
    ~CanvasWindowManager() override { *_alive = false; }
};

}  // namespace morvalen
