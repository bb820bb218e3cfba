// The full validation walk on a large generated school. The walk never yields and re-runs every
// 300 s while problems remain, so its time is what the user waits for on every Check.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/student_group.h"
#include "utils/log_sink.h"
#include "validation/validation_engine.h"
#include "validation/validation_registry.h"
#include "validation/validation_setup.h"

namespace {

using namespace morvalen;
using Json = nlohmann::ordered_json;

constexpr int courses = 8;
constexpr int groupsPerCourse = 5;
constexpr int lecturesPerGroup = 10;
constexpr int sessionsPerLecture = 8;  // 8 × 5 × 10 × 8 = 3,200 sessions
constexpr int teachers = 60;
constexpr int rooms = 40;

struct BenchSchool {
    std::shared_ptr<School> school = School::create("Bench school");
    std::size_t sessions = 0;

    BenchSchool() {
        for (int t = 0; t < teachers; ++t) school->addProfessor(std::make_shared<Professor>("T" + std::to_string(t)));
        for (int r = 0; r < rooms; ++r) school->addRoom(std::make_shared<RoomInstance>("R" + std::to_string(r)));
        const auto week = school->timeCollections().front();
        std::int64_t nextId = 1000;
        int placedCount = 0;
        for (int c = 0; c < courses; ++c) {
            Json map = {{"id", c + 1}, {"name", "Course " + std::to_string(c)},
                        {"timeCollectionID", std::to_string(week->id)}};
            Json courseLectures = Json::array(), groups = Json::array();
            std::vector<Json> groupLectureIds(lecturesPerGroup, Json::array());
            for (int g = 0; g < groupsPerCourse; ++g) {
                Json lectures = Json::array();
                for (int l = 0; l < lecturesPerGroup; ++l) {
                    const auto id = nextId++;
                    groupLectureIds[l].push_back(std::to_string(id));
                    const int teacher = (c * groupsPerCourse * lecturesPerGroup + g * lecturesPerGroup + l) % teachers;
                    lectures.push_back({{"id", id},
                                        {"name", "L" + std::to_string(l)},
                                        {"courseLectureID", std::to_string((c + 1) * 100 + l)},
                                        {"professorIDs", {std::to_string(teacher + 1)}},
                                        {"roomIDs", {std::to_string((g * lecturesPerGroup + l) % rooms + 1)}}});
                }
                groups.push_back({{"id", (c + 1) * 100 + g + 50}, {"name", "G" + std::to_string(g)}, {"groupLectures", lectures}});
            }
            for (int l = 0; l < lecturesPerGroup; ++l)
                courseLectures.push_back(
                    {{"id", (c + 1) * 100 + l}, {"name", "L" + std::to_string(l)}, {"groupLectureIDs", groupLectureIds[l]}});
            map["courseLectures"] = courseLectures;
            map["studentGroups"] = groups;
            auto course = Course::fromJson(map);
            school->addCourse(course);
            course->restoreChildReferences(map);
            for (const auto& group : course->studentGroups()) {
                for (const auto& lecture : group->lectures()) {
                    for (int i = 0; i < sessionsPerLecture; ++i) {
                        auto session = std::make_shared<SimpleLectureSession>();
                        school->addSession(session);
                        lecture->addSessionID(std::to_string(session->id));
                        session->setLecture(lecture);
                        // Spread over the grid; a share stays free so every check has work.
                        session->day = placedCount % 5;
                        session->hour = (placedCount / 5) % 8;
                        session->status = placedCount % 7 == 0 ? SessionStatus::free : SessionStatus::fixed;
                        ++placedCount;
                        ++sessions;
                    }
                }
            }
        }
    }
};

void BM_FullValidation(benchmark::State& state) {
    static BenchSchool bench;
    ManualExecutor executor;
    const auto path = (std::filesystem::temp_directory_path() / "mv-validation-bench.mvx").string();
    DataEnvironment environment(executor, path, bench.school);
    ValidationSetup::configure(environment);
    // The walk writes a debug line per problem; the figures are what matters here.
    const auto previous = LogSink::setWriter([](std::string_view) {});
    std::size_t problems = 0;
    for (auto _ : state) {
        std::optional<std::vector<TimetableProblem>> result;
        startTask(environment.validationEngine().validate(),
                  [&](TaskOutcome<std::vector<TimetableProblem>> outcome) { result = outcome.value(); });
        problems = result ? result->size() : 0;
        benchmark::DoNotOptimize(problems);
    }
    LogSink::setWriter(previous);
    state.counters["sessions"] = static_cast<double>(bench.sessions);
    state.counters["problems"] = static_cast<double>(problems);
}
BENCHMARK(BM_FullValidation)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
