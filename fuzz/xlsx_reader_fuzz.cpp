// The XLSX reader (capped ZIP, strict XML sheets) and the template importer after it, as a conversion does.
#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "services/excel_template_converter_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvalen;
    const std::string bytes = fuzz::bytesOf(data, size);
    fuzz::refusedOrRead([&] {
        nlohmann::ordered_json envelope;
        (void)ExcelTemplateConverterService::convertBytes(bytes, "fuzz.xlsx", envelope);
    });
    return 0;
}
