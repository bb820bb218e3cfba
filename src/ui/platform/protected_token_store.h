#pragma once

#include <memory>

#include "interfaces/executor.h"
#include "interfaces/task.h"
#include "interfaces/token_store.h"

namespace morvalen {

// The token store of the desktop program: the keyring when a Secret Service answers, with the
// encrypted file store behind it for a write the keyring refuses; the encrypted file store alone
// without a keyring; null when neither is usable (no HOME).
Task<std::unique_ptr<TokenStore>> openProtectedTokenStore(Executor& executor);

// The keyring first, the file where the keyring fails: a write the keyring refuses goes to the
// file (and a successful one removes the file's older copy), a read finds what either holds,
// keyring first, and a remove clears both.
std::unique_ptr<TokenStore> keyringWithFileFallback(std::unique_ptr<TokenStore> keyring,
                                                    std::unique_ptr<TokenStore> file);

}  // namespace morvalen
