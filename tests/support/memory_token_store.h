/*
 * Keeps tokens in a map that tests can read and fill directly, behind the coroutine interface of a
 * token store.
 */
#pragma once

#include <map>
#include <optional>
#include <string>

#include "exceptions/errors.h"
#include "interfaces/token_store.h"

namespace morvalen::testing {

// A token store in memory; failWrites makes write and remove throw.
class MemoryTokenStore : public TokenStore {
public:
    std::map<std::string, std::string> entries;
    bool failWrites = false;

    Task<std::optional<std::string>> read(std::string key) override {
        const auto it = entries.find(key);
        // A missing key gives no value, which differs from a stored empty string.
        co_return it == entries.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    Task<void> write(std::string key, std::string value) override {
        if (failWrites) {
            throw FileSystemError("token store unavailable");
        }
        // Reached only when writes are allowed, so a failed write keeps the earlier token.
        entries[key] = value;
        co_return;
    }
    Task<void> remove(std::string key) override {
        if (failWrites) {
            throw FileSystemError("token store unavailable");
        }
        // Erasing an absent key does nothing.
        entries.erase(key);
        co_return;
    }
};

}  // namespace morvalen::testing
