// The document reader: the text of a saved document or back-up (size, nesting and element caps),
// then its envelope's metadata and school, as opening a document reads them.
#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "persistence/document_contents.h"
#include "persistence/document_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvalen;
    const std::string text = fuzz::bytesOf(data, size);
    fuzz::refusedOrRead([&] {
        TreeExtent extent;
        const nlohmann::ordered_json document = parseDocumentText(text, extent);
        if (!document.is_object()) return;
        fuzz::refusedOrRead([&] { (void)DocumentContents::readMetadata(document, DocumentMetadata::WallTime{}); });
        (void)DocumentContents::readSchool(document, extent);
    });
    return 0;
}
