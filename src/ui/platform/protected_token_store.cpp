#include "ui/platform/protected_token_store.h"

#include "services/auth/encrypted_file_token_store.h"
#include "ui/platform/secret_service_token_store.h"
#include "utils/log_sink.h"

namespace morvalen {

Task<std::unique_ptr<TokenStore>> openProtectedTokenStore(Executor& executor) {
    auto probing = runBlocking(executor, [] { return SecretServiceTokenStore::isAvailable(); });
    const bool keyring = co_await probing;
    if (keyring) {
        co_return std::make_unique<SecretServiceTokenStore>(executor);
    }
    auto file = EncryptedFileTokenStore::atDefaultLocation();
    if (!file) {
        LogSink::write("[TokenStore] No keyring and no home directory: the sign-in is not kept");
        co_return nullptr;
    }
    co_return std::make_unique<EncryptedFileTokenStore>(std::move(*file));
}

}  // namespace morvalen
