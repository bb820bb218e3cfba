/*
 * Turns a tree of layout nodes into the bytes of a PDF. A document stores page builders; encoding
 * calls each in turn, and paints the tree it returns into the page's area inside the margins.
 * Parents hand rectangles down through paint, and ask children for sizes through measure on the
 * way, often again while painting, so both must agree for equal bounds. Text nodes and font
 * metrics share the pango context of their font set, which nodes keep alive through shared
 * ownership. Drawing goes through one cairo context, so nodes that change its clip or transform
 * save and restore it.
 */
#include "export/pdf/pdf_layout.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "exceptions/errors.h"

namespace morvalen::pdf {

// Takes 0xRRGGBB and maps each byte to the 0 to 1 range cairo expects: 0xFF8000 gives red 1, green
// 128 / 255 = 0.502 and blue 0. Bits above the lowest 24 are ignored.
PdfColor PdfColor::fromHex(unsigned rgb) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

// ---- Fonts -----------------------------------------------------------------------------------

struct PdfFontSet::Impl {
    // Null for the system's fonts; the destructor then skips both steps that deal with a
    // configuration.
    FcConfig* config = nullptr;
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;

    ~Impl() {
        if (context) g_object_unref(context);
        // The font map does not drop the reference it took on its configuration when it is
        // finalised, so every export would keep its fonts' character sets for good: hand the
        // configuration back first.
        if (map && config) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), nullptr);
        if (map) g_object_unref(map);
        // Goes last, after the font map that used the configuration has been released.
        if (config) FcConfigDestroy(config);
    }

    // Linear metrics: no hinting of sizes or positions, one point per user unit.
    void makeContext() {
        context = pango_font_map_create_context(map);
        // The options can be destroyed right after they are set, because the context keeps its own
        // copy.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 72);
        pango_context_set_round_glyph_positions(context, FALSE);
    }
};

PdfFontSet::PdfFontSet(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
PdfFontSet::~PdfFontSet() = default;

// The half-built Impl is owned from the first line, so each throw below releases whatever had been
// created by then.
std::shared_ptr<PdfFontSet> PdfFontSet::fromFiles(const std::vector<std::filesystem::path>& files) {
    auto impl = std::make_unique<Impl>();
    impl->config = FcConfigCreate();
    if (!impl->config) throw FileSystemError("Cannot create a font configuration");
    for (const auto& file : files) {
        std::error_code error;
        // The error_code overload keeps a filesystem error from throwing its own exception type: a
        // failed check counts as a missing file and ends in the same FileSystemError.
        if (!std::filesystem::is_regular_file(file, error)) {
            throw FileSystemError("Font file not found: " + file.string());
        }
        const auto name = file.string();
        if (!FcConfigAppFontAddFile(impl->config, reinterpret_cast<const FcChar8*>(name.c_str()))) {
            throw FileSystemError("Font file cannot be read: " + name);
        }
    }
    // Asks for the FreeType backend by name, since the PANGO_FC_FONT_MAP cast below needs a
    // fontconfig-based map and the platform's default may be another kind.
    impl->map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!impl->map) throw FileSystemError("Cannot create a font map");
    // Must come before the context is used to look up fonts; without it the map would search
    // fontconfig's default configuration and could pick a system font.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(impl->map), impl->config);
    impl->makeContext();
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<PdfFontSet>(new PdfFontSet(std::move(impl)));
}

// Leaves the configuration null, so the font map uses the platform's default backend and font
// lookup.
std::shared_ptr<PdfFontSet> PdfFontSet::system() {
    auto impl = std::make_unique<Impl>();
    impl->map = pango_cairo_font_map_new();
    impl->makeContext();
    return std::shared_ptr<PdfFontSet>(new PdfFontSet(std::move(impl)));
}

