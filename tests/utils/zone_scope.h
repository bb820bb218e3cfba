#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace morvalen {

// Pins the local zone for one test and puts the previous one back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) _previous = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (_previous) {
            setenv("TZ", _previous->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    std::optional<std::string> _previous;
};

}  // namespace morvalen
