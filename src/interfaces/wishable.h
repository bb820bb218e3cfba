#pragma once

#include <memory>

namespace morvalen {

class Wisher;

// An owner of a wish grid: teachers, rooms, student groups, course and group lectures, meetings.
class Wishable {
public:
    virtual ~Wishable() = default;
    // The owner's wisher; may be none.
    virtual std::shared_ptr<Wisher> getWisher() const = 0;
};

}  // namespace morvalen
