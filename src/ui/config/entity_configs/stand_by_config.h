#pragma once

#include <string>

#include "objects/stand_by.h"
#include "ui/config/entity_configuration.h"

namespace morvalen {

// The stand-by duties' list; its generator is the school. Duties have no edit action.
EntityConfiguration<StandBy> standByConfig();

// The additional text, else a fixed English word found in the name ("Room", …), else "-".
std::string standByType(const StandBy& standBy);

}  // namespace morvalen
