/*
 * Both functions turn an instant into ISO-8601 text by splitting it into whole seconds and a
 * non-negative microsecond part, then breaking the seconds into calendar fields. One uses the
 * process's local time zone through localtime_r, the other UTC through gmtime_r.
 */
#include "utils/iso_time.h"

#include <cstdio>
#include <ctime>

namespace morvalen {

std::string toLocalIsoString(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto micros = floor<microseconds>(time);
    // Rounding down rather than toward zero keeps the fraction positive: a quarter second before
    // 1970 becomes second -1 and fraction 750000.
    const auto seconds = floor<std::chrono::seconds>(micros);
    const auto fraction = (micros - seconds).count();  // 0..999999, also before 1970

    const std::time_t whole = system_clock::to_time_t(time_point_cast<system_clock::duration>(seconds));
    std::tm local{};
    localtime_r(&whole, &local);

    char text[48];
    const int millis = static_cast<int>(fraction / 1000);
    const int rest = static_cast<int>(fraction % 1000);
    if (rest != 0) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%03d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis, rest);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    }
    return text;
}

std::string utcIsoTimestamp(std::int64_t microsSinceEpoch) {
    std::int64_t seconds = microsSinceEpoch / 1000000;
    std::int64_t micros = microsSinceEpoch % 1000000;
    // Division truncates toward zero, so negative input leaves a negative remainder; borrowing a
    // second mends it. For -1, 0 and -1 become -1 and 999999, printed as 23:59:59.999999 on
    // 1969-12-31.
    if (micros < 0) {
        micros += 1000000;
        seconds -= 1;
    }
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(micros / 1000));
    std::string text = buffer;
    // Padding to three digits keeps the place value: 120004 gives ".120", then "004".
    if (micros % 1000 != 0) {
        std::snprintf(buffer, sizeof buffer, "%03d", static_cast<int>(micros % 1000));
        text += buffer;
    }
    return text + "Z";
}

}  // namespace morvalen