namespace {

// Metrics are read at this size and divided, for precision.
constexpr double metricSize = 100;

// The caller frees the result. The size is absolute, in pango units of 1/1024: size 10 becomes
// 10240, and no resolution is applied to it.
PangoFontDescription* describe(const PdfFont& font, double size) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.family.c_str());
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    return description;
}

// The caller owns the returned layout and must have checked that font.set is not null. No width is
// set, so a line ends only at a line break in the text and the layout has its natural size.
PangoLayout* makeLayout(const PdfFont& font, double size, const std::string& content) {
    PangoLayout* layout = pango_layout_new(font.set->impl().context);
    PangoFontDescription* description = describe(font, size);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, content.data(), static_cast<int>(content.size()));
    return layout;
}

double metric(const PdfFont& font, bool ascent) {
    if (!font.set) return 0;
    PangoFontDescription* description = describe(font, metricSize);
    PangoFontMetrics* metrics = pango_context_get_metrics(font.set->impl().context, description, nullptr);
    pango_font_description_free(description);
    const double value = ascent ? pango_font_metrics_get_ascent(metrics) : -pango_font_metrics_get_descent(metrics);
    pango_font_metrics_unref(metrics);
    return value / PANGO_SCALE / metricSize;
}

}  // namespace

double PdfFont::ascentEm() const {
    return metric(*this, true);
}

double PdfFont::descentEm() const {
    return metric(*this, false);
}

double PdfFont::lineWidthEm(const std::string& line) const {
    if (!set || line.empty()) return 0;
    PangoLayout* layout = makeLayout(*this, metricSize, line);
    PangoRectangle logical;
    // Takes the logical rectangle, which follows the advances, and not the ink rectangle, which
    // would leave out side bearings and trailing spaces. A width of 51200 units gives 51200 / 1024
    // / 100 = 0.5 em.
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return static_cast<double>(logical.width) / PANGO_SCALE / metricSize;
}

// ---- Nodes -----------------------------------------------------------------------------------

class Canvas {
public:
    // Borrows the cairo context; whoever made it destroys it. The header only forward-declares
    // this class, so users of the layout need no cairo headers.
    explicit Canvas(cairo_t* cairo) : cr(cairo) {}
    cairo_t* cr;
};

namespace {

bool finite(double value) {
    return std::isfinite(value);
}

// Within a space of 100, a size of 40 is offset by 30 for center and by 60 for end. start, stretch
// and spaceBetween give 0. A size larger than the space gives a negative offset, so the content
// sticks out on both sides or before the start.
double alignedOffset(Align align, double space, double size) {
    switch (align) {
        case Align::center:
            return (space - size) / 2;
        case Align::end:
            return space - size;
        default:
            return 0;
    }
}

void fillRect(Canvas& canvas, double x, double y, double width, double height, const PdfColor& color) {
    // Cairo accepts negative sizes and would draw the rectangle to the other side of the point, so
    // these are dropped here.
    if (width <= 0 || height <= 0) return;
    cairo_set_source_rgb(canvas.cr, color.red, color.green, color.blue);
    cairo_rectangle(canvas.cr, x, y, width, height);
    cairo_fill(canvas.cr);
}

// Marks a child for the line that holds it: LineNode reads flex and gives out the space. Elsewhere
// it behaves just like its child. Without a child it still takes its share, as empty space.
class FlexibleNode : public Node {
public:
    FlexibleNode(NodePtr content, double share) : child(std::move(content)), flex(share) {}
    Size measure(double maxWidth, double maxHeight) override {
        return child ? child->measure(maxWidth, maxHeight) : Size{};
    }
    void paint(Canvas& canvas, const Rect& rect) override {
        if (child) child->paint(canvas, rect);
    }
    NodePtr child;
    double flex;
};

// Sees only a direct FlexibleNode; one wrapped in a box or another node counts as fixed. Null
// nodes and shares of 0 or less give 0, which means fixed as well.
double flexOf(const NodePtr& node) {
    if (const auto* flexibleChild = dynamic_cast<const FlexibleNode*>(node.get())) {
        return flexibleChild->flex > 0 ? flexibleChild->flex : 0;
    }
    return 0;
}

// One line of children along an axis: a column (vertical) or a row.
class LineNode : public Node {
public:
    LineNode(std::vector<NodePtr> children, Align cross, Align main, bool vertical)
        : _children(std::move(children)), _cross(cross), _main(main), _vertical(vertical) {}

