#pragma once

// Where each row of the virtualised problem list sits: row heights from what the row shows,
// their running tops, and which rows a scroll position puts in view. Only those rows get widgets.

#include <cstddef>
#include <vector>

#include "ui/problems/problems_panel_rules.h"

namespace morvalen::problems_view {

struct RowMetrics {
    double padding = 8.0;
    double titleHeight = 18.0;
    double lineHeight = 16.0;
    double divider = 1.0;
};

// Description lines a row gives its text: none when empty, else one or two by the text's
// estimated width at that character width.
int descriptionLines(const ProblemRow& row, double textWidth, double charWidth);
double rowHeight(const ProblemRow& row, int lines, const RowMetrics& metrics = {});

class ProblemListLayout {
public:
    struct Range {
        std::size_t first = 0;
        // One past the last row in view.
        std::size_t end = 0;
    };

    void setRowHeights(std::vector<double> heights);
    std::size_t size() const { return _heights.size(); }
    double totalHeight() const { return _tops.empty() ? 0.0 : _tops.back(); }
    double rowTop(std::size_t row) const { return _tops.at(row); }
    double rowHeightAt(std::size_t row) const { return _heights.at(row); }
    // The rows that meet [offset - overscan, offset + viewport + overscan).
    Range visibleRange(double offset, double viewport, double overscan = 0.0) const;

private:
    std::vector<double> _heights;
    // _tops[i] is the top of row i; one more entry holds the total height.
    std::vector<double> _tops;
};

}  // namespace morvalen::problems_view
