// The desktop runner as the user starts it: a copy of the real program beside a stand-in for the
// application library (or none), in the test's display.

#include <gtkmm.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

// After gtkmm: Xlib defines None, Bool, Status and Success as macros, taken back below so the
// files compiled after this one in a batch keep their own names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef Status
#undef Success
#undef Always

namespace morvalen {
namespace {

namespace fs = std::filesystem;

struct RunnerRun {
    int status = -1;
    std::string output;  // standard output and error
    std::string probe;   // what the stand-in library was handed
};

// The runner copied into its own folder, with the probe as lib/libtimetable_app.so when asked.
class DesktopRunnerUiTest : public ::testing::Test {
protected:
    fs::path folder = fs::temp_directory_path() / ("mv-runner-" + std::to_string(::getpid()));

    void SetUp() override {
        fs::create_directories(folder);
        fs::copy_file(fs::path(MV_BUILD_DIR) / "morvalen_timetable", folder / "morvalen_timetable");
    }
    void TearDown() override { fs::remove_all(folder); }

    void withProbeLibrary() {
        fs::create_directories(folder / "lib");
        fs::copy_file(fs::path(MV_BUILD_DIR) / "tests" / "runner_probe" / "librunner_probe_library.so",
                      folder / "lib" / "libtimetable_app.so");
    }

    RunnerRun run(const std::string& arguments, const std::string& environment = "") {
        RunnerRun result;
        const fs::path probe = folder / "probe.txt";
        const std::string command = environment + " MV_RUNNER_PROBE_OUT='" + probe.string() + "' '" +
                                    (folder / "morvalen_timetable").string() + "' " + arguments + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return result;
        std::array<char, 512> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) result.output += buffer.data();
        const int raw = ::pclose(pipe);
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(probe);
        std::stringstream text;
        text << in.rdbuf();
        result.probe = text.str();
        return result;
    }
};

TEST_F(DesktopRunnerUiTest, ArgumentsAfterTheProgramNameReachTheLibraryAndTheWindowWaitsForIt) {
    withProbeLibrary();
    const auto withArguments = run("--first 'two words' ünï");
    EXPECT_EQ(withArguments.status, 0) << withArguments.output;
    // Xvfb has no window manager: not GNOME Shell, so the plain title.
    EXPECT_EQ(withArguments.probe,
              "argument --first\nargument two words\nargument ünï\n"
              "plain title \"morvalen_timetable\"\nwindow shown 0\n")
        << withArguments.output;

    const auto without = run("");
    EXPECT_EQ(without.status, 0) << without.output;
    EXPECT_EQ(without.probe, "plain title \"morvalen_timetable\"\nwindow shown 0\n");
}

TEST_F(DesktopRunnerUiTest, UnderGnomeShellTheWindowGetsAHeaderBarWithItsCloseButton) {
    withProbeLibrary();
    // A window manager announces itself on the root window (EWMH); here one that says it is
    // GNOME Shell, for as long as the run lasts.
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    const Window root = DefaultRootWindow(display);
    const Window check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (const Window target : {root, check}) {
        XChangeProperty(display, target, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    }
    const std::string shell = "GNOME Shell";
    XChangeProperty(display, check, name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(shell.data()), static_cast<int>(shell.size()));
    XSync(display, False);

    const auto result = run("");

    XDeleteProperty(display, root, supporting);
    XDestroyWindow(display, check);
    XSync(display, False);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.probe, "header bar \"morvalen_timetable\" close button 1\nwindow shown 0\n") << result.output;
}

TEST_F(DesktopRunnerUiTest, WithoutTheApplicationLibraryTheProgramEndsWithStatusOneAndNoWindow) {
    const auto result = run("");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(
        result.output.find("Cannot load the application library " + (folder / "lib").string() + "/libtimetable_app.so"),
        std::string::npos)
        << result.output;
    EXPECT_TRUE(result.probe.empty()) << "the application was never entered";
}

TEST_F(DesktopRunnerUiTest, ARefusedRegistrationEndsTheProgramWithStatusOneAndNoWindow) {
    withProbeLibrary();
    const fs::path refusal = fs::path(MV_BUILD_DIR) / "tests" / "runner_probe" / "libregister_refusal_library.so";
    ASSERT_TRUE(fs::exists(refusal));
    const auto result = run("--first", "LD_PRELOAD='" + refusal.string() + "'");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("Failed to register: the session refused the application"), std::string::npos)
        << result.output;
    EXPECT_TRUE(result.probe.empty()) << "the application was never entered: " << result.probe;
}

}  // namespace
}  // namespace morvalen
