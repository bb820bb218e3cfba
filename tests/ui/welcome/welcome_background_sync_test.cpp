/*
 * Checks the background sync and its image cache against a fake HTTP client and an in-memory
 * store. Once init() has run, a sync offers a picture from the stored list; sync() then asks the
 * server and stores what came back. Tests start one sync after another on the same store, which
 * stands for restarting the program. The cache is tested by itself, for the addresses it takes and
 * the size limit it sends along.
 */
#include "ui/screens/welcome/welcome_background_sync.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interfaces/manual_executor.h"
#include "support/await_task.h"
#include "support/document_testing.h"
#include "support/fake_http_client.h"
#include "support/memory_key_value_store.h"

namespace morvalen {
namespace {

using testing::awaitTask;

struct WelcomeBackgroundSyncTest : ::testing::Test {
    ManualExecutor executor;
    testing::FakeHttpClient http;
    // Shared with each sync that started() makes, so what one sync stores the following one finds,
    // as after a restart.
    std::shared_ptr<testing::MemoryKeyValueStore> store = std::make_shared<testing::MemoryKeyValueStore>();
    bool shown = true;

    std::unique_ptr<WelcomeBackgroundSync> started() {
        auto sync = std::make_unique<WelcomeBackgroundSync>(store, http, "https://api.example.test/v1");
        sync->init();
        return sync;
    }
    std::vector<std::string> runSync(WelcomeBackgroundSync& sync) {
        return awaitTask(executor, sync.sync([this] { return shown; }));
    }
    // A missing key and an empty list both read as an empty vector here, so a test that must tell
    // them apart has to ask the store itself.
    std::vector<std::string> stored() const {
        return store->getStringList(WelcomeBackgroundSync::urlsKey).value_or(std::vector<std::string>{});
    }
};

TEST_F(WelcomeBackgroundSyncTest, ANewListIsStoredAndShownOnlyWhenNothingWasShownFromTheCache) {
    http.answer(200,
                R"({"images":[{"url":"https://img.test/a.png"},{"url":"https://img.test/b.png"}],"updatedAt":"v7"})");
    auto first = started();
    EXPECT_FALSE(first->current().has_value());
    EXPECT_EQ(runSync(*first).size(), 2u);
    EXPECT_EQ(http.requests[0].url, "https://api.example.test/v1/app-config/welcome-background");
    EXPECT_EQ(stored(), (std::vector<std::string>{"https://img.test/a.png", "https://img.test/b.png"}));
    EXPECT_EQ(store->getString(WelcomeBackgroundSync::updatedAtKey), "v7");
    ASSERT_TRUE(first->current().has_value());

    // Next start: a cached picture shows at once and stays when a new list arrives.
    auto second = started();
    // Taken before the sync, because the stored list moves on to c.png while the picture in use
    // must stay the one chosen from a.png and b.png.
    const auto shownNow = second->current();
    ASSERT_TRUE(shownNow.has_value());
    http.answer(200, R"({"images":[{"url":"https://img.test/c.png"}],"updatedAt":"v8"})");
    runSync(*second);
    EXPECT_EQ(http.requests[1].url, "https://api.example.test/v1/app-config/welcome-background?since=v7");
    EXPECT_EQ(second->current(), shownNow);
    EXPECT_EQ(stored(), std::vector<std::string>{"https://img.test/c.png"});
}

TEST_F(WelcomeBackgroundSyncTest, AnswersThatChangeNothing) {
    store->setStringList(WelcomeBackgroundSync::urlsKey, {"https://img.test/a.png"});
    store->setString(WelcomeBackgroundSync::updatedAtKey, "v1");
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases{
        {"unchanged", [&] { http.answer(200, R"({"changed": false})"); }},
        {"304", [&] { http.answer(304, ""); }},
        {"500", [&] { http.answer(500, R"({"images":[]})"); }},
        {"silence", [&] { http.fail(HttpFailureKind::protocol, "Timeout was reached"); }},
        {"not an object", [&] { http.answer(200, "[1,2]"); }},
    };
    for (const auto& c : cases) {
        // The store carries over from case to case, so a case that changed it would also upset
        // those after it.
        c.arrange();
        auto sync = started();
        const auto before = sync->current();
        runSync(*sync);
        EXPECT_EQ(stored(), std::vector<std::string>{"https://img.test/a.png"}) << c.name;
        EXPECT_EQ(store->getString(WelcomeBackgroundSync::updatedAtKey), "v1") << c.name;
        EXPECT_EQ(sync->current(), before) << c.name;
    }
}

TEST_F(WelcomeBackgroundSyncTest, NoUpdatedAtDropsTheMarkAndImagesWithoutUrlClearTheCachedPicture) {
    store->setStringList(WelcomeBackgroundSync::urlsKey, {"https://img.test/a.png"});
    store->setString(WelcomeBackgroundSync::updatedAtKey, "v1");
    // None of the three entries gives an address: the first has no url, the second has a number
    // there, the third is a bare string. The list therefore counts as empty, and with no updatedAt
    // the old mark goes as well.
    http.answer(200, R"({"images":[{"href":"x"},{"url":3},"https://img.test/b.png"]})");
    auto sync = started();
    ASSERT_TRUE(sync->current().has_value());
    EXPECT_TRUE(runSync(*sync).empty());
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(store->containsKey(WelcomeBackgroundSync::updatedAtKey));
    EXPECT_FALSE(sync->current().has_value());

    // The next request goes without "since".
    auto again = started();
    runSync(*again);
    EXPECT_EQ(http.requests.back().url, "https://api.example.test/v1/app-config/welcome-background");
}

TEST_F(WelcomeBackgroundSyncTest, OnlyHttpAddressesAreFetchedAndAnswersAreCapped) {
    document_testing::ScratchDirectory directory;
    WelcomeImageCache cache(http, directory.file("cache"));
    http.answer(200, "PNGDATA");
    for (const char* refused : {"file:///etc/passwd", "ftp://img.test/a.png", "javascript:alert(1)", ""}) {
        EXPECT_FALSE(awaitTask(executor, cache.fetch(refused)).has_value()) << refused;
    }
    // The empty request list shows that the four addresses were turned down before a request was
    // made, not by a failed download.
    EXPECT_TRUE(http.requests.empty());
    // The upper-case scheme shows that the check of the address ignores case.
    const auto path = awaitTask(executor, cache.fetch("HTTPS://img.test/a.png"));
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(document_testing::readAll(*path), "PNGDATA");
    EXPECT_EQ(http.requests.back().maxResponseBytes, WelcomeBackgroundSync::maxImageBytes);
    // Served from the cache the second time.
    awaitTask(executor, cache.fetch("HTTPS://img.test/a.png"));
    EXPECT_EQ(http.requests.size(), 1u);
    // An error status gives no path, even though the answer has a body.
    http.answer(404, "missing");
    EXPECT_FALSE(awaitTask(executor, cache.fetch("http://img.test/missing.png")).has_value());
}

}  // namespace
}  // namespace morvalen
