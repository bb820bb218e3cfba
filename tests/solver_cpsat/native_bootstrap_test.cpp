/*
 * Exercises how the program finds its native solver library on disk and registers it as an engine.
 * Each test gets a throwaway install tree under the temp folder and a platform whose executable
 * path points into it, so the lookup sees just the files the test puts there. Path resolution is
 * tested alone first; then registration runs end to end, against a fake loader for scripted
 * outcomes and against the real dynamic loader for a garbage file and, when the build supplies
 * one, the real library. Results are read from the captured log lines and from whether the
 * selector ends up with an engine.
 */
#include "solver_cpsat/native_bootstrap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "solver_cpsat/cpsat_engine.h"
#include "solver_cpsat/fake_native_library.h"
#include "solver_cpsat/ffi_executor.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using testing::fakeSolver;

// A program installed at <root>/app/bin/morvalen_timetable, with library copies where a case puts them.
class NativeBootstrapTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::resetFakeSolver();
        // The test name is part of the folder name, so cases running side by side in separate
        // processes do not delete each other's files.
        root = fs::temp_directory_path() /
               ("mv_bootstrap_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A tree left by an aborted run could still hold a library file and change what the lookup
        // finds.
        fs::remove_all(root);
        fs::create_directories(bin() / "lib");
        fs::create_directories(root / "app" / "Frameworks");
    }
    void TearDown() override {
        fs::remove_all(root);
        testing::resetFakeSolver();
    }

    fs::path bin() const { return root / "app" / "bin"; }
    static void touch(const fs::path& path, const std::string& content = "not a library") {
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before the lookup runs.
        std::ofstream(path) << content;
    }
    NativeBootstrapPlatform platform() const {
        NativeBootstrapPlatform p = NativeBootstrapPlatform::system();
        const std::string exe = (bin() / "morvalen_timetable").string();
        // The path is captured by value because the lambda outlives this function. No file is
        // created there: the path just anchors the search.
        p.executablePath = [exe] { return exe; };
        return p;
    }

    fs::path root;
};

TEST_F(NativeBootstrapTest, FindsTheFirstCandidateThatIsAFile) {
    const std::string frameworks = (root / "app" / "Frameworks" / "libmvsolver.so").string();
    const std::string beside = (bin() / "libmvsolver.so").string();
    const std::string inLib = (bin() / "lib" / "libmvsolver.so").string();

    EXPECT_EQ(_resolveLibraryPath(platform()), std::nullopt);
    // A folder of that name is no library.
    fs::create_directories(inLib);
    EXPECT_EQ(_resolveLibraryPath(platform()), std::nullopt);
    fs::remove(inLib);

    // Files are added from the lowest priority to the highest and none is taken away, so each step
    // shows the new file winning over those already there.
    touch(inLib);
    EXPECT_EQ(_resolveLibraryPath(platform()), inLib);
    touch(beside);
    EXPECT_EQ(_resolveLibraryPath(platform()), beside);
    touch(frameworks);
    EXPECT_EQ(_resolveLibraryPath(platform()), frameworks);

    auto broken = platform();
    // All three candidates exist by now, so the empty result can come only from the failed path
    // query, whose exception must not escape.
    broken.executablePath = []() -> std::string { throw std::runtime_error("no /proc"); };
    EXPECT_EQ(_resolveLibraryPath(broken), std::nullopt);
}

TEST_F(NativeBootstrapTest, RegistrationLogsWhatItFound) {
    const auto loader = std::make_shared<testing::FakeNativeLoader>();
    const std::string path = (bin() / "libmvsolver.so").string();
    struct Case {
        const char* name;
        bool present;
        std::set<std::string> missing;
        std::string version;
        std::vector<std::string> lines;
        bool registered;
    };
    const std::vector<Case> cases = {
        {"absent", false, {}, "v", {"[CPSAT] no native library found — classic engine only"}, false},
        {"loaded",
         true,
         {},
         "mvsolver 0.1 (test)",
         {"[CPSAT] native shim loaded: mvsolver 0.1 (test) (" + path + ")",
          "[CPSAT] native engine registered: " + path},
         true},
        {"no version symbol",
         true,
         {"mvsolver_version"},
         "v",
         {"[CPSAT] native shim unavailable (" + path + "): undefined symbol: mvsolver_version"},
         false},
        {"unreadable version",
         true,
         {},
         "bad \xff text",
         {"[CPSAT] native shim unavailable (" + path + "): mvsolver_version is not UTF-8 text"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake's settings are global: without the reset, one case's missing symbol or version
        // would leak into the next.
        testing::resetFakeSolver();
        fakeSolver().missingSymbols = c.missing;
        fakeSolver().version = c.version;
        if (c.present)
            touch(path);
        else
            fs::remove(path);

        SolverEngineSelector selector;
        LogCapture log;
        registerNativeCpSat(platform(), loader, selector);
        EXPECT_EQ(log.lines(), c.lines);
        // Stops here on a mismatch, because the block below reads the selector's executor.
        ASSERT_EQ(selector.engine().has_value(), c.registered);
        if (c.registered) {
            const auto* ffi = dynamic_cast<const FfiCpSatExecutor*>(selector.executor().get());
            ASSERT_NE(ffi, nullptr);
            EXPECT_EQ(ffi->libraryPath(), path);
            EXPECT_EQ(ffi->name(), "ffi");
        }
    }
}

TEST_F(NativeBootstrapTest, AFileThatIsNoLibraryIsRejectedByTheDynamicLoader) {
    const std::string path = (bin() / "lib" / "libmvsolver.so").string();
    touch(path, "garbage, not an ELF file");
    SolverEngineSelector selector;
    LogCapture log;
    registerNativeCpSat(platform(), NativeLoader::dynamicLoader(), selector);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("[CPSAT] native shim unavailable (" + path + "): ")) << log.lines()[0];
    // The reason comes from the platform's loader and its wording varies, so the test asks only
    // that some text follows the prefix.
    EXPECT_GT(log.lines()[0].size(), ("[CPSAT] native shim unavailable (" + path + "): ").size());
    EXPECT_FALSE(selector.engine());
}

#ifdef MV_SOLVER_LIBRARY
TEST_F(NativeBootstrapTest, OurSolverLibraryBesideTheProgramIsLoadedAndRegistered) {
    const std::string path = (bin() / "libmvsolver.so").string();
    // A link, not a copy: a second copy of the library in one process would clash with the first.
    fs::create_symlink(MV_SOLVER_LIBRARY, path);
    SolverEngineSelector selector;
    LogCapture log;
    registerNativeCpSat(platform(), NativeLoader::dynamicLoader(), selector);
    ASSERT_EQ(log.lines().size(), 2u) << log.lines()[0];
    EXPECT_TRUE(log.lines()[0].starts_with("[CPSAT] native shim loaded: ")) << log.lines()[0];
    // The logged path is that of the link beside the program, not of its target.
    EXPECT_TRUE(log.lines()[0].ends_with(" (" + path + ")"));
    EXPECT_EQ(log.lines()[1], "[CPSAT] native engine registered: " + path);
    EXPECT_TRUE(selector.engine());
}
#endif

}  // namespace
}  // namespace morvalen
