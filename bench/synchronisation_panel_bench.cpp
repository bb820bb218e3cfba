// The synchronisation panel's rules for 40 selected group lectures of 10 sessions each (a load,
// and one pick with the rebuild of every row it causes), and the lecture relations panel's rebuild
// (its sections and its targets) for a lecture among 600 course lectures holding 2,000 relations.
// Each runs once per user action and should stay inside a frame (16 ms). Prints the median of
// repeated runs in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/bench_figures.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/relations/lecture_relation.h"
#include "objects/school.h"
#include "ui/panels/sync/lecture_relations_model.h"
#include "ui/panels/sync/synchronisation_model.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;
using Json = nlohmann::ordered_json;

// One course of `groups` groups, each with one lecture of `sessions` sessions, and `extra` further
// course lectures without groups.
Json benchSchool(int groups, int sessions, int extra) {
    Json body = Json::parse(R"({"generateBreakSessions": false, "generateLunchSessions": false,
        "nextLectureId": 5000, "nextGroupLectureId": 5000, "nextSessionId": 90000,
        "professors": [], "rooms": [], "sessions": []})");
    // Borrowed from a fresh school so that the course below can point at a time collection that
    // exists.
    body["timeCollections"] = School::create()->toJson()["timeCollections"];
    Json course = {{"id", 1}, {"name", "Year"}, {"courseLectures", Json::array()}, {"studentGroups", Json::array()}};
    // An object's own id is written as a number, but a reference to another object is written as a
    // string; this holds through the whole body.
    course["timeCollectionID"] = std::to_string(body["timeCollections"][0]["id"].get<std::int64_t>());
    Json groupLectureIds = Json::array();
    std::int64_t sessionId = 1;
    for (int g = 0; g < groups; ++g) {
        const int lectureId = 1000 + g;
        groupLectureIds.push_back(std::to_string(lectureId));
        Json ids = Json::array();
        // sessionId is not reset for each group, which keeps the ids unique across the school:
        // with 10 sessions a lecture, the third group gets 21 to 30.
        for (int k = 0; k < sessions; ++k, ++sessionId) {
            ids.push_back(std::to_string(sessionId));
            // The link is written from both ends: lectureID here, and sessionIDs in the group
            // lecture below.
            body["sessions"].push_back({{"id", sessionId},
                                        {"day", -1},
                                        {"hour", -1},
                                        {"length", 1},
                                        {"status", 4},
                                        {"lectureID", std::to_string(lectureId)},
                                        {"type", "SimpleLectureSession"}});
        }
        course["studentGroups"].push_back({{"id", 100 + g},
                                           {"name", "G" + std::to_string(g)},
                                           {"groupLectures", Json::array({{{"id", lectureId},
                                                                           {"name", "Maths"},
                                                                           {"courseLectureID", "5"},
                                                                           {"professorIDs", Json::array()},
                                                                           {"sessionIDs", ids}}})}});
    }
    // Added even when there are no groups, then with an empty groupLectureIDs. Its id 5 is the
    // courseLectureID each group lecture above names.
    course["courseLectures"].push_back({{"id", 5},
                                        {"name", "Maths"},
                                        {"sessionsPerWeek", sessions},
                                        {"color", "#1E88E5"},
                                        {"groupLectureIDs", groupLectureIds}});
    // Ids start at 10, clear of course lecture 5, so main() can tell the extra lectures apart by
    // id alone.
    for (int l = 0; l < extra; ++l) {
        course["courseLectures"].push_back(
            {{"id", 10 + l}, {"name", "Lecture " + std::to_string(l)}, {"sessionsPerWeek", 1}});
    }
    // The course is copied into the array here, so it has to be complete by this point.
    body["courses"] = Json::array({course});
    return body;
}

}  // namespace

