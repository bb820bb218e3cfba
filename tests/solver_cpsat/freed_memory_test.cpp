#include "utils/freed_memory.h"

#include <cstddef>
#include <memory>

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace morvalen {
namespace {

using Mallctl = int (*)(const char*, void*, std::size_t*, void*, std::size_t);

// A large model's memory goes back to the system before the native solve: the request names a
// control the allocator knows, or nothing is given back.
TEST(FreedMemory, GoesBackThroughTheAllocatorThisProcessRunsOn) {
    {
        const auto large = std::make_unique_for_overwrite<char[]>(std::size_t{64} << 20);
        large[0] = 1;
    }
    EXPECT_TRUE(returnFreedMemoryToSystem());
}

#ifdef MV_RUNS_ON_JEMALLOC
// The tests run on the program's allocator with the program's settings: huge pages for the arenas.
TEST(FreedMemory, TheProgramsAllocatorRunsWithItsSettings) {
    const auto control = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"));
    ASSERT_NE(control, nullptr) << "not linked with jemalloc";
    const char* thp = nullptr;
    std::size_t size = sizeof(thp);
    ASSERT_EQ(control("opt.thp", static_cast<void*>(&thp), &size, nullptr, 0), 0);
    EXPECT_STREQ(thp, "always");
}
#endif

}  // namespace
}  // namespace morvalen
