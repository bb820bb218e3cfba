/*
 * Shows a guide page written in Markdown inside a read-only text view. The constructor parses the
 * source into blocks and _render() appends them to the buffer in order: headings, paragraphs and
 * lists as tagged text, while quotes, tables, pictures and rules become widgets anchored in the
 * text. Anchored widgets do not follow the width of the view by themselves, so on_size_allocate()
 * notes each new width and _fitChildren() later resizes them to it.
 */
#include "ui/guide/guide_markdown.h"

#include <algorithm>
#include <cmath>

#include "ui/screens/welcome/welcome_screen.h"
#include "ui/theme/program_styles.h"

namespace morvalen {

namespace {

constexpr int sideMargin = 20;

// Looks the name up in the widget's style context and uses the fallback when it is not defined
// there. The result has the form "#RRGGBB", which with its closing zero fills the 8 bytes exactly;
// a channel of 0.5 gives 127.5, rounded to 128, written 80.
std::string colourOf(Gtk::Widget& widget, const char* name, const char* fallback) {
    Gdk::RGBA colour;
    if (!widget.get_style_context()->lookup_color(name, colour)) colour.set(fallback);
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", int(std::lround(colour.get_red() * 255)),
                  int(std::lround(colour.get_green() * 255)), int(std::lround(colour.get_blue() * 255)));
    return text;
}

// A picture scaled to the width it is given (never wider than its own), with rounded corners.
class GuidePicture : public Gtk::DrawingArea {
public:
    // The pixbuf must not be null: its size is read at once for the first size request.
    explicit GuidePicture(Glib::RefPtr<Gdk::Pixbuf> pixbuf) : _pixbuf(std::move(pixbuf)) {
        set_name("guide-picture");
        fitTo(_pixbuf->get_width());
    }
    void fitTo(int available) {
        const int width = std::max(1, std::min(available, _pixbuf->get_width()));
        // Keeps the proportions: a picture of 1200 by 600 given 700 pixels asks for 700 by 350.
        // The product is taken in double, so nothing is cut off before the rounding, and a very
        // flat picture still gets one pixel of height.
        const int height =
            std::max(1, static_cast<int>(std::lround(double(width) * _pixbuf->get_height() / _pixbuf->get_width())));
        set_size_request(width, height);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double width = get_allocated_width();
        const double height = get_allocated_height();
        // The smaller ratio makes the whole picture fit when the allocation has other proportions;
        // it is then drawn from the top left corner.
        const double scale = std::min(width / _pixbuf->get_width(), height / _pixbuf->get_height());
        const double w = _pixbuf->get_width() * scale;
        const double h = _pixbuf->get_height() * scale;
        const double r = 6;
        // Four quarter circles, clockwise from the top right; cairo joins each to the next with a
        // straight line, which forms the sides.
        cr->begin_new_sub_path();
        cr->arc(w - r, r, r, -M_PI / 2, 0);
        cr->arc(w - r, h - r, r, 0, M_PI / 2);
        cr->arc(r, h - r, r, M_PI / 2, M_PI);
        cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
        // Clipped before scaling, so the corner radius stays 6 pixels of the widget however much
        // the picture shrinks.
        cr->clip();
        cr->scale(scale, scale);
        Gdk::Cairo::set_source_pixbuf(cr, _pixbuf, 0, 0);
        cr->paint();
        return true;
    }

private:
    Glib::RefPtr<Gdk::Pixbuf> _pixbuf;
};

}  // namespace

GuideMarkdown::GuideMarkdown(std::string source, std::string assetBase)
    : _source(std::move(source)), _assetBase(std::move(assetBase)) {
    // Comes before _render(), which looks up named colours in the style context.
    installProgramStyles();
    set_name("guide-markdown");
    set_editable(false);
    set_cursor_visible(false);
    set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    set_left_margin(sideMargin);
    set_right_margin(sideMargin);
    set_top_margin(12);
    set_bottom_margin(24);
    _blocks = GuideMarkdownParser::parse(_source);
    _render();
}

// The counterpart of _insertInline() for text in labels, which take Pango markup instead of buffer
// tags. `bold` wraps the whole text, as the header row of a table needs.
std::string GuideMarkdown::_markup(const std::string& text, bool bold) {
    std::string markup;
    for (const auto& span : GuideMarkdownParser::inlineSpans(text)) {
        // The text must be escaped before it is joined with the markup, or a "&" or "<" in the
        // guide would be read as part of it.
        const std::string escaped = Glib::Markup::escape_text(span.text);
        switch (span.style) {
            case GuideSpanStyle::plain:
                markup += escaped;
                break;
            case GuideSpanStyle::bold:
                markup += "<span weight=\"600\">" + escaped + "</span>";
                break;
            case GuideSpanStyle::italic:
                markup += "<i>" + escaped + "</i>";
                break;
            case GuideSpanStyle::code:
                markup += "<tt>" + escaped + "</tt>";
                break;
        }
    }
    return bold ? "<span weight=\"600\">" + markup + "</span>" : markup;
}

