/*
 * Chooses where sign-in tokens are kept and hides that choice behind one TokenStore.
 * openProtectedTokenStore probes the keyring, builds the stores that can be used and passes them
 * to keyringWithFileFallback, which adds a wrapper when both exist. In the wrapper the keyring is
 * tried first; its failure is logged or set aside, and the file store then decides the outcome.
 */
#include "ui/platform/protected_token_store.h"

#include <exception>
#include <stdexcept>

#include "services/auth/encrypted_file_token_store.h"
#include "ui/platform/secret_service_token_store.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// The message inside an exception_ptr can be reached only by rethrowing it; a thrown type outside
// std::exception has no what() to give.
std::string tokenStoreFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

// Both pointers must be set, since the methods call through them without a check;
// keyringWithFileFallback builds this class only when they are.
class KeyringWithFileFallback : public TokenStore {
public:
    KeyringWithFileFallback(std::unique_ptr<TokenStore> keyring, std::unique_ptr<TokenStore> file)
        : _keyring(std::move(keyring)), _file(std::move(file)) {}

    Task<std::optional<std::string>> read(std::string key) override {
        std::optional<std::string> value;
        try {
            auto reading = _keyring->read(key);
            value = co_await reading;
        } catch (const std::exception& error) {
            LogSink::write(std::string("[TokenStore] The keyring could not be read, trying the encrypted file: ") +
                           error.what());
        }
        // The file is asked after a keyring error and also when the keyring answers without a
        // value, so a token stored during an earlier refusal can still be found. An error from the
        // file reaches the caller.
        if (value) co_return value;
        auto reading = _file->read(key);
        co_return co_await reading;
    }

    Task<void> write(std::string key, std::string value) override {
        // A catch handler cannot contain co_await, so the exception is kept here and the fallback
        // write runs after the try block.
        std::exception_ptr refused;
        try {
            auto writing = _keyring->write(key, value);
            co_await writing;
        } catch (...) {
            refused = std::current_exception();
        }
        if (!refused) {
            // One place holds the token: an older copy in the file would come back after a
            // later sign-out from the keyring.
            try {
                // A failed removal does not fail the write, because the keyring already holds the
                // new value.
                auto removing = _file->remove(key);
                co_await removing;
            } catch (const std::exception&) {
            }
            co_return;
        }
        LogSink::write("[TokenStore] The keyring refused the write (" + tokenStoreFailureText(refused) +
                       "): keeping it in the encrypted file instead");
        auto writing = _file->write(key, value);
        co_await writing;
    }

    Task<void> remove(std::string key) override {
        std::exception_ptr first;
        try {
            auto removing = _keyring->remove(key);
            co_await removing;
        } catch (...) {
            first = std::current_exception();
        }
        // The file is cleared even when the keyring has just failed, so both outcomes are
        // collected before deciding.
        std::exception_ptr second;
        try {
            auto removing = _file->remove(key);
            co_await removing;
        } catch (...) {
            second = std::current_exception();
        }
        // One success is enough for the call to succeed; after two failures the keyring's error is
        // the one reported.
        if (first && second) std::rethrow_exception(first);
    }

private:
    std::unique_ptr<TokenStore> _keyring;
    std::unique_ptr<TokenStore> _file;
};

}  // namespace

std::unique_ptr<TokenStore> keyringWithFileFallback(std::unique_ptr<TokenStore> keyring,
                                                    std::unique_ptr<TokenStore> file) {
    // With both pointers null the result is null as well.
    if (!file) return keyring;
    if (!keyring) return file;
    return std::make_unique<KeyringWithFileFallback>(std::move(keyring), std::move(file));
}

Task<std::unique_ptr<TokenStore>> openProtectedTokenStore(Executor& executor) {
    auto probing = runBlocking(executor, [] { return SecretServiceTokenStore::isAvailable(); });
    const bool keyring = co_await probing;
    auto file = EncryptedFileTokenStore::atDefaultLocation();
    std::unique_ptr<TokenStore> fileStore;
    if (file) fileStore = std::make_unique<EncryptedFileTokenStore>(std::move(*file));
    // fileStore may still be null here; the keyring store then comes back without a wrapper.
    if (keyring) {
        co_return keyringWithFileFallback(std::make_unique<SecretServiceTokenStore>(executor), std::move(fileStore));
    }
    if (!fileStore) {
        LogSink::write("[TokenStore] No keyring and no home directory: the sign-in is not kept");
        co_return nullptr;
    }
    co_return fileStore;
}

}  // namespace morvalen
