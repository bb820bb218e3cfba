// The FET importer: recognise, parse and build the school, as a conversion does.
#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "services/fet_converter_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvalen;
    const std::string text = fuzz::bytesOf(data, size);
    fuzz::refusedOrRead([&] {
        nlohmann::ordered_json envelope;
        (void)FetConverterService::convertText(text, "fuzz.fet", envelope);
    });
    return 0;
}
