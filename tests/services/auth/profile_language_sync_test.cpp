#include "services/auth/profile_language_sync.h"

#include <gtest/gtest.h>

#include "config/api_config.h"
#include "interfaces/manual_executor.h"
#include "support/await_task.h"
#include "support/fake_http_client.h"
#include "support/memory_key_value_store.h"

namespace morvalen {
namespace {

using testing::awaitTask;

class ProfileLanguageSyncTest : public ::testing::Test {
protected:
    void SetUp() override { setApiBaseUrlForTesting("https://backend.invalid/v1"); }
    void TearDown() override { setApiBaseUrlForTesting(""); }

    bool run(const std::string& user, const std::string& language, const std::string& token = "tok") {
        return awaitTask(executor, ProfileLanguageSync::run(http, preferences, user, language, token));
    }

    ManualExecutor executor;
    testing::FakeHttpClient http;
    testing::MemoryKeyValueStore preferences;
};

TEST_F(ProfileLanguageSyncTest, SendsEachUserAndLanguageOnce) {
    EXPECT_TRUE(run("42", "es"));
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].method, "PUT");
    EXPECT_EQ(*http.requests[0].body, R"({"preferredLanguage":"es"})");
    EXPECT_EQ(http.header(0, "Authorization"), "Bearer tok");
    EXPECT_EQ(preferences.getString(ProfileLanguageSync::syncedKey), "42:es");

    // Confirmed in an earlier run: nothing to send.
    EXPECT_FALSE(run("42", "es"));
    EXPECT_EQ(http.requests.size(), 1u);

    // Back and forth: each pair differs from the stored one.
    EXPECT_TRUE(run("42", "en"));
    EXPECT_TRUE(run("42", "es"));
    EXPECT_EQ(http.requests.size(), 3u);
    EXPECT_EQ(*http.requests[1].body, R"({"preferredLanguage":"en"})");
}

TEST_F(ProfileLanguageSyncTest, EmptyArgumentsSendNothing) {
    EXPECT_FALSE(run("", "es"));
    EXPECT_FALSE(run("42", ""));
    EXPECT_FALSE(run("42", "es", ""));
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(ProfileLanguageSyncTest, AFailedSendIsRetriedNextTime) {
    preferences.setString(ProfileLanguageSync::syncedKey, "42:en");
    http.answer(500, R"({"error":"down"})");
    EXPECT_FALSE(run("42", "es"));
    EXPECT_EQ(preferences.getString(ProfileLanguageSync::syncedKey), "42:en");
    EXPECT_EQ(ProfileLanguageSync::inFlightKey(), std::nullopt);

    http.fail(HttpFailureKind::socket, "offline");
    EXPECT_FALSE(run("42", "es"));

    // A store that cannot keep the pair: false, and the marker is free again.
    http.answer(200, "{}");
    preferences.failWrites = true;
    EXPECT_FALSE(run("42", "es"));
    EXPECT_EQ(ProfileLanguageSync::inFlightKey(), std::nullopt);
    preferences.failWrites = false;

    EXPECT_TRUE(run("42", "es"));
    EXPECT_EQ(http.requests.size(), 4u);
}

TEST_F(ProfileLanguageSyncTest, TheSamePairInFlightIsNotSentTwice) {
    http.gate = std::make_shared<testing::Gate>(executor);
    auto first = testing::launchTask(ProfileLanguageSync::run(http, preferences, "42", "ca", "tok"));
    EXPECT_EQ(ProfileLanguageSync::inFlightKey(), "42:ca");
    EXPECT_FALSE(run("42", "ca"));
    // Another pair may overlap.
    auto other = testing::launchTask(ProfileLanguageSync::run(http, preferences, "7", "de", "tok7"));
    EXPECT_EQ(http.requests.size(), 2u);
    http.gate->open();
    executor.runUntilIdle();
    ASSERT_TRUE(first->has_value() && other->has_value());
    EXPECT_TRUE((*first)->value());
    EXPECT_TRUE((*other)->value());
    EXPECT_EQ(ProfileLanguageSync::inFlightKey(), std::nullopt);
}

}  // namespace
}  // namespace morvalen
