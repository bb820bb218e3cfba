/*
 * Computes the vertical layout of the problem list from numbers alone. Estimated line counts give
 * row heights, setRowHeights sums them into running tops, and visibleRange searches those tops for
 * the rows to show. Heights must be set again whenever content or width changes, as the tops are
 * not recomputed elsewhere.
 */
#include "ui/problems/problem_list_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "utils/text.h"

namespace morvalen::problems_view {

int descriptionLines(const ProblemRow& row, double textWidth, double charWidth) {
    if (row.description.empty()) return 0;
    // An estimate that avoids measuring text: 40 UTF-16 units at 6 pixels make 240, which needs
    // two lines in a width of 232.
    const double width = static_cast<double>(text::utf16Length(row.description)) * charWidth;
    return width > textWidth ? 2 : 1;
}

double rowHeight(const ProblemRow& row, int lines, const RowMetrics& metrics) {
    // With the default metrics, two description lines give 16 + 18 + 32 + 1 = 67, and an entity
    // line raises that to 83.
    double height = 2.0 * metrics.padding + metrics.titleHeight + lines * metrics.lineHeight + metrics.divider;
    if (row.entityLine) height += metrics.lineHeight;
    return height;
}

void ProblemListLayout::setRowHeights(std::vector<double> heights) {
    _heights = std::move(heights);
    _tops.assign(_heights.size() + 1, 0.0);
    for (std::size_t i = 0; i < _heights.size(); ++i) _tops[i + 1] = _tops[i] + _heights[i];
}

ProblemListLayout::Range ProblemListLayout::visibleRange(double offset, double viewport, double overscan) const {
    if (_heights.empty()) return {};
    const double top = std::max(0.0, offset - overscan);
    const double bottom = offset + std::max(0.0, viewport) + overscan;
    // The first row whose bottom lies below top, and the first whose top lies at or below bottom.
    const auto firstAt = std::upper_bound(_tops.begin() + 1, _tops.end(), top);
    // With heights 40, 60 and 50 the tops are 0, 40, 100, 150. Offset 50 and viewport 40 search
    // for 50 and 90: the first bottom above 50 is row 1's, the first top not below 90 is row 2's,
    // so the range is [1, 2).
    const auto endAt = std::lower_bound(_tops.begin(), _tops.end() - 1, bottom);
    Range range;
    range.first = static_cast<std::size_t>(firstAt - (_tops.begin() + 1));
    range.end = std::max(range.first, static_cast<std::size_t>(endAt - _tops.begin()));
    // An offset past the content leaves both ends at the row count, which is an empty range.
    range.first = std::min(range.first, _heights.size());
    range.end = std::min(range.end, _heights.size());
    return range;
}

}  // namespace morvalen::problems_view
