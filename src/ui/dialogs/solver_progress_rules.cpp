/*
 * Turns solver state into the texts and colours of the progress dialog, and remembers which
 * documents' runs the user asked to end. requestStop and requestBest enter a running document in a
 * shared set before passing the request on; takeStopRequest reads and removes the entry,
 * clearStopRequest drops it unread. The formatting functions keep no state.
 */
#include "ui/dialogs/solver_progress_rules.h"

#include <cmath>
#include <set>

#include "environment/data_environment.h"

namespace morvalen::solver_dialog {

namespace {

// The documents whose current run the user stopped; only the user-interface thread uses it.
std::set<const DataEnvironment*>& stopRequests() {
    static std::set<const DataEnvironment*> requests;
    return requests;
}

}  // namespace

void requestStop(DataEnvironment& document) {
    // Recorded only during a run, so a press with nothing running leaves no mark for the next one.
    // The test comes before cancelSolver(), which may change its result.
    if (document.isSolving()) stopRequests().insert(&document);
    document.cancelSolver();
}

void requestBest(DataEnvironment& document) {
    if (document.isSolving()) stopRequests().insert(&document);
    document.requestBestSolution();
}

void clearStopRequest(const DataEnvironment& document) {
    stopRequests().erase(&document);
}

bool takeStopRequest(const DataEnvironment& document) {
    return stopRequests().erase(&document) > 0;
}

long long percentPlaced(int placed, int total) {
    if (total < 1) {
        return 0;
    }
    // The casts avoid integer division, which would turn 2/3 into 0; here it gives 66.67 and so
    // 67.
    return std::llround(static_cast<double>(placed) / static_cast<double>(total) * 100.0);
}

SummaryFigures summaryFigures(const SolveStats& stats) {
    SummaryFigures figures;
    figures.placedText = std::to_string(stats.placed) + "/" + std::to_string(stats.total) + " (" +
                         std::to_string(percentPlaced(stats.placed, stats.total)) + "%)";
    // Compares the counts, not the rounded percentage: 299 of 300 reads 100% yet keeps the normal
    // colour.
    figures.placedColour = stats.placed == stats.total ? FigureColour::good : FigureColour::normal;
    const int unplaced = stats.total - stats.placed;
    figures.unplacedText = std::to_string(unplaced);
    figures.unplacedColour = unplaced == 0 ? FigureColour::good : FigureColour::warning;
    figures.conflictsText = std::to_string(stats.collisions);
    figures.conflictsColour = stats.collisions == 0 ? FigureColour::good : FigureColour::error;
    return figures;
}

std::string statusLine(const std::string& status, const S& texts) {
    return status.empty() ? texts.solverProgressDialogStarting() : status;
}

std::string movedLine(const MovedPlacement& moved, const S& texts) {
    // A negative target day marks a placement that was removed. Otherwise indices counted from 0
    // are raised by one: day 0, hour 2 is shown as 1 and 3.
    if (moved.toDay < 0) {
        return texts.solverMovedRemovedItem(moved.desc);
    }
    return texts.solverMovedItem(moved.desc, moved.fromDay + 1, moved.fromHour + 1, moved.toDay + 1, moved.toHour + 1);
}

}  // namespace morvalen::solver_dialog
