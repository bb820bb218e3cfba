/*
 * Turns a reference time and the current time into progress and a label, and progress into angles
 * and radii for drawing. The functions keep no state, so the caller passes the clock reading and
 * remembers the last painter for shouldRepaint to compare.
 */
#include "ui/problems/auto_check_countdown_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvalen::problems_view {

// Rounding to seconds comes before the split into minutes, so 59,500 ms becomes 60 seconds and
// reads "1:00", not "0:60"; 59,499 ms reads "0:59". Negative input counts as zero.
std::string remainingLabel(std::chrono::milliseconds remaining) {
    const auto ms = std::max<std::chrono::milliseconds::rep>(0, remaining.count());
    const long long seconds = std::llround(static_cast<double>(ms) / 1000.0);
    const long long minutes = seconds / 60;
    const long long rest = seconds % 60;
    return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

CountdownFace countdownAt(std::chrono::system_clock::time_point reference, std::chrono::system_clock::time_point now,
                          std::chrono::milliseconds interval) {
    using namespace std::chrono;
    // Whole milliseconds, truncated toward zero.
    const auto elapsed = duration_cast<milliseconds>(duration_cast<microseconds>(now - reference));
    // At least 1, so that a zero interval does not divide by zero.
    const double total = static_cast<double>(std::max<milliseconds::rep>(1, interval.count()));
    CountdownFace face;
    // With the 300 s interval, 75 s elapsed gives 75000 / 300000 = 0.25 and the label "3:45". A
    // reference in the future gives a negative elapsed time, clamped to progress 0 and the full
    // interval.
    face.progress = std::clamp(static_cast<double>(elapsed.count()) / total, 0.0, 1.0);
    const auto remaining = std::clamp(interval - elapsed, milliseconds(0), interval);
    face.label = remainingLabel(remaining);
    return face;
}

SweepGeometry sweepGeometry(double side, double progress) {
    SweepGeometry geometry;
    geometry.radius = side / 2.0;
    geometry.centreX = side / 2.0;
    geometry.centreY = side / 2.0;
    geometry.startAngle = -std::numbers::pi / 2.0;
    // std::clamp would pass not-a-number through, so it is mapped to an empty sweep first.
    const double sweep = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    geometry.hasSector = sweep > 0.0;
    // Progress 0.25 ends at -pi/2 + pi/2 = 0, which is three o'clock.
    geometry.endAngle = geometry.startAngle + sweep * 2.0 * std::numbers::pi;
    // Half of the 1.0 ring width is taken off, so the outer edge of the stroke meets the disc's
    // edge: for side 14 the ring radius is 6.5.
    geometry.ringRadius = geometry.radius - 0.5;
    return geometry;
}

bool shouldRepaint(const SweepPainter& next, const SweepPainter& previous) {
    // != is true whenever either side is not a number.
    return next.progress != previous.progress || !(next.sweep == previous.sweep) || !(next.track == previous.track);
}

}  // namespace morvalen::problems_view
