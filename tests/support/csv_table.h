#pragma once

// The cells of a comma-separated file as LibreOffice writes it: fields in double quotation marks
// where needed, quotation marks doubled inside them.

#include <string>
#include <vector>

namespace morvalen::testing {

using CsvTable = std::vector<std::vector<std::string>>;

inline CsvTable parseCsv(const std::string& text) {
    CsvTable table(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            table.back().push_back(field);
            field.clear();
        } else if (c == '\n') {
            table.back().push_back(field);
            field.clear();
            table.emplace_back();
        } else if (c != '\r') {
            field += c;
        }
    }
    if (!field.empty() || !table.back().empty()) {
        table.back().push_back(field);
    } else {
        table.pop_back();
    }
    return table;
}

}  // namespace morvalen::testing
