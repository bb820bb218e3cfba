/*
 * Holds the problem list and the filter settings, and works out the visible list on request.
 * Setters store their value and then notify, so listeners that read back see the new state.
 * Filtering changes nothing stored: it walks the full list each time and collects the problems
 * that pass severity, search text and entity type. The counts read the same full list.
 */
#include "feedback/problems_panel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "feedback/problem_entity_chips.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

void ProblemsPanel::updateProblems(const std::vector<TimetableProblem>& problems) {
    LogSink::write("ProblemsPanel: updateProblems called with " + std::to_string(problems.size()) + " problems");
    _problems = problems;
    LogSink::write("ProblemsPanel: _problems now has " + std::to_string(_problems.size()) + " items");
    notifyListeners();
}

void ProblemsPanel::clearProblems() {
    _problems.clear();
    notifyListeners();
}

void ProblemsPanel::setAutoCheckSchedule(std::optional<WallTime> time) {
    // Leaving before the notification keeps a repeated equal time from waking the listeners.
    if (time == _autoCheckStartTime) return;
    _autoCheckStartTime = time;
    _autoCheckInterval = defaultAutoCheckInterval;
    notifyListeners();
}

void ProblemsPanel::setSeverityFilter(const std::vector<ProblemSeverity>& severities) {
    std::vector<ProblemSeverity> unique;
    // The linear search keeps the first occurrence: error, warning, error becomes error, warning.
    // An empty list is accepted and hides every problem.
    for (ProblemSeverity severity : severities) {
        if (std::find(unique.begin(), unique.end(), severity) == unique.end()) unique.push_back(severity);
    }
    _visibleSeverities = std::move(unique);
    notifyListeners();
}

void ProblemsPanel::setSearchFilter(std::string text) {
    _searchText = std::move(text);
    notifyListeners();
}

void ProblemsPanel::setEntityTypeFilter(std::optional<std::string> prefix) {
    _entityTypeFilter = std::move(prefix);
    notifyListeners();
}

void ProblemsPanel::setHeight(double height) {
    // NaN is kept away from std::clamp, which needs ordered values. A height of 100 becomes 160,
    // and 250 becomes 200.
    _height = std::isnan(height) ? height : std::clamp(height, minHeight, maxHeight);
    notifyListeners();
}

std::size_t ProblemsPanel::_count(ProblemSeverity severity) const {
    return static_cast<std::size_t>(
        std::count_if(_problems.begin(), _problems.end(),
                      [severity](const TimetableProblem& problem) { return problem.severity() == severity; }));
}

std::vector<TimetableProblem> ProblemsPanel::_getFilteredProblems() const {
    std::vector<std::string> severityNames;
    for (ProblemSeverity severity : _visibleSeverities) severityNames.push_back(toString(severity));
    DeveloperLog::trace("ProblemsPanel: _getFilteredProblems called. Total: " + std::to_string(_problems.size()) +
                        ", Filters: {" + text::join(severityNames, ", ") + "}, Search: " + _searchText);

    // Lowered once here, while titles and descriptions are lowered per problem, so the search
    // ignores case as far as text::toLower does.
    const std::string search = text::toLower(_searchText);
    std::vector<TimetableProblem> result;
    for (const TimetableProblem& problem : _problems) {
        if (std::find(_visibleSeverities.begin(), _visibleSeverities.end(), problem.severity()) ==
            _visibleSeverities.end()) {
            continue;
        }
        // A hit in either the title or the description is enough, and an empty search skips the
        // test.
        if (!search.empty() && !text::contains(text::toLower(problem.title()), search) &&
            !text::contains(text::toLower(problem.description()), search)) {
            continue;
        }
        if (_entityTypeFilter && !passesEntityFilter(problem.entityType(), *_entityTypeFilter)) {
            continue;
        }
        result.push_back(problem);
    }
    // Asked on every redraw of the list: a trace, not a console line.
    DeveloperLog::trace("ProblemsPanel: Returning " + std::to_string(result.size()) + " filtered problems");
    return result;
}

}  // namespace morvalen
