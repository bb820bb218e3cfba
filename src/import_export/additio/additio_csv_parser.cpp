/*
 * Turns the text of a CSV roster export into one AdditioGroup per section. parseAll picks the
 * delimiter from the first non-blank line, splits the whole text into rows, finds the rows that
 * open a section and hands each range of rows to _parseSection, which reads the details above the
 * roster header and then counts the students below it. The functions share no state besides the
 * constant keyword lists, which are lower case, so cells have to be lower-cased before they are
 * compared. looksLikeAdditio is a separate, looser test on the start of the text.
 */
#include "import_export/additio/additio_csv_parser.h"

#include <algorithm>

#include "exceptions/errors.h"
#include "utils/text.h"
#include "utils/unicode_category.h"

namespace morvalen {

namespace {

bool equalsAny(const std::string& key, const std::vector<std::string>& keywords) {
    return std::find(keywords.begin(), keywords.end(), key) != keywords.end();
}

std::string normalised(std::string_view cell) {
    return text::toLower(text::trim(cell));
}

// The key of a metadata line: trimmed, lower-cased, every ":" removed, trimmed again.
std::string keyOf(std::string_view cell) {
    // The second trim handles a space before the colon: "Group :" becomes "group :", then "group
    // ", then "group".
    std::string key = normalised(cell);
    key.erase(std::remove(key.begin(), key.end(), ':'), key.end());
    return text::trim(key);
}

bool startsSection(const AdditioRow& row) {
    // The size test guards row[1]. The value must not be blank, so "Group:,3A" opens a section and
    // "Group:," does not.
    return row.size() >= 2 && !text::trim(row[1]).empty() &&
           AdditioCsvParser::_matches(keyOf(row[0]), AdditioCsvParser::groupKeywords());
}

// The first `limit` code points of the text.
std::string_view headOf(std::string_view text, std::size_t limit) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the cut
        // falls on a first byte and never inside a character. With a limit of 2, "aéb" is cut
        // before the "b", after three bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count == limit) return text.substr(0, i);
        ++count;
    }
    return text;
}

}  // namespace

const std::vector<std::string>& AdditioCsvParser::nameKeywords() {
    static const std::vector<std::string> keywords{"first name", "last name", "name",      "surname", "student",
                                                   "pupil",      "nom",       "cognoms",   "nombre",  "apellidos",
                                                   "alumno",     "alumne",    "estudiante"};
    return keywords;
}

const std::vector<std::string>& AdditioCsvParser::groupKeywords() {
    static const std::vector<std::string> keywords{"group", "grup", "grupo", "class", "classe", "clase"};
    return keywords;
}

const std::vector<std::string>& AdditioCsvParser::subjectKeywords() {
    static const std::vector<std::string> keywords{"subject", "assignatura", "asignatura", "mat\xC3\xA8ria", "materia"};
    return keywords;
}

const std::vector<std::string>& AdditioCsvParser::teacherKeywords() {
    static const std::vector<std::string> keywords{"teacher", "professor", "profesor", "docent", "docente"};
    return keywords;
}

const std::vector<std::string>& AdditioCsvParser::summaryKeywords() {
    static const std::vector<std::string> keywords{"average", "mitjana", "media", "promedio", "total", "max", "min"};
    return keywords;
}

bool AdditioCsvParser::looksLikeAdditio(std::string_view textValue) {
    // Only the head is lower-cased and searched, so a keyword that first appears after 4000 code
    // points is not found.
    const std::string head = text::toLower(headOf(textValue, 4000));
    for (const auto& keyword : nameKeywords()) {
        if (text::contains(head, keyword)) return true;
    }
    for (const char delimiter : {',', ';'}) {
        for (const auto& keyword : groupKeywords()) {
            // A group keyword counts only with a delimiter right behind it, as in "grup;", because
            // words like "class" also turn up in ordinary text.
            if (text::contains(head, keyword + delimiter)) return true;
        }
    }
    return false;
}

char AdditioCsvParser::_sniffDelimiter(std::string_view textValue) {
    std::string_view line;
    std::size_t start = 0;
    while (start <= textValue.size()) {
        // On a last line without a newline, find returns npos and min turns that into the text
        // size; start then becomes size + 1, which ends the loop.
        const std::size_t end = std::min(textValue.find('\n', start), textValue.size());
        const std::string_view candidate = textValue.substr(start, end - start);
        if (!text::trim(candidate).empty()) {
            line = candidate;
            break;
        }
        start = end + 1;
    }
    const auto commas = std::count(line.begin(), line.end(), ',');
    const auto semicolons = std::count(line.begin(), line.end(), ';');
    // A tie goes to the comma, and so does a text with neither character.
    return semicolons > commas ? ';' : ',';
}

