// The program as scripts and tests start it: a random port, printed on standard output.

#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace {

// The child's standard output is a pipe, so the line the program prints tells the test which port
// to connect to. SIGTERM then has to end the program with exit status 0, not by the signal itself.
TEST(BackendProgram, PrintsItsRandomPortServesAndStopsOnSigterm) {
    std::string pattern = (std::filesystem::temp_directory_path() / "mv_backend_program_XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string database = folder + "/backend.sqlite";
        execl(MV_BACKEND_PROGRAM, MV_BACKEND_PROGRAM, "--port", "0", "--database", database.c_str(), "--cert",
              MV_TEST_SERVER_CERT, "--key", MV_TEST_SERVER_KEY, static_cast<char*>(nullptr));
        // Reached when execl fails; _exit leaves without running the test runner's exit handlers
        // in the child.
        _exit(127);
    }
    // While the parent still held this write end, fgets would wait for ever if the child ended
    // without printing.
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[256] = {};
    const bool gotLine = std::fgets(line, sizeof line, stream) != nullptr;
    std::smatch match;
    const std::string text = line;
    const bool matched = std::regex_search(
        text, match, std::regex(R"(^morvalen_backend listening on https://127\.0\.0\.1:(\d+)/dev/v1\n$)"));
    if (gotLine && matched) {
        httplib::SSLClient client("127.0.0.1", std::stoi(match[1]));
        client.set_ca_cert_path(MV_TEST_CA_FILE);
        client.enable_server_certificate_verification(true);
        const auto reply = client.Get("/latest/version.json");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        // This request carries no token, so the profile has to answer 401.
        const auto refused = client.Get("/dev/v1/auth/profile");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 401);
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    std::fclose(stream);
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(gotLine && matched) << text;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
