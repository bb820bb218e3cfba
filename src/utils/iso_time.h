#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace morvalen {

// Local time as ISO-8601 text without a zone: "2025-01-06T09:30:05.120", with three more digits
// only when the microseconds are not zero ("2025-01-06T09:30:05.120004"). Time stamps of our
// records and messages are written this way.
std::string toLocalIsoString(std::chrono::system_clock::time_point time);

// UTC as ISO 8601 with milliseconds, three more digits when the microseconds are not zero, and
// a trailing "Z": "2025-03-07T09:05:03.120Z", "2025-03-07T09:05:03.120456Z".
std::string utcIsoTimestamp(std::int64_t microsSinceEpoch);

}  // namespace morvalen
