#pragma once

#include "interfaces/executor.h"
#include "interfaces/token_store.h"

namespace morvalen {

// Secrets in the desktop keyring through the Secret Service (libsecret), one item per key.
// Every call runs on a worker thread and resumes on the executor.
class SecretServiceTokenStore : public TokenStore {
public:
    explicit SecretServiceTokenStore(Executor& executor) : _executor(executor) {}

    // Whether a Secret Service answers on the session bus (blocking; call it off the loop).
    static bool isAvailable();

    Task<std::optional<std::string>> read(std::string key) override;
    Task<void> write(std::string key, std::string value) override;
    Task<void> remove(std::string key) override;

private:
    Executor& _executor;
};

}  // namespace morvalen
