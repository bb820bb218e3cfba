/*
 * Pins down a time of day held as one minute count from 0 to 1439. Hours and minutes given
 * separately or as text are refused when out of range, whereas a plain minute count is wrapped
 * onto the day. Parsing fails in stages: a wrong shape or a part that is no integer gives
 * FormatError, and only then does the range give ArgumentError.
 */
#include "time/mv_time.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

TEST(MVTime, ParseAcceptsShortAndSignedParts) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each part is read as an integer, so a sign and leading zeros are accepted; toString pads to
    // two digits.
    for (const Case& c : {Case{"8:5", "08:05"}, Case{"08:30", "08:30"}, Case{"+8:05", "08:05"},
                          Case{"0023:0059", "23:59"}, Case{"0:0", "00:00"}}) {
        EXPECT_EQ(MVTime::parse(c.text).toString(), c.expected) << c.text;
    }
}

TEST(MVTime, ParseRefusesOtherShapesWithFormatError) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A wrong number of parts gives the short message; a bad part is quoted after it. Twenty nines
    // are digits but do not fit an integer, so they get the same message as letters.
    for (const Case& c : {
             Case{"8:00:00", "Invalid time format. Expected HH:mm, got \"8:00:00\""},
             Case{"8", "Invalid time format. Expected HH:mm, got \"8\""},
             Case{"", "Invalid time format. Expected HH:mm, got \"\""},
             Case{"ab:00", "Invalid time format. Expected HH:mm, got \"ab:00\": \"ab\" is not a decimal integer"},
             Case{"8:", "Invalid time format. Expected HH:mm, got \"8:\": \"\" is not a decimal integer"},
             Case{"8: 05", "Invalid time format. Expected HH:mm, got \"8: 05\": \" 05\" is not a decimal integer"},
             Case{"99999999999999999999:00",
                  "Invalid time format. Expected HH:mm, got \"99999999999999999999:00\": "
                  "\"99999999999999999999\" "
                  "is not a decimal integer"},
         }) {
        EXPECT_THAT([&] { (void)MVTime::parse(c.text); },
                    ::testing::ThrowsMessage<FormatError>(::testing::StrEq(c.message)));
    }
}

TEST(MVTime, ParsePassesRangeErrorsThroughHourFirst) {
    struct Case {
        const char* text;
        const char* message;
    };
    // "-1" is a valid integer, so it fails on range and not on format. With both parts out of
    // range, the hour is the one reported.
    for (const Case& c : {Case{"24:00", "Hour must be 0-23, got 24"}, Case{"-1:99", "Hour must be 0-23, got -1"},
                          Case{"8:60", "Minute must be 0-59, got 60"}}) {
        try {
            MVTime::parse(c.text);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const FormatError&) {
            ADD_FAILURE() << c.text << " gave a format error";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    EXPECT_THAT([&] { (void)MVTime::fromHoursMinutes(-1, 99); },
                ::testing::ThrowsMessage<ArgumentError>(::testing::StrEq("Hour must be 0-23, got -1")));
}

TEST(MVTime, FromMinutesWrapsAnyValueOntoTheDay) {
    struct Case {
        std::int64_t minutes;
        int expected;
    };
    for (const Case& c :
         {Case{-30, 1410}, Case{1440, 0}, Case{1500, 60}, Case{1439, 1439}, Case{-1440 * 3, 0},
          Case{std::numeric_limits<std::int64_t>::max(), 1087}, Case{std::numeric_limits<std::int64_t>::min(), 352}}) {
        // Negative values wrap upwards: -30 + 1440 = 1410. Dividing 2^63 by 1440 leaves 1088, so
        // the largest value gives 1087 and the smallest 1440 - 1088 = 352.
        EXPECT_EQ(MVTime::fromMinutes(c.minutes).getDayMinute(), c.expected) << c.minutes;
    }
    EXPECT_EQ(MVTime::fromMinutes(-30).toString(), "23:30");
}

TEST(MVTime, ComparesAndWritesItsMinute) {
    const MVTime a = MVTime::fromHoursMinutes(8, 5);
    // 8 * 60 + 5 = 485, so both ways of building the time must agree in equality, hash and order.
    const MVTime b = MVTime::fromMinutes(485);
    const MVTime c = MVTime::fromHoursMinutes(23, 59);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<MVTime>{}(a), std::hash<MVTime>{}(b));
    EXPECT_EQ(a.compareTo(b), 0);
    // The result is exactly -1, 0 or 1, not the difference in minutes.
    EXPECT_EQ(a.compareTo(c), -1);
    EXPECT_EQ(c.compareTo(a), 1);
    EXPECT_EQ(c.getHour(), 23);
    EXPECT_EQ(c.toString(), "23:59");
    EXPECT_EQ(a.toJson().dump(), R"({"minutes":485})");
}

}  // namespace
}  // namespace morvalen
