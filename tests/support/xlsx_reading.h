/*
 * Turns bytes in memory into facts a test can compare: one class lists and extracts archive
 * entries, the other takes the text of one extracted part and answers XPath questions about it.
 * Both own C library handles, release them in their destructors and cannot be copied, since a copy
 * would release the same handle twice. A missing entry, a short read, ill-formed XML or an invalid
 * expression throws runtime_error; a path that merely selects nothing does not.
 */
#pragma once

// Reads an .xlsx file back for the tests, apart from the writer's own code: the ZIP entries with
// libzip, each part with strict libxml2 (no recovery, no network) and XPath on it.

#include <zip.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvalen::testing {

class ZipReadBack {
public:
    explicit ZipReadBack(const std::string& bytes) : _bytes(bytes) {
        zip_error_t error;
        zip_error_init(&error);
        // The 0 leaves the buffer with this object: libzip reads straight from _bytes, which must
        // stay unchanged for as long as the archive is open.
        zip_source_t* source = zip_source_buffer_create(_bytes.data(), _bytes.size(), 0, &error);
        // An opened archive takes over the source. When opening fails the source stays with the
        // caller, hence the zip_source_free below.
        if (source) _archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!_archive) {
            if (source) zip_source_free(source);
            // Copied into a string first, because zip_error_fini releases the text. The destructor
            // does not run after a throwing constructor, so everything is released here.
            const std::string message = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw std::runtime_error("not a ZIP archive: " + message);
        }
        zip_error_fini(&error);
    }
    ~ZipReadBack() {
        // Closes without writing anything back, which suits an archive opened read-only.
        if (_archive) zip_discard(_archive);
    }
    ZipReadBack(const ZipReadBack&) = delete;
    ZipReadBack& operator=(const ZipReadBack&) = delete;

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        const zip_int64_t count = zip_get_num_entries(_archive, 0);
        for (zip_int64_t i = 0; i < count; ++i)
            result.emplace_back(zip_get_name(_archive, static_cast<zip_uint64_t>(i), 0));
        return result;
    }
    // The compression method of the entry.
    int method(const std::string& name) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(_archive, name.c_str(), 0, &stat) != 0) throw std::runtime_error("no entry " + name);
        return stat.comp_method;
    }
    std::string entry(const std::string& name) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(_archive, name.c_str(), 0, &stat) != 0) throw std::runtime_error("no entry " + name);
        zip_file_t* file = zip_fopen(_archive, name.c_str(), 0);
        if (!file) throw std::runtime_error("cannot open " + name);
        // Sized by the uncompressed length from the entry's stat, so one read must deliver all of
        // it; a shorter count or -1 is refused below.
        std::string text(static_cast<std::size_t>(stat.size), '\0');
        const zip_int64_t read = zip_fread(file, text.data(), stat.size);
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.size)) throw std::runtime_error("cannot read " + name);
        return text;
    }

private:
    std::string _bytes;
    zip_t* _archive = nullptr;
};

// One XML part, parsed strictly; XPath with the prefixes m (SpreadsheetML), r (officeDocument
// relationships), pr (package relationships) and ct (content types).
class XmlReadBack {
public:
    explicit XmlReadBack(const std::string& text) {
        // Without XML_PARSE_RECOVER a part that is not well-formed gives null instead of a
        // repaired tree.
        _doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "part.xml", "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!_doc) throw std::runtime_error("ill-formed XML part");
        _context = xmlXPathNewContext(_doc);
        const auto ns = [this](const char* prefix, const char* uri) {
            xmlXPathRegisterNs(_context, reinterpret_cast<const xmlChar*>(prefix),
                               reinterpret_cast<const xmlChar*>(uri));
        };
        // XPath 1.0 ignores a document's default namespace, so even unprefixed elements need a
        // prefix in the path: //m:row finds rows, //row finds none.
        ns("m", "http://schemas.openxmlformats.org/spreadsheetml/2006/main");
        ns("r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
        ns("pr", "http://schemas.openxmlformats.org/package/2006/relationships");
        ns("ct", "http://schemas.openxmlformats.org/package/2006/content-types");
    }
    ~XmlReadBack() {
        if (_context) xmlXPathFreeContext(_context);
        if (_doc) xmlFreeDoc(_doc);
    }
    XmlReadBack(const XmlReadBack&) = delete;
    XmlReadBack& operator=(const XmlReadBack&) = delete;

    // The number of nodes the path selects.
    int count(const std::string& path) const { return static_cast<int>(number("count(" + path + ")")); }
    // The string value of the path (the first node's text or attribute value).
    std::string text(const std::string& path) const {
        // string() of an empty node set is "", so a missing node and an empty one look alike here;
        // count() tells them apart.
        xmlXPathObjectPtr result = evaluate("string(" + path + ")");
        std::string value = result->stringval ? reinterpret_cast<const char*>(result->stringval) : "";
        xmlXPathFreeObject(result);
        return value;
    }
    // The string values of every node the path selects, in document order.
    std::vector<std::string> texts(const std::string& path) const {
        std::vector<std::string> values;
        xmlXPathObjectPtr result = evaluate(path);
        // libxml2 may leave the node set null when nothing matches, which gives an empty list.
        if (result->nodesetval) {
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                // Returns an allocated copy that the caller must free once the string has taken
                // its characters.
                xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
                values.emplace_back(content ? reinterpret_cast<const char*>(content) : "");
                xmlFree(content);
            }
        }
        xmlXPathFreeObject(result);
        return values;
    }

private:
    double number(const std::string& expression) const {
        xmlXPathObjectPtr result = evaluate(expression);
        // Holds the result only for expressions that yield a number, as the count() wrapper does.
        const double value = result->floatval;
        xmlXPathFreeObject(result);
        return value;
    }
    xmlXPathObjectPtr evaluate(const std::string& expression) const {
        xmlXPathObjectPtr result =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), _context);
        if (!result) throw std::runtime_error("bad XPath " + expression);
        return result;
    }

    xmlDocPtr _doc = nullptr;
    xmlXPathContextPtr _context = nullptr;
};

}  // namespace morvalen::testing
