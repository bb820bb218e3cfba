#pragma once

// A document around the small session school for the check tests, and week grids built from a
// compact description.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/student_group.h"
#include "support/problem_titles.h"
#include "support/session_school.h"
#include "support/validation_testing.h"
#include "time/time_collection.h"
#include "validation/validation_check.h"
#include "validation/validation_context.h"

namespace morvalen::check_testing {

using sessions_testing::SessionSchool;

// `days` days of `slots` slots of `minutes` each from `start` (minutes since midnight); every
// slot a teaching slot.
inline std::shared_ptr<TimeCollection> uniformWeek(int days, int slots, std::int64_t start = 480,
                                                   std::int64_t minutes = 60, std::string name = "Week") {
    nlohmann::ordered_json intervals = nlohmann::ordered_json::array();
    nlohmann::ordered_json types = nlohmann::ordered_json::array();
    for (int day = 0; day < days; ++day) {
        auto dayIntervals = nlohmann::ordered_json::array();
        auto dayTypes = nlohmann::ordered_json::array();
        for (int slot = 0; slot < slots; ++slot) {
            dayIntervals.push_back(
                {{"day", day}, {"startMinutes", start + slot * minutes}, {"durationMinutes", minutes}});
            dayTypes.push_back(0);
        }
        intervals.push_back(dayIntervals);
        types.push_back(dayTypes);
    }
    return TimeCollection::fromJson({{"name", name}, {"days", days}, {"intervals", intervals}, {"slotTypes", types}});
}

// One day-list of (start, duration) slots per day, all teaching slots.
inline std::shared_ptr<TimeCollection> weekOf(const std::vector<std::vector<std::pair<int, int>>>& days,
                                              std::string name = "Week") {
    nlohmann::ordered_json intervals = nlohmann::ordered_json::array();
    nlohmann::ordered_json types = nlohmann::ordered_json::array();
    for (std::size_t day = 0; day < days.size(); ++day) {
        auto dayIntervals = nlohmann::ordered_json::array();
        auto dayTypes = nlohmann::ordered_json::array();
        for (const auto& [start, minutes] : days[day]) {
            dayIntervals.push_back({{"day", day}, {"startMinutes", start}, {"durationMinutes", minutes}});
            dayTypes.push_back(0);
        }
        intervals.push_back(dayIntervals);
        types.push_back(dayTypes);
    }
    return TimeCollection::fromJson(
        {{"name", name}, {"days", days.size()}, {"intervals", intervals}, {"slotTypes", types}});
}

using testing::titlesOf;

inline std::vector<std::string> descriptionsOf(const std::vector<TimetableProblem>& problems) {
    std::vector<std::string> texts;
    for (const auto& problem : problems) texts.push_back(problem.description());
    return texts;
}

// The session school of the session tests inside an open document.
struct CheckTest : ::testing::Test {
    validation_testing::TemporaryDirectory directory;
    ManualExecutor executor;
    SessionSchool s = sessions_testing::makeSessionSchool();
    std::unique_ptr<DataEnvironment> document;
    std::unique_ptr<ValidationContext> context;

    DataEnvironment& environment() {
        if (!document)
            document = std::make_unique<DataEnvironment>(executor, (directory.path() / "check.mvx").string(), s.school);
        return *document;
    }

    // A new context, as every run of the walk gets one: its indexes see the school as it is now.
    ValidationContext& freshContext() {
        context = std::make_unique<ValidationContext>(s.school);
        return *context;
    }

    std::vector<TimetableProblem> run(ValidationCheck& check, const std::shared_ptr<MVObject>& entity) {
        // As the walk does: group session lists are read afresh in every run.
        for (const auto& group : s.school->studentGroups()) group->invalidateSessionCache();
        check.beginRun();
        return check.check(entity, freshContext());
    }

    // A placed lecture session with the given status.
    std::shared_ptr<SimpleLectureSession> placed(const std::shared_ptr<GroupLecture>& lecture, std::int64_t day,
                                                 std::int64_t hour, std::int64_t length = 1,
                                                 SessionStatus status = SessionStatus::fixed) {
        auto session = s.addSession(lecture, length);
        session->day = day;
        session->hour = hour;
        session->status = status;
        return session;
    }
};

}  // namespace morvalen::check_testing
