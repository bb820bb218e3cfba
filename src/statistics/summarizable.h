#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "objects/mv_color.h"

namespace morvalen {

// One cell of a statistics table: nothing, a flag, a whole number, a real, a text or a colour.
using SummaryValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, DisplayColor>;
// One row, its values in the order of the table's headers.
using SummaryRow = std::vector<SummaryValue>;
// Summary figures under their labels, in insertion order.
using SummaryData = std::vector<std::pair<std::string, SummaryValue>>;

// What an object tells about itself for the statistics panel.
class Summarizable {
public:
    virtual ~Summarizable() = default;

    // The rows of the object's statistics table. May refresh cached figures first.
    virtual std::vector<SummaryRow> getSummaryContent() = 0;
    // The summary figures; none for objects that show only rows.
    virtual std::optional<SummaryData> getSummaryData() { return std::nullopt; }
};

}  // namespace morvalen
