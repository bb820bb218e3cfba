#include "statistics/summarizable_mixin.h"

namespace morvalen {

SummarizableTableData SummarizableMixin::getTableData() {
    SummarizableTableData data;
    data.headers = getSummaryHeaders();
    data.rows = getSummaryContent();
    data.summary = getSummaryData();
    return data;
}

std::string SummarizableMixin::formatMinutes(std::int64_t minutes) {
    // Work on the magnitude, so -30 reads "-0:30" rather than losing its sign in the hours,
    // and the most negative value does not overflow.
    const bool negative = minutes < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(minutes + 1)) + 1 : static_cast<std::uint64_t>(minutes);
    const std::uint64_t rest = magnitude % 60;
    std::string out = negative ? "-" : "";
    out += std::to_string(magnitude / 60);
    out += ':';
    if (rest < 10) out += '0';
    out += std::to_string(rest);
    return out;
}

}  // namespace morvalen
