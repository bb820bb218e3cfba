#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/task.h"
#include "objects/model_fwd.h"

namespace morvalen {

class Clock;

namespace solver {
class Schedule;
}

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

// "<milliseconds>_<first 8 hex digits of md5(schoolName + "_" + microseconds)>".
std::string solverExerciseId(const std::string& schoolName, std::int64_t microsSinceEpoch);
// ISO 8601 in UTC with fractional seconds and a trailing "Z".
std::string utcIsoTimestamp(std::int64_t microsSinceEpoch);

// The payload before anonymisation: school name and id, exercise id, timestamp, the document
// export, the schedule and the two counts, in that order.
nlohmann::ordered_json buildSolverUploadPayload(const School& school, const std::string& exerciseId,
                                                const std::string& timestamp,
                                                const nlohmann::ordered_json& documentExport,
                                                const solver::Schedule& schedule, int placed, int total);

// The background step after a run applied its result: skipped without a token, when opted out or
// without a service; otherwise the payload is built and anonymised now (nothing unanonymised
// ever leaves) and sent without the caller waiting. Every outcome is a log line.
void startSolverResultUpload(const std::optional<std::string>& accessToken, const Clock& clock, const School& school,
                             const std::function<nlohmann::ordered_json()>& exportDocument,
                             const solver::Schedule& schedule, int placed, int total);

}  // namespace morvalen
