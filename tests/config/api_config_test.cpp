/*
 * Checks which backend address is chosen and how a host is cut out of a URL.
 */
#include "config/api_config.h"

#include <gtest/gtest.h>

#include "generated/backend_settings.h"

namespace morvalen {
namespace {

TEST(ApiConfigTest, UsesProductionWhenConfiguredElseTheLocalStandIn) {
    const std::string prod = MV_BACKEND_PROD_URL;
    EXPECT_EQ(apiConfig().at("dev"), "https://127.0.0.1:47810/dev/v1");
    EXPECT_EQ(apiConfig().contains("prod"), !prod.empty());
    EXPECT_EQ(apiBaseUrl(), prod.empty() ? apiConfig().at("dev") : prod);
    EXPECT_EQ(solverAdminBaseUrl(), apiBaseUrl());

    // The override also moves the solver address. It outlives the call, so the test clears it and
    // checks that the configured address is back.
    setApiBaseUrlForTesting("https://127.0.0.1:5555/v1");
    EXPECT_EQ(apiBaseUrl(), "https://127.0.0.1:5555/v1");
    EXPECT_EQ(solverAdminBaseUrl(), "https://127.0.0.1:5555/v1");
    setApiBaseUrlForTesting("");
    EXPECT_EQ(apiBaseUrl(), prod.empty() ? apiConfig().at("dev") : prod);
}

// User, port, path, query and IPv6 brackets are dropped; without a scheme or a host the result is
// nullopt.
TEST(ApiConfigTest, FindsTheHostOfAUrl) {
    EXPECT_EQ(hostOfUrl("https://127.0.0.1:47810/dev/v1"), "127.0.0.1");
    EXPECT_EQ(hostOfUrl("https://api.example.org/v1"), "api.example.org");
    EXPECT_EQ(hostOfUrl("https://[::1]:8443/v1"), "::1");
    EXPECT_EQ(hostOfUrl("https://user@host.example:1/x?y"), "host.example");
    EXPECT_EQ(hostOfUrl("no url"), std::nullopt);
    EXPECT_EQ(hostOfUrl("https:///v1"), std::nullopt);
}

}  // namespace
}  // namespace morvalen