    Size measure(double maxWidth, double maxHeight) override {
        const double maxMain = _vertical ? maxHeight : maxWidth;
        const double maxCross = _vertical ? maxWidth : maxHeight;
        const auto mains = _mainSizes(maxMain, maxCross);
        double total = 0;
        double cross = 0;
        bool anyFlexible = false;
        for (std::size_t i = 0; i < _children.size(); ++i) {
            total += mains[i].first;
            cross = std::max(cross, mains[i].second);
            anyFlexible = anyFlexible || flexOf(_children[i]) > 0;
        }
        // Flexible children use up what is left, so the line claims the whole bound. The max keeps
        // a larger total when the fixed children alone exceed the bound, so the parent can see the
        // overflow.
        if (anyFlexible && finite(maxMain)) total = std::max(total, maxMain);
        if (_main == Align::spaceBetween && finite(maxMain)) total = std::max(total, maxMain);
        if (_cross == Align::stretch && finite(maxCross)) cross = maxCross;
        // Only the cross size is capped to the bound; the main size may exceed it.
        if (finite(maxCross)) cross = std::min(cross, maxCross);
        return _vertical ? Size{cross, total} : Size{total, cross};
    }

    void paint(Canvas& canvas, const Rect& rect) override {
        const double mainSpace = _vertical ? rect.height : rect.width;
        const double crossSpace = _vertical ? rect.width : rect.height;
        // Shares are worked out again from the rectangle actually given, which can differ from the
        // bounds of an earlier measure.
        const auto mains = _mainSizes(mainSpace, crossSpace);
        double used = 0;
        bool anyFlexible = false;
        for (std::size_t i = 0; i < _children.size(); ++i) {
            used += mains[i].first;
            anyFlexible = anyFlexible || flexOf(_children[i]) > 0;
        }
        double gap = 0;
        // Three children of 20 in a space of 100 get gaps of (100 - 60) / 2 = 20. Flexible
        // children leave nothing to spread, a single child has no gap, and overflowing children
        // are packed without one. For other main alignments the children are packed from the
        // start.
        if (!anyFlexible && _main == Align::spaceBetween && _children.size() > 1 && mainSpace > used) {
            gap = (mainSpace - used) / static_cast<double>(_children.size() - 1);
        }
        double position = 0;
        for (std::size_t i = 0; i < _children.size(); ++i) {
            const double mainSize = mains[i].first;
            double crossSize = _cross == Align::stretch ? crossSpace : std::min(mains[i].second, crossSpace);
            const double crossOffset = alignedOffset(_cross, crossSpace, crossSize);
            const Rect childRect = _vertical ? Rect{rect.x + crossOffset, rect.y + position, crossSize, mainSize}
                                             : Rect{rect.x + position, rect.y + crossOffset, mainSize, crossSize};
            // A null child draws nothing and has size 0, but it still counts as an entry when
            // spaceBetween divides the gaps.
            if (_children[i]) _children[i]->paint(canvas, childRect);
            position += mainSize + gap;
        }
    }

private:
    // (main size, cross size) of each child.
    std::vector<std::pair<double, double>> _mainSizes(double maxMain, double maxCross) const {
        std::vector<std::pair<double, double>> sizes(_children.size());
        double fixed = 0;
        double flexTotal = 0;
        for (std::size_t i = 0; i < _children.size(); ++i) {
            const double flex = flexOf(_children[i]);
            // Along an unbounded axis there is no remainder to share, so flexible children fall
            // through and are measured at their natural size like the fixed ones.
            if (flex > 0 && finite(maxMain)) {
                flexTotal += flex;
                continue;
            }
            // Fixed children are measured without a main bound, so they are never squeezed to fit;
            // a shortage falls on the flexible ones first.
            const Size size = _measureChild(_children[i], unbounded, maxCross);
            sizes[i] = {_vertical ? size.height : size.width, _vertical ? size.width : size.height};
            fixed += sizes[i].first;
        }
        if (flexTotal > 0) {
            // With a main size of 100, fixed children taking 40 and shares of 1 and 2, the
            // remaining 60 splits into 20 and 40. When the fixed children already overflow, the
            // flexible ones get 0.
            const double remaining = std::max(0.0, maxMain - fixed);
            for (std::size_t i = 0; i < _children.size(); ++i) {
                const double flex = flexOf(_children[i]);
                if (flex <= 0) continue;
                const double share = remaining * flex / flexTotal;
                const Size size = _measureChild(_children[i], share, maxCross);
                // The main size is the share itself, whatever the child measured; only the cross
                // size comes from the child.
                sizes[i] = {share, _vertical ? size.width : size.height};
            }
        }
        return sizes;
    }

