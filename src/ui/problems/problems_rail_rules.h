#pragma once

// The problems rail's rules without any widget: its width and the count pills of its collapsed
// form.

#include <cstddef>
#include <vector>

#include "app/app_colors.h"
#include "feedback/problems_panel.h"
#include "objects/problem_severity.h"

namespace morvalen::problems_view {

inline constexpr double collapsedRailWidth = 44.0;
inline constexpr double minRailWidth = 200.0;
inline constexpr double maxRailWidth = 340.0;
inline constexpr double railWidthShare = 0.3;

// Expanded: 30 % of the application window's width within 200 ... 340; collapsed: 44.
double railWidth(double windowWidth, bool expanded);

// The rail's pills use the application's danger colour for errors, where the panel's badges
// use the theme's error colour.
enum class PillColour { danger, warning, info };
Rgba colourOf(PillColour colour, const AppColors& colors);

// One pill of the collapsed rail; only severities with problems get one.
struct CountPill {
    ProblemSeverity severity;
    std::size_t count = 0;
    PillColour colour = PillColour::info;
};
std::vector<CountPill> countPills(const ProblemsPanel& model);

}  // namespace morvalen::problems_view
