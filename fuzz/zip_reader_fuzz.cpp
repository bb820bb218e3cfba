// The capped ZIP reader (XLSX workbooks, Vedrix archives): opening checks the entry count and
// declared sizes, reading checks the inflated bytes again.
#include "archive/capped_zip_reader.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvalen;
    const std::string bytes = fuzz::bytesOf(data, size);
    fuzz::refusedOrRead([&] {
        // Small caps, so that a lie about sizes is reached within the fuzzer's memory limit.
        auto reader = CappedZipReader::open(bytes, ZipCaps{1000, std::uint64_t{8} << 20, std::uint64_t{32} << 20});
        if (!reader) return;
        for (std::size_t index = 0; index < reader->names().size(); ++index) {
            fuzz::refusedOrRead([&] { (void)reader->read(index); });
        }
    });
    return 0;
}
