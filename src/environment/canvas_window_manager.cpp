/*
 * Places, stacks, moves, resizes and tiles windows on a canvas, where an id links a window's
 * geometry to its entries in the insertion and stacking orders. A positive canvas size has to
 * arrive through setCanvasSize before a window can be added; until then adding and maximising are
 * put off to the next frame, if a scheduler is set. Drags and resizes run as start, updates, end:
 * the start stores which window is held, the updates shift its live geometry step by step, and the
 * end clears that state. Listeners hear of a changed geometry or order once it is complete.
 */
#include "environment/canvas_window_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "utils/error_logger.h"

namespace morvalen {

namespace {

// std::clamp has undefined behaviour when its upper bound is below its lower one, and callers pass
// canvas size minus window size, which turns negative for an oversized window. That case is
// therefore answered before the call.
double clampInto(double value, double low, double high) {
    if (high < low) {
        // The window is larger than the canvas: keep it at the canvas's top-left corner.
        return low;
    }
    return std::clamp(value, low, high);
}

// The non-negative remainder of doubles; 0 when the range is empty.
double positiveModulo(double value, double range) {
    // Written as a negated comparison so that NaN ends here too, along with zero and negative
    // ranges.
    if (!(range > 0)) {
        return 0;
    }
    // std::fmod keeps the sign of the dividend, so a negative value needs the range added once:
    // -30 in a range of 400 gives -30, then 370.
    const double r = std::fmod(value, range);
    return r < 0 ? r + range : r;
}

}  // namespace

// The pointer leads into the map node. It survives additions and removals of other windows, but
// not the removal of this one.
WindowGeometry* CanvasWindowManager::getWindowGeometry(const std::string& id) {
    const auto it = _geometries.find(id);
    return it == _geometries.end() ? nullptr : &it->second;
}

// Wraps the job so that it does nothing once the manager is gone, then hands it to the frame
// scheduler or runs it at once. The catch covers a scheduler that throws, and the job itself when
// it runs here; a job run later by the scheduler is outside it.
void CanvasWindowManager::_deferred(std::function<void()> job, const char* failureLine) {
    try {
        // The job holds the flag weakly. The destructor sets it to false and then releases it, and
        // the guard tests for both.
        std::weak_ptr<bool> alive = _alive;
        auto guarded = [alive, job = std::move(job)] {
            if (const auto a = alive.lock(); a && *a) {
                job();
            }
        };
        if (_afterNextFrame) {
            _afterNextFrame(std::move(guarded));
        } else {
            guarded();
        }
    } catch (const std::exception& error) {
        ErrorLogger::logDebug(logComponent, std::string(failureLine) + error.what());
    }
}

// The first window is centred at 60% of the canvas width and 70% of its height; later ones are
// cascaded by 30 units per window already present. A known id is refused with a warning and keeps
// its geometry.
void CanvasWindowManager::addWindow(const std::string& id) {
    if (_geometries.count(id) != 0) {
        ErrorLogger::logWarning(logComponent, "Window " + id + " already exists in canvas");
        return;
    }
    if (!hasValidCanvasSize()) {
        ErrorLogger::logWarning(logComponent,
                                "Cannot add window " + id + ", canvas size not set: " + toString(_canvasSize));
        // Without a scheduler _deferred would run the job immediately, with the size still unset,
        // so the request ends with the warning.
        if (_afterNextFrame) {
            _deferred(
                [this, id] {
                    // Both conditions may have changed during the wait. Testing the size here also
                    // limits the request to one retry: if it is still unset, addWindow is not
                    // entered again and no further frame is booked.
                    if (hasValidCanvasSize() && _geometries.count(id) == 0) {
                        addWindow(id);
                    }
                },
                "Cannot schedule deferred window creation: ");
        }
        return;
    }
    const double W = _canvasSize.width;
    const double H = _canvasSize.height;
    const double w = 0.6 * W;
    const double h = 0.7 * H;
    const auto k = static_cast<double>(_geometries.size());
    double x = 0;
    double y = 0;
    if (_geometries.empty()) {
        x = (W - w) / 2;
        y = (H - h) / 2;
    } else {
        // The offset wraps within the free space, so the cascade starts again at the edge. On a
        // 1000 by 800 canvas the free space is 400 by 240: with nine windows present, 270 gives x
        // = 270 but wraps to y = 30.
        x = positiveModulo(30 * k, W - w);
        y = positiveModulo(30 * k, H - h);
    }
    WindowGeometry geometry;
    geometry.position = {clampInto(x, 0, W - w), clampInto(y, 0, H - h)};
    geometry.size = {w, h};
    // The map and both order lists must hold the same ids: setCanvasSize looks up each inserted id
    // with at(), which throws for a missing one.
    _geometries.emplace(id, geometry);
    _insertionOrder.push_back(id);
    _zOrder.insert(_zOrder.begin(), id);
    ErrorLogger::logDebug(logComponent, "Added window " + id + " at " + toString(geometry.position) + " with size " +
                                            toString(geometry.size));
    notifyListeners();
}

void CanvasWindowManager::removeWindow(const std::string& id) {
    // An unknown id leaves here, so listeners are not told of a removal that did not happen.
    if (_geometries.erase(id) == 0) {
        return;
    }
    std::erase(_insertionOrder, id);
    std::erase(_zOrder, id);
    // A gesture on the removed window ends with it, otherwise draggingWindowId would go on naming
    // a window that no longer exists.
    if (_draggingWindowId == id) {
        endDrag();
    }
    if (_resizingWindowId == id) {
        endResize();
    }
    ErrorLogger::logDebug(logComponent, "Removed window " + id + " from canvas");
    notifyListeners();
}

// Works as a toggle: a maximised window is restored, another one fills the canvas. Either way the
// window comes to the front.
void CanvasWindowManager::maximizeWindow(const std::string& id) {
    WindowGeometry* geometry = getWindowGeometry(id);
    if (geometry == nullptr) {
        return;
    }
    if (!hasValidCanvasSize()) {
        ErrorLogger::logWarning(logComponent,
                                "Cannot maximize window " + id + ", canvas size not set: " + toString(_canvasSize));
        if (_afterNextFrame) {
            _deferred(
                [this, id] {
                    // A window removed during the wait needs no test here, because maximizeWindow
                    // returns when it finds no geometry.
                    if (hasValidCanvasSize()) {
                        maximizeWindow(id);
                    }
                },
                "Cannot schedule deferred maximization: ");
        }
        return;
    }
    if (geometry->isMaximized) {
        // On a compact canvas a maximised window stays maximised, and the call returns without
        // reordering or notifying.
        if (isCompact()) {
            return;
        }
        geometry->isMaximized = false;
        geometry->restorePreMaximizeState();
        // The canvas may have shrunk while the window was maximised, so the restored position is
        // pulled back inside. The restored size is left as it is; a window larger than the canvas
        // lands at 0.
        geometry->position = {clampInto(geometry->position.x, 0, _canvasSize.width - geometry->size.width),
                              clampInto(geometry->position.y, 0, _canvasSize.height - geometry->size.height)};
        ErrorLogger::logDebug(logComponent, "Restored window " + id);
    } else {
        // Has to come before position and size are overwritten, since the later restore depends on
        // what is saved here.
        geometry->savePreMaximizeState();
        geometry->isMaximized = true;
        geometry->position = {0, 0};
        geometry->size = _canvasSize;
        ErrorLogger::logDebug(logComponent, "Maximized window " + id);
    }
    // Bringing to front notifies only when the order changes; notify once either way.
    if (!_zOrder.empty() && _zOrder.front() != id) {
        std::erase(_zOrder, id);
        _zOrder.insert(_zOrder.begin(), id);
    }
    notifyListeners();
}

void CanvasWindowManager::bringToFront(const std::string& id) {
    // A window already in front causes no notification, so repeated clicks on it stay silent.
    if (_zOrder.empty() || _zOrder.front() == id) {
        return;
    }
    std::erase(_zOrder, id);
    _zOrder.insert(_zOrder.begin(), id);
    notifyListeners();
}

void CanvasWindowManager::setCanvasSize(CanvasSize size) {
    // The negated tests reject NaN as well as zero and negative sizes; the previous size then
    // stays in force.
    if (!(size.width > 0) || !(size.height > 0)) {
        ErrorLogger::logWarning(logComponent,
                                "Invalid canvas size: " + toString(size) + " (dimensions must be positive)");
        return;
    }
    if (size == _canvasSize) {
        return;
    }
    _canvasSize = size;
    for (const auto& id : _insertionOrder) {
        WindowGeometry& geometry = _geometries.at(id);
        // Maximised windows follow the canvas in both directions, growing and shrinking. The
        // others are only ever shrunk or shifted.
        if (geometry.isMaximized) {
            geometry.position = {0, 0};
            geometry.size = size;
            continue;
        }
        // The size is fitted first because the room for the position depends on it. When the width
        // drops from 1000 to 800, a window 600 wide at x = 400 keeps its width and moves to x =
        // 200.
        const CanvasSize fitted{std::min(geometry.size.width, size.width), std::min(geometry.size.height, size.height)};
        const CanvasPoint placed{clampInto(geometry.position.x, 0, size.width - fitted.width),
                                 clampInto(geometry.position.y, 0, size.height - fitted.height)};
        if (!(fitted == geometry.size)) {
            geometry.size = fitted;
        }
        if (!(placed == geometry.position)) {
            geometry.position = placed;
        }
    }
    notifyListeners();
}

// Harmless when no drag is running: only the log line depends on one. The geometry stays where the
// last update put it.
void CanvasWindowManager::endDrag() {
    if (_draggingWindowId) {
        ErrorLogger::logDebug(logComponent, "Ended dragging window " + *_draggingWindowId);
    }
    _draggingWindowId.reset();
    _dragStartPosition.reset();
}

void CanvasWindowManager::endResize() {
    if (_resizingWindowId) {
        ErrorLogger::logDebug(logComponent, "Ended resizing window " + *_resizingWindowId);
    }
    _resizingWindowId.reset();
    _resizeEdge.reset();
    _resizeStartSize.reset();
    _resizeStartPosition.reset();
}

}  // namespace morvalen

