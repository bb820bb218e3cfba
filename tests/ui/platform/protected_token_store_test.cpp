/*
 * Checks the token store that puts a keyring in front of an encrypted file. A write goes to the
 * keyring and lands in the file only if the keyring refuses it, a read prefers the keyring's token
 * to the file's, and a remove clears the token from both. An in-memory store plays the keyring
 * while the file store is the real one, and the tasks run to their end on a manual executor.
 */
#include "ui/platform/protected_token_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "interfaces/manual_executor.h"
#include "services/auth/encrypted_file_token_store.h"
#include "support/await_task.h"
#include "support/document_testing.h"
#include "support/memory_token_store.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using testing::awaitTask;

struct ProtectedTokenStoreTest : ::testing::Test {
    ManualExecutor executor;
    document_testing::ScratchDirectory scratch;

    // Each call opens a new store over the same two paths, so a token written through one instance
    // is found by the next. The tests use this to imitate a restart and to look into the file
    // without going through the combined store.
    std::unique_ptr<EncryptedFileTokenStore> file() const {
        return std::make_unique<EncryptedFileTokenStore>((scratch.path() / "config").string(),
                                                         (scratch.path() / "data" / "token.key").string());
    }
};

TEST_F(ProtectedTokenStoreTest, AKeyringThatRefusesTheWriteLeavesTheTokenInTheFileForTheNextStart) {
    auto refusing = std::make_unique<testing::MemoryTokenStore>();
    refusing->failWrites = true;
    auto store = keyringWithFileFallback(std::move(refusing), file());
    LogCapture log;
    awaitTask(executor, store->write("access_token", "tok-1"));
    EXPECT_TRUE(log.containsSubstring("[TokenStore] The keyring refused the write"));
    EXPECT_EQ(awaitTask(executor, store->read("access_token")), "tok-1");

    // The next start: a keyring that holds nothing, the same file.
    auto empty = std::make_unique<testing::MemoryTokenStore>();
    empty->failWrites = true;
    auto restarted = keyringWithFileFallback(std::move(empty), file());
    EXPECT_EQ(awaitTask(executor, restarted->read("access_token")), "tok-1");
    // Sign-out clears it, though the keyring refuses again.
    awaitTask(executor, restarted->remove("access_token"));
    EXPECT_EQ(awaitTask(executor, file()->read("access_token")), std::nullopt);
}

TEST_F(ProtectedTokenStoreTest, AWorkingKeyringHoldsTheTokenAloneAndWinsOverTheFile) {
    awaitTask(executor, file()->write("access_token", "old"));
    auto keyring = std::make_unique<testing::MemoryTokenStore>();
    // Taken before the move, which empties the unique_ptr; it may be used only while the combined
    // store keeps the keyring alive.
    auto* held = keyring.get();
    auto store = keyringWithFileFallback(std::move(keyring), file());
    EXPECT_EQ(awaitTask(executor, store->read("access_token")), "old") << "what the file kept still signs in";
    awaitTask(executor, store->write("access_token", "new"));
    EXPECT_EQ(held->entries.at("access_token"), "new");
    // A successful keyring write also drops the older copy in the file. Otherwise "old" would come
    // back as soon as the keyring held nothing.
    EXPECT_EQ(awaitTask(executor, file()->read("access_token")), std::nullopt) << "no second copy";
    EXPECT_EQ(awaitTask(executor, store->read("access_token")), "new");
    awaitTask(executor, store->remove("access_token"));
    // An empty answer here covers both places, because a token left in either one would be
    // returned.
    EXPECT_EQ(awaitTask(executor, store->read("access_token")), std::nullopt);
}

}  // namespace
}  // namespace morvalen
