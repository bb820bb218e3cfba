/*
 * Turns XML text into a document tree under stricter rules than libxml2 applies by itself, and
 * offers small read-only queries on that tree. parseStrictXml first scans the raw text for too
 * many attributes or namespace declarations, then lets libxml2 parse it with a callback that stops
 * at the first entity declaration, and last looks at the finished tree. Each stage reports by
 * throwing, so a returned document has passed them all. The queries hand out plain pointers into
 * the tree, which hold only while the XmlDocument lives.
 */
#include "xml/strict_xml.h"

#include <algorithm>
#include <limits>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include "utils/text.h"

namespace morvalen {

namespace {

// Frees the parser context alone: libxml2 leaves the parsed document to whoever took it.
struct ContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// Works without an error record too, since a parse can fail without leaving one. libxml2 ends its
// messages with a line break, which the trim removes.
std::string describe(const xmlError* error) {
    if (!error || !error->message) return "XML parse error";
    std::string message = text::trim(error->message);
    return "XML parse error at line " + std::to_string(error->line) + ": " + message;
}

bool declaresEntities(const xmlDoc* doc) {
    // Either subset may be null. General and parameter entities stand in separate tables, so both
    // are looked at.
    for (const xmlDtd* dtd : {doc->intSubset, doc->extSubset}) {
        if (dtd && (dtd->entities || dtd->pentities)) return true;
    }
    return false;
}

constexpr const char* refusedMessage = "XML documents that declare entities are not accepted";

// Stops the parser at the first entity declaration, before anything could reference it.
void refuseEntity(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    // libxml2 passes the parser context itself as the user data, and its _private field holds the
    // address of the flag in parseStrictXml.
    auto* context = static_cast<xmlParserCtxt*>(ctx);
    *static_cast<bool*>(context->_private) = true;
    xmlStopParser(context);
}

// Skips past the first `terminator` at or after `at`; the end of the text when there is none.
std::size_t xmlSkipPast(std::string_view text, std::size_t at, std::string_view terminator) {
    // A start beyond the end finds nothing and also gives the text's size, so callers need not
    // check the offset they add.
    const std::size_t found = text.find(terminator, at);
    return found == std::string_view::npos ? text.size() : found + terminator.size();
}

bool xmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Past a markup declaration of the internal subset (<!ELEMENT …>, <!ATTLIST …>, <!ENTITY …>,
// <!NOTATION …>) that starts at `at`: its quoted literals may hold ">" and "<".
std::size_t xmlSkipDeclaration(std::string_view text, std::size_t at) {
    // Holds the quote character that opened the current literal, or 0 outside one. In <!ATTLIST a
    // b CDATA ">"> the first ">" is passed over and the second ends the declaration.
    char quote = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return text.size();
}

// Past the document type declaration that starts at `at` ("<!DOCTYPE"), read as the parser reads
// it: quoted system and public literals, then an internal subset in brackets whose comments,
// processing instructions and declarations may hold any of "<", ">", "]" and quotes.
std::size_t xmlSkipDoctype(std::string_view text, std::size_t at) {
    // Nine is the length of "<!DOCTYPE".
    std::size_t i = at + 9;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = xmlSkipPast(text, i + 1, std::string_view(&c, 1));
        } else if (c == '>') {
            return i + 1;
        } else if (c == '[') {
            ++i;
            // Only a "]" outside comments, instructions, declarations and literals closes the
            // subset: in [<!--]-->] it is the second one.
            while (i < text.size() && text[i] != ']') {
                const std::string_view rest = text.substr(i);
                if (rest.starts_with("<!--")) {
                    i = xmlSkipPast(text, i + 4, "-->");
                } else if (rest.starts_with("<?")) {
                    i = xmlSkipPast(text, i + 2, "?>");
                } else if (rest.starts_with("<!")) {
                    i = xmlSkipDeclaration(text, i + 2);
                } else if (text[i] == '"' || text[i] == '\'') {
                    i = xmlSkipPast(text, i + 1, text.substr(i, 1));
                } else {
                    ++i;
                }
            }
            ++i;
        } else {
            ++i;
        }
    }
    return text.size();
}

// Matches the default declaration and prefixed ones such as xmlns:p, but not a plain attribute
// whose name merely begins with the same letters.
bool xmlNamespaceDeclaration(std::string_view name) {
    return name == "xmlns" || name.starts_with("xmlns:");
}

// One linear pass over the raw text, read the way the parser reads it, that counts the attributes
// and namespace declarations of every start tag, so an element with an absurd number of them, or a
// text that declares namespaces by the thousand, is refused before the parser spends quadratic
// time on it. Comments, CDATA sections, processing instructions and the document type declaration
// (with its quoted literals and internal subset) are passed over; what is not well formed is left
// for the parser to report.
void refuseAttributeFloods(std::string_view text) {
    std::size_t line = 1;
    std::size_t at = 0;
    std::size_t namespaces = 0;
    auto countLines = [&](std::size_t from, std::size_t to) {
        // The comparison adds 1 for a line break and 0 otherwise.
        for (std::size_t i = from; i < to; ++i) line += text[i] == '\n';
    };
    // Every branch sets next beyond open, so each round moves forward and the pass ends.
    while (at < text.size()) {
        const std::size_t open = text.find('<', at);
        if (open == std::string_view::npos) return;
        countLines(at, open);
        std::size_t next;
        const std::string_view rest = text.substr(open);
        if (rest.starts_with("<!--")) {
            next = xmlSkipPast(text, open + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            next = xmlSkipPast(text, open + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            next = xmlSkipPast(text, open + 2, "?>");
        } else if (rest.starts_with("<!DOCTYPE")) {
            next = xmlSkipDoctype(text, open);
        } else if (rest.starts_with("<!") || rest.starts_with("</")) {
            next = xmlSkipPast(text, open + 2, ">");
        } else {
            // A start tag: "=" outside quoted values separates each attribute from its value; the
            // name before it tells a namespace declaration.
            std::size_t attributes = 0;
            std::size_t declarations = 0;
            std::size_t nameStart = open + 1;
            std::size_t nameEnd = open + 1;
            bool inName = true;
            char quote = 0;
            // The line named is that of the tag's "<", as the breaks inside the tag are counted
            // only after it has been read. The element's name is cut to 64 bytes to keep the
            // message short.
            const auto refuse = [&](const std::string& what) {
                const std::size_t elementEnd = text.find_first_of(" \t\r\n/>", open + 1);
                const std::string element(text.substr(open + 1, std::min(elementEnd, text.size()) - open - 1));
                throw XmlFormatError("XML parse error at line " + std::to_string(line) + ": element <" +
                                     element.substr(0, 64) + "> has more than " + what);
            };
            next = open + 1;
            while (next < text.size()) {
                const std::size_t here = next;
                const char c = text[next++];
                // Inside a value only the matching quote counts, so a "=" or ">" there neither
                // adds an attribute nor ends the tag.
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                    inName = false;
                } else if (c == '=') {
                    inName = false;
                    // Exactly the maximum still passes; the next one is refused. Namespace
                    // declarations count as attributes too: <a x="1" xmlns:p="u"> gives two
                    // attributes and one declaration.
                    if (++attributes > maxXmlAttributesPerElement) {
                        refuse(std::to_string(maxXmlAttributesPerElement) + " attributes");
                    }
                    if (xmlNamespaceDeclaration(text.substr(nameStart, nameEnd - nameStart))) {
                        if (++declarations > maxXmlNamespacesPerElement) {
                            refuse(std::to_string(maxXmlNamespacesPerElement) + " namespace declarations");
                        }
                        // This total runs over the whole text and is not lowered when an element
                        // closes.
                        if (++namespaces > maxXmlNamespaces) {
                            throw XmlFormatError("XML parse error at line " + std::to_string(line) +
                                                 ": the document declares more than " +
                                                 std::to_string(maxXmlNamespaces) + " namespaces");
                        }
                    }
                } else if (c == '>') {
                    break;
                } else if (xmlSpace(c) || c == '/') {
                    // The name's bounds stay as they are, so in x = "1" the "=" after the space
                    // still finds the name x.
                    inName = false;
                } else {
                    if (!inName) nameStart = here;
                    inName = true;
                    nameEnd = here + 1;
                }
            }
        }
        countLines(open, std::min(next, text.size()));
        at = next;
    }
}

}  // namespace

XmlDocument parseStrictXml(std::string_view textValue) {
    // libxml2 takes the length as an int, so a larger size would not survive the cast below.
    if (textValue.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw XmlFormatError("XML parse error: the document is too large");
    }
    refuseAttributeFloods(textValue);
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (!context || !context->sax) throw XmlFormatError("XML parse error: out of memory");
    bool sawEntity = false;
    context->_private = &sawEntity;
    // Must be set before the read below, which is when the callback runs.
    context->sax->entityDecl = refuseEntity;
    // No network access, no messages printed by libxml2, and the encoding named in the XML
    // declaration is ignored, so the text is read as UTF-8 whatever it says. Recovery and the
    // lifting of the parser's built-in limits are not asked for.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;
    std::unique_ptr<xmlDoc, XmlDocument::Free> doc(xmlCtxtReadMemory(
        context.get(), textValue.data(), static_cast<int>(textValue.size()), nullptr, "UTF-8", options));
    // Tested before well-formedness, as a parse stopped by the callback could otherwise be
    // reported as a syntax error.
    if (sawEntity) throw XmlRefusedError(refusedMessage);
    if (!doc || !context->wellFormed) throw XmlFormatError(describe(xmlCtxtGetLastError(context.get())));
    // A second test on the finished tree, which does not depend on the callback having run.
    if (declaresEntities(doc.get())) throw XmlRefusedError(refusedMessage);
    return XmlDocument(std::move(doc));
}

namespace xml {

// The name comes without its prefix, so <p:a> is named "a" and the queries below match it whatever
// its namespace. The view points into the tree.
std::string_view nameOf(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

bool isElement(const xmlNode* node, std::string_view name) {
    // The type is tested as well because libxml2 names text nodes "text", which would match an
    // element name of that spelling.
    return node && node->type == XML_ELEMENT_NODE && nameOf(node) == name;
}

// Direct children only, in document order; a null element gives an empty list.
std::vector<const xmlNode*> children(const xmlNode* element, std::string_view name) {
    std::vector<const xmlNode*> found;
    if (!element) return found;
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (isElement(child, name)) found.push_back(child);
    }
    return found;
}

std::vector<const xmlNode*> childElements(const xmlNode* element) {
    std::vector<const xmlNode*> found;
    if (!element) return found;
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) found.push_back(child);
    }
    return found;
}