    Size _measureChild(const NodePtr& child, double main, double cross) const {
        if (!child) return {};
        return _vertical ? child->measure(cross, main) : child->measure(main, cross);
    }

    std::vector<NodePtr> _children;
    Align _cross;
    Align _main;
    bool _vertical;
};

class BoxNode : public Node {
public:
    BoxNode(NodePtr child, BoxOptions options) : _child(std::move(child)), _options(std::move(options)) {}

    // A width or height in the options is the outer size, padding included, and wins over the
    // bounds: width 100 with 10 of padding on each side leaves the child 80. Without one, the box
    // wraps its child plus padding, or fills a finite bound when that axis is set to stretch.
    Size measure(double maxWidth, double maxHeight) override {
        const Insets& pad = _options.padding;
        const double outerWidth = _options.width ? *_options.width : maxWidth;
        const double outerHeight = _options.height ? *_options.height : maxHeight;
        const Size child = _child ? _child->measure(std::max(0.0, outerWidth - pad.left - pad.right),
                                                    std::max(0.0, outerHeight - pad.top - pad.bottom))
                                  : Size{};
        double width = _options.width ? *_options.width : child.width + pad.left + pad.right;
        double height = _options.height ? *_options.height : child.height + pad.top + pad.bottom;
        if (!_options.width && _options.alignX == Align::stretch && finite(maxWidth)) width = maxWidth;
        if (!_options.height && _options.alignY == Align::stretch && finite(maxHeight)) height = maxHeight;
        return {width, height};
    }

