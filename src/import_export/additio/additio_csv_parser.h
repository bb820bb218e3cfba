#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvalen {

// One section of an Additio roster export: a class (or a class taking one subject) and how many
// students it lists. Student names are never kept.
struct AdditioGroup {
    std::string name;
    std::string subject;
    std::string teacher;
    std::int64_t studentCount = 0;
    // No roster header was found, so every row was counted as a student row.
    bool noHeader = false;
    // No group line: the name is the subject's, the file's or "Imported group".
    bool nameAssumed = false;
    // What of the section was not carried: header columns besides the names (marks, notes),
    // metadata lines of no known key, roster rows without a name, and the rows after the blank or
    // summary row that ends the roster.
    std::vector<std::string> columnsNotRead;
    std::vector<std::string> linesNotRead;
    std::int64_t unnamedRows = 0;
    std::int64_t rowsAfterRoster = 0;
};

using AdditioRow = std::vector<std::string>;

// Recognises an Additio CSV roster export and reduces each of its sections to an AdditioGroup.
class AdditioCsvParser {
public:
    // Rows and cells beyond this are refused: a roster export holds a few thousand cells, and
    // every cell is held in memory at once.
    static constexpr std::size_t maxCells = 1'000'000;

    static bool looksLikeAdditio(std::string_view text);
    // One group per section, in file order (at least one).
    static std::vector<AdditioGroup> parseAll(std::string_view text, const std::string& fallbackName);

    static char _sniffDelimiter(std::string_view text);
    // Cells as written (not trimmed); an unclosed quote runs to the end of the text. Throws a
    // FormatError beyond maxCells.
    static std::vector<AdditioRow> _parseRows(std::string_view text, char delimiter);
    static AdditioGroup _parseSection(const std::vector<AdditioRow>& rows, std::size_t begin, std::size_t end,
                                      const std::string& fallbackName);
    static std::vector<std::size_t> _nameColumnIndices(const AdditioRow& header);
    static bool _isBlank(const AdditioRow& row);
    static bool _isSummaryRow(const AdditioRow& row);
    static bool _matches(std::string_view key, const std::vector<std::string>& keywords);
    static std::optional<std::string> _cleanFallback(const std::string& fileName);

    static const std::vector<std::string>& nameKeywords();
    static const std::vector<std::string>& groupKeywords();
    static const std::vector<std::string>& subjectKeywords();
    static const std::vector<std::string>& teacherKeywords();
    static const std::vector<std::string>& summaryKeywords();
};

}  // namespace morvalen
