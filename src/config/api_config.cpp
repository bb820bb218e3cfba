#include "config/api_config.h"

#include <mutex>

#include "generated/backend_settings.h"

namespace morvalen {

namespace {

std::mutex& overrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& testOverride() {
    static std::string url;
    return url;
}

const std::string& configuredBaseUrl() {
    static const std::string url = [] {
        const auto& table = apiConfig();
        const auto prod = table.find("prod");
        return prod != table.end() ? prod->second : table.at("dev");
    }();
    return url;
}

}  // namespace

const std::map<std::string, std::string>& apiConfig() {
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> entries{{"dev", MV_BACKEND_DEV_URL}};
        const std::string prod = MV_BACKEND_PROD_URL;
        if (!prod.empty()) {
            entries.emplace("prod", prod);
        }
        return entries;
    }();
    return table;
}

std::string apiBaseUrl() {
    std::lock_guard lock(overrideMutex());
    const std::string& url = testOverride();
    return url.empty() ? configuredBaseUrl() : url;
}

std::string solverAdminBaseUrl() { return apiBaseUrl(); }

std::optional<std::string> hostOfUrl(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) {
        return std::nullopt;
    }
    std::string authority = url.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        authority = authority.substr(at + 1);
    }
    std::string host;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) {
            return std::nullopt;
        }
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) {
        return std::nullopt;
    }
    return host;
}

void setApiBaseUrlForTesting(const std::string& url) {
    std::lock_guard lock(overrideMutex());
    testOverride() = url;
}

}  // namespace morvalen
