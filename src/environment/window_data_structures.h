#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

// A point or size on the canvas, in logical pixels.
struct CanvasPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const CanvasPoint&, const CanvasPoint&) = default;
};
struct CanvasSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const CanvasSize&, const CanvasSize&) = default;
};

std::string toString(const CanvasPoint& point);
std::string toString(const CanvasSize& size);

// The edge or corner of a sub-window that a resize pulls.
enum class ResizeEdge { top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight };
// "ResizeEdge.top" and so on.
std::string toString(ResizeEdge edge);

// The geometry of one document window on the canvas; owned by the canvas window manager.
struct WindowGeometry {
    CanvasPoint position;
    CanvasSize size;
    bool isMaximized = false;
    bool isMinimized = false;
    std::optional<CanvasPoint> previousPosition;
    std::optional<CanvasSize> previousSize;

    // Copies position and size into the previous fields, only while not maximised.
    void savePreMaximizeState();
    // Copies the previous fields back when both are set; they stay set.
    void restorePreMaximizeState();
    // "position" {"dx","dy"}, "size" {"width","height"}, "isMaximized", "isMinimized", and the
    // previous fields when set.
    nlohmann::ordered_json toJson() const;
};

}  // namespace morvalen
