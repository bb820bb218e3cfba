// The desktop program as a user starts it: the runner with lib/ and assets/ beside it.

#include <gtest/gtest.h>

// Before Xlib, whose macros (Success, Status, None) would clash with theirs.
#include "services/auth/auth_state.h"
#include "services/auth/encrypted_file_token_store.h"
#include "support/local_backend.h"

// After the test framework: Xlib defines None, Bool and Status as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// POSIX has the program declare environ itself; startProgram() copies the test's own environment
// from it.
extern char** environ;

namespace morvalen {
namespace {

using namespace std::chrono_literals;

// One started program with the read end of its standard error. pid is back at -1 once the exit
// status has been collected, so the destructor stops and reaps a child that is still running and
// leaves a finished one alone.
struct Program {
    pid_t pid = -1;
    int errorPipe = -1;
    std::string errorText;

    // Does not wait: the pipe is non-blocking, so read gives -1 when it is empty for now and 0
    // when the writers are gone, and both end the loop. Call it repeatedly, since errorText holds
    // just what was read so far.
    void readErrors() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(errorPipe, buffer, sizeof buffer);
            if (n <= 0) break;
            errorText.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // The exit status, or none when it is still running after the wait.
    std::optional<int> waitForExit(std::chrono::milliseconds limit) {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < giveUp) {
            int status = 0;
            // The pipe has to be emptied while waiting: once it is full the program would block in
            // its next write and never end.
            readErrors();
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                // Picks up what was written between the read above and the exit, such as a last
                // error message.
                readErrors();
                pid = -1;
                // A signal is reported as a shell does: SIGTERM, 15, gives 143, which no test can
                // mistake for 0 or 1.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }
    ~Program() {
        // With pid at -1, kill would reach every process the user may signal, so the guard must
        // stay.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (errorPipe >= 0) ::close(errorPipe);
    }
};

// Fills program instead of returning it, because the ASSERT macros need a function that returns
// void. home becomes the child's HOME, and extraEnvironment is added last.
void startProgram(Program& program, const std::string& path, const std::vector<std::string>& arguments,
                  const std::string& home, const std::vector<std::string>& extraEnvironment = {}) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<std::string> environment;
    // The named variables are taken out first, because a name listed twice has no defined winner.
    // Without the XDG variables the program falls back to folders under HOME, and it gets a local
    // back-end address just when the caller passes one, not from the test's own environment.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
            entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0 &&
            entry.rfind("MORVALEN_LOCAL_BACKEND_URL=", 0) != 0)
            environment.push_back(entry);
    }
    environment.push_back("HOME=" + home);
    // No keyring: the token lives in the encrypted file store under HOME.
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent");
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    // envp points into the strings, so environment must not change from here until the spawn; the
    // same holds for all and argv.
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all{path};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&program.pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    // The parent's write end is closed next, since an open one would keep the pipe from ever
    // reporting its end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    program.errorPipe = pipeEnds[0];
}

struct XWindowInfo {
    Window id = 0;
    int width = 0, height = 0;
    bool mapped = false;
    std::string title;
    int minWidth = 0, minHeight = 0;
};

std::string utf8Title(Display* display, Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::string title;
    // The length counts 32-bit units, so up to 4096 bytes are read. Success also covers a property
    // that is not there, with data left null, and the title then stays empty.
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

std::optional<unsigned long> pidOf(Display* display, Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
            Success ||
        data == nullptr) {
        return std::nullopt;
    }
    // Xlib hands out 32-bit items as an array of long, whatever the size of long, hence the cast.
    // A count other than 1 gives 0, which is no started program's pid.
    const unsigned long pid = count == 1 ? *reinterpret_cast<unsigned long*>(data) : 0;
    XFree(data);
    return pid;
}

// The program's top-level window that is on screen, if any.
std::optional<XWindowInfo> findWindow(Display* display, pid_t pid) {
    Window root = DefaultRootWindow(display), parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::optional<XWindowInfo> found;
    // Just the root's direct children are looked at: under a window manager that puts windows into
    // frames, the program's own lies one level deeper and is not found.
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i) {
        if (pidOf(display, children[i]) != static_cast<unsigned long>(pid)) continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        XWindowInfo info;
        info.id = children[i];
        info.width = attributes.width;
        info.height = attributes.height;
        info.mapped = true;
        info.title = utf8Title(display, children[i]);
        XSizeHints hints;
        long supplied = 0;
        if (XGetWMNormalHints(display, children[i], &hints, &supplied) && (hints.flags & PMinSize)) {
            info.minWidth = hints.min_width;
            info.minHeight = hints.min_height;
        }
        // Without a break the last match wins; XQueryTree lists children from bottom to top, so
        // that is the program's topmost window.
        found = info;
    }
    if (children) XFree(children);
    return found;
}

struct WholeProgramTest : ::testing::Test {
    std::filesystem::path home = std::filesystem::temp_directory_path() / ("mv-whole-" + std::to_string(::getpid()));
    Display* display = nullptr;
    WholeProgramTest() {
        std::filesystem::create_directories(home);
        // Null when no X server can be reached, which is why the tests that need windows assert it
        // first.
        display = XOpenDisplay(nullptr);
    }
    ~WholeProgramTest() override {
        if (display) XCloseDisplay(display);
        // A test's Program is a local, destroyed before the fixture, so the child has ended before
        // its home is removed.
        std::filesystem::remove_all(home);
    }
};

