#include "config/api_config.h"

#include <cstdlib>
#include <mutex>
#include <regex>

#include "generated/backend_settings.h"

namespace morvalen {

namespace {

std::mutex& overrideMutex() {
    static std::mutex mutex;
    return mutex;
}

// Read or changed only while overrideMutex() is held, as both callers do.
std::string& testOverride() {
    static std::string url;
    return url;
}

// Whether url is an https address on this machine (the only kind a local stand-in may have).
bool isLoopbackHttps(const std::string& url) {
    // The pattern must match the whole text: after the host only a port, a path or the end may
    // follow, so a longer host name that merely starts with "localhost" fails.
    static const std::regex loopback(R"(^https://(127\.0\.0\.1|localhost)(:[0-9]{1,5})?(/[A-Za-z0-9/_.-]*)?$)");
    return std::regex_match(url, loopback);
}

const std::string& configuredBaseUrl() {
    static const std::string url = [] {
        const auto& table = apiConfig();
        const auto prod = table.find("prod");
        if (prod != table.end()) {
            return prod->second;
        }
        // A build without a production address may be pointed at a stand-in on another port
        // (tests start one on a random port); anything but a loopback address is ignored.
        if (const char* local = std::getenv(localBackendVariable); local != nullptr && isLoopbackHttps(local)) {
            return std::string(local);
        }
        // apiConfig() puts "dev" in every table, so at() finds it.
        return table.at("dev");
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
    // Copied while the lock is held; a reference to the override could change under the caller.
    return url.empty() ? configuredBaseUrl() : url;
}

std::string solverAdminBaseUrl() {
    return apiBaseUrl();
}

std::optional<std::string> hostOfUrl(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) {
        return std::nullopt;
    }
    std::string authority = url.substr(scheme + 3);
    // Cut at the path, query or fragment first, so that an "@" or ":" further on is not taken for
    // part of the host.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // User information goes before the port is looked for, since it may hold a colon itself.
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        authority = authority.substr(at + 1);
    }
    std::string host;
    // An IPv6 host is full of colons, so its end is the closing bracket; without one there is no
    // host.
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
