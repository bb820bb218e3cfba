// The strict XML reader every XML importer and the XLSX reader use: its pre-scan caps and
// libxml2 under them; then a walk over what it built, as the importers walk it.
#include "fuzz_input.h"
#include "xml/strict_xml.h"

namespace {

std::size_t visit(const xmlNode* element, int depth) {
    std::size_t seen = morvalen::xml::rawText(element).size() + morvalen::xml::attributeOr(element, "id").size();
    if (depth > 64) return seen;
    for (const xmlNode* child : morvalen::xml::childElements(element)) seen += visit(child, depth + 1);
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvalen;
    const std::string text = fuzz::bytesOf(data, size);
    fuzz::refusedOrRead([&] {
        const XmlDocument document = parseStrictXml(text);
        if (const xmlNode* root = document.root()) (void)visit(root, 0);
    });
    return 0;
}