// Two independent measurements, each in its own block with its own school and environment; only
// the executor is shared. Each block builds its school, runs the model without any widget, prints
// its line and disposes the environment.
int main() {
    // Log lines are dropped so that writing them does not count in the figures.
    LogSink::setWriter([](std::string_view) {});
    ManualExecutor executor;
    {
        auto school = School::fromJson(benchSchool(40, 10, 0));
        auto environment = std::make_shared<DataEnvironment>(executor, "bench.mvx", school);
        auto given = std::make_shared<SelectedEntities>();
        for (const auto& lecture : school->getGroupLectures()) given->push_back(lecture);
        SynchronisationModel model(environment, given);
        // rows() is inside the timed part because the panel needs the rows as well as the loaded
        // lectures before it can show anything.
        const double load = bench::medianMilliseconds(31, [&] {
            model.loadLectures();
            auto rows = model.rows();
        });
        const auto lecture = school->getGroupLectures().back();
        const auto session = lecture->getSessions().back();
        // The same session is tapped in every run, on the model the load runs left behind, so each
        // tap starts from the state the previous one produced.
        const double pick = bench::medianMilliseconds(31, [&] {
            model.onSessionTap(*lecture, *session);
            auto rows = model.rows();
        });
        std::printf("synchronisation panel, 40 lectures x 10 sessions: load %.3f ms, pick and rebuild %.3f ms\n", load,
                    pick);
        environment->dispose();
    }
    {
        // No groups and therefore no sessions: the school holds course lecture 5 and the 600 extra
        // ones.
        auto school = School::fromJson(benchSchool(0, 1, 600));
        auto environment = std::make_shared<DataEnvironment>(executor, "bench.mvx", school);
        const auto lectures = school->courseLectures();
        std::vector<std::shared_ptr<CourseLecture>> real;
        for (const auto& lecture : lectures) {
            // Leaves out course lecture 5, so real holds exactly the 600 extra lectures and the
            // indices below count within them.
            if (lecture->id >= 10) real.push_back(lecture);
        }
        const auto& kinds = LectureRelationsModel::kindNames();
        std::int64_t nextId = 1;
        // 1,000 rounds add two relations each, the relation and its mirror, which makes the 2,000.
        for (std::size_t r = 0; r < 1000; ++r) {
            // Distinct pairs of lectures; the lecture the panel shows takes part in every fiftieth.
            const std::size_t i = r % 50 == 0 ? 0 : r % real.size();
            const auto& first = real[i];
            // The r / 50 term keeps pairs apart when the first index repeats: r = 0, 50 and 950
            // pair lecture 0 with 1, 2 and 20, while r = 1 gives 1 and 2 but r = 601 gives 1 and
            // 14. The modulo wraps the end: r = 588 gives 588 + 1 + 11 = 600, which is lecture 0.
            const auto& second = real[(i + 1 + r / 50) % real.size()];
            const auto& kind = kinds[r % kinds.size()];
            auto relation =
                LectureRelationsModel::createRelation(kind, std::to_string(first->id), std::to_string(second->id));
            relation->id = nextId++;
            school->addLectureRelation(relation);
            // The mirror swaps the two ends and takes the mirrored kind, so the relation can be
            // read from either lecture. Ids go in pairs: 1 and 2 for the first round, 1999 and
            // 2000 for the last.
            auto mirror = LectureRelationsModel::createRelation(LectureRelationsModel::mirrorKind(kind),
                                                                std::to_string(second->id), std::to_string(first->id));
            mirror->id = nextId++;
            school->addLectureRelation(mirror);
        }
        // The front lecture is index 0 above, the one that opens 20 of the pairs, so the panel has
        // relations to show.
        LectureRelationsModel model(environment, real.front());
        const double rebuild = bench::medianMilliseconds(31, [&] {
            auto sections = model.sections();
            auto targets = model.availableTargets();
            // The labels are thrown away; making them is part of the cost of filling the target
            // list.
            for (const auto& target : targets) LectureRelationsModel::targetLabel(*target);
        });
        std::printf("lecture relations panel, %zu relations over %zu course lectures: rebuild %.3f ms\n",
                    school->lectureRelations().size(), real.size(), rebuild);
        environment->dispose();
    }
    return 0;
}
