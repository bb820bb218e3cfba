/*
 * Checks that gtest picks the printers up by itself: it compares PrintToString with each record's
 * own text.
 */
#include "support/printers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "environment/data_change.h"
#include "feedback/timetable_problem.h"
#include "interfaces/clock.h"
#include "objects/sessions/stand_by_session.h"

namespace morvalen {
namespace {

TEST(TestPrinters, RecordsAppearByTheirTextInFailureMessages) {
    const TimetableProblem problem("Room overbooked", "Lab holds two sessions", nullptr);
    EXPECT_EQ(::testing::PrintToString(problem), problem.toString());

    // Held as a pointer to Session, the exact type the overload takes, not to the derived class.
    std::shared_ptr<Session> session = std::make_shared<StandBySession>();
    session->id = 12;
    session->day = 1;
    session->hour = 3;
    // Stops before the length, whose value comes from getLength() and not from this test.
    EXPECT_THAT(::testing::PrintToString(session), ::testing::HasSubstr("(id 12, day 1, hour 3, length "));
    EXPECT_EQ(::testing::PrintToString(std::shared_ptr<Session>()), "null session");

    const DataChange change(ChangeType::updated, "course", "1", {}, {}, systemClock());
    EXPECT_EQ(::testing::PrintToString(change), change.toString());
}

}  // namespace
}  // namespace morvalen