std::vector<AdditioRow> AdditioCsvParser::_parseRows(std::string_view textValue, char delimiter) {
    std::vector<AdditioRow> rows;
    AdditioRow row;
    std::string cell;
    bool quoted = false;
    std::size_t cells = 0;
    const auto endCell = [&] {
        // The count runs over the whole text, not per row. Cell number maxCells is still accepted
        // and the next one throws.
        if (++cells > maxCells) {
            throw FormatError("This CSV file has more than " + std::to_string(maxCells) + " cells; at most " +
                              std::to_string(maxCells) + " are read.");
        }
        row.push_back(std::move(cell));
        cell.clear();
    };
    for (std::size_t i = 0; i < textValue.size(); ++i) {
        const char c = textValue[i];
        if (quoted) {
            if (c == '"') {
                // Inside quotes a doubled quote stands for one quote character, and the second is
                // skipped: "a ""b""" in quotes reads as a "b". A lone quote closes the quoted
                // part.
                if (i + 1 < textValue.size() && textValue[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            // Delimiters and line breaks inside quotes have been added to the cell by now, so one
            // row may span several lines of the file.
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == delimiter) {
            endCell();
        } else if (c == '\n') {
            // An empty line still becomes a row with one empty cell. _parseSection depends on
            // this, since a blank row ends the roster.
            endCell();
            rows.push_back(std::move(row));
            row.clear();
        } else if (c != '\r') {
            cell += c;
        }
    }
    // Picks up a last line without a newline. For "a," the cell is empty but the row is not, so
    // the trailing empty cell is kept; after a final newline both are empty and no extra row
    // appears.
    if (!cell.empty() || !row.empty()) {
        endCell();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::size_t> AdditioCsvParser::_nameColumnIndices(const AdditioRow& header) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (equalsAny(normalised(header[i]), nameKeywords())) indices.push_back(i);
    }
    return indices;
}

bool AdditioCsvParser::_isBlank(const AdditioRow& row) {
    // A row without cells counts as blank too, because all_of is true on an empty range.
    return std::all_of(row.begin(), row.end(), [](const std::string& cell) { return text::trim(cell).empty(); });
}

bool AdditioCsvParser::_isSummaryRow(const AdditioRow& row) {
    // The whole first cell has to equal a keyword: "Total" matches, "Total marks" does not.
    return !row.empty() && equalsAny(normalised(row[0]), summaryKeywords());
}

bool AdditioCsvParser::_matches(std::string_view key, const std::vector<std::string>& keywords) {
    // A prefix is enough, so "group name" matches "group". The key must already be lower case, as
    // keyOf returns it.
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](const std::string& keyword) { return text::startsWith(key, keyword); });
}

std::optional<std::string> AdditioCsvParser::_cleanFallback(const std::string& fileName) {
    std::string name = text::trim(fileName);
    // Cuts the extension at the last dot. A name whose only dot comes first, such as ".csv", stays
    // whole.
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    std::string joined;
    bool inRun = false;
    for (const char c : name) {
        if (c == '_' || c == '-') {
            if (!inRun) joined += ' ';
            inRun = true;
            continue;
        }
        inRun = false;
        joined += c;
    }
    std::vector<char32_t> cps = text::decodeUtf8(text::trim(joined));
    static const std::u32string marker = U"anonymized";
    // Drops a closing "anonymized" in any ASCII case, but only with text and white space before
    // it. "3A_maths-anonymized.csv" has become "3A maths anonymized", 19 code points, so at is 9
    // and cut is 8, which leaves "3A maths".
    if (cps.size() > marker.size()) {
        const std::size_t at = cps.size() - marker.size();
        bool same = true;
        for (std::size_t i = 0; i < marker.size() && same; ++i) {
            char32_t cp = cps[at + i];
            if (cp >= U'A' && cp <= U'Z') cp += 32;
            same = cp == marker[i];
        }
        std::size_t cut = at;
        while (cut > 0 && text::isWhiteSpace(cps[cut - 1])) --cut;
        if (same && cut < at) cps.resize(cut);
    }
    std::string cleaned = text::trim(text::encodeUtf8(cps));
    // A name made only of separators, such as "___.csv", ends up here, and the caller falls back
    // to its fixed name.
    if (cleaned.empty()) return std::nullopt;
    return cleaned;
}

// Reads the rows from begin up to but not including end. The first loop collects details until it
// meets the header; what follows depends on whether one was found.
AdditioGroup AdditioCsvParser::_parseSection(const std::vector<AdditioRow>& rows, std::size_t begin, std::size_t end,
                                             const std::string& fallbackName) {
    AdditioGroup group;
    std::optional<std::size_t> header;
    // Without a header these are the roster's own rows, counted as students below.
    std::vector<std::string> unknownLines;
    for (std::size_t r = begin; r < end; ++r) {
        const AdditioRow& row = rows[r];
        // One cell equal to a name keyword makes the row the header. This is tested before the row
        // is read as a detail line.
        if (std::any_of(row.begin(), row.end(),
                        [](const std::string& cell) { return equalsAny(normalised(cell), nameKeywords()); })) {
            header = r;
            break;
        }
        if (row.size() < 2) continue;
        const std::string key = keyOf(row[0]);
        const std::string value = text::trim(row[1]);
        if (value.empty()) continue;
        const bool isGroup = _matches(key, groupKeywords());
        const bool isSubject = _matches(key, subjectKeywords());
        const bool isTeacher = _matches(key, teacherKeywords());
        // The first non-blank value wins, so a later line with the same key changes nothing.
        if (group.name.empty() && isGroup) group.name = value;
        if (group.subject.empty() && isSubject) group.subject = value;
        if (group.teacher.empty() && isTeacher) group.teacher = value;
        if (!isGroup && !isSubject && !isTeacher) {
            std::string label = text::trim(row[0]);
            while (!label.empty() && label.back() == ':') label.pop_back();
            unknownLines.push_back(text::trim(label));
        }
    }
    if (header) {
        group.linesNotRead = std::move(unknownLines);
        const auto columns = _nameColumnIndices(rows[*header]);
        const AdditioRow& headerRow = rows[*header];
        for (std::size_t c = 0; c < headerRow.size(); ++c) {
            const std::string title = text::trim(headerRow[c]);
            if (!title.empty() && std::find(columns.begin(), columns.end(), c) == columns.end()) {
                group.columnsNotRead.push_back(title);
            }
        }
        std::size_t r = *header + 1;
        for (; r < end; ++r) {
            const AdditioRow& row = rows[r];
            if (_isBlank(row) || _isSummaryRow(row)) break;
            const bool named = std::any_of(columns.begin(), columns.end(), [&](std::size_t column) {
                // Rows may be shorter than the header, so the column is checked against the row's
                // size first.
                return column < row.size() && !text::trim(row[column]).empty();
            });
            if (named) {
                ++group.studentCount;
            } else {
                ++group.unnamedRows;
            }
        }
        // Goes on from the row that ended the roster; that row is blank or a summary, so the test
        // leaves it out of the count.
        for (; r < end; ++r) {
            if (!_isBlank(rows[r]) && !_isSummaryRow(rows[r])) ++group.rowsAfterRoster;
        }
    } else {
        group.noHeader = true;
        for (std::size_t r = begin; r < end; ++r) {
            if (!_isBlank(rows[r]) && !_isSummaryRow(rows[r])) ++group.studentCount;
        }
    }
    // Must be recorded before the fallbacks below fill in the name.
    group.nameAssumed = group.name.empty();
    if (group.name.empty()) group.name = group.subject;
    if (group.name.empty()) group.name = _cleanFallback(fallbackName).value_or("Imported group");
    return group;
}

std::vector<AdditioGroup> AdditioCsvParser::parseAll(std::string_view textValue, const std::string& fallbackName) {
    const auto rows = _parseRows(textValue, _sniffDelimiter(textValue));
    std::vector<std::size_t> starts;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (startsSection(rows[r])) starts.push_back(r);
    }
    std::vector<AdditioGroup> groups;
    // With no group line or just one, the whole text is a single section, including rows above
    // that line. Otherwise each section runs up to the next start: starts 0 and 12 in 30 rows give
    // 0 to 11 and 12 to 29.
    if (starts.size() < 2) {
        groups.push_back(_parseSection(rows, 0, rows.size(), fallbackName));
        return groups;
    }
    for (std::size_t s = 0; s < starts.size(); ++s) {
        const std::size_t end = s + 1 < starts.size() ? starts[s + 1] : rows.size();
        groups.push_back(_parseSection(rows, starts[s], end, fallbackName));
    }
    return groups;
}

}  // namespace morvalen
