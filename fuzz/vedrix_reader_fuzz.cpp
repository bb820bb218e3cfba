// The Vedrix importer: the XML inside a capped ZIP archive, or the XML itself, read into a school, as a conversion
// does.
#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "services/vedrix_converter_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvalen;
    const std::string bytes = fuzz::bytesOf(data, size);
    fuzz::refusedOrRead([&] { (void)VedrixConverterService::convertBytes(bytes); });
    return 0;
}
