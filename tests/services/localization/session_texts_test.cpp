/*
 * Checks the words for a session's place in the week and for its status. The test week holds a
 * break, which takes up a slot but no period number, so slot and period numbers part after it. A
 * place given as day and slot must read the same as one taken from a Session.
 */
#include "services/localization/session_texts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "objects/sessions/session.h"
#include "services/localization/app_strings.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

// Monday to Saturday from 8:00: two 55-minute periods, a 30-minute break, three more periods.
std::shared_ptr<TimeCollection> weekWithABreak() {
    nlohmann::ordered_json intervals = nlohmann::ordered_json::array();
    nlohmann::ordered_json types = nlohmann::ordered_json::array();
    // Start in minutes after midnight, then length: 480 is 8:00, and 480 + 55 gives the next
    // start, 535. The break runs from 590 to 620.
    const std::pair<int, int> slots[] = {{480, 55}, {535, 55}, {590, 30}, {620, 55}, {675, 55}, {730, 55}};
    for (int day = 0; day < 6; ++day) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        nlohmann::ordered_json dayTypes = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < std::size(slots); ++i) {
            // A braced list of pairs that each begin with a string becomes a JSON object, here one
            // interval.
            list.push_back({{"day", day}, {"startMinutes", slots[i].first}, {"durationMinutes", slots[i].second}});
            // Only index 2, the break, gets type 1. The types must keep the order of the
            // intervals, since the two lists are matched by position.
            dayTypes.push_back(i == 2 ? 1 : 0);
        }
        intervals.push_back(list);
        types.push_back(dayTypes);
    }
    return TimeCollection::fromJson({{"name", "Week"}, {"days", 6}, {"intervals", intervals}, {"slotTypes", types}});
}

TEST(SessionTexts, APositionNamesTheWeekdayAndThePeriodAsTheBoardShowsThem) {
    const S texts = appStrings();
    const auto week = weekWithABreak();
    // Slot 4 of Thursday is its fourth period: the break before it is no period.
    EXPECT_EQ(slotPositionText(texts, week.get(), 3, 4), "Thursday, period 4, 11:15\u201312:10");
    EXPECT_EQ(slotPositionText(texts, week.get(), 0, 0), "Monday, period 1, 8:00\u20138:55");
    // Slot 5 starts at 730 minutes, 12:10, and is period 5 because the break before it is skipped.
    EXPECT_EQ(slotPositionText(texts, week.get(), 5, 5), "Saturday, period 5, 12:10\u201313:05");
    EXPECT_EQ(slotPositionText(texts, week.get(), 1, 2), "Tuesday, 9:50\u201310:20") << "a break has no period";
    // Outside the grid or without one, the place is counted from 1.
    EXPECT_EQ(slotPositionText(texts, week.get(), 2, 9), "Wednesday, period 10");
    // Without a grid there are no times to write, and slot 0 simply counts as period 1.
    EXPECT_EQ(slotPositionText(texts, nullptr, 4, 0), "Friday, period 1");
    EXPECT_EQ(weekdayText(texts, 6), "Sunday");
    // Day 6 is the last with a name; past it the index plus one is written, so 8 gives "Day 9".
    EXPECT_EQ(weekdayText(texts, 8), "Day 9");

    Session session;
    session.day = 3;
    session.hour = 4;
    session.setTimeCollection(week);
    EXPECT_EQ(sessionPositionText(texts, session, nullptr), "Thursday, period 4, 11:15\u201312:10");
}

TEST(SessionTexts, EveryStatusHasItsOwnWords) {
    const S texts = appStrings();
    EXPECT_EQ(sessionStatusText(texts, SessionStatus::free), "Free");
    EXPECT_EQ(sessionStatusText(texts, SessionStatus::fixed), "Fixed");
    EXPECT_EQ(sessionStatusText(texts, SessionStatus::autolocated), "Placed by the solver");
    for (int index = 0; index < 6; ++index) {
        const std::string text = sessionStatusText(texts, sessionStatusFromIndex(index));
        EXPECT_FALSE(text.empty());
        // A status without words of its own must not show its name from the code.
        EXPECT_EQ(text.find("SessionStatus"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace morvalen
