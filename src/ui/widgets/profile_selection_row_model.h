#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

class S;

// What the teacher-profile row offers: nothing unless the entity is a teacher; else "None" and the
// school's teacher profiles in the school's order, with the teacher's own profile chosen.
struct ProfileSelectionChoices {
    bool shown = false;
    // Entry 0 stands for no profile.
    std::vector<std::string> labels;
    // Parallel to labels; null at 0.
    std::vector<std::shared_ptr<ProfessorProfile>> profiles;
    int active = 0;

    static ProfileSelectionChoices of(const S& texts, const std::shared_ptr<MVObject>& entity);
};

}  // namespace morvalen
