#pragma once

namespace morvalen {

// An object that reacts when the time grid it depends on changes (courses, student groups,
// course and group lectures).
class TimeListener {
public:
    virtual ~TimeListener() = default;
    virtual void timeChanged() = 0;
};

}  // namespace morvalen