TEST_F(WholeProgramTest, TheWindowAppearsAfterTheSplashAtEightyPercentAndArgumentsArriveUnchanged) {
    ASSERT_NE(display, nullptr);
    Program program;
    startProgram(program, (std::filesystem::path(MV_BUILD_DIR) / "morvalen_timetable").string(), {"first", "two words"},
                 home.string());
    std::optional<XWindowInfo> window;
    const auto started = std::chrono::steady_clock::now();
    const auto giveUp = started + 40s;
    bool sawSplashSize = false;
    while (std::chrono::steady_clock::now() < giveUp) {
        window = findWindow(display, program.pid);
        if (window && window->width == 800 && window->height == 600) sawSplashSize = true;
        // 80 % of 1920 x 1080 is 1536 x 864, so the test needs a display of that size.
        if (window && window->width == 1536 && window->height == 864) break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(window.has_value()) << program.errorText;
    // A figure for the record, not a check: start to the root at its final size.
    std::fprintf(
        stderr, "whole program: root at final size %lld ms after the start\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
    EXPECT_TRUE(sawSplashSize);
    EXPECT_EQ(window->width, 1536);
    EXPECT_EQ(window->height, 864);
    EXPECT_EQ(window->minWidth, 800);
    EXPECT_EQ(window->minHeight, 600);
    EXPECT_EQ(window->title, "Morvalen Timetable");
    const std::string shot = (std::filesystem::path(MV_SCREENSHOT_DIR) / "whole-program.png").string();
    std::filesystem::create_directories(MV_SCREENSHOT_DIR);
    const std::string capture = "import -window " + std::to_string(window->id) + " " + shot + " 2>/dev/null";
    if (std::system(capture.c_str()) != 0) {
        std::fprintf(stderr, "no screenshot of the whole program (ImageMagick import missing)\n");
    }

    // The close button: nothing unsaved, so the program ends at once and cleanly.
    XEvent event{};
    // The WM_DELETE_WINDOW message is what a window manager sends for the close button, so the
    // program can run its own closing steps, unlike after a kill. Format 32 means that the fields
    // are read from data.l.
    event.xclient.type = ClientMessage;
    event.xclient.window = window->id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the message goes to the client that created the window.
    XSendEvent(display, window->id, False, NoEventMask, &event);
    // Without the flush the message could stay in Xlib's buffer, as waitForExit() does not touch
    // the display.
    XFlush(display);
    EXPECT_EQ(program.waitForExit(20s), std::optional<int>(0));
    EXPECT_NE(program.errorText.find("Main: entry point received 2 argument(s): [first | two words]"),
              std::string::npos)
        << program.errorText;
}

TEST_F(WholeProgramTest, ASavedValidTokenIsRenewedAtTheBackEndAndTheMainScreenFollowsTheSplash) {
    ASSERT_NE(display, nullptr);
    testing::LocalBackend backend;
    ASSERT_TRUE(backend.start(home));
    const std::string token = backend.signedInToken("ada@alder.test");
    ASSERT_FALSE(token.empty());
    // The store uses the paths the program derives from HOME, and the token has to be written
    // before the start for the program to find it.
    EncryptedFileTokenStore store((home / ".config" / "morvalen-timetable").string(),
                                  (home / ".local" / "share" / "morvalen-timetable" / "token.key").string());
    store.writeNow(AuthState::tokenKey, token);

    Program program;
    startProgram(program, (std::filesystem::path(MV_BUILD_DIR) / "morvalen_timetable").string(), {}, home.string(),
                 {"MORVALEN_LOCAL_BACKEND_URL=" + backend.baseUrl});
    std::optional<XWindowInfo> window;
    const auto giveUp = std::chrono::steady_clock::now() + 40s;
    while (std::chrono::steady_clock::now() < giveUp) {
        // The loop waits for a line of the log, so errorText must be refreshed on each round; the
        // size alone would not say which screen came first.
        program.readErrors();
        window = findWindow(display, program.pid);
        if (window && window->width == 1536 && program.errorText.find("First screen: main") != std::string::npos) break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(window.has_value()) << program.errorText;
    EXPECT_NE(program.errorText.find("Token renewed successfully"), std::string::npos) << program.errorText;
    EXPECT_NE(program.errorText.find("First screen: main"), std::string::npos) << program.errorText;
    EXPECT_EQ(program.errorText.find("First screen: login"), std::string::npos) << program.errorText;
    // The renewed token replaced the saved one.
    const auto saved = store.readNow(AuthState::tokenKey);
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(*saved, token);
    const std::string shot = (std::filesystem::path(MV_SCREENSHOT_DIR) / "whole-program-signed-in.png").string();
    std::filesystem::create_directories(MV_SCREENSHOT_DIR);
    (void)std::system(("import -window " + std::to_string(window->id) + " " + shot + " 2>/dev/null").c_str());

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window->id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window->id, False, NoEventMask, &event);
    XFlush(display);
    EXPECT_EQ(program.waitForExit(20s), std::optional<int>(0));
}

TEST_F(WholeProgramTest, WithoutItsLibraryTheProgramSaysSoAndEndsWithOne) {
    const auto lonely = home / "alone";
    std::filesystem::create_directories(lonely);
    // The runner is copied by itself into an empty folder, so the lib/ folder it needs beside it
    // is missing.
    std::filesystem::copy_file((std::filesystem::path(MV_BUILD_DIR) / "morvalen_timetable").string(),
                               lonely / "morvalen_timetable");
    Program program;
    startProgram(program, (lonely / "morvalen_timetable").string(), {}, home.string());
    EXPECT_EQ(program.waitForExit(20s), std::optional<int>(1));
    EXPECT_NE(program.errorText.find("Cannot load the application library"), std::string::npos) << program.errorText;
}

}  // namespace
}  // namespace morvalen
