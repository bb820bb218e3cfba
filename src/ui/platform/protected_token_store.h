#pragma once

#include <memory>

#include "interfaces/executor.h"
#include "interfaces/task.h"
#include "interfaces/token_store.h"

namespace morvalen {

// The token store of the desktop program: the keyring when a Secret Service answers, else the
// encrypted file store at its default location; null when neither is usable (no HOME).
Task<std::unique_ptr<TokenStore>> openProtectedTokenStore(Executor& executor);

}  // namespace morvalen
