#pragma once

#include <chrono>
#include <string_view>

namespace morvalen {

// Reads an ISO-8601 date and time: "2025-01-06T09:30:05.120" (also "2025-01-06 09:30", "2025-01-06",
// the compact "20250106T093005", a fraction of any length after "." or ","). Without a zone the text
// is local time; "Z" or an offset ("+02:00", "-0130") makes it that zone's time. Throws FormatError
// for any other text. The reverse of toLocalIsoString (utils/iso_time.h) to the microsecond.
std::chrono::system_clock::time_point parseIsoDateTime(std::string_view text);

}  // namespace morvalen
