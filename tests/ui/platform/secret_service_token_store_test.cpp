/*
 * Runs the keyring token store against a real Secret Service on the session bus, first directly
 * and then through the store the desktop opens. Both tests therefore need such a service to be
 * running, and each removes the entry it wrote. The first also expects its entry to be absent at
 * the start, so one left by an interrupted run makes it fail.
 */
#include "ui/platform/secret_service_token_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "interfaces/manual_executor.h"
#include "ui/platform/protected_token_store.h"

namespace morvalen {
namespace {

template <typename T>
T finish(ManualExecutor& executor, Task<T> task) {
    // The callback fills this local by reference, so the executor is run until the outcome has
    // arrived before the function goes on.
    std::optional<TaskOutcome<T>> outcome;
    startTask(std::move(task), [&outcome](TaskOutcome<T> done) { outcome.emplace(std::move(done)); });
    EXPECT_TRUE(executor.runUntil([&outcome] { return outcome.has_value(); }));
    // A task without a result has nothing to move out, so the two kinds need separate branches at
    // compile time.
    if constexpr (std::is_void_v<T>) {
        outcome->value();
    } else {
        return std::move(outcome->value());
    }
}

TEST(SecretServiceTokenStoreTest, RoundTripsThroughTheKeyring) {
    ASSERT_TRUE(SecretServiceTokenStore::isAvailable()) << "no Secret Service on the session bus";
    ManualExecutor executor;
    SecretServiceTokenStore store(executor);
    const std::string token = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI0MiJ9.c2ln";

    EXPECT_EQ(finish(executor, store.read("access_token_prod")), std::nullopt);
    finish(executor, store.write("access_token_prod", token));
    EXPECT_EQ(finish(executor, store.read("access_token_prod")), token);
    // A second write under the same key replaces the value.
    finish(executor, store.write("access_token_prod", token + "2"));
    EXPECT_EQ(finish(executor, store.read("access_token_prod")), token + "2");
    finish(executor, store.remove("access_token_prod"));
    EXPECT_EQ(finish(executor, store.read("access_token_prod")), std::nullopt);
}

TEST(SecretServiceTokenStoreTest, TheDesktopChoosesTheKeyringWhenOneAnswers) {
    ManualExecutor executor;
    const auto store = finish(executor, openProtectedTokenStore(executor));
    ASSERT_NE(store, nullptr);
    // What the desktop's store writes lands in the keyring (the encrypted file only takes a write
    // the keyring refuses).
    finish(executor, store->write("access_token_desktop", "kept"));
    // Looks into the keyring directly, bypassing the file fallback: a token that had ended up in
    // the file would read as absent here.
    SecretServiceTokenStore keyring(executor);
    EXPECT_EQ(finish(executor, keyring.read("access_token_desktop")), std::optional<std::string>("kept"));
    finish(executor, store->remove("access_token_desktop"));
    EXPECT_EQ(finish(executor, keyring.read("access_token_desktop")), std::nullopt);
}

}  // namespace
}  // namespace morvalen
