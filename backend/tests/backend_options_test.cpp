/*
 * Checks parseBackendOptions on plain argument lists: first the values and defaults it yields,
 * then the input it refuses with std::invalid_argument. The lists hold no program name, just as
 * main passes the arguments after argv[0].
 */
#include "backend_options.h"

#include <gtest/gtest.h>

namespace morvalen::backend {
namespace {

TEST(BackendOptions, ReadsEveryOption) {
    // --require-enrolment stands alone, while the other options here take the next item as their
    // value. The Google issuer comes with a key file because an issuer alone is refused, as the
    // next test shows.
    const auto o = parseBackendOptions({"--port",
                                        "0",
                                        "--prefix",
                                        "/dev/v1/",
                                        "--database",
                                        "db.sqlite",
                                        "--cert",
                                        "c.pem",
                                        "--key",
                                        "k.pem",
                                        "--require-enrolment",
                                        "--admin",
                                        "a@x.test",
                                        "--admin",
                                        "b@x.test",
                                        "--token-lifetime",
                                        "3600",
                                        "--google-issuer",
                                        "https://issuer.test",
                                        "--google-key-file",
                                        "g.key",
                                        "--welcome-image",
                                        "https://img.test/1.jpg",
                                        "--latest-version",
                                        "1.2.3"});
    EXPECT_EQ(o.port, 0);
    // The trailing slash is cut from "/dev/v1/".
    EXPECT_EQ(o.pathPrefix, "/dev/v1");
    EXPECT_EQ(o.databasePath, "db.sqlite");
    EXPECT_EQ(o.certificatePath, "c.pem");
    EXPECT_EQ(o.privateKeyPath, "k.pem");
    EXPECT_TRUE(o.enrolmentRequired);
    // Repeating --admin appends to the list and keeps the order given.
    EXPECT_EQ(o.adminEmails, (std::vector<std::string>{"a@x.test", "b@x.test"}));
    EXPECT_EQ(o.tokenLifetimeSeconds, 3600);
    EXPECT_EQ(o.googleIssuer, "https://issuer.test");
    EXPECT_EQ(o.googleKeyFile, "g.key");
    EXPECT_EQ(o.welcomeImages, std::vector<std::string>{"https://img.test/1.jpg"});
    EXPECT_EQ(o.latestVersion, "1.2.3");

    // An empty list parses although it names no certificate or key; main fills in its defaults
    // afterwards and demands both there.
    const auto defaults = parseBackendOptions({});
    EXPECT_EQ(defaults.port, 47810);
    EXPECT_EQ(defaults.pathPrefix, "/dev/v1");
    EXPECT_FALSE(defaults.enrolmentRequired);
}

TEST(BackendOptions, RefusesWhatItCannotUse) {
    // The rows are a missing value, a port one above the highest (65535), digits followed by stray
    // text, a token lifetime of 10 seconds, a prefix without its leading slash, an unknown option,
    // and a Google issuer without its key file.
    const std::vector<std::vector<std::string>> bad = {
        {"--port"},
        {"--port", "65536"},
        {"--port", "80x"},
        {"--token-lifetime", "10"},
        {"--prefix", "dev"},
        {"--verbose"},
        {"--google-issuer", "https://issuer.test"},
    };
    for (const auto& arguments : bad) {
        EXPECT_THROW(parseBackendOptions(arguments), std::invalid_argument) << arguments[0];
    }
}

}  // namespace
}  // namespace morvalen::backend
