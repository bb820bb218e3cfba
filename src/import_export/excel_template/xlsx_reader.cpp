/*
 * Turns the bytes of an .xlsx archive into one grid of texts per sheet. `read` opens the archive
 * under its caps, loads the shared string table and the relationship targets, and only then goes
 * through the workbook's sheets, because a cell may hold just an index into that table and a sheet
 * just an id into those targets. Each sheet part goes to `_parseSheet`, which places cells by
 * `_refToRowCol` and takes their text from `_cellValue`. The helpers at the top walk libxml2
 * trees, and their node pointers are used only while the `XmlDocument` they came from is in scope.
 */
#include "import_export/excel_template/xlsx_reader.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "archive/capped_zip_reader.h"
#include "import_export/converted_document.h"
#include "utils/text.h"
#include "xml/strict_xml.h"

namespace morvalen {

namespace {

// Names are compared as the file writes them, prefix included.
std::string qualifiedName(const xmlNode* node) {
    std::string name = reinterpret_cast<const char*>(node->name);
    // A default namespace has no prefix, so its elements keep their bare local name.
    if (node->ns && node->ns->prefix) name = std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" + name;
    return name;
}

// The type is tested before the name because libxml2's node kinds share only their leading fields;
// `ns` may not be read on all of them.
bool isNamed(const xmlNode* node, std::string_view name) {
    return node && node->type == XML_ELEMENT_NODE && qualifiedName(node) == name;
}

// Visits matching descendants in document order, without recursion, so deep nesting costs no
// stack. A matched element is entered too, so matches nested inside it are visited as well.
template <typename Visit>
void eachBelow(const xmlNode* element, std::string_view name, Visit&& visit) {
    if (!element) return;
    const xmlNode* node = element->children;
    while (node) {
        if (isNamed(node, name)) visit(node);
        // Only elements are entered: the children of an entity reference node belong to the
        // entity's declaration, not to this subtree.
        if (node->children && node->type == XML_ELEMENT_NODE) {
            node = node->children;
            continue;
        }
        // Climbs until an ancestor has a next sibling. Reaching `element` ends the walk before its
        // own siblings are looked at, which keeps the visit inside the subtree.
        while (node && !node->next) {
            node = node->parent;
            if (node == element) return;
        }
        if (node) node = node->next;
    }
}

// The element itself and everything below it.
template <typename Visit>
void eachFrom(const xmlNode* root, std::string_view name, Visit&& visit) {
    if (isNamed(root, name)) visit(root);
    eachBelow(root, name, visit);
}

// Looks at direct children only and accepts a null element, for which it returns null.
const xmlNode* firstChildNamed(const xmlNode* element, std::string_view name) {
    for (const xmlNode* child = element ? element->children : nullptr; child; child = child->next) {
        if (isNamed(child, name)) return child;
    }
    return nullptr;
}

// An attribute that is present but empty gives "", which callers can tell from an absent one.
// `element` must not be null.
std::optional<std::string> attributeNamed(const xmlNode* element, std::string_view name) {
    for (const xmlAttr* attr = element->properties; attr; attr = attr->next) {
        std::string qualified = reinterpret_cast<const char*>(attr->name);
        if (attr->ns && attr->ns->prefix) {
            qualified = std::string(reinterpret_cast<const char*>(attr->ns->prefix)) + ":" + qualified;
        }
        if (qualified != name) continue;
        std::string value;
        // libxml2 keeps an attribute's value as a list of child nodes, so the pieces are joined.
        for (const xmlNode* part = attr->children; part; part = part->next) {
            if (part->content) value += reinterpret_cast<const char*>(part->content);
        }
        return value;
    }
    return std::nullopt;
}

// The texts of every `t` below the element, joined.
std::string joinedTexts(const xmlNode* element) {
    std::string out;
    eachBelow(element, "t", [&](const xmlNode* t) { out += xml::rawText(t); });
    return out;
}

// The XML reader's error, naming the part it came from.
template <typename Parse>
auto withPartName(const std::string& partName, Parse&& parse) {
    // Each error is rethrown as its own type, so a caller can still tell a refusal from a format
    // error. Exceptions of other types pass through unchanged.
    try {
        return parse();
    } catch (const XmlRefusedError& error) {
        throw XmlRefusedError(partName + ": " + error.what());
    } catch (const XmlFormatError& error) {
        throw XmlFormatError(partName + ": " + error.what());
    }
}

std::string where(const std::string& sheetName) {
    return sheetName.empty() ? std::string() : "Sheet \"" + sheetName + "\": ";
}

}  // namespace

std::optional<std::pair<std::int64_t, std::int64_t>> XlsxReader::_refToRowCol(std::string_view reference,
                                                                              const std::string& sheetName) {
    std::int64_t column = 0;
    std::size_t i = 0;
    bool beyond = false;
    for (; i < reference.size(); ++i) {
        const char c = reference[i];
        std::int64_t value = 0;
        if (c >= 'A' && c <= 'Z') {
            value = c - 'A' + 1;
        } else if (c >= 'a' && c <= 'z') {
            value = c - 'a' + 1;
        } else {
            break;
        }
        // Letters are digits in base 26 running from 1 to 26, with no zero: "AA" is 1 * 26 + 1 =
        // 27, and "XFD" is (24 * 26 + 6) * 26 + 4 = 16384.
        column = column * 26 + value;
        if (column > maxColumns) {
            beyond = true;
            // Holding the value just past the limit keeps a long run of letters from overflowing;
            // `beyond` remembers the excess.
            column = maxColumns + 1;
        }
    }
    if (i == 0) return std::nullopt;
    std::string_view rest = reference.substr(i);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) return std::nullopt;
    std::int64_t row = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        row = row * 10 + (c - '0');
        // The same guard for digits: once past the limit, further digits cannot bring the row back
        // into range.
        if (row > maxRows) row = maxRows + 1;
    }
    if (negative) row = -row;
    // Tested only after the whole text has parsed, so a word such as "TOTALS" is merely no
    // reference, while "XFE1" is an error.
    if (beyond || row > maxRows) {
        throw FormatError(where(sheetName) + "the cell reference " + std::string(reference) +
                          " lies beyond XFD1048576, the last cell of a worksheet.");
    }
    // Spreadsheet numbering starts at 1 and the grid at 0: "AA10" gives (9, 26).
    return std::pair{row - 1, column - 1};
}

