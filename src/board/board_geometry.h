#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/board_model.h"
#include "objects/model_fwd.h"

namespace morvalen {

class S;

// How the board divides its space around the grid.
struct BoardLayout {
    // Height of the row with the source list and the unplaced box.
    double topHeight = 150;
    double sourceListWidth = 110;
    // Narrower than 520 px: the source list or the compact detail alone.
    bool narrow = false;
};
BoardLayout boardLayout(double width, double height);

// 0.78 for compact, 1.0 for comfortable.
double densityFactor(GridDensity density);

namespace board_zoom {
constexpr double minimum = 0.5;
constexpr double maximum = 4.0;
constexpr double step = 0.25;
bool canZoomOut(double zoom);
bool canZoomIn(double zoom);
double zoomedOut(double zoom);
double zoomedIn(double zoom);
// "100%".
std::string text(double zoom);
}  // namespace board_zoom

// Minutes since midnight covered by the grid.
struct GridSpan {
    double start = 0;
    double end = 0;
    double length() const { return end - start; }
};

// The span over the grid collection and the own collections of the placed sessions.
GridSpan gridSpanMinutes(const TimeCollection& grid, const std::vector<std::shared_ptr<Session>>& placed);
// Minutes from the grid start to the collection's first slot of day 0; never negative.
double leadInMinutes(const TimeCollection& collection, double gridStart);

// The scale of one build of the grid.
struct GridScale {
    int days = 1;
    double columnWidth = 0;
    // Columns became 150 px because they would have been narrower than 60: the body scrolls.
    bool widened = false;
    GridSpan span;
    double pixelsPerMinute = 1.5;
    double bodyWidth() const { return days * columnWidth; }
    double bodyHeight() const { return span.length() * pixelsPerMinute; }
    double hourHeight() const { return 60 * pixelsPerMinute; }
    double yOfMinute(double minute) const { return (minute - span.start) * pixelsPerMinute; }
};

constexpr double timeRulerWidth = 72;
constexpr double dayHeaderHeight = 50;
constexpr double unboundedWidth = 800;

// Width < 0 means unbounded. Height is the grid's whole height, header included.
GridScale gridScale(const TimeCollection& grid, const GridSpan& span, double width, double height, double zoom,
                    GridDensity density);

// "9:05" for minute 545, "0:15" for 1455.
std::string clockLabel(std::int64_t minute);

// One label of the time ruler or of a week grid, centred vertically on y.
struct GridMark {
    double y = 0;
    std::string label;
};
// The ruler: one line and label at the end of every slot of day 0.
std::vector<GridMark> rulerMarks(const TimeCollection& collection, double pixelsPerMinute, double gridStart);
// The top of a ruler label of the given height: centred on its line, but kept inside the ruler
// where the edge would cut it (the last slot's end lies on the bottom edge).
double rulerLabelTop(double markY, double labelHeight, double rulerHeight);

// Localized weekday names for the first seven days, "Day N" beyond.
std::vector<std::string> dayNames(int days, const S& texts);
// The localized weekday of a day index, the week repeating every seven days (day 7 is Monday again).
std::string weekdayName(const S& texts, int day);

// ---- The generic week grid behind the boxes ----

struct CellRect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

struct WeekGridLines {
    double width = 0;
    double height = 0;
    std::vector<double> verticalX;
    std::vector<double> horizontalY;
    // The end of each slot of day 0, from the collection's start time.
    std::vector<GridMark> labels;
};
WeekGridLines weekGridLines(const TimeCollection& collection, double dayWidth, double hourHeight);
// A cell at day, start slot and length; one hour high when its slots give no height.
CellRect weekGridCell(const TimeCollection& collection, int day, int hour, int length, double dayWidth,
                      double hourHeight);
// The fill of a wish cell (ARGB; 0 for transparent). Value 4 also carries a white cross.
std::uint32_t wishCellColor(std::int64_t value);

}  // namespace morvalen
