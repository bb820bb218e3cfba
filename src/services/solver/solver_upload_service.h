#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "interfaces/executor.h"
#include "interfaces/host_resolver.h"
#include "interfaces/http_client.h"
#include "interfaces/solver_upload_service.h"

namespace morvalen {

// The upload of an anonymised solver result: the back end's host must resolve, the payload is
// written as a JSON file and packed into a ZIP file (both created owner-only in a private
// temporary folder and removed on every exit), the token must not have expired, and the ZIP is
// posted with up to four attempts, 1, 2 and 4 s apart.
class BackendSolverUploadService : public SolverUploadService {
public:
    static constexpr std::chrono::seconds connectTimeout{15};
    static constexpr const char* entryName = "solver_result.json";

    struct Platform {
        // A new client per attempt; none: the pinned client of the back end.
        std::function<std::unique_ptr<HttpClient>()> makeClient;
        // The DNS look-up of the connectivity check; none: the system's.
        std::shared_ptr<HostResolver> resolver;
        // The temporary directory the private folder is made in; none: the platform's.
        std::function<std::filesystem::path()> temporaryDirectory;
        // The whole address of the upload; none: the back end's "/solver/results".
        std::function<std::string()> uploadUrl;
        // The host whose look-up tells connectivity; none: the back end's.
        std::function<std::string()> host;
    };

    BackendSolverUploadService(Executor& executor, Platform platform = {});

    Task<SolverUploadResult> uploadSolverResult(std::string exerciseId, nlohmann::ordered_json payload,
                                                std::string token, std::string schoolName) override;

    // The problem of a token that may not be used, or none.
    std::optional<std::string> _validateJwt(const std::string& token) const;
    Task<bool> _checkConnectivity();
    // The private folder the temporary files go to, made on first use (owner-only).
    std::filesystem::path privateDirectory();

private:
    Executor& _executor;
    Platform _platform;
    std::optional<std::filesystem::path> _private;
};

}  // namespace morvalen
