#pragma once

#include "objects/course.h"
#include "ui/config/entity_configuration.h"

namespace morvalen {

// The courses' list; its generator is the school.
EntityConfiguration<Course> courseConfig();

}  // namespace morvalen
