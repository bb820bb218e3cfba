// The Additio CSV importer: decode, recognise, parse the roster sections and build, as a conversion does.
#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "services/additio_converter_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvalen;
    const std::string bytes = fuzz::bytesOf(data, size);
    fuzz::refusedOrRead([&] {
        nlohmann::ordered_json envelope;
        (void)AdditioConverterService::convertBytes(bytes, "fuzz.csv", envelope);
    });
    return 0;
}
