/*
 * Supplies the rows of a teacher options page and stores what is chosen in them. Nothing is kept
 * between calls: the teacher is cast from the entity and the school is asked for again, so the row
 * methods also work without either. The choose methods write to the teacher and then request a
 * rebuild.
 */
#include "ui/panels/options/professor_options_model.h"

#include <utility>
#include <vector>

#include "environment/data_environment.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school.h"

namespace morvalen {

ProfessorOptionsModel::ProfessorOptionsModel(std::shared_ptr<DataEnvironment> environment,
                                             std::shared_ptr<MVObject> entity)
    : PanelFlowModel(std::move(environment)), _entity(std::move(entity)) {}

// Null when there is no entity as well as when it is of another class, so callers need one test
// for both.
std::shared_ptr<Professor> ProfessorOptionsModel::professor() const {
    return std::dynamic_pointer_cast<Professor>(_entity);
}

TextDropdown ProfessorOptionsModel::seminarRow(const S& texts) const {
    // The this-> is required: within its own initialiser, the name school already means the new
    // local variable.
    const auto school = this->school();
    const auto professor = this->professor();
    return textDropdown(school ? school->seminars() : std::vector<std::string>{},
                        professor ? professor->seminar() : std::nullopt, texts);
}

void ProfessorOptionsModel::chooseSeminar(const std::optional<std::string>& seminar) {
    if (const auto professor = this->professor()) {
        if (_guarded("Setting the seminar", [&] { professor->setSeminar(seminar); }) && _environment) {
            _environment->markAsChanged();
        }
    }
    _requestRebuild();
}

IdDropdown ProfessorOptionsModel::profileRow(const S& texts) const {
    const auto school = this->school();
    const auto professor = this->professor();
    std::vector<std::pair<std::int64_t, std::string>> profiles;
    if (school) {
        for (const auto& profile : school->professorProfiles()) profiles.emplace_back(profile->id, profile->getName());
    }
    // Stays empty without a teacher, without a profile, or when the guarded read does not get as
    // far as the assignment.
    std::optional<std::int64_t> current;
    if (professor) {
        _guarded("Reading the profile", [&] {
            if (const auto profile = professor->getProfile()) current = profile->id;
        });
    }
    auto dropdown = profileDropdown(profiles, current, texts);
    dropdown.enabled = professor != nullptr;
    return dropdown;
}

void ProfessorOptionsModel::chooseProfile(const std::optional<std::int64_t>& profileId) {
    const auto professor = this->professor();
    const auto school = this->school();
    if (!professor || !school) return;
    std::shared_ptr<ProfessorProfile> chosen;
    if (profileId) {
        for (const auto& profile : school->professorProfiles()) {
            if (profile->id == *profileId) chosen = profile;
        }
        // An id that the school does not have changes nothing. Only a missing id goes on with a
        // null profile, which clears the teacher's.
        if (!chosen) return;
    }
    _guarded("Setting the profile", [&] { professor->setProfile(chosen); });
    _broadcast(_environment, "professor", std::to_string(professor->id), "Assigned profile to " + professor->getName());
    _requestRebuild();
}

}  // namespace morvalen