namespace morvalen {

// An unknown id leaves a running drag untouched. The pointer is used for the log line only;
// movement arrives through updateDrag.
void CanvasWindowManager::startDrag(const std::string& id, CanvasPoint pointer) {
    const WindowGeometry* geometry = getWindowGeometry(id);
    if (geometry == nullptr) {
        return;
    }
    _draggingWindowId = id;
    _dragStartPosition = geometry->position;
    bringToFront(id);
    ErrorLogger::logDebug(logComponent, "Started dragging window " + id + " from " + toString(pointer));
}

void CanvasWindowManager::updateDrag(CanvasPoint delta) {
    if (!_draggingWindowId || !_dragStartPosition) {
        return;
    }
    WindowGeometry* geometry = getWindowGeometry(*_draggingWindowId);
    if (geometry == nullptr) {
        return;
    }
    // Each step starts from the clamped position, so movement past an edge is not saved up. With x
    // at most 400, a step of 30 from 390 stops at 400, and a following step of -10 moves straight
    // back to 390.
    geometry->position = {clampInto(geometry->position.x + delta.x, 0, _canvasSize.width - geometry->size.width),
                          clampInto(geometry->position.y + delta.y, 0, _canvasSize.height - geometry->size.height)};
    notifyListeners();
}

void CanvasWindowManager::startResize(const std::string& id, ResizeEdge edge) {
    const WindowGeometry* geometry = getWindowGeometry(id);
    if (geometry == nullptr) {
        return;
    }
    _resizingWindowId = id;
    _resizeEdge = edge;
    _resizeStartSize = geometry->size;
    _resizeStartPosition = geometry->position;
    ErrorLogger::logDebug(logComponent, "Started resizing window " + id + " on edge " + toString(edge));
}

void CanvasWindowManager::updateResize(CanvasPoint delta) {
    // startResize sets these four together and endResize clears them together, so an update
    // outside a resize changes nothing.
    if (!_resizingWindowId || !_resizeStartSize || !_resizeStartPosition || !_resizeEdge) {
        return;
    }
    WindowGeometry* geometry = getWindowGeometry(*_resizingWindowId);
    if (geometry == nullptr) {
        return;
    }
    const ResizeEdge edge = *_resizeEdge;
    const double x = geometry->position.x;
    const double y = geometry->position.y;
    const double w = geometry->size.width;
    const double h = geometry->size.height;
    const double W = _canvasSize.width;
    const double H = _canvasSize.height;
    // A corner belongs to one horizontal and one vertical group, so it changes both dimensions; a
    // plain side belongs to a single group.
    const bool movesLeft = edge == ResizeEdge::left || edge == ResizeEdge::topLeft || edge == ResizeEdge::bottomLeft;
    const bool movesRight =
        edge == ResizeEdge::right || edge == ResizeEdge::topRight || edge == ResizeEdge::bottomRight;
    const bool movesTop = edge == ResizeEdge::top || edge == ResizeEdge::topLeft || edge == ResizeEdge::topRight;
    const bool movesBottom =
        edge == ResizeEdge::bottom || edge == ResizeEdge::bottomLeft || edge == ResizeEdge::bottomRight;

    double width = w;
    double height = h;
    double newX = x;
    double newY = y;
    if (movesLeft) {
        // Pulling the left side to the right is a positive movement that makes the window
        // narrower, hence the subtraction.
        width = w - delta.x;
        newX = x + delta.x;
    } else if (movesRight) {
        width = w + delta.x;
    }
    if (movesTop) {
        height = h - delta.y;
        newY = y + delta.y;
    } else if (movesBottom) {
        height = h + delta.y;
    }
    // The minimum wins over the canvas: on a canvas 180 wide the upper bound lies below 200, and
    // clampInto answers 200.
    width = clampInto(width, minWindowWidth, W);
    height = clampInto(height, minWindowHeight, H);
    // The side opposite the pulled one stays where it was.
    if (movesLeft) {
        // Computed from the clamped width so that hitting the minimum does not push the window
        // along. At x = 100 and width 300, a pull of 150 asks for 150, gets 200, and x becomes
        // 200: the right side is still at 400.
        newX = clampInto(x + w - width, 0, W - width);
    }
    if (movesTop) {
        newY = clampInto(y + h - height, 0, H - height);
    }
    // Also catches growth to the right or bottom past the canvas: at x = 800 with width 250 on a
    // canvas 1000 wide, the window shifts to x = 750.
    geometry->position = {clampInto(newX, 0, W - width), clampInto(newY, 0, H - height)};
    geometry->size = {width, height};
    notifyListeners();
}

std::vector<std::string> CanvasWindowManager::_windowsToTile() {
    std::vector<std::string> ids;
    for (const auto& id : _zOrder) {
        if (_geometries.count(id) != 0) {
            ids.push_back(id);
        }
    }
    // Tested before anything is un-maximised, so a lone maximised window keeps its state when a
    // tiling is asked for.
    if (ids.size() < 2) {
        return {};
    }
    for (const auto& id : ids) {
        WindowGeometry& geometry = _geometries.at(id);
        if (geometry.isMaximized) {
            geometry.isMaximized = false;
            geometry.restorePreMaximizeState();
        }
    }
    return ids;
}

void CanvasWindowManager::distributeGrid() {
    const auto ids = _windowsToTile();
    if (ids.empty()) {
        return;
    }
    const auto n = static_cast<int>(ids.size());
    // The rounded-up root gives the columns, and the integer division rounds the rows up. Five
    // windows give 3 columns and (5 + 2) / 3 = 2 rows, with the last cell empty.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int rows = (n + columns - 1) / columns;
    const double W = _canvasSize.width;
    const double H = _canvasSize.height;
    const double cw = std::max(W / columns, minWindowWidth);
    const double ch = std::max(H / rows, minWindowHeight);
    for (int i = 0; i < n; ++i) {
        WindowGeometry& geometry = _geometries.at(ids[static_cast<std::size_t>(i)]);
        // Cells are filled row by row: with 3 columns, index 4 goes to column 1, row 1. When the
        // minimum size makes cells too wide, the cap keeps the last ones inside and they overlap:
        // at width 500 the cells are 200 wide and the third starts at 300, not 400.
        geometry.position = {std::min((i % columns) * cw, std::max(W - cw, 0.0)),
                             std::min((i / columns) * ch, std::max(H - ch, 0.0))};
        geometry.size = {cw, ch};
        geometry.isMaximized = false;
    }
    ErrorLogger::logDebug(logComponent, "Tiled " + std::to_string(n) + " windows in " + std::to_string(columns) + "x" +
                                            std::to_string(rows) + " grid");
    ErrorLogger::logInfo(logComponent, "Distributed " + std::to_string(n) + " windows in grid");
    notifyListeners();
}

void CanvasWindowManager::distributeVertically() {
    const auto ids = _windowsToTile();
    if (ids.empty()) {
        return;
    }
    const auto n = ids.size();
    const double W = _canvasSize.width;
    const double H = _canvasSize.height;
    // Equal shares of the height, but never below the minimum. Four windows on a height of 500 get
    // 150 instead of 125, and the last starts at 350 instead of 450, overlapping its neighbour.
    const double sh = std::max(H / static_cast<double>(n), minWindowHeight);
    for (std::size_t i = 0; i < n; ++i) {
        WindowGeometry& geometry = _geometries.at(ids[i]);
        geometry.position = {0, std::min(static_cast<double>(i) * sh, std::max(H - sh, 0.0))};
        geometry.size = {W, sh};
        geometry.isMaximized = false;
    }
    ErrorLogger::logDebug(logComponent, "Tiled " + std::to_string(n) + " windows stacked");
    ErrorLogger::logInfo(logComponent, "Distributed " + std::to_string(n) + " windows vertically");
    notifyListeners();
}

void CanvasWindowManager::distributeHorizontally() {
    const auto ids = _windowsToTile();
    if (ids.empty()) {
        return;
    }
    const auto n = ids.size();
    const double W = _canvasSize.width;
    const double H = _canvasSize.height;
    // The same scheme along the width: three windows on a width of 1200 get 400 each, starting at
    // 0, 400 and 800 with the front-most at the left.
    const double sw = std::max(W / static_cast<double>(n), minWindowWidth);
    for (std::size_t i = 0; i < n; ++i) {
        WindowGeometry& geometry = _geometries.at(ids[i]);
        geometry.position = {std::min(static_cast<double>(i) * sw, std::max(W - sw, 0.0)), 0};
        geometry.size = {sw, H};
        geometry.isMaximized = false;
    }
    ErrorLogger::logDebug(logComponent, "Tiled " + std::to_string(n) + " windows side by side");
    ErrorLogger::logInfo(logComponent, "Distributed " + std::to_string(n) + " windows horizontally");
    notifyListeners();
}

}  // namespace morvalen
