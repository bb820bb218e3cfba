#pragma once

#include <string>

#include "objects/meeting.h"
#include "ui/config/entity_configuration.h"

namespace morvalen {

// The meetings' list; its generator is the school.
EntityConfiguration<Meeting> meetingConfig();

// The additional text, else a fixed English word found in the name ("Board", …), else "-".
std::string meetingType(const Meeting& meeting);

}  // namespace morvalen
