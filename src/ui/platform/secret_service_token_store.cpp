/*
 * Stores, finds and clears strings in the desktop keyring with libsecret's blocking calls, which
 * the tasks hand to runBlocking. They share one schema, so an item written under a key is matched
 * by the same attribute when it is read or removed. libsecret reports trouble through a GError,
 * which throwIf turns into a StateError for the awaiting caller.
 */
#include "ui/platform/secret_service_token_store.h"

#include <libsecret/secret.h>

#include "exceptions/errors.h"

namespace morvalen {

namespace {

const SecretSchema* tokenSchema() {
    // Static because callers use the pointer after this function has returned. The entry with a
    // null name ends the attribute list.
    static const SecretSchema schema = {
        "org.morvalen.Timetable.Secret",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

// Takes the error and throws it; does nothing without one.
void throwIf(GError* error, const std::string& what) {
    if (error == nullptr) {
        return;
    }
    // The text is copied first, since freeing the error frees its message too.
    const std::string message = what + ": " + error->message;
    g_error_free(error);
    throw StateError(message);
}

std::optional<std::string> lookUp(const std::string& key) {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(tokenSchema(), nullptr, &error, "key", key.c_str(), nullptr);
    throwIf(error, "The keyring could not be read");
    // No error and no secret means the key has no item, which is an answer rather than a failure.
    if (secret == nullptr) {
        return std::nullopt;
    }
    std::string value(secret);
    secret_password_free(secret);
    return value;
}

}  // namespace

// The probe item need not exist: an empty answer still proves that the service replied, and only
// an exception yields false.
bool SecretServiceTokenStore::isAvailable() {
    try {
        (void)lookUp("availability-probe");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

Task<std::optional<std::string>> SecretServiceTokenStore::read(std::string key) {
    auto reading = runBlocking(_executor, [key] { return lookUp(key); });
    co_return co_await reading;
}

Task<void> SecretServiceTokenStore::write(std::string key, std::string value) {
    auto writing = runBlocking(_executor, [key, value] {
        GError* error = nullptr;
        const std::string label = "Morvalen Timetable " + key;
        // The label is what keyring tools display, while the key attribute identifies the item;
        // storing again under the same key replaces the earlier secret.
        secret_password_store_sync(tokenSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                   &error, "key", key.c_str(), nullptr);
        throwIf(error, "The keyring could not be written");
    });
    co_await writing;
}

Task<void> SecretServiceTokenStore::remove(std::string key) {
    auto removing = runBlocking(_executor, [key] {
        GError* error = nullptr;
        // When nothing matches, libsecret returns false without setting an error, so removing an
        // absent key succeeds.
        secret_password_clear_sync(tokenSchema(), nullptr, &error, "key", key.c_str(), nullptr);
        throwIf(error, "The keyring entry could not be removed");
    });
    co_await removing;
}

}  // namespace morvalen
