/*
 * Turns canvas geometry into text and JSON, and keeps the geometry a window returns to after being
 * maximised. Saving fills the optional previous fields, restoring reads them back, and toJson
 * writes them only when they are set.
 */
#include "environment/window_data_structures.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace morvalen {

namespace {

std::string number(double value) {
    char buffer[32];
    // One decimal is always written, so 12 becomes "12.0"; snprintf cuts off text that would
    // overrun the buffer.
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

}  // namespace

std::string toString(const CanvasPoint& point) {
    return "Offset(" + number(point.x) + ", " + number(point.y) + ")";
}
std::string toString(const CanvasSize& size) {
    return "Size(" + number(size.width) + ", " + number(size.height) + ")";
}

std::string toString(ResizeEdge edge) {
    // Indexed by the enum's value, so the order must match the declaration of ResizeEdge.
    static const char* const names[] = {"top",     "bottom",   "left",       "right",
                                        "topLeft", "topRight", "bottomLeft", "bottomRight"};
    return std::string("ResizeEdge.") + names[static_cast<int>(edge)];
}

void WindowGeometry::savePreMaximizeState() {
    // Save before setting isMaximized; once it is set, the call leaves the stored geometry
    // untouched, so a repeated save cannot replace it with the maximised one.
    if (!isMaximized) {
        previousPosition = position;
        previousSize = size;
    }
}

void WindowGeometry::restorePreMaximizeState() {
    // The flag isMaximized is left as it is; the caller has to change it.
    if (previousPosition && previousSize) {
        position = *previousPosition;
        size = *previousSize;
    }
}

nlohmann::ordered_json WindowGeometry::toJson() const {
    nlohmann::ordered_json json;
    json["position"] = {{"dx", position.x}, {"dy", position.y}};
    json["size"] = {{"width", size.width}, {"height", size.height}};
    json["isMaximized"] = isMaximized;
    json["isMinimized"] = false;
    if (previousPosition) {
        json["previousPosition"] = {{"dx", previousPosition->x}, {"dy", previousPosition->y}};
    }
    if (previousSize) {
        json["previousSize"] = {{"width", previousSize->width}, {"height", previousSize->height}};
    }
    return json;
}

}  // namespace morvalen
