#pragma once

#include <optional>
#include <string>

#include "interfaces/http_client.h"
#include "interfaces/key_value_store.h"
#include "interfaces/task.h"

namespace morvalen {

// Tells the account profile the interface language, once per user and language: the last pair
// the back end confirmed is remembered, a failed send is retried on the next occasion.
class ProfileLanguageSync {
public:
    static constexpr const char* syncedKey = "profile_language_synced";

    // True exactly when this call sent the language and the back end accepted it. Never throws.
    // transport and preferences must outlive the call.
    static Task<bool> run(HttpClient& transport, KeyValueStore& preferences, std::string userId,
                          std::string languageCode, std::string token);

    // The pair under way ("userId:code"), if any.
    static std::optional<std::string> inFlightKey();

private:
    static Task<bool> _send(HttpClient& transport, std::string token, std::string languageCode);
};

}  // namespace morvalen
