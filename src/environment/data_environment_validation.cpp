// The validation members of the data environment: the Check command, the periodic re-check,
// stale marking and the error test that decides whether Solve is offered.

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "environment/data_environment.h"
#include "objects/school.h"
#include "utils/log_sink.h"
#include "validation/validation_engine.h"
#include "validation/validation_registry.h"
#include "validation/validation_setup.h"

namespace morvalen {

namespace {

TimetableProblem recheckRequiredProblem(const std::shared_ptr<School>& school) {
    return TimetableProblem("Re-check Required",
                            "The timetable was changed after the last check. Please run Check Errors "
                            "again before using the solver.",
                            school,
                            ProblemDetails{.entityType = "System",
                                           .problemType = ProblemType::validationNotPerformed,
                                           .severity = ProblemSeverity::error});
}

}  // namespace

std::unique_ptr<ValidationEngine> DataEnvironment::_makeValidationEngine(DataEnvironment& environment) {
    auto engine = std::make_unique<ValidationEngine>([&environment] { return environment.school(); },
                                                     ValidationRegistry::instance());
    engine->setChangeStamp([&environment] { return environment.changeCount(); });
    return engine;
}

// The registry is reached through the document's engine: the data environment owns the engine.
void ValidationSetup::configure(DataEnvironment& environment) {
    configure(environment.validationEngine().registry());
}

Task<void> DataEnvironment::validateTimetable() {
    if (_isValidating) co_return;
    _isValidating = true;

    std::exception_ptr failure;
    try {
        notifyListeners();
        co_await _performValidation();
    } catch (...) {
        failure = std::current_exception();
    }
    std::exception_ptr unhandled;
    if (failure) {
        try {
            const std::string error = detail::describeException(failure);
            LogSink::write("Validation error: " + error);
            _problems.emplace_back("Validation Error",
                                   "An error occurred during validation: " + error + ". Showing partial results.",
                                   _school, ProblemDetails{.severity = ProblemSeverity::error});
        } catch (...) {
            unhandled = std::current_exception();
        }
    }

    // Cleared on every path, so a failed run never leaves the document refusing new checks.
    _isValidating = false;
    notifyListeners();
    if (unhandled) std::rethrow_exception(unhandled);
}

Task<void> DataEnvironment::_performValidation() {
    // The last check's list stands while the walk gives way to the window (Solve reads it); what
    // is added meanwhile (a failed back-up) stays after the new list.
    const std::size_t previousCount = _problems.size();
    const auto replacePrevious = [this, previousCount](std::vector<TimetableProblem> fresh) {
        const auto keptFrom =
            _problems.begin() + static_cast<std::ptrdiff_t>(std::min(previousCount, _problems.size()));
        for (auto it = keptFrom; it != _problems.end(); ++it) fresh.push_back(std::move(*it));
        _problems = std::move(fresh);
    };
    _hasValidated = true;

    std::vector<TimetableProblem> result;
    std::string failure;
    bool failed = false;
    const std::uint64_t changesAtStart = _changeCount;
    try {
        result = co_await _validationEngine->validate();
    } catch (const std::exception& error) {
        failed = true;
        failure = error.what();
    }
    if (failed) {
        LogSink::write("Validation check failed: " + failure);
        std::vector<TimetableProblem> failedRun;
        failedRun.emplace_back("Validation Check Failed", "A validation check encountered an error: " + failure,
                               _school, ProblemDetails{.severity = ProblemSeverity::error});
        replacePrevious(std::move(failedRun));
        co_return;
    }

    if (_school && _school->getName().empty()) {
        result.emplace_back(
            "Empty School Name", "The school name is empty", _school,
            ProblemDetails{
                .entityType = "school", .problemType = ProblemType::none, .severity = ProblemSeverity::warning});
    }
    // A walk that gave way to the window may have seen the school half edited: the edits made
    // meanwhile call for another check, as edits after a check do.
    if (_validationEngine->yieldedInLastRun() && _changeCount != changesAtStart) {
        result.push_back(recheckRequiredProblem(_school));
    }
    replacePrevious(std::move(result));
}

void DataEnvironment::startAutoValidation() {
    if (_autoValidationTimer || _disposed) return;
    _autoValidationStartedAt = clock().wallNow();
    _autoValidationTimer.emplace(_executor);
    _autoValidationTimer->startPeriodic(autoValidationPeriod, [this] { startTask(_onAutoValidationTick()); });
    notifyListeners();
}

void DataEnvironment::stopAutoValidation() {
    if (!_autoValidationTimer) return;
    _autoValidationTimer.reset();
    _autoValidationStartedAt.reset();
    notifyListeners();
}

Task<void> DataEnvironment::_onAutoValidationTick() {
    // A tick that falls while a Check command runs leaves it alone.
    if (_isValidating) co_return;
    _autoValidationStartedAt = clock().wallNow();
    notifyListeners();
    co_await validateTimetable();
    if (_problems.empty()) stopAutoValidation();
}

void DataEnvironment::markValidationStale(bool notify) {
    if (!_hasValidated || _isValidating) return;
    const bool reminded = std::any_of(_problems.begin(), _problems.end(), [](const TimetableProblem& problem) {
        return problem.problemType() == ProblemType::validationNotPerformed;
    });
    if (!reminded) _problems.push_back(recheckRequiredProblem(_school));
    if (notify) notifyListeners();
}

bool DataEnvironment::hasFatalErrors() const {
    return std::any_of(_problems.begin(), _problems.end(),
                       [](const TimetableProblem& problem) { return problem.severity() == ProblemSeverity::error; });
}

}  // namespace morvalen
