#include "services/fet_converter_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "persistence/application_factory.h"
#include "persistence/atomic_file.h"
#include "solver_cpsat/cpsat_engine.h"
#include "solver_cpsat/ffi_executor.h"
#include "solver_v2/core/schedule.h"
#include "solver_v2/core/solver_config.h"
#include "solver_v2/core/solver_session.h"
#include "solver_v2/decomposition/session_decomposer.h"
#include "solver_v2/solvers/backtracking_solver.h"
#include "support/document_testing.h"
#include "support/validation_testing.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"
#include "validation/validation_setup.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using validation_testing::CleanRegistry;
using validation_testing::TemporaryDirectory;

const std::string fixture = std::string(MV_TEST_DATA_DIR) + "/fet/harbour_lane.fet";

using document_testing::readAll;
using document_testing::writeAll;

struct FetConversion : ::testing::Test {
    TemporaryDirectory directory;
    ManualExecutor executor;
    std::string output = (directory.path() / "imported.mvx").string();

    // Runs the conversion to its end; the outcome's value, or its error text in `error`.
    std::optional<FetConversionResult> convert(const std::string& source, std::string* error = nullptr) {
        std::optional<TaskOutcome<FetConversionResult>> outcome;
        startTask(FetConverterService::convertFile(executor, source, output),
                  [&](TaskOutcome<FetConversionResult> done) { outcome.emplace(std::move(done)); });
        EXPECT_TRUE(executor.runUntil([&] { return outcome.has_value(); }));
        if (!outcome) return std::nullopt;
        if (!outcome->ok()) {
            if (error) *error = outcome->errorMessage();
            return std::nullopt;
        }
        return std::move(outcome->value());
    }
};

// The heuristic road of a solver run: one adapter per movable session of the lective group
// lectures, clusters in their solving order, fixed sessions pre-seeded, one backtracking solve per
// cluster. Answers the schedule, or nothing when a cluster fails.
std::optional<solver::Schedule> solveHeuristically(const std::shared_ptr<School>& school, std::size_t& total) {
    std::vector<std::shared_ptr<solver::V1SessionAdapter>> adapters;
    std::set<std::string> seen;
    solver::Schedule initial;
    const auto collection = school->getTimeCollection();
    for (const auto& lecture : school->getGroupLectures()) {
        if (!lecture->isLective()) continue;
        for (const auto& session : lecture->getSessions()) {
            if (!seen.insert(std::to_string(session->id)).second) continue;
            const bool fixed = session->status == SessionStatus::fixed || session->status == SessionStatus::locked;
            if (!fixed) {
                adapters.push_back(std::make_shared<solver::V1SessionAdapter>(lecture, session));
            } else if (session->isScheduled()) {
                const auto interval = collection->getInterval(static_cast<int>(session->day), static_cast<int>(session->hour));
                initial.assign(std::to_string(session->id),
                               solver::TimeSlot(static_cast<int>(session->day), static_cast<int>(interval->getStartMinutes()),
                                                static_cast<int>(interval->getDurationMinutes())));
            }
        }
    }
    total = adapters.size();
    const auto decomposed = solver::SessionDecomposer().decompose(adapters);
    std::vector<solver::SessionCluster> clusters;
    if (decomposed.priorityCluster) clusters.push_back(*decomposed.priorityCluster);
    if (!decomposed.stronglyCoupledClusters.empty())
        clusters.push_back(solver::SessionCluster::merge(decomposed.stronglyCoupledClusters));
    for (const auto& cluster : decomposed.weaklyCoupledClusters) clusters.push_back(cluster);
    for (const auto& cluster : decomposed.independentClusters) clusters.push_back(cluster);

    solver::Schedule placed = initial.copy();
    for (const auto& cluster : clusters) {
        solver::BacktrackingSolver backtracking;
        backtracking.seedGreedyRandom(7);
        backtracking.seedSwapRandom(7);
        const auto solved = backtracking.solve(cluster, *school, solver::SolverConfig::defaultConfig(), placed, 50);
        if (!solved) return std::nullopt;
        placed = solved->copy();
    }
    return placed;
}