// Appends the text span by span, each with the base tags and at most one for its style. The tags
// "bold", "italic" and "code" must already be in the table, so _render() creates them before it
// inserts anything.
void GuideMarkdown::_insertInline(const std::string& text, const std::vector<Glib::RefPtr<Gtk::TextTag>>& base) {
    auto buffer = get_buffer();
    auto table = buffer->get_tag_table();
    for (const auto& span : GuideMarkdownParser::inlineSpans(text)) {
        std::vector<Glib::RefPtr<Gtk::TextTag>> tags = base;
        if (span.style == GuideSpanStyle::bold) tags.push_back(table->lookup("bold"));
        if (span.style == GuideSpanStyle::italic) tags.push_back(table->lookup("italic"));
        if (span.style == GuideSpanStyle::code) tags.push_back(table->lookup("code"));
        buffer->insert_with_tags(buffer->end(), span.text, tags);
    }
}

// Places a widget in the text at the end of the buffer. With `fullWidth` it is also remembered as
// a plain pointer for _fitChildren(), which relies on it remaining a child of the view.
Gtk::Widget* GuideMarkdown::_anchor(Gtk::Widget* widget, bool fullWidth) {
    auto buffer = get_buffer();
    auto anchor = buffer->create_child_anchor(buffer->end());
    add_child_at_anchor(*widget, anchor);
    widget->show_all();
    if (fullWidth) _fullWidth.push_back(widget);
    return widget;
}

