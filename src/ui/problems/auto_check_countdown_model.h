#pragma once

// The re-check countdown without any widget: the progress and label at a moment, and the
// geometry and repaint rule of its sweep.

#include <chrono>
#include <string>

#include "app/app_colors.h"

namespace morvalen::problems_view {

inline constexpr std::chrono::seconds autoCheckInterval{300};
inline constexpr std::chrono::milliseconds countdownTick{500};
inline constexpr int countdownSide = 14;

struct CountdownFace {
    // 0 at the reference time, 1 once the interval has passed.
    double progress = 0.0;
    // Remaining time as minutes and two-digit seconds ("5:00", "0:59").
    std::string label;
};
CountdownFace countdownAt(std::chrono::system_clock::time_point reference, std::chrono::system_clock::time_point now,
                          std::chrono::milliseconds interval = autoCheckInterval);
// The label of a remaining time: seconds rounded half away from zero.
std::string remainingLabel(std::chrono::milliseconds remaining);

// The pie of the sweep on a square of side s: a track disc, a sector from twelve o'clock
// clockwise, and a ring just inside the edge.
struct SweepGeometry {
    double centreX = 0, centreY = 0, radius = 0;
    // Angles in the screen's clockwise sense, radians; start at -pi/2 (twelve o'clock).
    double startAngle = 0, endAngle = 0;
    bool hasSector = false;
    double ringRadius = 0, ringWidth = 1.0;
};
SweepGeometry sweepGeometry(double side, double progress);

struct SweepPainter {
    double progress = 0.0;
    Rgba sweep;
    Rgba track;
};
// A changed progress (any comparison with not-a-number counts as changed) or colour repaints.
bool shouldRepaint(const SweepPainter& next, const SweepPainter& previous);

}  // namespace morvalen::problems_view
