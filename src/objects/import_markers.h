#pragma once

#include <string>

#include "objects/mv_object.h"

namespace morvalen {

// Import parameters that importers attach to objects and that the checks read.

// On a group lecture: the source file names no teacher for its lessons (FET allows activities
// without teachers, and block-planning files have many), so the missing teacher is how the
// school planned them rather than something lost on the way in.
inline constexpr const char* importParameterProfessors = "professors";
inline constexpr const char* importedWithoutProfessors = "none";

inline bool isImportedWithoutProfessors(const MVObject& object) {
    for (const auto& [key, value] : object.getImportParameters()) {
        if (key == importParameterProfessors) return value == importedWithoutProfessors;
    }
    return false;
}

}  // namespace morvalen
