#pragma once

#include <cstdint>
#include <string>

#include "objects/professor.h"
#include "ui/config/entity_configuration.h"

namespace morvalen {

// The teachers' list; its generator is the school.
EntityConfiguration<Professor> professorConfig();

// Minutes as "-" (0 or less), "5h" or "5h 05m".
std::string inSchoolDurationText(std::int64_t minutes);

}  // namespace morvalen
