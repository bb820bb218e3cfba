#pragma once

#include <memory>
#include <vector>

#include "objects/model_fwd.h"

namespace morvalen {

// A school object that answers the sessions it holds or takes part in: teachers, rooms, room
// categories, stand-by duties, student groups, courses, lectures and meetings. Profiles summarise
// their owner's sessions through it.
class SessionOwner {
public:
    virtual ~SessionOwner() = default;

    virtual std::vector<std::shared_ptr<Session>> getSessions() = 0;
};

}  // namespace morvalen
