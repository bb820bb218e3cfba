// "Minimum days between sessions" read the same way everywhere: the least difference of day indexes
// between two sessions of the lecture.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "objects/group_lecture.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/lecture_profile_rules.h"
#include "objects/profiles/min_days_between_sessions_item.h"
#include "objects/profiles/profile_fixtures.h"
#include "solver_cpsat/model_compiler_fixture.h"
#include "support/cluster_solver_fixture.h"
#include "validation/checks/lecture_profile_check.h"
#include "validation/validation_context.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

struct MinDaysSchool {
    std::shared_ptr<School> school;
    std::shared_ptr<LectureProfile> profile;
};

constexpr int autolocatedStatus = 2;

// Lecture 21 of a week of `days` days of one-hour slots from 08:00, its profile keeping its sessions
// `value` days apart; with a day, session 1 stands on Monday and session 2 on that day, else both
// are still to place.
MinDaysSchool minDaysSchool(int days, std::int64_t value, std::optional<int> day) {
    SchoolPlan plan;
    plan.grid(gridJson(days, hourSlots(2))).teacher(1).group(11).lecture(21, 11, {1});
    if (day) {
        plan.session(1, 21, 0, 0, 1, autolocatedStatus).session(2, 21, *day, 0, 1, autolocatedStatus);
    } else {
        plan.session(1, 21).session(2, 21);
    }
    MinDaysSchool out{plan.build(), std::make_shared<LectureProfile>("Apart")};
    out.school->addLectureProfile(out.profile);
    out.school->findGroupLectureById(std::int64_t{21})->setLectureProfile(out.profile);
    out.profile->applyTimeCollection(out.school->getTimeCollection());
    out.profile->minDaysBetweenSessionsItem()->setValue(ProfileValue(value));
    out.profile->minDaysBetweenSessionsItem()->setEnabled(true);
    return out;
}

TEST(MinDaysBetweenSessions, WishRuleCheckBothSolversAndTheLimitAgree) {
    for (const int days : {5, 6}) {
        for (std::int64_t value = 1; value <= days; ++value) {
            const std::string what = std::to_string(days) + " days, value " + std::to_string(value);

            // The item's limit: the widest distance the week holds is days - 1.
            const auto limitSchool = minDaysSchool(days, value, 1);
            EXPECT_EQ(limitSchool.profile->minDaysBetweenSessionsItem()->checkValue(),
                      value <= days - 1 ? "" : "profile_error_too_many_days_between_sessions")
                << what;

            // The wish rule, with a session on Monday: the days closer than the value are blocked.
            const auto collection = profile_fixtures::week(days);
            auto levels = profile_fixtures::levelsFor(*collection);
            std::vector<std::int64_t> load(static_cast<std::size_t>(days), 0);
            load[0] = 1;
            lecture_rules::minDaysBetweenSessions(value, levels, load);
            std::set<int> expectedBlocked;
            for (int d = 1; d < days && d < value; ++d) expectedBlocked.insert(d);
            EXPECT_EQ(profile_fixtures::blockedDays(levels), expectedBlocked) << what;

            for (int day = 1; day < days; ++day) {
                const bool tooClose = day < value;
                const std::string where = what + ", second session on day " + std::to_string(day);
                const auto placed = minDaysSchool(days, value, day);

                LectureProfileCheck check;
                check.beginRun();
                ValidationContext context(placed.school);
                const auto problems = check.check(placed.school->findGroupLectureById(std::int64_t{21}), context);
                EXPECT_EQ(!problems.empty(), tooClose) << "check: " << where;

                Board board(minDaysSchool(days, value, std::nullopt).school);
                board.place(1, 0, 0);
                EXPECT_EQ(board.solver._violatesMinDaysBetween(board.schedule, *board.session(2), board.at(day, 0)),
                          tooClose)
                    << "heuristic: " << where;

                const auto free = minDaysSchool(days, value, std::nullopt);
                EXPECT_EQ(allows(compileSchool(*free.school), {{"1", {0, 480}}, {"2", {day, 480}}}), !tooClose)
                    << "CP-SAT: " << where;
            }
        }
    }
}

}  // namespace
}  // namespace morvalen