const xmlNode* firstChild(const xmlNode* element, std::string_view name) {
    if (!element) return nullptr;
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (isElement(child, name)) return child;
    }
    return nullptr;
}

namespace {

// Iterative walk: documents may nest as deep as the parser allows without using our stack.
template <typename Visit>
void walkBelow(const xmlNode* element, Visit&& visit) {
    if (!element) return;
    const xmlNode* node = element->children;
    while (node) {
        if (!visit(node)) return;
        if (node->children && (node->type == XML_ELEMENT_NODE)) {
            node = node->children;
            continue;
        }
        // Climbs until a node has a next sibling, and ends on reaching the start element so that
        // its own siblings stay out. Below r in <r><a><b/></a><c/></r> the order is a, b, then up
        // to a and on to c, then the end.
        while (node && !node->next) {
            node = node->parent;
            if (node == element) return;
        }
        if (node) node = node->next;
    }
}

}  // namespace

std::vector<const xmlNode*> descendants(const xmlNode* element, std::string_view name) {
    std::vector<const xmlNode*> found;
    walkBelow(element, [&](const xmlNode* node) {
        if (isElement(node, name)) found.push_back(node);
        return true;
    });
    return found;
}

const xmlNode* firstDescendant(const xmlNode* element, std::string_view name) {
    const xmlNode* found = nullptr;
    walkBelow(element, [&](const xmlNode* node) {
        if (isElement(node, name)) found = node;
        // Returning false at the first match ends the walk there.
        return found == nullptr;
    });
    return found;
}

