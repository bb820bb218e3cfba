#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

#include "exceptions/errors.h"

namespace morvalen {

// The XML of a file could not be read: not well formed, or a construct we refuse to parse.
class XmlFormatError : public FormatError {
public:
    using FormatError::FormatError;
};

// The text declares entities: refused whatever else it holds, so no expansion (a billion laughs,
// an external entity) can be smuggled in. A repaired retry never turns a refusal into success.
class XmlRefusedError : public XmlFormatError {
public:
    using XmlFormatError::XmlFormatError;
};

// One parsed document; owns the libxml tree.
class XmlDocument {
public:
    struct Free {
        void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
    };
    explicit XmlDocument(std::unique_ptr<xmlDoc, Free> doc) : _doc(std::move(doc)) {}
    // The root element, or nullptr when the document has none.
    const xmlNode* root() const { return xmlDocGetRootElement(_doc.get()); }

private:
    std::unique_ptr<xmlDoc, Free> _doc;
};

// Parses UTF-8 text strictly: no network, no DTD loading, no entity substitution (the five
// predefined entities and character references are resolved). Throws XmlRefusedError when the
// text declares an entity (checked while parsing, before any reference could expand), and
// XmlFormatError "XML parse error at line N: …" when it is not well formed, and
// "XML parse error at line N: element <name> has more than 512 attributes" (or "more than 32
// namespace declarations", or "the document declares more than 1024 namespaces") before parsing a
// text with such an element: the parser's tests of repeated attributes and namespaces grow with the
// square of their number.
XmlDocument parseStrictXml(std::string_view text);

// More attributes than any file of the formats we read puts on one element.
inline constexpr std::size_t maxXmlAttributesPerElement = 512;
// More namespace declarations than any file of those formats puts on one element, and in all.
inline constexpr std::size_t maxXmlNamespacesPerElement = 32;
inline constexpr std::size_t maxXmlNamespaces = 1024;

namespace xml {

std::string_view nameOf(const xmlNode* node);
bool isElement(const xmlNode* node, std::string_view name);
// Direct child elements of that name, in document order.
std::vector<const xmlNode*> children(const xmlNode* element, std::string_view name);
// Every direct child element.
std::vector<const xmlNode*> childElements(const xmlNode* element);
const xmlNode* firstChild(const xmlNode* element, std::string_view name);
// Elements of that name anywhere below the element (not the element itself), in document order.
std::vector<const xmlNode*> descendants(const xmlNode* element, std::string_view name);
const xmlNode* firstDescendant(const xmlNode* element, std::string_view name);
// All text and CDATA below the element at any depth, joined in document order; "" for none.
std::string rawText(const xmlNode* element);
// The attribute's value, or none when the element lacks it.
std::optional<std::string> attribute(const xmlNode* element, std::string_view name);
// The attribute's value, "" when missing.
std::string attributeOr(const xmlNode* element, std::string_view name, std::string_view fallback = {});

}  // namespace xml

}  // namespace morvalen