// The `t` attribute decides where the text lies: inside the cell for "inlineStr", in the shared
// table for "s", and otherwise in `v` as stored. A missing `is` or `v` gives "".
std::string XlsxReader::_cellValue(const xmlNode* cell, const std::vector<std::string>& table,
                                   const std::string& sheetName) {
    const auto type = attributeNamed(cell, "t");
    std::string value;
    if (type && *type == "inlineStr") {
        if (const xmlNode* inlineString = firstChildNamed(cell, "is")) value = joinedTexts(inlineString);
    } else if (type && *type == "s") {
        const xmlNode* v = firstChildNamed(cell, "v");
        const std::string indexText = v ? text::trim(xml::rawText(v)) : std::string();
        if (!indexText.empty()) {
            const auto index = text::parseDecimal(indexText);
            // With a table of 3 strings, indexes 0 to 2 are accepted. The sign is tested before
            // the cast, which would turn a negative index into a huge one.
            if (!index || *index < 0 || static_cast<std::uint64_t>(*index) >= table.size()) {
                // A damaged workbook would otherwise lose the cell's text without a word.
                const std::string reference = attributeNamed(cell, "r").value_or("?");
                throw FormatError(where(sheetName) + "cell " + reference + " refers to shared string " + indexText +
                                  ", but the workbook has " + std::to_string(table.size()) + ".");
            }
            value = table[static_cast<std::size_t>(*index)];
        }
    } else if (const xmlNode* v = firstChildNamed(cell, "v")) {
        value = xml::rawText(v);
    }
    // A cell of blanks becomes "" here, which `_parseSheet` treats as unused.
    return text::trim(value);
}

// A workbook without this part gets an empty table, so a cell that then refers to a shared string
// is an error.
std::vector<std::string> XlsxReader::_readSharedStrings(const std::optional<std::string>& textValue) {
    std::vector<std::string> table;
    if (!textValue) return table;
    const XmlDocument doc = parseStrictXml(*textValue);
    // One entry is added per `si`, even when its text is empty, because cells refer to entries by
    // position.
    eachFrom(doc.root(), "si", [&](const xmlNode* si) { table.push_back(joinedTexts(si)); });
    return table;
}

XlsxGrid XlsxReader::_parseSheet(const std::string& textValue, const std::vector<std::string>& table,
                                 const std::string& sheetName) {
    const XmlDocument doc = parseStrictXml(textValue);
    // Cells are gathered sparsely first, since the grid's size is known only after the last one.
    // If a reference occurs twice, the later value that is not empty wins.
    std::map<std::int64_t, std::map<std::int64_t, std::string>> cells;
    std::int64_t highestRow = -1;
    std::int64_t highestColumn = -1;
    eachFrom(doc.root(), "row", [&](const xmlNode* row) {
        for (const xmlNode* cell = row->children; cell; cell = cell->next) {
            if (!isNamed(cell, "c")) continue;
            const auto reference = attributeNamed(cell, "r");
            if (!reference) continue;
            const auto position = _refToRowCol(*reference, sheetName);
            if (!position) continue;
            std::string value = _cellValue(cell, table, sheetName);
            // Skipped before the range is updated, so cells that carry only formatting do not
            // enlarge the grid.
            if (value.empty()) continue;
            const auto [r, c] = *position;
            // A row number 0 names no row of the grid.
            if (r >= 0 && c >= 0) cells[r][c] = std::move(value);
            highestRow = std::max(highestRow, r);
            highestColumn = std::max(highestColumn, c);
            // Checked as the cells come, so neither the grid nor the cells read grow past the cap.
            const std::int64_t rows = highestRow + 1;
            const std::int64_t columns = highestColumn + 1;
            // The rectangle counts, not the filled cells: a single value in row 1001, column 1000
            // makes 1,001,000 and is refused, while row 1000 gives exactly the cap and passes. The
            // largest possible product, 1048576 * 16384, fits easily in 64 bits.
            if (rows > 0 && columns > 0 && rows * columns > maxGridCells) {
                throw FormatError(where(sheetName) + "the used range reaches row " + std::to_string(rows) +
                                  " and column " + std::to_string(columns) + "; at most " +
                                  std::to_string(maxGridCells) + " cells are read.");
            }
        }
    });
    XlsxGrid grid;
    // A sheet without any value gives a grid with no rows.
    if (highestRow < 0 || highestColumn < 0) return grid;
    const std::int64_t rows = highestRow + 1;
    const std::int64_t columns = highestColumn + 1;
    grid.assign(static_cast<std::size_t>(rows), std::vector<std::string>(static_cast<std::size_t>(columns)));
    for (auto& [r, row] : cells) {
        for (auto& [c, value] : row) {
            grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = std::move(value);
        }
    }
    return grid;
}

