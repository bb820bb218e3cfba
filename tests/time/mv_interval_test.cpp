/*
 * Pins down a span of minutes on a numbered day, whose end is derived from start plus duration and
 * for which day -1 means unscheduled. The collision, format and JSON tests look at values alone,
 * while the listener tests show that listeners belong to one object and not to its value. The last
 * test pushes the sum past both ends of a 64-bit integer, where it must stop and not wrap.
 */
#include "time/mv_interval.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

TEST(MVInterval, CollidesOnlyWhenHalfOpenRangesOverlapOnTheSameDay) {
    struct Case {
        MVInterval a;
        MVInterval b;
        bool collide;
    };
    // The first pair meets at 540, which the first range excludes. Starting the second at 539
    // shares the single minute 539 and collides.
    const Case cases[] = {
        {MVInterval(1, 480, 60), MVInterval(1, 540, 60), false},  // touching
        {MVInterval(1, 480, 60), MVInterval(1, 539, 31), true},
        {MVInterval(1, 480, 60), MVInterval(1, 500, 10), true},   // contained
        {MVInterval(1, 480, 60), MVInterval(2, 480, 60), false},  // other day
        {MVInterval(-1, 480, 60), MVInterval(-1, 480, 60), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.isCollidingWith(c.b), c.collide) << c.a.format() << " / " << c.b.format();
        EXPECT_EQ(c.b.isCollidingWith(c.a), c.collide) << c.b.format() << " / " << c.a.format();
    }
    // Even compared with itself, an interval without a day collides with nothing.
    const MVInterval unscheduled(-1, 480, 60);
    EXPECT_FALSE(unscheduled.isCollidingWith(unscheduled));
}

TEST(MVInterval, FormatsAndEndsWithoutWrappingTheEndHour) {
    const MVInterval morning(2, 480, 50);
    EXPECT_EQ(morning.format(), "Day 2: 08:00-08:50");
    // 1380 + 60 = 1440: the format and the end hour keep 24, while getEnd wraps to a time of day.
    const MVInterval lateEvening(0, 1380, 60);
    EXPECT_EQ(lateEvening.format(), "Day 0: 23:00-24:00");
    EXPECT_EQ(lateEvening.getEnd().toString(), "00:00");
    EXPECT_EQ(lateEvening.getEndHour(), 24);
    EXPECT_EQ(lateEvening.getEndMinute(), 0);
    // The hour is rounded down, not towards zero: -65 = -2 * 60 + 55, so the minute stays within 0
    // to 59.
    const MVInterval negative(0, -90, 25);  // ends at -65: hour -2, minute 55
    EXPECT_EQ(negative.getEndHour(), -2);
    EXPECT_EQ(negative.getEndMinute(), 55);
    EXPECT_EQ(MVInterval().format(), "Unscheduled");
}

TEST(MVInterval, ReadsDefaultsAndRefusesWrongTypes) {
    const MVInterval empty = MVInterval::fromJson(Json::object());
    EXPECT_EQ(empty.getDay(), -1);
    EXPECT_FALSE(empty.isScheduled());
    EXPECT_EQ(empty.getStartMinutes(), 0);
    EXPECT_EQ(empty.getDuration(), 0);
    EXPECT_EQ(empty.format(), "Unscheduled");

    const MVInterval read = MVInterval::fromJson(Json::parse(R"({"durationMinutes":45,"day":3,"startMinutes":500})"));
    EXPECT_EQ(read, MVInterval(3, 500, 45));
    // The keys come out in a fixed order, whatever order they were read in.
    EXPECT_EQ(read.toJson().dump(), R"({"day":3,"startMinutes":500,"durationMinutes":45})");
    // A null counts as a missing key, but a value of another type is refused and not converted.
    EXPECT_EQ(MVInterval::fromJson(Json::parse(R"({"day":null})")).getDay(), -1);

    EXPECT_THROW(MVInterval::fromJson(Json::parse(R"({"day":"1"})")), TypeError);
    EXPECT_THROW(MVInterval::fromJson(Json::parse(R"({"startMinutes":1.5})")), TypeError);
    EXPECT_THROW(MVInterval::fromJson(Json::array()), TypeError);
}

TEST(MVInterval, SettersNotifyEvenWithoutChange) {
    MVInterval interval(1, 480, 60);
    int calls = 0;
    auto connection = interval.addListener([&] { ++calls; });
    interval.setDay(1);
    interval.setStartMinutes(480);
    interval.setDurationMinutes(60);
    EXPECT_EQ(calls, 3);
    interval.setDurationMinutes(30);
    EXPECT_EQ(interval.getEndMinutes(), 510);
    EXPECT_EQ(calls, 4);
}

TEST(MVInterval, EqualityAndHashIgnoreListeners) {
    MVInterval a(1, 480, 60);
    auto connection = a.addListener([] {});
    // The copy takes the three values but not the listeners.
    const MVInterval copy = a;
    EXPECT_FALSE(copy.hasListeners());
    EXPECT_EQ(a, copy);
    EXPECT_EQ(a.hashCode(), copy.hashCode());
    EXPECT_FALSE(a == MVInterval(1, 480, 61));
}

TEST(MVInterval, ExtremeStoredValuesNeverOverflow) {
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    const MVInterval high(0, top - 5, 100);
    // top - 5 + 100 would overflow, so the end stays at top; the range still covers top - 1.
    EXPECT_EQ(high.getEndMinutes(), top);
    EXPECT_TRUE(high.isCollidingWith(MVInterval(0, top - 1, 1)));
    EXPECT_FALSE(high.isCollidingWith(MVInterval(0, 0, 10)));
    const MVInterval low(0, bottom + 5, -100);
    EXPECT_EQ(low.getEndMinutes(), bottom);
    EXPECT_GE(low.getEndMinute(), 0);
    EXPECT_FALSE(high.format().empty());
    EXPECT_FALSE(low.format().empty());
}

}  // namespace
}  // namespace morvalen
