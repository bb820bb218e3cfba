/*
 * Builds the drop-down's entries for an entity: labels and profiles grow in pairs, so one index
 * serves both.
 */
#include "ui/widgets/profile_selection_row_model.h"

#include "generated/s.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school.h"

namespace morvalen {

ProfileSelectionChoices ProfileSelectionChoices::of(const S& texts, const std::shared_ptr<MVObject>& entity) {
    ProfileSelectionChoices choices;
    const auto professor = std::dynamic_pointer_cast<Professor>(entity);
    if (!professor) return choices;
    choices.shown = true;
    choices.labels.push_back(texts.professorDialogNone());
    choices.profiles.push_back(nullptr);
    const auto current = professor->getProfile();
    if (const auto school = professor->getSchool()) {
        for (const auto& profile : school->professorProfiles()) {
            // The size before the push is the index this profile is about to get: the school's
            // first profile gets 1, after the null entry. If no profile matches, active stays 0.
            if (current && profile == current) choices.active = static_cast<int>(choices.profiles.size());
            choices.labels.push_back(profile->getName());
            choices.profiles.push_back(profile);
        }
    }
    return choices;
}

}  // namespace morvalen
