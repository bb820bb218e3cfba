#pragma once

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/yield_hook.h"

namespace morvalen::pdf {

// The small layout layer of the PDF exports, drawn with cairo's PDF surface; pango shapes, breaks
// and measures text. Sizes are points (1/72 inch).

inline constexpr double unbounded = std::numeric_limits<double>::infinity();

struct PdfColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    static PdfColor fromHex(unsigned rgb);
    friend bool operator==(const PdfColor&, const PdfColor&) = default;
};

// One set of font files (or the system's fonts) with a pango font map of its own, so no font
// stands in for them unseen.
class PdfFontSet {
public:
    // Loads exactly these files into a private fontconfig configuration; throws FileSystemError
    // when one cannot be loaded.
    static std::shared_ptr<PdfFontSet> fromFiles(const std::vector<std::filesystem::path>& files);
    // The system's fonts (the fallback).
    static std::shared_ptr<PdfFontSet> system();
    ~PdfFontSet();

    struct Impl;
    Impl& impl() const { return *_impl; }

private:
    explicit PdfFontSet(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

// A font of a font set: family and weight.
struct PdfFont {
    std::shared_ptr<PdfFontSet> set;
    std::string family;
    bool bold = false;

    // Metrics at size 1 (ems): ascent and descent (descent negative, below the base line).
    double ascentEm() const;
    double descentEm() const;
    // The advance width of one line at size 1.
    double lineWidthEm(const std::string& line) const;
};

struct TextStyle {
    PdfFont font;
    double size = 10;
    PdfColor color;

    TextStyle withSize(double newSize) const {
        TextStyle copy = *this;
        copy.size = newSize;
        return copy;
    }
    TextStyle withFont(PdfFont newFont) const {
        TextStyle copy = *this;
        copy.font = std::move(newFont);
        return copy;
    }
};

// A decoded picture, kept as premultiplied ARGB32 rows.
struct PdfImage {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<unsigned char> pixels;
};

struct Size {
    double width = 0;
    double height = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

class Canvas;

// A piece of a page. measure gives the size it takes within the bounds (either may be
// unbounded); paint draws it into the rectangle its parent gives.
class Node {
public:
    virtual ~Node() = default;
    virtual Size measure(double maxWidth, double maxHeight) = 0;
    virtual void paint(Canvas& canvas, const Rect& rect) = 0;
};
using NodePtr = std::shared_ptr<Node>;

enum class Align { start, center, end, stretch, spaceBetween };

struct Insets {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    static Insets all(double value) { return {value, value, value, value}; }
    static Insets symmetric(double horizontal, double vertical) { return {horizontal, vertical, horizontal, vertical}; }
};

struct Border {
    double width = 0;  // 0: no line
    PdfColor color;
};

struct BoxOptions {
    std::optional<double> width;
    std::optional<double> height;
    Insets padding;
    std::optional<PdfColor> fill;
    Border top, right, bottom, left;
    Align alignX = Align::start;
    Align alignY = Align::start;
    bool clip = false;

    BoxOptions& border(const Border& side) {
        top = right = bottom = left = side;
        return *this;
    }
};

NodePtr box(NodePtr child, BoxOptions options);
// Children top to bottom; flexible children share the height left over.
NodePtr column(std::vector<NodePtr> children, Align cross = Align::start, Align main = Align::start);
// Children left to right; flexible children share the width left over.
NodePtr row(std::vector<NodePtr> children, Align cross = Align::start, Align main = Align::start);
NodePtr flexible(NodePtr child, double flex = 1);
NodePtr spacer(double width, double height);
// Lines are separated by line breaks; nothing is wrapped. A line limit keeps the first lines;
// clipping cuts whatever passes the rectangle.
struct TextOptions {
    Align align = Align::start;
    std::optional<int> maxLines;
    bool clip = false;
};
NodePtr text(std::string content, TextStyle style, TextOptions options = {});
// Scales its child down (never up) to the space, keeping its proportions.
NodePtr scaleDown(NodePtr child, Align alignX = Align::center, Align alignY = Align::center);
// The picture at the height, scaled down to fit without distortion.
NodePtr image(std::shared_ptr<PdfImage> picture, double height);
NodePtr rule(double thickness, PdfColor color);
// Builds its content from the size its area receives (0 for an unbounded side).
NodePtr builder(std::function<NodePtr(double width, double height)> build);

struct PageFormat {
    double width = 0;
    double height = 0;
    double marginLeft = 0;
    double marginTop = 0;
    double marginRight = 0;
    double marginBottom = 0;

    double availableWidth() const { return width - marginLeft - marginRight; }
    double availableHeight() const { return height - marginTop - marginBottom; }
};

struct PageContext {
    int pageNumber = 1;  // from 1
    int pageCount = 1;
    // The regular font of the document, for real text metrics.
    const PdfFont* regularFont = nullptr;
};

// Pages whose content is built when the document is encoded, so each sees its number and the
// final page count.
class PdfDocument {
public:
    using PageBuilder = std::function<NodePtr(const PageContext&)>;

    PdfDocument(PdfFont regular, PdfFont bold);

    void addPage(const PageFormat& format, PageBuilder build);
    int pageCount() const { return static_cast<int>(_pages.size()); }
    const PdfFont& regularFont() const noexcept { return _regular; }
    const PdfFont& boldFont() const noexcept { return _bold; }

    // The compressed PDF bytes. The hook runs between pages; a page builder's failure passes on.
    std::string encode(const YieldHook& yieldBetweenPages = {}) const;

private:
    struct Page {
        PageFormat format;
        PageBuilder build;
    };
    PdfFont _regular;
    PdfFont _bold;
    std::vector<Page> _pages;
};

}  // namespace morvalen::pdf
