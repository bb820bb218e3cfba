#pragma once

#include "objects/student_group.h"
#include "ui/config/entity_configuration.h"

namespace morvalen {

// One course's student groups, diversification groups included; its generator is the course of
// the selection.
EntityConfiguration<StudentGroup> studentGroupConfig();

}  // namespace morvalen
