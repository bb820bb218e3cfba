#pragma once

// Checks and a document for the validation tests: a check that records what the walk hands it,
// and a data environment on a manual executor in a private temporary directory.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/mv_object.h"
#include "objects/school.h"
#include "validation/validation_check.h"
#include "validation/validation_context.h"
#include "validation/validation_registry.h"

namespace morvalen::validation_testing {

// The demo's stored school with its sessions dealt over the week, most fixed, some locked or
// autolocated, so that teachers, rooms and groups are held in many cells.
inline nlohmann::ordered_json placedDemoBody() {
    std::ifstream in(std::filesystem::path(MV_SOURCE_DIR) / "assets" / "data" / "demo_school.mvx", std::ios::binary);
    auto document = nlohmann::ordered_json::parse(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    int turn = 0;
    for (auto& session : document["school"]["sessions"]) {
        session["day"] = turn % 5;
        session["hour"] = (turn / 5) % 6;
        session["status"] = std::vector<int>{0, 0, 0, 2, 3, 4}[static_cast<std::size_t>(turn % 6)];
        ++turn;
    }
    return document["school"];
}

// Writes "<name>:<class>#<id>" for every entity it is handed and "<name> begins" for beginRun;
// answers what `answer` returns (nothing by default), and throws what `answer` throws.
class RecordingCheck : public ValidationCheck {
public:
    using Answer = std::function<std::vector<TimetableProblem>(const std::shared_ptr<MVObject>&)>;

    RecordingCheck(std::string name, std::vector<std::string>& log, Answer answer = {})
        : _name(std::move(name)), _log(log), _answer(std::move(answer)) {}

    std::string name() const override { return _name; }
    std::string description() const override { return "Records the walk"; }
    void beginRun() override { _log.push_back(_name + " begins"); }
    std::vector<TimetableProblem> check(const std::shared_ptr<MVObject>& entity, ValidationContext&) override {
        _log.push_back(_name + ":" + entity->className() + "#" + std::to_string(entity->id));
        return _answer ? _answer(entity) : std::vector<TimetableProblem>{};
    }

private:
    std::string _name;
    std::vector<std::string>& _log;
    Answer _answer;
};

inline TimetableProblem errorOn(const std::shared_ptr<MVObject>& entity, std::string title = "Found") {
    return TimetableProblem(std::move(title), "found on " + std::to_string(entity->id), entity,
                            {.problemType = ProblemType::tooManySessions});
}

// A fresh directory under the system's temporary directory, removed with everything in it.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0;; ++attempt) {
            _path = base / ("mv-validation-test-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
            if (std::filesystem::create_directory(_path)) break;
        }
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

// The process-wide registry emptied for a test and again after it, so no test sees another's checks.
class CleanRegistry {
public:
    CleanRegistry() { ValidationRegistry::instance().clear(); }
    ~CleanRegistry() { ValidationRegistry::instance().clear(); }
    ValidationRegistry& operator*() const { return ValidationRegistry::instance(); }
    ValidationRegistry* operator->() const { return &ValidationRegistry::instance(); }
};

}  // namespace morvalen::validation_testing