    // The order matters: fill at the back, then the child, then the borders over both.
    void paint(Canvas& canvas, const Rect& rect) override {
        if (_options.fill) fillRect(canvas, rect.x, rect.y, rect.width, rect.height, *_options.fill);
        if (_child) {
            const Insets& pad = _options.padding;
            const Rect inner{rect.x + pad.left, rect.y + pad.top, std::max(0.0, rect.width - pad.left - pad.right),
                             std::max(0.0, rect.height - pad.top - pad.bottom)};
            // The child is measured again within the real inner area, since alignment needs its
            // size there and the rectangle may differ from the measured one.
            const Size size = _child->measure(inner.width, inner.height);
            const double width = _options.alignX == Align::stretch ? inner.width : std::min(size.width, inner.width);
            const double height =
                _options.alignY == Align::stretch ? inner.height : std::min(size.height, inner.height);
            // Saved and restored so that the clip ends with the child; otherwise it would also cut
            // everything painted later on the page.
            cairo_save(canvas.cr);
            if (_options.clip) {
                // Clips to the whole box, so a child may still reach into the padding.
                cairo_rectangle(canvas.cr, rect.x, rect.y, rect.width, rect.height);
                cairo_clip(canvas.cr);
            }
            _child->paint(canvas, {inner.x + alignedOffset(_options.alignX, inner.width, width),
                                   inner.y + alignedOffset(_options.alignY, inner.height, height), width, height});
            cairo_restore(canvas.cr);
        }
        const auto& o = _options;
        // Borders lie inside the rectangle and take no room in measure, so a thick one covers
        // content unless the padding makes way for it. Left and right come last and win at the
        // corners.
        if (o.top.width > 0) fillRect(canvas, rect.x, rect.y, rect.width, o.top.width, o.top.color);
        if (o.bottom.width > 0) {
            fillRect(canvas, rect.x, rect.y + rect.height - o.bottom.width, rect.width, o.bottom.width, o.bottom.color);
        }
        if (o.left.width > 0) fillRect(canvas, rect.x, rect.y, o.left.width, rect.height, o.left.color);
        if (o.right.width > 0) {
            fillRect(canvas, rect.x + rect.width - o.right.width, rect.y, o.right.width, rect.height, o.right.color);
        }
    }

private:
    NodePtr _child;
    BoxOptions _options;
};

// Reports its fixed size whatever the bounds and paints nothing.
class SpacerNode : public Node {
public:
    SpacerNode(double width, double height) : _size{width, height} {}
    Size measure(double, double) override { return _size; }
    void paint(Canvas&, const Rect&) override {}

private:
    Size _size;
};

class TextNode : public Node {
public:
    TextNode(std::string content, TextStyle style, TextOptions options) : _style(std::move(style)), _options(options) {
        if (_options.maxLines && *_options.maxLines > 0) {
            std::size_t position = 0;
            // Finds the line break that ends the last allowed line and cuts there. With a limit of
            // 2, "a\nb\nc" steps past the first break to index 2, finds the next at 3 and keeps
            // "a\nb". Text with fewer breaks stays whole, as it does for a limit of 0 or less.
            for (int line = 0; line < *_options.maxLines && position != std::string::npos; ++line) {
                position = content.find('\n', position);
                if (position != std::string::npos && line + 1 == *_options.maxLines) {
                    content.resize(position);
                    break;
                }
                if (position != std::string::npos) ++position;
            }
        }
        _content = std::move(content);
    }
    ~TextNode() override {
        if (_layout) g_object_unref(_layout);
    }

    Size measure(double maxWidth, double) override {
        const Size natural = _natural();
        // Only clipped text gives way to the bound. Other text reports its full width, which lets
        // a parent such as scaleDown or a box react to it. The height is never limited.
        return {finite(maxWidth) && _options.clip ? std::min(natural.width, maxWidth) : natural.width, natural.height};
    }