// Joins the text at every depth untrimmed: <a>x<b>y</b>z</a> gives "xyz". Comments and processing
// instructions add nothing.
std::string rawText(const xmlNode* element) {
    std::string out;
    walkBelow(element, [&](const xmlNode* node) {
        if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content) {
            out += reinterpret_cast<const char*>(node->content);
        }
        return true;
    });
    return out;
}

// A missing attribute gives nullopt and an empty one an empty string. libxml2 keeps namespace
// declarations apart from the properties, so they are not found here.
std::optional<std::string> attribute(const xmlNode* element, std::string_view name) {
    if (!element) return std::nullopt;
    for (const xmlAttr* attr = element->properties; attr; attr = attr->next) {
        if (reinterpret_cast<const char*>(attr->name) != name) continue;
        std::string value;
        // The value hangs below the attribute as a list of nodes, so the parts are joined.
        for (const xmlNode* part = attr->children; part; part = part->next) {
            if (part->content) value += reinterpret_cast<const char*>(part->content);
        }
        return value;
    }
    return std::nullopt;
}

// The fallback stands in only for a missing attribute; one that is present but empty gives the
// empty string.
std::string attributeOr(const xmlNode* element, std::string_view name, std::string_view fallback) {
    auto value = attribute(element, name);
    return value ? std::move(*value) : std::string(fallback);
}

}  // namespace xml

}  // namespace morvalen
