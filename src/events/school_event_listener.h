#pragma once

#include "events/school_event.h"

namespace morvalen {

// Receives the school's events, in the order the school announces them.
class SchoolEventListener {
public:
    virtual ~SchoolEventListener() = default;
    virtual void onSchoolEvent(const SchoolEvent& event) = 0;
};

}  // namespace morvalen
