// The aSc XML importer: decode by the declared character set, recognise, parse (again with bare ampersands escaped) and
// build, as a conversion does.
#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "services/asc_converter_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvalen;
    const std::string bytes = fuzz::bytesOf(data, size);
    fuzz::refusedOrRead([&] {
        nlohmann::ordered_json envelope;
        (void)AscConverterService::convertBytes(bytes, "fuzz.xml", envelope);
    });
    return 0;
}
