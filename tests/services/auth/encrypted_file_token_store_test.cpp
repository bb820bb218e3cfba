#include "services/auth/encrypted_file_token_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "interfaces/manual_executor.h"
#include "support/await_task.h"
#include "utils/base64.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

class EncryptedFileTokenStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("mv-token-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }

    EncryptedFileTokenStore storeWithKey(const std::string& keyName) const {
        return EncryptedFileTokenStore((root / "config").string(), (root / "data" / keyName).string());
    }

    fs::path root;
    const std::string token = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI0MiIsImVtYWlsIjoiYUBiLmMifQ.c2lnbmF0dXJl";
};

TEST_F(EncryptedFileTokenStoreTest, KeepsTheTokenOnlyEncryptedAndOwnerOnly) {
    const EncryptedFileTokenStore store = storeWithKey("token.key");
    store.writeNow("access_token_prod", token);
    const fs::path file = store.pathOf("access_token_prod");
    ASSERT_TRUE(fs::exists(file));
    const std::string stored = contentsOf(file);
    EXPECT_EQ(stored.find(token), std::string::npos);
    EXPECT_EQ(stored.find(base64Encode(token).substr(0, 40)), std::string::npos);
    EXPECT_EQ(stored.find("eyJ"), std::string::npos);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(store.keyFile()), 0600u);
    EXPECT_EQ(modeOf(root / "data"), 0700u);
    EXPECT_EQ(store.readNow("access_token_prod"), token);

    // Rewritten, it stays owner-only and reads back the new value.
    store.writeNow("access_token_prod", token + "x");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(store.readNow("access_token_prod"), token + "x");
    store.removeNow("access_token_prod");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(store.readNow("access_token_prod"), std::nullopt);
}

TEST_F(EncryptedFileTokenStoreTest, ReadsAsNoneWithoutItsKey) {
    const EncryptedFileTokenStore store = storeWithKey("token.key");
    store.writeNow("access_token_prod", token);
    LogCapture log;
    // Settings copied to another machine: the file without its key.
    EXPECT_EQ(storeWithKey("other.key").readNow("access_token_prod"), std::nullopt);
    fs::remove(store.keyFile());
    EXPECT_EQ(store.readNow("access_token_prod"), std::nullopt);
    EXPECT_TRUE(log.containsSubstring("cannot be decrypted"));
    // A new key is made for the next token.
    store.writeNow("access_token_prod", token);
    EXPECT_EQ(store.readNow("access_token_prod"), token);
}

TEST_F(EncryptedFileTokenStoreTest, DamagedOrForeignFilesReadAsNone) {
    const EncryptedFileTokenStore store = storeWithKey("token.key");
    store.writeNow("access_token_prod", token);
    std::string stored = contentsOf(store.pathOf("access_token_prod"));
    stored[stored.size() / 2] ^= 0x01;
    std::ofstream(store.pathOf("access_token_prod"), std::ios::binary | std::ios::trunc) << stored;
    EXPECT_EQ(store.readNow("access_token_prod"), std::nullopt);
    std::ofstream(store.pathOf("access_token_prod"), std::ios::binary | std::ios::trunc) << token;
    EXPECT_EQ(store.readNow("access_token_prod"), std::nullopt);

    // A secret stored under one key does not decrypt under another.
    store.writeNow("access_token_prod", token);
    fs::copy_file(store.pathOf("access_token_prod"), store.pathOf("other_secret"));
    EXPECT_EQ(store.readNow("other_secret"), std::nullopt);
    EXPECT_THROW(store.pathOf("../escape"), ArgumentError);
}

TEST_F(EncryptedFileTokenStoreTest, DefaultLocationFollowsTheXdgDirectories) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string oldConfig = config ? config : "";
    const std::string oldData = data ? data : "";
    ::setenv("XDG_CONFIG_HOME", (root / "cfg").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "share").c_str(), 1);
    const auto store = EncryptedFileTokenStore::atDefaultLocation();
    config ? ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    data ? ::setenv("XDG_DATA_HOME", oldData.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->pathOf("access_token_prod"),
              (root / "cfg" / "morvalen-timetable" / "access_token_prod.secret").string());
    EXPECT_EQ(store->keyFile(), (root / "share" / "morvalen-timetable" / "token.key").string());

    ManualExecutor executor;
    EncryptedFileTokenStore copy = *store;
    testing::awaitTask(executor, copy.write("access_token_prod", token));
    EXPECT_EQ(testing::awaitTask(executor, copy.read("access_token_prod")), token);
    testing::awaitTask(executor, copy.remove("access_token_prod"));
    EXPECT_EQ(testing::awaitTask(executor, copy.read("access_token_prod")), std::nullopt);
}

}  // namespace
}  // namespace morvalen