TEST_F(FetConversion, SchoolFileConvertsOpensValidatesAndSolves) {
    LogCapture log;
    const auto converted = convert(fixture);
    ASSERT_TRUE(converted);
    const FetImportResult& result = converted->result;
    EXPECT_EQ(converted->outputPath, output);
    EXPECT_EQ(result.teacherCount, 5);
    EXPECT_EQ(result.roomCount, 6);
    EXPECT_EQ(result.yearCount, 2);
    EXPECT_EQ(result.classCount, 3);
    EXPECT_EQ(result.lectureCount, 10);
    EXPECT_EQ(result.optionalCount, 1);
    EXPECT_EQ(result.placedCount, 1);
    EXPECT_EQ(result.unplacedCount, 32) << "the shared PE lessons count once per group";
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{
                  "Some activities referenced an unknown student set and were skipped.",
                  "Mapped constraints: 1 teacher + 1 student availability blocks, 7 preferred rooms, 1 locked placements.",
                  "1 subject(s) are taught to only some classes of their year; imported as optional lectures.",
                  "4 FET constraint(s) of 3 type(s) were not imported and need review in Morvalen: "
                  "TeacherMaxGapsPerWeek (2), MinDaysBetweenActivities (1), RoomNotAvailableTimes (1).",
                  "1 activity(ies) of FET subgroups were charged to their whole group; lessons that subgroups had in "
                  "parallel now follow one another."}));
    EXPECT_TRUE(log.contains("FetConverterService: imported 5 teachers, 6 rooms, 2 years, 3 classes, 10 lectures "
                             "(1 optional, 1 placed, 32 unplaced) -> " + output));

    const Json written = Json::parse(readAll(output));
    EXPECT_EQ(written["metadata"]["version"], 1);
    EXPECT_EQ(written["metadata"]["source"], "fet-xml");

    CleanRegistry registry;
    ValidationSetup::configure(*registry);
    DataEnvironment environment(executor, output, ApplicationFactory::createDefaultSchool());
    std::optional<bool> loaded;
    startTask(environment.loadFromFile(), [&](TaskOutcome<void> outcome) { loaded = outcome.ok(); });
    ASSERT_TRUE(executor.runUntil([&] { return loaded.has_value(); }));
    ASSERT_TRUE(*loaded);
    EXPECT_EQ(environment.metadata().version, 1) << "the converted metadata is adopted";
    std::optional<bool> checked;
    startTask(environment.validateTimetable(), [&](TaskOutcome<void> outcome) { checked = outcome.ok(); });
    ASSERT_TRUE(executor.runUntil([&] { return checked.has_value(); }));
    for (const auto& problem : environment.problems()) {
        EXPECT_NE(problem.severity(), ProblemSeverity::error) << problem.title() << ": " << problem.description();
    }

    // One FET lesson for 1A and 1B: one multi-session both group lectures list, charged once to David.
    const auto& school = environment.school();
    std::vector<std::shared_ptr<Session>> peSessions;
    for (const auto& lecture : school->getGroupLectures()) {
        if (lecture->getName() != "PE") continue;
        for (const auto& session : lecture->getSessions()) {
            EXPECT_TRUE(std::dynamic_pointer_cast<MultiSession>(session)) << lecture->getDescription();
            peSessions.push_back(session);
        }
    }
    ASSERT_EQ(peSessions.size(), 4u);
    EXPECT_EQ(peSessions[0]->id, peSessions[2]->id);
    EXPECT_EQ(peSessions[1]->id, peSessions[3]->id);
    const auto david = school->professors()[3];
    ASSERT_EQ(david->getName(), "David");
    std::int64_t davidSlots = 0;
    for (const auto& session : david->getSessions()) davidSlots += session->length();
    EXPECT_EQ(davidSlots, 5) << "2 shared PE lessons and 3 of Geometry, as in the source";

    std::size_t total = 0;
    const auto schedule = solveHeuristically(school, total);
    ASSERT_TRUE(schedule) << "every cluster solves";
    EXPECT_EQ(total, 30u);
    EXPECT_EQ(schedule->assignedCount(), total + 1) << "every movable session and the locked Music lesson";
    for (const auto& session : peSessions) EXPECT_TRUE(schedule->contains(std::to_string(session->id)));

#ifdef MV_SOLVER_LIBRARY
    // The CP-SAT path places the same school completely, the shared lessons as one session each.
    CpSatEngine engine(FfiCpSatExecutor::tryCreate(MV_SOLVER_LIBRARY));
    std::optional<CpSatOutcome> solved;
    std::string error;
    auto solving = startTask(engine.solve(executor, school, [](const std::string&) {}, [] { return false; },
                                          [] { return false; }),
                             [&](TaskOutcome<std::optional<CpSatOutcome>> outcome) {
                                 if (outcome.ok()) solved = std::move(outcome.value());
                                 else error = outcome.errorMessage();
                             });
    ASSERT_TRUE(executor.runUntil([&] { return solving.isDone(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(solved) << error;
    EXPECT_FALSE(solved->relaxed);
    EXPECT_EQ(solved->placed, solved->total);
    EXPECT_EQ(static_cast<std::size_t>(solved->total), total);
    for (const auto& session : peSessions) EXPECT_TRUE(solved->schedule.contains(std::to_string(session->id)));
#endif
    environment.dispose();
}

TEST_F(FetConversion, FailuresWriteNothingAndKeepAnExistingFile) {
    writeAll(output, "previous document");
    const auto source = [&](const std::string& name, const std::string& text) {
        const auto path = (directory.path() / name).string();
        writeAll(path, text);
        return path;
    };
    const std::string missing = (directory.path() / "missing.fet").string();
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {missing, "File not found: " + missing},
        {source("plain.fet", "<timetable><Days_List/></timetable>"), FetConverterService::notFetMessage},
        {source("broken.fet", "<fet><Days_List>\n</fet>"), "XML parse error at line 2: "},
        {source("entities.fet", "<?xml version=\"1.0\"?><!DOCTYPE fet [<!ENTITY x \"y\">]><fet><Days_List/>&x;</fet>"),
         "XML documents that declare entities are not accepted"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(convert(c.path, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(readAll(output), "previous document");
    }

    // A file of 1 GB (sparse: no disk used) is refused from its size before any byte is read.
    const auto huge = (directory.path() / "huge.fet").string();
    {
        const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
        ::close(fd);
    }
    std::string error;
    EXPECT_FALSE(convert(huge, &error));
    EXPECT_EQ(error, "File is too large: 1073741824 bytes (max 67108864)");
    EXPECT_EQ(readAll(output), "previous document");
}

}  // namespace
}  // namespace morvalen
