/*
 * Keeps a panel width within its limits while drag deltas arrive. The start and end calls only
 * switch the dragging flag, updateSizeSafely moves the width, and updateMaxSize moves the upper
 * limit that later deltas are clamped to. Values that are not finite never reach the width, so the
 * arithmetic on it stays meaningful.
 */
#include "environment/resizable_panel_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "utils/developer_log.h"

namespace morvalen {

namespace {

std::string number(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

}  // namespace

// A NaN has to be caught first because std::clamp would hand it through. 900 starts at 500, NaN at
// 250.
ResizablePanelController::ResizablePanelController(double initialSize)
    : _currentSize(std::isfinite(initialSize) ? std::clamp(initialSize, minimumSize, initialMaximum) : defaultSize) {}

void ResizablePanelController::startResize() {
    _isResizing = true;
    notifyListeners();
}

void ResizablePanelController::endResize() {
    _isResizing = false;
    notifyListeners();
}

void ResizablePanelController::updateSizeSafely(double delta) {
    if (!std::isfinite(delta)) {
        DeveloperLog::trace("Invalid resize delta: " + number(delta));
        return;
    }
    try {
        // From 480 with a maximum of 500, a delta of 40 gives 500; a second one gives 500 again,
        // so listeners are not called.
        const double width = std::clamp(_currentSize + delta, minimumSize, std::max(_maxSize, minimumSize));
        if (std::isfinite(width) && width >= 0 && width != _currentSize) {
            _currentSize = width;
            notifyListeners();
        }
    } catch (const std::exception& error) {
        DeveloperLog::trace(std::string("Error updating panel size: ") + error.what());
    }
}

void ResizablePanelController::updateMaxSize(double maximum) {
    if (!std::isfinite(maximum) || maximum < minimumSize) {
        DeveloperLog::trace("Invalid max size: " + number(maximum));
        return;
    }
    _maxSize = maximum;
    if (_currentSize > maximum) {
        _currentSize = maximum;
    }
}

}  // namespace morvalen
