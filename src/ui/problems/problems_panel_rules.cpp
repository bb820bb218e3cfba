/*
 * Turns the state of a ProblemsPanel model into plain values that widgets can draw, and turns taps
 * into filter changes on that model. Nothing is stored here: each call reads the model afresh, so
 * a caller must ask again after a change. Severity changes go through the model's visible set,
 * entity changes through its single optional filter. Row texts come from the problem itself, with
 * fallbacks where a name can't be read.
 */
#include "ui/problems/problems_panel_rules.h"

#include <algorithm>
#include <exception>

#include "feedback/problem_entity_chips.h"
#include "objects/mv_object.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen::problems_view {

// The return after the switch covers a value outside the enumerators, which is then drawn as info;
// severityClass falls back the same way, so icon and colour agree.
const char* severityIconName(ProblemSeverity severity) {
    switch (severity) {
        case ProblemSeverity::error:
            return "emblem-important-symbolic";
        case ProblemSeverity::warning:
            return "dialog-warning-symbolic";
        case ProblemSeverity::info:
            return "help-about-symbolic";
    }
    return "help-about-symbolic";
}

const char* severityClass(ProblemSeverity severity) {
    switch (severity) {
        case ProblemSeverity::error:
            return "error";
        case ProblemSeverity::warning:
            return "warning";
        case ProblemSeverity::info:
            return "info";
    }
    return "info";
}

std::size_t countOf(const ProblemsPanel& model, ProblemSeverity severity) {
    switch (severity) {
        case ProblemSeverity::error:
            return model.errorCount();
        case ProblemSeverity::warning:
            return model.warningCount();
        case ProblemSeverity::info:
            return model.infoCount();
    }
    return 0;
}

bool isVisible(const ProblemsPanel& model, ProblemSeverity severity) {
    const auto visible = model.visibleSeverities();
    return std::find(visible.begin(), visible.end(), severity) != visible.end();
}

std::vector<SeverityBadge> severityBadges(const ProblemsPanel& model) {
    std::vector<SeverityBadge> badges;
    for (ProblemSeverity severity : severityOrder) {
        // Count and visibility are independent: 3 warnings that are filtered out give shown =
        // true, dimmed = true, opacity 0.4 and text "3", so the badge stays there to be tapped
        // again.
        SeverityBadge badge{severity};
        badge.count = countOf(model, severity);
        badge.shown = badge.count > 0;
        badge.dimmed = !isVisible(model, severity);
        badge.opacity = badge.dimmed ? 0.4 : 1.0;
        badge.text = std::to_string(badge.count);
        badges.push_back(std::move(badge));
    }
    return badges;
}

std::vector<ProblemSeverity> toggled(const std::vector<ProblemSeverity>& visible, ProblemSeverity severity) {
    std::vector<ProblemSeverity> copy = visible;
    const auto at = std::find(copy.begin(), copy.end(), severity);
    if (at != copy.end()) {
        copy.erase(at);
    } else {
        // A severity that comes back goes to the end: {error, warning} without error is {warning},
        // and with it again {warning, error}. The order of the set therefore differs from
        // severityOrder.
        copy.push_back(severity);
    }
    return copy;
}

void toggleSeverity(ProblemsPanel& model, ProblemSeverity severity) {
    model.setSeverityFilter(toggled(model.visibleSeverities(), severity));
}

void setSeverityShown(ProblemsPanel& model, ProblemSeverity severity, bool shown) {
    // Toggling flips whatever the model has, so without this check a chip that merely repeats the
    // model's state would switch the severity the wrong way.
    if (isVisible(model, severity) == shown) return;
    toggleSeverity(model, severity);
}

std::vector<EntityChip> entityChips(const ProblemsPanel& model, const S& texts) {
    std::vector<EntityChip> chips{
        {texts.problemsPanelFilterAll(), std::nullopt},
        {texts.problemsPanelFilterCourses(), std::string(entity_chip::courses)},
        {texts.problemsPanelFilterGroups(), std::string(entity_chip::groups)},
        {texts.problemsPanelFilterLectures(), std::string(entity_chip::lectures)},
        {texts.problemsPanelFilterProfs(), std::string(entity_chip::profs)},
        {texts.problemsPanelFilterRooms(), std::string(entity_chip::rooms)},
        {texts.problemsPanelFilterSessions(), std::string(entity_chip::sessions)},
    };
    // Both sides are optionals, and two empty ones compare equal: with no filter in the model,
    // "All" is the selected chip.
    for (auto& chip : chips) chip.selected = chip.filter == model.entityTypeFilter();
    return chips;
}

void chooseEntityChip(ProblemsPanel& model, const std::optional<std::string>& filter, bool selected) {
    if (selected) {
        model.setEntityTypeFilter(filter);
    } else if (filter) {
        model.setEntityTypeFilter(std::nullopt);
    }
}

std::string entityLabel(const TimetableProblem& problem) {
    try {
        if (const auto& source = problem.source()) {
            const std::string name = text::trim(source->getName());
            // A blank name falls through to the type and id below, as does a missing source or a
            // standard exception.
            if (!name.empty()) return name;
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("Problems panel: reading a name failed: ") + error.what());
    }
    // With type "room" and no id this gives "room ", which the trim cuts to "room".
    const std::string label = problem.entityType().value_or("") + " " + problem.entityId().value_or("");
    return text::trim(label);
}

ProblemRow problemRow(const TimetableProblem& problem, const S& texts) {
    ProblemRow row{problem.severity()};
    if (problem.problemType() == ProblemType::validationNotPerformed) {
        row.title = texts.validationNotPerformedTitle();
        row.description = texts.validationNotPerformedMessage();
    } else {
        row.title = problem.title();
        row.description = problem.description();
    }
    if (problem.entityType()) row.entityLine = entityLabel(problem);
    return row;
}

EmptyState emptyStateOf(const ProblemsPanel& model, double listHeight, const S& texts) {
    // Meant for an empty filtered list: problems in the model then mean that the filters hide
    // them. A height of exactly 60 still gets no icon.
    const bool hidden = !model.problems().empty();
    EmptyState state{hidden ? texts.problemsPanelNoMatches() : texts.problemsPanelNoProblems()};
    if (listHeight > emptyIconMinListHeight) state.icon = hidden ? EmptyIcon::filter : EmptyIcon::checkMark;
    return state;
}

}  // namespace morvalen::problems_view