    void paint(Canvas& canvas, const Rect& rect) override {
        if (_content.empty() || !_style.font.set) return;
        // Also creates _layout, which the calls below rely on; the check above mirrors the one in
        // _natural that would leave it null.
        const Size natural = _natural();
        const double width = std::max(rect.width, natural.width);
        PangoAlignment alignment = PANGO_ALIGN_LEFT;
        if (_options.align == Align::center) alignment = PANGO_ALIGN_CENTER;
        if (_options.align == Align::end) alignment = PANGO_ALIGN_RIGHT;
        pango_layout_set_alignment(_layout, alignment);
        // The width is needed for pango to align the lines, but a width below the natural one
        // would wrap them. Rounding up and adding one pango unit keeps rounding from causing that.
        pango_layout_set_width(_layout, static_cast<int>(std::ceil(width * PANGO_SCALE)) + 1);
        double x = rect.x;
        // Takes effect only when the text is wider than its rectangle; otherwise both widths are
        // equal and pango does the aligning. Text of 80 in a rectangle of 50 moves left by 15 for
        // center and by 30 for end.
        if (_options.align == Align::center) x += (rect.width - width) / 2;
        if (_options.align == Align::end) x += rect.width - width;
        cairo_save(canvas.cr);
        if (_options.clip) {
            cairo_rectangle(canvas.cr, rect.x, rect.y, rect.width, rect.height);
            cairo_clip(canvas.cr);
        }
        cairo_set_source_rgb(canvas.cr, _style.color.red, _style.color.green, _style.color.blue);
        cairo_move_to(canvas.cr, x, rect.y);
        pango_cairo_show_layout(canvas.cr, _layout);
        cairo_restore(canvas.cr);
    }

private:
    // Builds the layout on first use and keeps its size. The size has to be read before paint sets
    // a width on the layout, and stays valid because content and style do not change after
    // construction.
    Size _natural() {
        if (_content.empty() || !_style.font.set) return {};
        if (!_layout) {
            _layout = makeLayout(_style.font, _style.size, _content);
            int width = 0;
            int height = 0;
            pango_layout_get_size(_layout, &width, &height);
            _size = {static_cast<double>(width) / PANGO_SCALE, static_cast<double>(height) / PANGO_SCALE};
        }
        return _size;
    }

    std::string _content;
    TextStyle _style;
    TextOptions _options;
    PangoLayout* _layout = nullptr;
    Size _size;
};

class ScaleDownNode : public Node {
public:
    ScaleDownNode(NodePtr child, Align alignX, Align alignY) : _child(std::move(child)), _x(alignX), _y(alignY) {}

    Size measure(double maxWidth, double maxHeight) override {
        const Size natural = _child ? _child->measure(unbounded, unbounded) : Size{};
        const double scale = _scale(natural, maxWidth, maxHeight);
        return {natural.width * scale, natural.height * scale};
    }

    void paint(Canvas& canvas, const Rect& rect) override {
        if (!_child) return;
        // Measured without bounds, as in measure, so the child keeps its natural layout and only
        // the drawing shrinks.
        const Size natural = _child->measure(unbounded, unbounded);
        const double scale = _scale(natural, rect.width, rect.height);
        // A scale of 0 would give cairo a matrix that cannot be inverted and put the context into
        // an error state for the rest of the document.
        if (scale <= 0) return;
        const double width = natural.width * scale;
        const double height = natural.height * scale;
        cairo_save(canvas.cr);
        cairo_translate(canvas.cr, rect.x + alignedOffset(_x, rect.width, width),
                        rect.y + alignedOffset(_y, rect.height, height));
        cairo_scale(canvas.cr, scale, scale);
        // The transform already holds position and scale, so the child paints at the origin in its
        // natural size.
        _child->paint(canvas, {0, 0, natural.width, natural.height});
        cairo_restore(canvas.cr);
    }

private:
    // Takes the tighter of the two ratios, capped at 1: 200 by 50 in a space of 100 by 40 gives
    // min(1, 0.5, 0.8) = 0.5. An unbounded side or a natural size of 0 sets no limit, and negative
    // space counts as 0.
    static double _scale(const Size& natural, double width, double height) {
        double scale = 1;
        if (natural.width > 0 && finite(width)) scale = std::min(scale, std::max(0.0, width) / natural.width);
        if (natural.height > 0 && finite(height)) scale = std::min(scale, std::max(0.0, height) / natural.height);
        return scale;
    }

    NodePtr _child;
    Align _x;
    Align _y;
};

class ImageNode : public Node {
public:
    ImageNode(std::shared_ptr<PdfImage> picture, double height) : _picture(std::move(picture)), _height(height) {}

