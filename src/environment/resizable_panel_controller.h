#pragma once

#include "utils/change_notifier.h"

namespace morvalen {

// The width of a document window's school-tree panel, kept between 200 and half of the
// content's width while the splitter is dragged. Notifies after a change of width or of the
// dragging flag; a new maximum is taken silently (the layout in progress uses it).
class ResizablePanelController : public ChangeNotifier {
public:
    static constexpr double minimumSize = 200;
    static constexpr double initialMaximum = 500;
    static constexpr double defaultSize = 250;

    explicit ResizablePanelController(double initialSize);

    double currentSize() const noexcept { return _currentSize; }
    double maxSize() const noexcept { return _maxSize; }
    bool isResizing() const noexcept { return _isResizing; }
    // At the least or the greatest width: the handle turns amber.
    bool isAtConstraint() const { return _currentSize <= minimumSize || _currentSize >= _maxSize; }

    void startResize();
    void endResize();
    // Adds delta to the width within [200, maxSize]; a delta that is not finite is refused.
    void updateSizeSafely(double delta);
    // A finite maximum of at least 200 is taken and lowers the width to it; others are refused.
    void updateMaxSize(double maximum);

private:
    double _currentSize;
    double _maxSize = initialMaximum;
    bool _isResizing = false;
};

}  // namespace morvalen
