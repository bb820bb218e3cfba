#include "validation/checks/solvability_checks.h"

namespace morvalen {

std::vector<TimetableProblem> UnplaceableSessionCheck::checkEntity(const std::shared_ptr<School>& /*school*/,
                                                                   DataEnvironment& /*environment*/) {
    return {};
}

std::vector<TimetableProblem> LectureSolvabilityCheck::checkEntity(
    const std::shared_ptr<GroupLecture>& /*lecture*/, DataEnvironment& /*environment*/) {
    return {};
}

std::vector<TimetableProblem> ImpossibleToPlaceCheck::checkEntity(const std::shared_ptr<Session>& /*session*/,
                                                                  DataEnvironment& /*environment*/) {
    return {};
}

std::vector<TimetableProblem> DiverMatrixViolationCheck::checkEntity(
    const std::shared_ptr<School>& /*school*/, DataEnvironment& /*environment*/) {
    return {};
}

std::vector<TimetableProblem> DiverConfigurationCheck::checkEntity(const std::shared_ptr<School>& /*school*/,
                                                                   DataEnvironment& /*environment*/) {
    return {};
}

}  // namespace morvalen
