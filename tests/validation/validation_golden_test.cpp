// The complete problem lists of the demo school and of the generated bench schools, compared line
// by line with the lists recorded in tests/data/validation_golden/. They pin what every check
// reports (order, titles, texts, severities, entities, details), so a faster walk or a faster
// reader cannot change a single problem unnoticed. Set MV_UPDATE_GOLDEN=1 to write the files
// anew after a deliberate change of what the checks report, and review the difference.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bench/support/validation_schools.h"
#include "environment/data_environment.h"
#include "environment/environment_test_support.h"
#include "feedback/timetable_problem.h"
#include "interfaces/manual_executor.h"
#include "objects/school.h"
#include "solver_v2/solver_school_fixture.h"
#include "utils/log_sink.h"
#include "validation/validation_setup.h"
#include "validation/validation_test_support.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

std::filesystem::path goldenDirectory() {
    return std::filesystem::path(MV_TEST_DATA_DIR) / "validation_golden";
}

bool updatingGolden() {
    const char* value = std::getenv("MV_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

std::string readGoldenFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeGoldenFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// One line per problem: everything but the creation time (the record's id is that time too).
std::string goldenLines(const std::vector<TimetableProblem>& problems) {
    std::string lines;
    for (const auto& problem : problems) {
        Json line = problem.toJson();
        line.erase("id");
        line.erase("timestamp");
        lines += line.dump();
        lines += '\n';
    }
    return lines;
}

// Compares with the recorded file, naming the first line that differs.
void expectGolden(const std::string& fileName, const std::string& actual) {
    const auto path = goldenDirectory() / fileName;
    if (updatingGolden()) {
        writeGoldenFile(path, actual);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing; run with MV_UPDATE_GOLDEN=1";
    const std::string expected = readGoldenFile(path);
    if (expected == actual) return;
    std::istringstream a(expected), b(actual);
    std::string left, right;
    for (int line = 1;; ++line) {
        const bool hasLeft = static_cast<bool>(std::getline(a, left));
        const bool hasRight = static_cast<bool>(std::getline(b, right));
        if (!hasLeft && !hasRight) break;
        if (!hasLeft || !hasRight || left != right) {
            ADD_FAILURE() << fileName << " differs at line " << line << "\nrecorded: " << (hasLeft ? left : "(end)")
                          << "\nnow:      " << (hasRight ? right : "(end)");
            return;
        }
    }
    ADD_FAILURE() << fileName << " differs";
}

// Opens the document at `source` from a scratch copy, runs the Check command and hands back the
// environment's problem list; `saved` receives the bytes a Save then writes.
struct GoldenCheckedDocument {
    std::vector<TimetableProblem> problems;
    std::string saved;
};

// Runs a flow to its end, waiting for its file work on the worker threads; false when it failed.
bool driveGoldenFlow(ManualExecutor& executor, Task<void> task) {
    std::optional<bool> ok;
    std::string error;
    startTask(std::move(task), [&](TaskOutcome<void> outcome) {
        ok = outcome.ok();
        if (!outcome.ok()) error = outcome.errorMessage();
    });
    executor.runUntil([&] { return ok.has_value(); }, std::chrono::seconds(120));
    EXPECT_TRUE(ok.value_or(false)) << error;
    return ok.value_or(false);
}

GoldenCheckedDocument openAndCheckGolden(const std::string& documentText, bool save) {
    document_testing::ScratchDirectory directory;
    const std::string path = directory.file("golden.mvx");
    writeGoldenFile(path, documentText);
    ManualExecutor executor;
    GoldenCheckedDocument result;
    DataEnvironment environment(executor, path, School::fromJson(Json::object()));
    const auto quiet = LogSink::setWriter([](std::string_view) {});
    EXPECT_TRUE(driveGoldenFlow(executor, environment.loadFromFile()));
    ValidationSetup::configure(environment);
    EXPECT_TRUE(driveGoldenFlow(executor, environment.validateTimetable()));
    result.problems = environment.problems();
    if (save) {
        EXPECT_TRUE(driveGoldenFlow(executor, environment.saveToFile()));
        result.saved = readGoldenFile(path);
    }
    LogSink::setWriter(quiet);
    environment.dispose();
    return result;
}

struct ValidationGolden : ::testing::Test {
    validation_testing::CleanRegistry registry;
};

// Loading marks the school modified at the moment of reading, by the wall clock: that one value
// is blanked, every other byte compared.
std::string withoutReadingTime(std::string saved) {
    const std::string key = "\"lastModified\":\"";
    const auto school = saved.find("\"school\":{");
    if (school == std::string::npos) return saved;
    const auto at = saved.find(key, school);
    if (at == std::string::npos) return saved;
    const auto start = at + key.size();
    const auto end = saved.find('"', start);
    if (end != std::string::npos) saved.replace(start, end - start, "(reading time)");
    return saved;
}

std::string goldenDemoText() {
    return readGoldenFile(std::filesystem::path(MV_SOURCE_DIR) / "assets" / "data" / "demo_school.mvx");
}

// The shipped demo is clean; its open-then-save bytes are pinned too.
TEST_F(ValidationGolden, DemoSchoolProblemsAndSavedBytesAreUnchanged) {
    const auto checked = openAndCheckGolden(goldenDemoText(), true);
    expectGolden("demo.jsonl", goldenLines(checked.problems));
    expectGolden("demo_saved.mvx", withoutReadingTime(checked.saved));
}

// The demo (shipped unplaced) with its sessions dealt over the week in turn and fixed there: the
// placement, collision and profile checks on real data.
TEST_F(ValidationGolden, PlacedDemoSchoolProblemsAreUnchanged) {
    Json document = Json::parse(goldenDemoText());
    int turn = 0;
    for (auto& session : document["school"]["sessions"]) {
        session["day"] = turn % 5;
        session["hour"] = (turn / 5) % 6;
        session["status"] = turn % 9 == 0 ? 4 : 0;
        ++turn;
    }
    const auto checked = openAndCheckGolden(document.dump(), false);
    EXPECT_GT(checked.problems.size(), 0u);
    expectGolden("demo-placed.jsonl", goldenLines(checked.problems));
}

TEST_F(ValidationGolden, BenchSchoolProblemsAreUnchanged) {
    for (const auto& shape : bench::validationSchoolShapes()) {
        SCOPED_TRACE(shape.name);
        const auto checked = openAndCheckGolden(bench::validationSchoolDocument(shape).dump(), false);
        EXPECT_GT(checked.problems.size(), 0u);
        expectGolden("bench-" + shape.name + ".jsonl", goldenLines(checked.problems));
    }
}

// Two sessions of one teacher at the same time on day 4, a room booked twice at one time and a
// group with more sessions than its week has slots: each is reported, and only once per
// session (or group) it concerns.
TEST_F(ValidationGolden, TeacherCollisionRoomDoubleBookingAndOverfullGroupAreEachReportedOnce) {
    using testing::SchoolPlan;
    auto plan = SchoolPlan().grid(testing::gridJson(5, testing::hourSlots(2)));
    for (int id = 1; id <= 4; ++id) plan.teacher(id).room(id);
    for (int id = 1; id <= 5; ++id) plan.group(id);
    plan.lecture(10, 1, {1}, {1}).session(100, 10, 4, 0, 1, 0);
    plan.lecture(20, 2, {1}, {2}).session(200, 20, 4, 0, 1, 0);
    plan.lecture(30, 3, {2}, {3}).session(300, 30, 1, 1, 1, 0);
    plan.lecture(40, 4, {3}, {3}).session(400, 40, 1, 1, 1, 0);
    plan.lecture(50, 5, {4}, {4});
    for (int id = 500; id < 511; ++id) plan.session(id, 50);
    Json document{{"metadata", Json::object()}, {"school", plan.body()}};
    document["school"]["name"] = "Acceptance";
    const auto checked = openAndCheckGolden(document.dump(), false);

    std::map<std::string, std::vector<std::string>> collisions;
    std::vector<std::string> overfull;
    for (const auto& problem : checked.problems) {
        if (problem.problemType() == ProblemType::sessionsColliding) {
            collisions[problem.description()].push_back(problem.entityId().value_or(""));
        }
        if (problem.entityType() == "StudentGroup" && problem.entityId() == "5" &&
            problem.severity() == ProblemSeverity::error) {
            overfull.push_back(problem.title());
        }
    }
    // The teacher's two sessions on day 4 and the room's two on day 1, each session once.
    EXPECT_EQ(collisions.size(), 2u);
    std::vector<std::string> sessions;
    for (const auto& [text, ids] : collisions) sessions.insert(sessions.end(), ids.begin(), ids.end());
    std::sort(sessions.begin(), sessions.end());
    EXPECT_EQ(sessions, (std::vector<std::string>{"10", "20", "30", "40"}));
    EXPECT_FALSE(overfull.empty());
    std::vector<std::string> distinct = overfull;
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), overfull.size()) << "a group problem reported twice";
}

}  // namespace
}  // namespace morvalen
