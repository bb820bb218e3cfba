// The Penalara GHC importer: decode, repair bare ampersands, parse the XML and build the school, as a conversion does.
#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "services/penalara_converter_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvalen;
    const std::string bytes = fuzz::bytesOf(data, size);
    fuzz::refusedOrRead([&] { (void)PenalaraConverterService::convertBytes(bytes); });
    return 0;
}
