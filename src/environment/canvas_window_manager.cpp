#include "environment/canvas_window_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "utils/error_logger.h"

namespace morvalen {

namespace {

double clampInto(double value, double low, double high) {
    if (high < low) {
        // The window is larger than the canvas: keep it at the canvas's top-left corner.
        return low;
    }
    return std::clamp(value, low, high);
}

// The non-negative remainder of doubles; 0 when the range is empty.
double positiveModulo(double value, double range) {
    if (!(range > 0)) {
        return 0;
    }
    const double r = std::fmod(value, range);
    return r < 0 ? r + range : r;
}

}  // namespace

std::vector<std::string> CanvasWindowManager::windowIds() const { return _insertionOrder; }

WindowGeometry* CanvasWindowManager::getWindowGeometry(const std::string& id) {
    const auto it = _geometries.find(id);
    return it == _geometries.end() ? nullptr : &it->second;
}

void CanvasWindowManager::_deferred(std::function<void()> job, const char* failureLine) {
    try {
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

void CanvasWindowManager::addWindow(const std::string& id) {
    if (_geometries.count(id) != 0) {
        ErrorLogger::logWarning(logComponent, "Window " + id + " already exists in canvas");
        return;
    }
    if (!hasValidCanvasSize()) {
        ErrorLogger::logWarning(logComponent,
                                "Cannot add window " + id + ", canvas size not set: " + toString(_canvasSize));
        if (_afterNextFrame) {
            _deferred(
                [this, id] {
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
        x = positiveModulo(30 * k, W - w);
        y = positiveModulo(30 * k, H - h);
    }
    WindowGeometry geometry;
    geometry.position = {clampInto(x, 0, W - w), clampInto(y, 0, H - h)};
    geometry.size = {w, h};
    _geometries.emplace(id, geometry);
    _insertionOrder.push_back(id);
    _zOrder.insert(_zOrder.begin(), id);
    ErrorLogger::logDebug(logComponent, "Added window " + id + " at " + toString(geometry.position) + " with size " +
                                            toString(geometry.size));
    notifyListeners();
}

void CanvasWindowManager::removeWindow(const std::string& id) {
    if (_geometries.erase(id) == 0) {
        return;
    }
    std::erase(_insertionOrder, id);
    std::erase(_zOrder, id);
    if (_draggingWindowId == id) {
        endDrag();
    }
    if (_resizingWindowId == id) {
        endResize();
    }
    ErrorLogger::logDebug(logComponent, "Removed window " + id + " from canvas");
    notifyListeners();
}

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
                    if (hasValidCanvasSize()) {
                        maximizeWindow(id);
                    }
                },
                "Cannot schedule deferred maximization: ");
        }
        return;
    }
    if (geometry->isMaximized) {
        if (isCompact()) {
            return;
        }
        geometry->isMaximized = false;
        geometry->restorePreMaximizeState();
        geometry->position = {clampInto(geometry->position.x, 0, _canvasSize.width - geometry->size.width),
                              clampInto(geometry->position.y, 0, _canvasSize.height - geometry->size.height)};
        ErrorLogger::logDebug(logComponent, "Restored window " + id);
    } else {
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
    if (_zOrder.empty() || _zOrder.front() == id) {
        return;
    }
    std::erase(_zOrder, id);
    _zOrder.insert(_zOrder.begin(), id);
    notifyListeners();
}

void CanvasWindowManager::setCanvasSize(CanvasSize size) {
    if (!(size.width > 0) || !(size.height > 0)) {
        ErrorLogger::logWarning(logComponent, "Invalid canvas size: " + toString(size) + " (dimensions must be positive)");
        return;
    }
    if (size == _canvasSize) {
        return;
    }
    _canvasSize = size;
    for (const auto& id : _insertionOrder) {
        WindowGeometry& geometry = _geometries.at(id);
        if (geometry.isMaximized) {
            geometry.position = {0, 0};
            geometry.size = size;
            continue;
        }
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
