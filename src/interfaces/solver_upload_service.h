#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/task.h"

namespace morvalen {

// How an upload of a solver result ended; only ever logged.
struct SolverUploadResult {
    bool succeeded = false;
    std::string id;     // the stored result's id on success (may be empty)
    std::string error;  // why it failed

    static SolverUploadResult ok(std::string id) { return {true, std::move(id), {}}; }
    static SolverUploadResult fail(std::string error) { return {false, {}, std::move(error)}; }
    // "SolverUploadResult(ok, id=…)" or "SolverUploadResult(fail, error=…)".
    std::string toString() const;
};

// Sends an anonymised solver result to the back end. The online services install the real one at
// start-up; until one is installed, results are not sent.
class SolverUploadService {
public:
    virtual ~SolverUploadService() = default;
    // Never fails: every failure comes back inside the result.
    virtual Task<SolverUploadResult> uploadSolverResult(std::string exerciseId, nlohmann::ordered_json payload,
                                                        std::string token, std::string schoolName) = 0;

    // The process-wide service, or none.
    static std::shared_ptr<SolverUploadService> installed();
    static void install(std::shared_ptr<SolverUploadService> service);
    // The user switched data sharing off: the installed hook's answer; false without a hook or
    // when it throws.
    static bool isOptedOut();
    static void setOptOutHook(std::function<bool()> hook);
};

}  // namespace morvalen