    Size measure(double maxWidth, double maxHeight) override {
        if (!_picture || _picture->width <= 0 || _picture->height <= 0) return {};
        // The width follows from the pixel proportions: 300 by 100 pixels at height 20 are 60
        // wide. With a width bound of 30 the scale is 0.5 and the result 30 by 10.
        double width = _height * _picture->width / _picture->height;
        double height = _height;
        double scale = 1;
        if (finite(maxWidth) && width > maxWidth) scale = std::min(scale, maxWidth / width);
        if (finite(maxHeight) && height > maxHeight) scale = std::min(scale, maxHeight / height);
        return {width * scale, height * scale};
    }

    void paint(Canvas& canvas, const Rect& rect) override {
        const Size size = measure(rect.width, rect.height);
        // Covers a missing or empty picture as well, for which measure returns zero, so _picture
        // can be used below.
        if (size.width <= 0 || size.height <= 0) return;
        // The surface works on the picture's own rows without copying them; _picture keeps them
        // alive while it is in use.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            _picture->pixels.data(), CAIRO_FORMAT_ARGB32, _picture->width, _picture->height, _picture->stride);
        cairo_save(canvas.cr);
        // Centres the picture in points first; the scale after it maps pixels to points, for
        // example 60 / 300 = 0.2.
        cairo_translate(canvas.cr, rect.x + (rect.width - size.width) / 2, rect.y + (rect.height - size.height) / 2);
        cairo_scale(canvas.cr, size.width / _picture->width, size.height / _picture->height);
        cairo_set_source_surface(canvas.cr, surface, 0, 0);
        cairo_paint(canvas.cr);
        cairo_restore(canvas.cr);
        cairo_surface_destroy(surface);
    }

private:
    std::shared_ptr<PdfImage> _picture;
    double _height;
};

class RuleNode : public Node {
public:
    RuleNode(double thickness, PdfColor color) : _thickness(thickness), _color(color) {}
    // Fills a bounded width but claims none when unbounded, where an infinite width would spoil
    // the parent's sums. Painting keeps to the thickness even in a higher rectangle.
    Size measure(double maxWidth, double) override { return {finite(maxWidth) ? maxWidth : 0, _thickness}; }
    void paint(Canvas& canvas, const Rect& rect) override {
        fillRect(canvas, rect.x, rect.y, rect.width, _thickness, _color);
    }

private:
    double _thickness;
    PdfColor _color;
};

class BuilderNode : public Node {
public:
    explicit BuilderNode(std::function<NodePtr(double, double)> build) : _build(std::move(build)) {}

    Size measure(double maxWidth, double maxHeight) override {
        const NodePtr node = _built(finite(maxWidth) ? maxWidth : 0, finite(maxHeight) ? maxHeight : 0);
        return node ? node->measure(maxWidth, maxHeight) : Size{};
    }
    void paint(Canvas& canvas, const Rect& rect) override {
        // If the final rectangle differs from the measured bounds, the content is built anew for
        // it, so the callback can run more than once and should not depend on being called just
        // once.
        const NodePtr node = _built(rect.width, rect.height);
        if (node) node->paint(canvas, rect);
    }

private:
    // A parent measures before it paints; the content of one size is built once.
    NodePtr _built(double width, double height) {
        // Only the latest size is kept, compared exactly. A null result is not remembered, so the
        // callback runs again on the next request.
        if (!_last || _width != width || _height != height) {
            _last = _build(width, height);
            _width = width;
            _height = height;
        }
        return _last;
    }

    std::function<NodePtr(double, double)> _build;
    NodePtr _last;
    double _width = -1;
    double _height = -1;
};

}  // namespace

