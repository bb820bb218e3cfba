#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "feedback/timetable_problem.h"
#include "objects/problem_severity.h"
#include "utils/change_notifier.h"

namespace morvalen {

// The model behind the problems panel: a copy of the active document's problems, the panel's
// filters and height, and when the periodic re-check last started. Every change notifies.
class ProblemsPanel : public ChangeNotifier {
public:
    using WallTime = std::chrono::system_clock::time_point;

    static constexpr double minHeight = 160.0;
    static constexpr double maxHeight = 200.0;
    static constexpr std::chrono::seconds defaultAutoCheckInterval{300};

    bool expanded() const noexcept { return _expanded; }
    double height() const noexcept { return _height; }
    const std::vector<TimetableProblem>& problems() const noexcept { return _problems; }
    const std::string& searchText() const noexcept { return _searchText; }
    const std::optional<std::string>& entityTypeFilter() const noexcept { return _entityTypeFilter; }
    const std::optional<WallTime>& autoCheckStartTime() const noexcept { return _autoCheckStartTime; }
    std::chrono::seconds autoCheckInterval() const noexcept { return _autoCheckInterval; }

    // Replaces the shown problems by a copy of the given ones.
    void updateProblems(const std::vector<TimetableProblem>& problems);
    void clearProblems();
    // Stores a different start time (none stops the countdown); an equal one changes nothing.
    void setAutoCheckSchedule(std::optional<WallTime> time);
    // The severities shown, kept in the given order without repeats.
    void setSeverityFilter(const std::vector<ProblemSeverity>& severities);
    std::vector<ProblemSeverity> visibleSeverities() const { return _visibleSeverities; }
    void setSearchFilter(std::string text);
    // A chip's value (its entity types pass) or another text (a case-sensitive prefix of the
    // entity type), or none for every problem.
    void setEntityTypeFilter(std::optional<std::string> prefix);
    // Brought into 160..200; a value that is not a number is stored unchanged.
    void setHeight(double height);

    // Counted over every shown problem, whatever the filters.
    std::size_t errorCount() const { return _count(ProblemSeverity::error); }
    std::size_t warningCount() const { return _count(ProblemSeverity::warning); }
    std::size_t infoCount() const { return _count(ProblemSeverity::info); }

    // The problems that pass all three filters, in list order.
    std::vector<TimetableProblem> _getFilteredProblems() const;

private:
    std::size_t _count(ProblemSeverity severity) const;

    bool _expanded = true;
    // Below the minimum on purpose: the first setHeight brings it into range.
    double _height = 150.0;
    std::vector<TimetableProblem> _problems;
    std::vector<ProblemSeverity> _visibleSeverities{ProblemSeverity::error, ProblemSeverity::warning,
                                                    ProblemSeverity::info};
    std::string _searchText;
    std::optional<std::string> _entityTypeFilter;
    std::optional<WallTime> _autoCheckStartTime;
    std::chrono::seconds _autoCheckInterval = defaultAutoCheckInterval;
};

}  // namespace morvalen
