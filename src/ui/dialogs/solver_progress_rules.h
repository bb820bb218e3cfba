#pragma once

// What the solver progress dialog shows, without any widget: its face, the bar, the summary's
// figures and colours, the status line, the moved placements and the closing hint.

#include <optional>
#include <string>

#include "environment/solve_result_summary.h"
#include "generated/s.h"

namespace morvalen {
class DataEnvironment;
}

namespace morvalen::solver_dialog {

// Stop and Get best of the dialog: the run is asked to end (Get best keeping its best placement
// so far), and the toolbar's Solve then names the run's outcome "cancelled".
void requestStop(DataEnvironment& document);
void requestBest(DataEnvironment& document);
// Forgets an earlier request when a run starts.
void clearStopRequest(const DataEnvironment& document);
// Whether Stop or Get best was pressed since the run started; forgets it.
bool takeStopRequest(const DataEnvironment& document);

enum class FigureColour { good, normal, warning, error };

struct SummaryFigures {
    std::string placedText;  // "2/3 (67%)"
    FigureColour placedColour = FigureColour::normal;
    std::string unplacedText;
    FigureColour unplacedColour = FigureColour::good;
    std::string conflictsText;
    FigureColour conflictsColour = FigureColour::good;
};

// 0 below one session to place; otherwise placed / total in percent, halves away from zero.
long long percentPlaced(int placed, int total);
SummaryFigures summaryFigures(const SolveStats& stats);

// The bar moves without a value while a run is going and has not reported any progress.
inline bool barIndeterminate(bool solving, double progress) {
    return solving && progress == 0.0;
}
inline bool showsSummary(bool solving, const std::optional<SolveStats>& stats) {
    return !solving && stats.has_value();
}
inline bool showsClosingHint(bool solving, double progress) {
    return !solving && progress >= 1.0;
}
std::string statusLine(const std::string& status, const S& texts);
// One line of the moved placements, days and slots counted from 1.
std::string movedLine(const MovedPlacement& moved, const S& texts);

}  // namespace morvalen::solver_dialog