NodePtr box(NodePtr child, BoxOptions options) {
    return std::make_shared<BoxNode>(std::move(child), std::move(options));
}
NodePtr column(std::vector<NodePtr> children, Align cross, Align main) {
    return std::make_shared<LineNode>(std::move(children), cross, main, true);
}
NodePtr row(std::vector<NodePtr> children, Align cross, Align main) {
    return std::make_shared<LineNode>(std::move(children), cross, main, false);
}
NodePtr flexible(NodePtr child, double flex) {
    return std::make_shared<FlexibleNode>(std::move(child), flex);
}
NodePtr spacer(double width, double height) {
    return std::make_shared<SpacerNode>(width, height);
}
NodePtr text(std::string content, TextStyle style, TextOptions options) {
    return std::make_shared<TextNode>(std::move(content), std::move(style), options);
}
NodePtr scaleDown(NodePtr child, Align alignX, Align alignY) {
    return std::make_shared<ScaleDownNode>(std::move(child), alignX, alignY);
}
NodePtr image(std::shared_ptr<PdfImage> picture, double height) {
    return std::make_shared<ImageNode>(std::move(picture), height);
}
NodePtr rule(double thickness, PdfColor color) {
    return std::make_shared<RuleNode>(thickness, color);
}
NodePtr builder(std::function<NodePtr(double, double)> build) {
    return std::make_shared<BuilderNode>(std::move(build));
}

// ---- Document --------------------------------------------------------------------------------

PdfDocument::PdfDocument(PdfFont regular, PdfFont bold) : _regular(std::move(regular)), _bold(std::move(bold)) {}

// Only stores the builder; it runs in encode, once the page count is final.
void PdfDocument::addPage(const PageFormat& format, PageBuilder build) {
    _pages.push_back({format, std::move(build)});
}

namespace {

// Cairo's write callback: closure is the output string in encode, and the data is raw bytes of the
// given length, not a terminated string.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Releases the cairo objects when a page builder or the hook throws, the context before the
// surface it draws on.
struct SurfaceGuard {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    ~SurfaceGuard() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
};

}  // namespace

std::string PdfDocument::encode(const YieldHook& yieldBetweenPages) const {
    std::string bytes;
    // Declared after bytes so that it is destroyed first: destroying an unfinished surface still
    // writes through appendBytes into that string.
    SurfaceGuard guard;
    // The surface needs a size at creation even without pages; each page sets its own in the loop.
    const double firstWidth = _pages.empty() ? 595.275590551181 : _pages.front().format.width;
    const double firstHeight = _pages.empty() ? 841.8897637795275 : _pages.front().format.height;
    guard.surface = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, firstWidth, firstHeight);
    cairo_pdf_surface_set_metadata(guard.surface, CAIRO_PDF_METADATA_CREATOR, "Morvalen Timetable");
    guard.cr = cairo_create(guard.surface);
    const int count = pageCount();
    for (int i = 0; i < count; ++i) {
        // Runs before every page but the first, so three pages give two calls.
        if (i > 0) yieldBetweenPages();
        const Page& page = _pages[static_cast<std::size_t>(i)];
        // Cairo needs the size before anything is drawn on the page.
        cairo_pdf_surface_set_size(guard.surface, page.format.width, page.format.height);
        // The font pointer refers into this document and the context lasts for one round of the
        // loop, so a builder must not leave nodes behind that refer to the context itself.
        const PageContext context{i + 1, count, &_regular};
        const NodePtr content = page.build ? page.build(context) : nullptr;
        if (content) {
            Canvas canvas(guard.cr);
            content->paint(canvas, {page.format.marginLeft, page.format.marginTop, page.format.availableWidth(),
                                    page.format.availableHeight()});
        }
        // Also runs when there is no builder or it returned null, which gives a blank page and
        // keeps the numbering in step with the count.
        cairo_show_page(guard.cr);
    }
    cairo_destroy(guard.cr);
    // Cleared so that the guard does not destroy the context a second time.
    guard.cr = nullptr;
    // Finishing writes the rest of the file through appendBytes, so bytes is complete only from
    // here on, and the status read next also covers errors in that last part.
    cairo_surface_finish(guard.surface);
    const cairo_status_t status = cairo_surface_status(guard.surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        throw StateError(std::string("PDF encoding failed: ") + cairo_status_to_string(status));
    }
    return bytes;
}

}  // namespace morvalen::pdf
