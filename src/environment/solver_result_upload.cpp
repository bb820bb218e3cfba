/*
 * Sends a finished solver run's result to the installed upload service without making the caller
 * wait. The caller's thread of control first passes the skip checks, then derives an exercise id
 * from one clock reading, builds the JSON payload and anonymises it. Only the anonymised copy goes
 * into the coroutine that awaits the service. Skips, standard exceptions while building or
 * sending, and the service's own result end as log lines rather than errors for the caller.
 */
#include "environment/solver_result_upload.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "interfaces/clock.h"
#include "objects/school.h"
#include "services/solver/staff_anonymiser.h"
#include "solver_v2/core/schedule.h"
#include "utils/iso_time.h"
#include "utils/log_sink.h"
#include "utils/md5.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

// Parameters are taken by value because the coroutine frame must own them: it can still be
// suspended after startSolverResultUpload has returned and its references have gone.
Task<void> sendUpload(std::shared_ptr<SolverUploadService> service, std::string exerciseId, Json payload,
                      std::string token, std::string schoolName) {
    try {
        auto uploading = service->uploadSolverResult(std::move(exerciseId), std::move(payload), std::move(token),
                                                     std::move(schoolName));
        const SolverUploadResult result = co_await std::move(uploading);
        LogSink::write("[SOLVER-UPLOAD] " + result.toString());
    } catch (const std::exception& error) {
        // The starter does not await this task, so a failed upload has to be reported here.
        LogSink::write(std::string("[SOLVER-UPLOAD]") + " Unexpected error: " + error.what());
    }
}

}  // namespace

std::string solverExerciseId(const std::string& schoolName, std::int64_t microsSinceEpoch) {
    std::string hashInput = schoolName;
    // The hash takes full microseconds while the prefix is cut to milliseconds. For school "A" at
    // 1700000000123456 it covers "A_1700000000123456" and the id starts "1700000000123_", so two
    // runs within one millisecond still hash different text.
    hashInput.append("_").append(std::to_string(microsSinceEpoch));
    std::string id = std::to_string(microsSinceEpoch / 1000);
    id.append("_").append(md5Hex(hashInput).substr(0, 8));
    return id;
}

Json buildSolverUploadPayload(const School& school, const std::string& exerciseId, const std::string& timestamp,
                              const Json& documentExport, const solver::Schedule& schedule, int placed, int total) {
    // An ordered_json object keeps insertion order, so reordering these assignments changes the
    // serialised text.
    Json payload = Json::object();
    payload["schoolId"] = school.getName();
    payload["schoolObjectId"] = school.id;
    payload["exerciseId"] = exerciseId;
    payload["timestamp"] = timestamp;
    payload["school"] = documentExport;
    payload["schedule"] = schedule.toJson();
    payload["stats"] = Json{{"sessionsPlaced", placed}, {"totalSessions", total}};
    return payload;
}

void startSolverResultUpload(const std::optional<std::string>& accessToken, const Clock& clock, const School& school,
                             const std::function<Json()>& exportDocument, const solver::Schedule& schedule, int placed,
                             int total) {
    // An empty token counts as none. These checks come before exportDocument runs, so a skipped
    // upload never pays for the export.
    if (!accessToken || accessToken->empty()) {
        LogSink::write("[SOLVER-UPLOAD] Skipped — no JWT token provided");
        return;
    }
    if (SolverUploadService::isOptedOut()) {
        LogSink::write("[SOLVER-UPLOAD] Skipped — this school opted out");
        return;
    }
    auto service = SolverUploadService::installed();
    if (!service) {
        LogSink::write("[SOLVER-UPLOAD] Skipped — no upload service available");
        return;
    }
    // One reading feeds both the id and the timestamp, so they name the same instant.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(clock.wallNow().time_since_epoch()).count();
    const std::string exerciseId = solverExerciseId(school.getName(), micros);
    Json anonymised;
    try {
        const Json payload = buildSolverUploadPayload(school, exerciseId, utcIsoTimestamp(micros), exportDocument(),
                                                      schedule, placed, total);
        anonymised = anonymiseSolverUpload(payload);
    } catch (const std::exception& error) {
        LogSink::write(std::string("[SOLVER-UPLOAD]") + " Skipped — anonymising the upload failed: " + error.what());
        return;
    }
    LogSink::write("[SOLVER-UPLOAD] Uploading result of " + school.getName() + " (exercise " + exerciseId + ", " +
                   std::to_string(placed) + "/" + std::to_string(total) + " placed)");
    startTask(sendUpload(std::move(service), exerciseId, std::move(anonymised), *accessToken, school.getName()));
}

}  // namespace morvalen
