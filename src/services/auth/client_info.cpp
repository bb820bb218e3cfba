/*
 * Keeps the announced version in one process-wide string behind one mutex. init composes the text
 * from the build settings and stores it through the setter the tests also use; version() hands out
 * a copy taken under the lock.
 */
#include "services/auth/client_info.h"

#include <mutex>

#include "generated/backend_settings.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

std::mutex& versionMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& storedVersion() {
    static std::string version;
    return version;
}

}  // namespace

std::string ClientInfo::version() {
    std::lock_guard lock(versionMutex());
    return storedVersion();
}

Task<void> ClientInfo::init() {
    const std::string version = MV_APP_VERSION;
    const std::string build = MV_BUILD_NUMBER;
    if (version.empty()) {
        LogSink::write("ClientInfo: could not read package version: this build has no version");
        co_return;
    }
    // Version "1.4.0" with build "27" gives "1.4.0+27"; without a build number the plus sign is
    // left out as well.
    setVersionForTesting(build.empty() ? version : version + "+" + build);
    co_return;
}

void ClientInfo::setVersionForTesting(std::string version) {
    std::lock_guard lock(versionMutex());
    storedVersion() = std::move(version);
}

}  // namespace morvalen
