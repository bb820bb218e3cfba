#include "environment/solver_result_upload.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "interfaces/manual_executor.h"
#include "objects/school.h"
#include "solver_v2/core/schedule.h"
#include "support/solver_school.h"
#include "utils/log_sink.h"
#include "utils/md5.h"

namespace morvalen {
namespace {

TEST(SolverResultUploadTest, ExerciseIdAndTimestampFromOneReading) {
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    const std::int64_t micros = 1736150400123456;
    EXPECT_EQ(solverExerciseId("Demo", micros), "1736150400123_" + md5Hex("Demo_1736150400123456").substr(0, 8));
    EXPECT_NE(solverExerciseId("Demo", micros), solverExerciseId("Demo", micros + 1));
    EXPECT_EQ(utcIsoTimestamp(micros), "2025-01-06T08:00:00.123456Z");
    EXPECT_EQ(utcIsoTimestamp(1736150400000000), "2025-01-06T08:00:00.000Z");
}

TEST(SolverResultUploadTest, SkippedWithoutTokenOrWhenOptedOut) {
    VirtualClock clock;
    const auto school = testing::SchoolPlan().build();
    const solver::Schedule schedule;
    int exports = 0;
    const auto exportDocument = [&] {
        ++exports;
        return nlohmann::ordered_json::object();
    };
    LogCapture log;
    startSolverResultUpload(std::nullopt, clock, *school, exportDocument, schedule, 1, 1);
    startSolverResultUpload(std::string(), clock, *school, exportDocument, schedule, 1, 1);
    SolverUploadService::setOptOutHook([] { return true; });
    startSolverResultUpload(std::string("token"), clock, *school, exportDocument, schedule, 1, 1);
    SolverUploadService::setOptOutHook({});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"[SOLVER-UPLOAD] Skipped — no JWT token provided",
                                                     "[SOLVER-UPLOAD] Skipped — no JWT token provided",
                                                     "[SOLVER-UPLOAD] Skipped — this school opted out"}));
    EXPECT_EQ(exports, 0);
}

}  // namespace
}  // namespace morvalen
