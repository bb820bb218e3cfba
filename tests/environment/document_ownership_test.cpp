// A dropped document frees its school: nothing the school owned survives it, even after every
// cache that links objects to each other (session resources, room and group session lists) was
// filled. Checked by weak references, so it holds in every build, not only under LeakSanitizer.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "objects/combined_wisher.h"
#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "solver_cpsat/cpsat_engine.h"
#include "support/document_testing.h"

namespace morvalen {
namespace {

struct Survivors {
    std::weak_ptr<School> school;
    std::vector<std::weak_ptr<const void>> objects;

    int alive() const {
        int count = school.expired() ? 0 : 1;
        for (const auto& object : objects) count += object.expired() ? 0 : 1;
        return count;
    }
};

// Opens the demo school, fills every cross-object cache, closes and drops the document.
Survivors openUseAndDropDemoSchool(ManualExecutor& executor, const std::string& path) {
    Survivors survivors;
    DataEnvironment environment(executor, path, School::fromJson(nlohmann::ordered_json::object()));
    const auto loaded = document_testing::runToEnd(executor, environment.loadFromFile());
    EXPECT_TRUE(loaded.ok()) << loaded.errorMessage();
    const auto school = environment.school();
    survivors.school = school;
    for (const auto& session : school->sessions()) {
        survivors.objects.push_back(session);
        if (auto resources = session->getResources()) survivors.objects.push_back(resources);
        (void)CombinedWisher(session, school->getTimeCollection(), school).getWish(0, 0);
    }
    for (const auto& room : school->rooms()) {
        survivors.objects.push_back(room);
        (void)room->getSessions();
    }
    for (const auto& group : school->studentGroups()) {
        survivors.objects.push_back(group);
        (void)group->getSessions();
    }
    for (const auto& professor : school->professors()) survivors.objects.push_back(professor);
    for (const auto& lecture : school->getGroupLectures()) survivors.objects.push_back(lecture);
    for (const auto& course : school->courses()) survivors.objects.push_back(course);
    EXPECT_GT(survivors.alive(), 100);
    environment.dispose();
    return survivors;
}

TEST(DocumentOwnership, ClosingTheDemoSchoolFreesEverythingItHeld) {
    SolverEngineSelector::ScopedExecutor noEngine(SolverEngineSelector::instance(), nullptr);
    document_testing::ScratchDirectory directory;
    const std::string path = directory.file("demo.mvx");
    std::filesystem::copy_file(std::filesystem::path(MV_SOURCE_DIR) / "assets" / "data" / "demo_school.mvx", path);
    ManualExecutor executor;
    for (int round = 0; round < 3; ++round) {
        const Survivors survivors = openUseAndDropDemoSchool(executor, path);
        executor.runUntil([] { return false; }, std::chrono::milliseconds(10));
        EXPECT_EQ(survivors.alive(), 0) << "round " << round;
    }
}

}  // namespace
}  // namespace morvalen
