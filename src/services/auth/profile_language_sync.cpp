/*
 * Sends a user's interface language to the account profile unless that pair is already confirmed
 * or under way. run checks its input, the process-wide in-flight slot and the stored pair, claims
 * the slot, awaits _send and remembers the pair on success. No co_await lies between checking the
 * slot and claiming it, so a second run cannot slip in there.
 */
#include "services/auth/profile_language_sync.h"

#include "services/auth/auth_service.h"

namespace morvalen {

namespace {

// Process-wide, touched on the executor's thread only.
std::optional<std::string>& inFlight() {
    static std::optional<std::string> key;
    return key;
}

void releaseIfMine(const std::string& key) {
    // A run for another pair may have taken the slot during the await; its entry must survive.
    if (inFlight() == key) {
        inFlight().reset();
    }
}

}  // namespace

std::optional<std::string> ProfileLanguageSync::inFlightKey() {
    return inFlight();
}

Task<bool> ProfileLanguageSync::_send(HttpClient& transport, std::string token, std::string languageCode) {
    AuthService service(transport);
    ProfileUpdate update;
    update.preferredLanguage = std::move(languageCode);
    auto updating = service.updateProfile(std::move(token), std::move(update));
    const ProfileResult result = co_await updating;
    co_return result.success;
}

Task<bool> ProfileLanguageSync::run(HttpClient& transport, KeyValueStore& preferences, std::string userId,
                                    std::string languageCode, std::string token) {
    if (userId.empty() || languageCode.empty() || token.empty()) {
        co_return false;
    }
    const std::string key = userId + ":" + languageCode;
    if (inFlight() == key) {
        co_return false;
    }
    try {
        if (preferences.getString(syncedKey) == key) {
            co_return false;
        }
    } catch (const std::exception&) {
        co_return false;
    }
    inFlight() = key;
    bool accepted = false;
    try {
        auto sending = _send(transport, std::move(token), std::move(languageCode));
        accepted = co_await sending;
        // Stored only after acceptance, so a refused or failed send leaves the pair open for
        // another try.
        if (accepted) {
            preferences.setString(syncedKey, key);
        }
    } catch (const std::exception&) {
        accepted = false;
    }
    releaseIfMine(key);
    co_return accepted;
}

}  // namespace morvalen
