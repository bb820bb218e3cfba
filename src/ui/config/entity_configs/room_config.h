#pragma once

#include "objects/room.h"
#include "ui/config/entity_configuration.h"

namespace morvalen {

// The rooms' list; its generator is the school.
EntityConfiguration<RoomInstance> roomConfig();

}  // namespace morvalen
