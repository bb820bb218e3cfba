/*
 * Works out the rail's width, its pills and their colours from the arguments alone. countPills
 * picks a colour kind, which colourOf turns into a colour of the given AppColors.
 */
#include "ui/problems/problems_rail_rules.h"

#include <algorithm>
#include <cmath>

#include "ui/problems/problems_panel_rules.h"

namespace morvalen::problems_view {

double railWidth(double windowWidth, bool expanded) {
    if (!expanded) return collapsedRailWidth;
    // std::clamp would hand a NaN straight back, so a width that is not finite takes the minimum.
    if (!std::isfinite(windowWidth)) return minRailWidth;
    // A window 1000 wide gives 300; 600 gives 180, raised to 200; 1200 gives 360, cut to 340.
    return std::clamp(windowWidth * railWidthShare, minRailWidth, maxRailWidth);
}

Rgba colourOf(PillColour colour, const AppColors& colors) {
    switch (colour) {
        case PillColour::danger:
            return colors.danger;
        case PillColour::warning:
            return colors.warning;
        case PillColour::info:
            return colors.info;
    }
    return colors.info;
}

std::vector<CountPill> countPills(const ProblemsPanel& model) {
    std::vector<CountPill> pills;
    for (ProblemSeverity severity : severityOrder) {
        const std::size_t count = countOf(model, severity);
        if (count == 0) continue;
        const PillColour colour = severity == ProblemSeverity::error     ? PillColour::danger
                                  : severity == ProblemSeverity::warning ? PillColour::warning
                                                                         : PillColour::info;
        pills.push_back({severity, count, colour});
    }
    return pills;
}

}  // namespace morvalen::problems_view
