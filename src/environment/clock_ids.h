#pragma once

#include <cstdint>
#include <string>

namespace morvalen {

class Clock;

// Ids made from the creation time in milliseconds since the epoch, as decimal text, kept
// strictly rising per kind: an id that would not be above the last one of its kind becomes the
// last plus one, so two windows or messages made within one millisecond never share an id.
class ClockIds {
public:
    enum class Kind { documentWindow, userMessage };

    static std::string next(Kind kind, const Clock& clock);
    static std::int64_t millisecondsOf(const Clock& clock);
};

}  // namespace morvalen