void GuideMarkdown::_render() {
    auto buffer = get_buffer();
    auto table = buffer->get_tag_table();
    // Read once and fixed in the tags as text; the tags do not follow a later change of the
    // style's colours.
    const std::string primary = colourOf(*this, "mv_text_primary", "#212121");
    const std::string secondary = colourOf(*this, "mv_text_secondary", "#616161");
    const std::string accent = colourOf(*this, "mv_accent", "#3F51B5");
    const std::string muted = colourOf(*this, "mv_surface_muted", "#F5F5F5");

    // The order of creation matters: where two tags on the same text set the same property, the
    // one added to the table later wins. That is how "code" overrides the size of "text", "list"
    // its spacing and "marker" its colour.
    auto text = buffer->create_tag("text");
    text->property_size_points() = 10.5;
    text->property_foreground() = primary;
    text->property_pixels_below_lines() = 8;
    auto bold = buffer->create_tag("bold");
    bold->property_weight() = 600;
    auto italic = buffer->create_tag("italic");
    italic->property_style() = Pango::STYLE_ITALIC;
    auto code = buffer->create_tag("code");
    code->property_family() = "monospace";
    code->property_size_points() = 9.75;
    code->property_background() = muted;
    const double headingSizes[] = {18, 14.25, 12, 10.5, 10.5, 10.5};
    for (int level = 1; level <= 6; ++level) {
        auto heading = buffer->create_tag("h" + std::to_string(level));
        heading->property_weight() = 600;
        heading->property_size_points() = headingSizes[level - 1];
        // The two top levels use the text colour; the deeper ones, close to body text in size,
        // stand out by the accent colour.
        heading->property_foreground() = level <= 2 ? primary : accent;
        heading->property_pixels_above_lines() = level == 1 ? 4 : 16;
        heading->property_pixels_below_lines() = 6;
    }
    auto list = buffer->create_tag("list");
    list->property_left_margin() = sideMargin + 24;
    // A hanging indent: wrapped lines start 24 pixels to the right of the first line. The tab stop
    // at 24 puts the item's text, after its marker, at that same position.
    list->property_indent() = -24;
    Pango::TabArray tabs(1, true);
    tabs.set_tab(0, Pango::TAB_LEFT, 24);
    list->property_tabs() = tabs;
    list->property_pixels_below_lines() = 3;
    auto marker = buffer->create_tag("marker");
    marker->property_foreground() = secondary;
    auto caption = buffer->create_tag("caption");
    caption->property_style() = Pango::STYLE_ITALIC;
    caption->property_size_points() = 9;
    caption->property_foreground() = secondary;
    caption->property_pixels_below_lines() = 10;

    bool first = true;
    // The line break goes before a block and not after it, so the page has no empty last line:
    // three blocks get two breaks. Each list item counts as a block of its own here.
    const auto newBlock = [&] {
        if (!first) buffer->insert(buffer->end(), "\n");
        first = false;
    };
    for (const auto& block : _blocks) {
        switch (block.kind) {
            case GuideBlockKind::heading:
                newBlock();
                // The level must be 1 to 6, the range for which tags exist. The text skips
                // inlineSpans(), so a heading has one look throughout.
                buffer->insert_with_tag(buffer->end(), block.text, "h" + std::to_string(block.level));
                break;
            case GuideBlockKind::paragraph:
                newBlock();
                _insertInline(block.text, {text});
                break;
            case GuideBlockKind::list:
                for (std::size_t i = 0; i < block.items.size(); ++i) {
                    newBlock();
                    buffer->insert_with_tags(buffer->end(), GuideMarkdownParser::listMarker(block, i),
                                             {text, list, marker});
                    buffer->insert_with_tags(buffer->end(), "\t", {text, list});
                    _insertInline(block.items[i], {text, list});
                }
                break;
            case GuideBlockKind::quote: {
                newBlock();
                auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
                box->get_style_context()->add_class("guide-quote");
                auto* label = Gtk::manage(new Gtk::Label());
                label->set_markup(_markup(block.text, false));
                label->set_line_wrap(true);
                label->set_xalign(0);
                // Text in a child widget is not part of the view's own selection, so the label has
                // to offer its own.
                label->set_selectable(true);
                box->pack_start(*label, true, true);
                _anchor(box, true);
                break;
            }
            case GuideBlockKind::table: {
                newBlock();
                auto* grid = Gtk::manage(new Gtk::Grid());
                grid->get_style_context()->add_class("guide-table");
                // The first row sets the number of columns: further cells of a longer row are left
                // out, and a shorter row leaves its last places empty.
                const std::size_t columns = block.rows.empty() ? 0 : block.rows.front().size();
                for (std::size_t r = 0; r < block.rows.size(); ++r) {
                    for (std::size_t c = 0; c < columns && c < block.rows[r].size(); ++c) {
                        auto* cell = Gtk::manage(new Gtk::Box());
                        cell->get_style_context()->add_class("guide-cell");
                        if (r == 0) cell->get_style_context()->add_class("guide-header");
                        auto* label = Gtk::manage(new Gtk::Label());
                        label->set_markup(_markup(block.rows[r][c], r == 0));
                        label->set_line_wrap(true);
                        label->set_xalign(0);
                        label->set_yalign(0);
                        label->set_valign(Gtk::ALIGN_START);
                        label->set_selectable(true);
                        // All columns but the last wrap at about 26 characters; the last one
                        // expands and takes the rest of the full width.
                        if (c + 1 < columns) {
                            label->set_max_width_chars(26);
                        } else {
                            cell->set_hexpand(true);
                        }
                        cell->pack_start(*label, true, true);
                        grid->attach(*cell, static_cast<int>(c), static_cast<int>(r));
                    }
                }
                _anchor(grid, true);
                break;
            }
            case GuideBlockKind::image: {
                const std::string path = _assetBase + "/" + block.text;
                Glib::RefPtr<Gdk::Pixbuf> pixbuf;
                try {
                    int width = 0, height = 0;
                    // The size is read from the file without decoding the picture, so a wide one
                    // can be scaled while it loads. The height of -1 leaves it to follow from the
                    // proportions.
                    if (gdk_pixbuf_get_file_info(path.c_str(), &width, &height) != nullptr && width > maxPictureWidth) {
                        pixbuf = Gdk::Pixbuf::create_from_file(path, maxPictureWidth, -1, true);
                    } else {
                        pixbuf = Gdk::Pixbuf::create_from_file(path);
                    }
                } catch (const Glib::Error&) {
                    // A picture that cannot be loaded is left out, without an empty line in its
                    // place, but its caption still appears.
                    pixbuf.reset();
                }
                if (pixbuf) {
                    newBlock();
                    _pictures.push_back(path);
                    // Not full width: a picture narrower than the view keeps its own size, so
                    // _fitChildren() handles it through fitTo().
                    _anchor(Gtk::manage(new GuidePicture(pixbuf)), false);
                }
                if (!block.caption.empty()) {
                    newBlock();
                    buffer->insert_with_tag(buffer->end(), block.caption, caption);
                }
                break;
            }
            case GuideBlockKind::rule: {
                newBlock();
                auto* separator = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
                separator->set_margin_top(8);
                separator->set_margin_bottom(8);
                _anchor(separator, true);
                break;
            }
        }
    }
}

void GuideMarkdown::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::TextView::on_size_allocate(allocation);
    // The space between the margins less 8 pixels: a view of 800 gives 800 - 40 - 8 = 752. The
    // minimum of 40 keeps the size requests positive in a very narrow view.
    const int width = std::max(40, allocation.get_width() - 2 * sideMargin - 8);
    // Resizing the children can cause another allocation; with an unchanged width it ends here
    // instead of going round again.
    if (width == _lastWidth) return;
    _lastWidth = width;
    // Not during this allocation; the connection ends with the view.
    Glib::signal_idle().connect(sigc::mem_fun(*this, &GuideMarkdown::_fitChildren));
}

bool GuideMarkdown::_fitChildren() {
    // The height of -1 leaves each widget its natural height, which grows as its labels wrap.
    for (auto* widget : _fullWidth) widget->set_size_request(_lastWidth, -1);
    for (auto* child : get_children()) {
        if (auto* picture = dynamic_cast<GuidePicture*>(child)) picture->fitTo(_lastWidth);
    }
    // False removes the idle handler after one run. Should several be queued, each uses the newest
    // `_lastWidth`, so the order does not matter.
    return false;
}

}  // namespace morvalen
