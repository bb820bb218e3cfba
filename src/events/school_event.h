#pragma once

#include <memory>
#include <string>

#include "events/school_event_type.h"

namespace morvalen {

class MVObject;

// A school-level event: what happened, and to which entity.
struct SchoolEvent {
    SchoolEventType type;
    std::shared_ptr<MVObject> entity;

    // "SchoolEvent(type: SchoolEventType.create, entity: Course(Physics))"
    std::string toString() const;
};

}  // namespace morvalen
