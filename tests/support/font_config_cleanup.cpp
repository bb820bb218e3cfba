// Fontconfig keeps the default configuration (loaded the first time fonts are looked up) for the
// life of the process, and it stores its character sets by offset, which LeakSanitizer cannot
// follow: without this the export tests would each end with a leak report that is not one.

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

class FontConfigCleanup : public ::testing::Environment {
public:
    void TearDown() override { FcFini(); }
};

[[maybe_unused]] ::testing::Environment* const fontConfigCleanup =
    ::testing::AddGlobalTestEnvironment(new FontConfigCleanup);

}  // namespace
