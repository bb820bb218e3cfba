/*
 * Checks that parseIsoDateTime turns ISO date texts into points on the system clock and throws
 * FormatError for others. A text without a zone is read as local time, so the first test pins TZ
 * through a ZoneScope; the round trip with toLocalIsoString uses the zone in force.
 */
#include "utils/iso_time_parse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "exceptions/errors.h"
#include "utils/iso_time.h"
#include "utils/zone_scope.h"

namespace morvalen {
namespace {

using namespace std::chrono;

TEST(IsoTimeParse, ReadsLocalTimeInTheFormsWeAndPeersWrite) {
    // The rule text puts local time one hour ahead of UTC in winter and two in summer.
    ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const auto winter = sys_days{year{2025} / January / 6} + hours{8} + minutes{30};  // 09:30 local
    EXPECT_EQ(parseIsoDateTime("2025-01-06T09:30:00.000"), winter);
    EXPECT_EQ(parseIsoDateTime("2025-01-06T09:30"), winter);
    EXPECT_EQ(parseIsoDateTime("2025-01-06 09:30:00"), winter);
    EXPECT_EQ(parseIsoDateTime("20250106T093000"), winter);
    EXPECT_EQ(parseIsoDateTime("2025-01-06T09:30:05.120004"), winter + seconds{5} + microseconds{120004});
    EXPECT_EQ(parseIsoDateTime("2025-01-06T09:30:05,5"), winter + seconds{5} + milliseconds{500});
    // A date alone means local midnight, which in winter is 23:00 UTC on the day before.
    EXPECT_EQ(parseIsoDateTime("2025-01-06"), sys_days{year{2025} / January / 5} + hours{23});
    EXPECT_EQ(parseIsoDateTime("2025-07-06T10:00:00.000"), sys_days{year{2025} / July / 6} + hours{8});
    // With a zone the text names that zone's time.
    EXPECT_EQ(parseIsoDateTime("2025-01-06T09:30:00Z"), winter + hours{1});
    // The offset is taken off to reach UTC: 09:30 at +02:00 is 07:30, one hour before the 08:30 of
    // winter.
    EXPECT_EQ(parseIsoDateTime("2025-01-06T09:30:00+02:00"), winter - hours{1});
    EXPECT_EQ(parseIsoDateTime("2025-01-06T09:30:00-0130"), winter + hours{2} + minutes{30});
}

TEST(IsoTimeParse, ReversesTheWriterToTheMicrosecond) {
    // The writer drops anything below a microsecond, so the clock value is cut first; otherwise
    // the two could not be equal.
    const auto now = floor<microseconds>(system_clock::now());
    EXPECT_EQ(parseIsoDateTime(toLocalIsoString(now)), now);
}

TEST(IsoTimeParse, RefusesOtherTexts) {
    for (const char* text : {"", "yesterday", "2025-1-06", "2025-01-06T", "2025-01-06T09:", "2025-13-01",
                             "2025-01-06T09:30:00.", "2025-01-06T09:30:00 ", "2025-01-06X", "2025-01-06T25:00",
                             // Past what the clock holds (2262): refused, not wrapped around.
                             "2300-01-01T00:00:00", "9999-12-31T23:59:59Z", "1000-01-01"}) {
        EXPECT_THROW(parseIsoDateTime(text), FormatError) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace morvalen
