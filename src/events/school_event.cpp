/*
 * Renders an event as one line of text, with "null" standing in when it holds no entity.
 */
#include "events/school_event.h"

#include "objects/mv_object.h"

namespace morvalen {

std::string toString(SchoolEventType type) {
    switch (type) {
        case SchoolEventType::create:
            return "SchoolEventType.create";
        case SchoolEventType::update:
            return "SchoolEventType.update";
        case SchoolEventType::delete_:
            return "SchoolEventType.delete";
    }
    // Reached only for a value outside the three enumerators, such as one made by a cast.
    return "SchoolEventType.update";
}

std::string SchoolEvent::toString() const {
    const std::string entityText = entity ? entity->className() + "(" + entity->getName() + ")" : "null";
    return "SchoolEvent(type: " + morvalen::toString(type) + ", entity: " + entityText + ")";
}

}  // namespace morvalen
