#pragma once

#include <optional>
#include <string>

#include "interfaces/task.h"

namespace morvalen {

// Protected storage of secrets such as the access token: never plain text at rest, read back
// unchanged. read gives none for a missing entry and for one that can no longer be decrypted;
// write and remove throw when the store fails.
class TokenStore {
public:
    virtual ~TokenStore() = default;
    virtual Task<std::optional<std::string>> read(std::string key) = 0;
    virtual Task<void> write(std::string key, std::string value) = 0;
    virtual Task<void> remove(std::string key) = 0;
};

}  // namespace morvalen