XlsxSheets XlsxReader::read(std::string_view bytes) {
    const ZipCaps caps{maxEntries, maxUnpackedBytes, maxUnpackedBytes};
    auto archive = CappedZipReader::open(bytes, caps);
    if (!archive) throw FormatError("Not a valid .xlsx (ZIP) file");

    // Entry name → index; directories are skipped and a later entry of one name wins. Parts are
    // unpacked only when used.
    std::unordered_map<std::string, std::size_t> entries;
    const auto& names = archive->names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!names[i].empty() && names[i].back() == '/') continue;
        entries[names[i]] = i;
    }
    // Gives none for an absent entry, which lets each caller decide whether the part is required.
    const auto part = [&](const std::string& name) -> std::optional<std::string> {
        const auto found = entries.find(name);
        if (found == entries.end()) return std::nullopt;
        return decodeUtf8Lenient(archive->read(found->second));
    };

    const auto workbookText = part("xl/workbook.xml");
    if (!workbookText) throw FormatError("Missing xl/workbook.xml \xE2\x80\x94 not a workbook");
    const std::vector<std::string> table =
        withPartName("xl/sharedStrings.xml", [&] { return _readSharedStrings(part("xl/sharedStrings.xml")); });

    std::unordered_map<std::string, std::string> targets;
    if (const auto relsText = part("xl/_rels/workbook.xml.rels")) {
        const XmlDocument rels = withPartName("xl/_rels/workbook.xml.rels", [&] { return parseStrictXml(*relsText); });
        eachFrom(rels.root(), "Relationship", [&](const xmlNode* relationship) {
            targets[attributeNamed(relationship, "Id").value_or("")] =
                attributeNamed(relationship, "Target").value_or("");
        });
    }

    const XmlDocument workbook = withPartName("xl/workbook.xml", [&] { return parseStrictXml(*workbookText); });
    XlsxSheets sheets;
    int n = 0;
    std::vector<const xmlNode*> sheetElements;
    // Sheets are collected in document order, which sets the order of the result.
    eachFrom(workbook.root(), "sheet", [&](const xmlNode* sheet) { sheetElements.push_back(sheet); });
    for (const xmlNode* sheet : sheetElements) {
        std::string name;
        if (const auto own = attributeNamed(sheet, "name")) {
            name = *own;
        } else {
            name = "Sheet" + std::to_string(++n);
        }
        std::string id;
        // Attribute names are compared with their prefix, so each accepted spelling of the
        // relationship id is tried in turn.
        if (auto value = attributeNamed(sheet, "r:id")) {
            id = *value;
        } else if (auto plain = attributeNamed(sheet, "id")) {
            id = *plain;
        } else if (auto other = attributeNamed(sheet, "ns0:id")) {
            id = *other;
        }
        std::string target;
        if (const auto found = targets.find(id); found != targets.end()) target = found->second;
        if (target.empty()) target = "worksheets/sheet" + std::to_string(++n) + ".xml";
        // A leading slash means a path from the archive's root; other targets are relative to
        // "xl/". Both "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" lead to
        // "xl/worksheets/sheet1.xml".
        const std::string partName = target.front() == '/' ? target.substr(1) : "xl/" + target;
        std::string found = partName;
        auto content = part(partName);
        // Falls back to the target as an entry name of its own; `found` follows along so that an
        // error names the entry really read.
        if (!content) {
            found = target;
            content = part(target);
        }
        // A sheet whose part is in neither place is left out of the result, and the others are
        // still read.
        if (!content) continue;
        sheets.set(name, withPartName(found, [&] { return _parseSheet(*content, table, name); }));
    }
    return sheets;
}

}  // namespace morvalen
