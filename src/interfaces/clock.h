#pragma once

#include <chrono>

namespace morvalen {

// Where the core reads the time. Wall time is what users see (time stamps, file names);
// monotonic time only ever moves forward and measures waits. The app and headless programs
// use the system clock; tests use the virtual clock of the manual executor.
class Clock {
public:
    using WallTime = std::chrono::system_clock::time_point;
    // Time since an arbitrary fixed origin.
    using Duration = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;

    virtual WallTime wallNow() const = 0;
    virtual Duration monotonicNow() const = 0;
};

// The real clocks of the machine.
class SystemClock : public Clock {
public:
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    Duration monotonicNow() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
};

// One shared instance of the system clock.
inline const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace morvalen
