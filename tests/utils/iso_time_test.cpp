/*
 * Checks the text toLocalIsoString writes: local date and time with three fraction digits, or six
 * when microseconds remain beyond the millisecond. Both tests pin TZ through a ZoneScope, because
 * the expected hours depend on the local zone.
 */
#include "utils/iso_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "utils/zone_scope.h"

namespace morvalen {

TEST(IsoTime, LocalTimeWithMillisecondsAndMicrosecondsOnlyWhenPresent) {
    using namespace std::chrono;
    ZoneScope zone("UTC0");
    const auto base = sys_days{year{2025} / March / 7} + hours{9} + minutes{5} + seconds{3};
    EXPECT_EQ(toLocalIsoString(base), "2025-03-07T09:05:03.000");
    EXPECT_EQ(toLocalIsoString(base + milliseconds{120}), "2025-03-07T09:05:03.120");
    EXPECT_EQ(toLocalIsoString(base + microseconds{120004}), "2025-03-07T09:05:03.120004");
    EXPECT_EQ(toLocalIsoString(base + nanoseconds{999}), "2025-03-07T09:05:03.000");  // below a microsecond
    // Before 1970 the fraction still counts forward from the whole second.
    EXPECT_EQ(toLocalIsoString(sys_days{year{1969} / December / 31} + hours{23} + minutes{59} + seconds{59} +
                               milliseconds{500}),
              "1969-12-31T23:59:59.500");
}

TEST(IsoTime, UsesTheLocalZoneAndWritesNoZoneSuffix) {
    using namespace std::chrono;
    ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // The same 08:00 UTC becomes 09:00 in January and 10:00 in July, so the offset must be the one
    // in force on the date written, not today's.
    EXPECT_EQ(toLocalIsoString(sys_days{year{2025} / January / 6} + hours{8}), "2025-01-06T09:00:00.000");
    EXPECT_EQ(toLocalIsoString(sys_days{year{2025} / July / 6} + hours{8}), "2025-07-06T10:00:00.000");
}

}  // namespace morvalen
