#pragma once

// The problems panel's rules without any widget: what the header badges, the filter chips, the
// rows and the empty state show for the current state of the problems-list model, and what a
// tap on each of them changes in the model. The panel keeps no copy of any filter.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "feedback/problems_panel.h"
#include "generated/s.h"
#include "objects/problem_severity.h"

namespace morvalen::problems_view {

inline constexpr ProblemSeverity severityOrder[] = {ProblemSeverity::error, ProblemSeverity::warning,
                                                    ProblemSeverity::info};

// The symbolic icon of a severity (badges, chips and rows alike).
const char* severityIconName(ProblemSeverity severity);
// The style class that colours a severity ("error", "warning", "info").
const char* severityClass(ProblemSeverity severity);
std::size_t countOf(const ProblemsPanel& model, ProblemSeverity severity);
bool isVisible(const ProblemsPanel& model, ProblemSeverity severity);

// One count badge of the header. A count of 0 shows nothing.
struct SeverityBadge {
    ProblemSeverity severity;
    std::size_t count = 0;
    bool shown = false;
    // Hidden severity: the colour at 40 % and the number struck through.
    bool dimmed = false;
    double opacity = 1.0;
    std::string text;
};
std::vector<SeverityBadge> severityBadges(const ProblemsPanel& model);
// The visible set with the severity removed when it was visible, added when it was not.
std::vector<ProblemSeverity> toggled(const std::vector<ProblemSeverity>& visible, ProblemSeverity severity);
// A tap on a badge.
void toggleSeverity(ProblemsPanel& model, ProblemSeverity severity);
// A severity chip selected or deselected.
void setSeverityShown(ProblemsPanel& model, ProblemSeverity severity, bool shown);

// One of the seven single-choice entity chips ("All" has no filter value).
struct EntityChip {
    std::string label;
    std::optional<std::string> filter;
    bool selected = false;
};
std::vector<EntityChip> entityChips(const ProblemsPanel& model, const S& texts);
// Selecting a chip sets its filter; deselecting one with a value clears the filter;
// deselecting "All" does nothing.
void chooseEntityChip(ProblemsPanel& model, const std::optional<std::string>& filter, bool selected);

// What one row of the list shows.
struct ProblemRow {
    ProblemSeverity severity;
    std::string title;
    std::string description;
    // None: the problem has no entity type.
    std::optional<std::string> entityLine;

    bool operator==(const ProblemRow&) const = default;
};
ProblemRow problemRow(const TimetableProblem& problem, const S& texts);
// The source object's name, else the entity type and id.
std::string entityLabel(const TimetableProblem& problem);

enum class EmptyIcon { none, filter, checkMark };
struct EmptyState {
    std::string text;
    EmptyIcon icon = EmptyIcon::none;
};
// Above this list height an icon stands over the text.
inline constexpr double emptyIconMinListHeight = 60.0;
EmptyState emptyStateOf(const ProblemsPanel& model, double listHeight, const S& texts);

}  // namespace morvalen::problems_view
