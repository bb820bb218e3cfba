#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <libxml/tree.h>

#include "exceptions/errors.h"
#include "utils/ordered_map.h"

namespace morvalen {

// The texts of one worksheet: entry [r][c] is the cell in spreadsheet row r + 1 and column c + 1.
// Every row is as long as the highest used column; positions without a value hold "".
using XlsxGrid = std::vector<std::vector<std::string>>;
// Sheet name → grid, in the workbook's sheet order.
using XlsxSheets = OrderedMap<std::string, XlsxGrid>;

// Our own small reader of .xlsx workbooks: every cell as the text the file stores for it (no
// formulas, styles, number formats or dates are evaluated). The archive is read within caps on
// entries and unpacked bytes, the parts with the strict XML reader, and a sheet's grid within a
// cap on its cells.
class XlsxReader {
public:
    // The highest cell reference a workbook can hold: column XFD, row 1048576.
    static constexpr std::int64_t maxColumns = 16384;
    static constexpr std::int64_t maxRows = 1048576;
    // A grid larger than this many cells is refused: the template needs a few hundred.
    static constexpr std::int64_t maxGridCells = 1'000'000;
    static constexpr std::size_t maxEntries = 10000;
    static constexpr std::uint64_t maxUnpackedBytes = std::uint64_t{64} << 20;

    // FormatError "Not a valid .xlsx (ZIP) file", "Missing xl/workbook.xml — not a workbook", a
    // cap refusal, the XML reader's error, or an error naming a sheet and cell whose reference or
    // shared string does not exist.
    static XlsxSheets read(std::string_view bytes);

    static std::vector<std::string> _readSharedStrings(const std::optional<std::string>& text);
    static XlsxGrid _parseSheet(const std::string& text, const std::vector<std::string>& table,
                                const std::string& sheetName = {});
    static std::string _cellValue(const xmlNode* cell, const std::vector<std::string>& table,
                                  const std::string& sheetName = {});
    // B3 → (2, 1); none when it does not start with letters followed by a whole number. A
    // reference beyond XFD1048576 is an error.
    static std::optional<std::pair<std::int64_t, std::int64_t>> _refToRowCol(std::string_view reference,
                                                                             const std::string& sheetName = {});
};

}  // namespace morvalen
