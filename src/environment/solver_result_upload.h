#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "interfaces/solver_upload_service.h"
#include "objects/model_fwd.h"
#include "utils/iso_time.h"

namespace morvalen {

class Clock;

namespace solver {
class Schedule;
}

// "<milliseconds>_<first 8 hex digits of md5(schoolName + "_" + microseconds)>".
std::string solverExerciseId(const std::string& schoolName, std::int64_t microsSinceEpoch);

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
