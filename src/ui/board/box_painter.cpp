/*
 * Paints one session into a rectangle as one of four kinds of box, tried in a fixed order:
 * synchronised multi-session, multi-lecture, meeting, then plain lecture. For each kind a frame is
 * painted first, and the content rectangle it returns bounds the text rows and corner icons
 * painted after it. The tooltip function asks the first two questions in the same order, so
 * picture and text agree on the kind. Colours come as Rgba or as packed ARGB words, and both reach
 * cairo through setArgb. Only the icon cache in paintIcon outlives a call.
 */
#include "ui/board/box_painter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "board/board_model.h"
#include "board/box_content.h"
#include "board/session_labels.h"
#include "generated/s.h"
#include "objects/group_lecture.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/session.h"

namespace morvalen {

namespace {

// Each channel is scaled from 0..1 to 0..255 and rounded, so 0.5 becomes 127.5 and then 128. Rgba
// is filled alpha first.
Rgba lookup(Gtk::Widget& widget, const char* name, const Rgba& fallback) {
    Gdk::RGBA colour;
    if (!widget.get_style_context()->lookup_color(name, colour)) return fallback;
    const auto channel = [](double value) { return static_cast<std::uint8_t>(std::lround(value * 255.0)); };
    return Rgba{channel(colour.get_alpha()), channel(colour.get_red()), channel(colour.get_green()),
                channel(colour.get_blue())};
}

// The channels are widened to unsigned 32 bits before the shift; a large alpha shifted as an int
// would run into the sign bit. Alpha 255 with red 33, green 150 and blue 243 gives 0xFF2196F3.
std::uint32_t argbOf(const Rgba& colour) {
    return std::uint32_t(colour.a) << 24 | std::uint32_t(colour.r) << 16 | std::uint32_t(colour.g) << 8 | colour.b;
}

// Replaces the alpha byte instead of multiplying it: 0xFF3A4049 with 0.8 gives 204, so 0xCC3A4049.
// Alpha outside 0..1 is clamped, or it would spill out of its byte.
std::uint32_t withAlpha(std::uint32_t argb, double alpha) {
    return (static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)) << 24) | (argb & 0xFFFFFF);
}

// The outer shape, border and stripes of a box; gives the content rectangle.
struct ContentRect {
    // Width and height are cut off at zero, so a tiny box gives an empty area and not a negative
    // one.
    double x, y, w, h;
};

// With x = 0, y = 0, a size of 150 by 60 and one stripe, the margins leave a box at x = 5 of 140
// by 56. The stripe takes 4 px and the padding 2 px a side, so the content starts at (11, 2) and
// measures 132 by 52.
ContentRect paintFrame(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                       std::uint32_t background, const std::vector<std::uint32_t>& stripes, bool selected,
                       bool conflict, const AppColors& theme) {
    // Margins: 5 left, 0 top, 5 right, 4 bottom.
    x += 5;
    w = std::max(0.0, w - 10);
    h = std::max(0.0, h - 4);
    if (conflict) {
        // A soft shadow of the danger colour, 3 px down, spread like a 9 px blur.
        for (int ring = 3; ring >= 1; --ring) {
            // The rings grow the box by 9, 6 and 3 px in total, half on each side. They overlap,
            // so the tint is densest near the box and fades outwards. The background is filled
            // afterwards and covers the middle.
            const double spread = ring * 3.0;
            roundedRect(cr, x - spread / 2, y + 3 - spread / 2, w + spread, h + spread, 4 + spread / 2);
            setRgba(cr, theme.danger, 0.34 / 3);
            cr->fill();
        }
    }
    roundedRect(cr, x, y, w, h, 4);
    setArgb(cr, background);
    cr->fill();
    // The clip keeps the square stripes inside the rounded corners. It has to be undone before the
    // border is stroked, or the border would be cut by it too.
    cr->save();
    roundedRect(cr, x, y, w, h, 3);
    cr->clip();
    for (std::size_t index = 0; index < stripes.size(); ++index) {
        setArgb(cr, stripes[index]);
        cr->rectangle(x + 4.0 * static_cast<double>(index), y, 4, h);
        cr->fill();
    }
    cr->restore();
    // A conflict outranks the selection: a box that is both gets the danger colour.
    const Rgba border = conflict ? theme.danger : selected ? theme.accent : theme.border;
    const double width = conflict || selected ? 2 : 1;
    // A stroke lies half on each side of its path, so the path is moved in by half the line width
    // and the whole border stays within the box.
    roundedRect(cr, x + width / 2, y + width / 2, std::max(0.0, w - width), std::max(0.0, h - width), 4);
    setRgba(cr, border);
    cr->set_line_width(width);
    cr->stroke();
    const double left = 4.0 * static_cast<double>(stripes.size());
    return {x + left + 2, y + 2, std::max(0.0, w - left - 4), std::max(0.0, h - 4)};
}

// Rows of lines centred both ways in the area.
void paintLines(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const std::vector<std::string>& lines,
                const ContentRect& area, double firstRow, double laterRow, double firstSize, double laterSize,
                std::uint32_t firstColour, std::uint32_t laterColour) {
    if (lines.empty()) return;
    // Three lines with rows of 14 and 12 take 14 + 2 * 12 = 38 px, so in an area 50 px high the
    // first row starts 6 px down. Text taller than the area would stick out at both ends; the
    // callers therefore pass only lines chosen to fit.
    double total = firstRow + laterRow * static_cast<double>(lines.size() - 1);
    double y = area.y + (area.h - total) / 2;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const bool first = index == 0;
        const double row = first ? firstRow : laterRow;
        paintCentredLine(cr, widget, lines[index], area.x, y, area.w, row, first ? firstSize : laterSize,
                         first ? 700 : 400, first ? firstColour : laterColour);
        y += row;
    }
}

void paintStatusIcon(const Cairo::RefPtr<Cairo::Context>& cr, SessionStatusIcon icon, std::uint32_t argb,
                     const ContentRect& area) {
    const char* name = statusIconName(icon);
    // The icon is 12 px square and sits 2 px from the right and bottom edges, hence the extra 6 to
    // reach its centre. An area smaller than the icon gets none.
    if (!name || area.w < 12 || area.h < 12) return;
    paintIcon(cr, name, 12, argb, area.x + area.w - 2 - 6, area.y + area.h - 2 - 6);
}

}  // namespace

const char* statusIconName(SessionStatusIcon icon) {
    switch (icon) {
        case SessionStatusIcon::pushPin:
            return "view-pin-symbolic";
        case SessionStatusIcon::sparkles:
            return "starred-symbolic";
        case SessionStatusIcon::padlock:
            return "changes-prevent-symbolic";
        case SessionStatusIcon::none:
            break;
    }
    return nullptr;
}

AppColors boardColors(Gtk::Widget& widget) {
    const AppColors& light = AppColors::light();
    // Starting from a copy of the light set matters for members not looked up below, such as
    // warning: they keep their light value under every style sheet.
    AppColors colours = light;
    colours.background = lookup(widget, "mv_background", light.background);
    colours.surface = lookup(widget, "mv_surface", light.surface);
    colours.surfaceMuted = lookup(widget, "mv_surface_muted", light.surfaceMuted);
    colours.border = lookup(widget, "mv_border", light.border);
    colours.textPrimary = lookup(widget, "mv_text_primary", light.textPrimary);
    colours.textSecondary = lookup(widget, "mv_text_secondary", light.textSecondary);
    colours.accent = lookup(widget, "mv_accent", light.accent);
    colours.accentSoft = lookup(widget, "mv_accent_soft", light.accentSoft);
    colours.danger = lookup(widget, "mv_danger", light.danger);
    return colours;
}

// The colour's own alpha and alphaFactor multiply, so a half transparent colour with a factor of
// 0.5 is painted at about a quarter.
void setArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double alphaFactor) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0 * alphaFactor);
}

void setRgba(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& colour, double alphaFactor) {
    setArgb(cr, argbOf(colour), alphaFactor);
}

// Only adds the outline to the path; the caller fills, strokes or clips it. The radius is limited
// to half the shorter side, so a box 6 px wide asked for radius 4 gets 3 and its corner arcs do
// not cross.
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    // Without a new sub-path cairo would join the current point, if there is one, to the first arc
    // with a straight line.
    cr->begin_new_sub_path();
    cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

void paintIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name, int size, std::uint32_t argb,
               double cx, double cy) {
    static std::map<std::tuple<std::string, int, std::uint32_t>, Glib::RefPtr<Gdk::Pixbuf>> cache;
    // Alpha is forced to opaque in the key because it is applied only when painting: one cached
    // picture serves every transparency of the same colour.
    const auto key = std::make_tuple(name, size, argb | 0xFF000000u);
    auto found = cache.find(key);
    if (found == cache.end()) {
        Glib::RefPtr<Gdk::Pixbuf> pixbuf;
        try {
            auto info = Gtk::IconTheme::get_default()->lookup_icon(name, size, Gtk::ICON_LOOKUP_FORCE_SIZE);
            if (info) {
                Gdk::RGBA colour;
                colour.set_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                                1.0);
                bool symbolic = false;
                pixbuf = info.load_symbolic(colour, colour, colour, colour, symbolic);
            }
        } catch (const Glib::Error&) {
        }
        // A failed lookup is stored as well, as an empty pointer, so a missing icon is not
        // searched for again at each redraw. Such an icon is simply left out.
        found = cache.emplace(key, pixbuf).first;
    }
    if (!found->second) return;
    cr->save();
    Gdk::Cairo::set_source_pixbuf(cr, found->second, cx - size / 2.0, cy - size / 2.0);
    cr->paint_with_alpha(((argb >> 24) & 0xFF) / 255.0);
    cr->restore();
}

void paintCentredLine(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const std::string& text, double x,
                      double y, double w, double h, double size, int weight, std::uint32_t argb, bool mono) {
    if (w <= 0 || text.empty()) return;
    auto layout = widget.create_pango_layout(text);
    Pango::FontDescription font = widget.get_pango_context()->get_font_description();
    if (mono) font.set_family("monospace");
    // An absolute size is in device units and not in points, so the text keeps its proportion to
    // the pixel rows whatever the font resolution. Pango counts in units of 1 / PANGO_SCALE.
    font.set_absolute_size(size * PANGO_SCALE);
    font.set_weight(static_cast<Pango::Weight>(weight));
    layout->set_font_description(font);
    // The width is needed by both the ellipsis and the centring; without it Pango would do
    // neither.
    layout->set_width(static_cast<int>(w * PANGO_SCALE));
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    layout->set_alignment(Pango::ALIGN_CENTER);
    layout->set_single_paragraph_mode(true);
    int textWidth = 0, textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    setArgb(cr, argb);
    // Pango centres only across the width, so the height is centred here from the measured text.
    cr->move_to(x, y + (h - textHeight) / 2);
    layout->show_in_cairo_context(cr);
}

void paintLengthBadge(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, std::int64_t length, double right,
                      double top) {
    // A session of one slot has no badge, and neither has a length of zero or less.
    if (length < 2) return;
    const std::string text = "\u00D7" + std::to_string(length);
    // The multiplication sign takes two bytes in UTF-8, so size() - 1 is the number of characters.
    // Length 3 gives 10 + 7 * 2 = 24 px, length 12 gives 31 px.
    const double w = 10 + 7.0 * static_cast<double>(text.size() - 1);
    const double h = 16;
    roundedRect(cr, right - w - 4, top + 4, w, h, 4);
    setArgb(cr, 0x99000000);
    cr->fill();
    paintCentredLine(cr, widget, text, right - w - 4, top + 4, w, h, 10, 700, 0xFFFFFFFF);
}

void paintSessionBox(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const BoardModel& board,
                     const std::shared_ptr<Session>& session, double x, double y, double w, double h,
                     const BoxPaintOptions& options, const AppColors& theme) {
    if (!session) return;
    // Every branch below returns on its own and must restore this state first, or the cairo stack
    // would grow with each box.
    cr->save();
    if (isSynchronisedMultiSession(*session)) {
        const auto children = multiSessionChildren(*session);
        const auto area = paintFrame(cr, x, y, w, h, 0xFFEAEDF1, multiSessionStripes(children), options.selected,
                                     options.conflict, theme);
        // "Synced", then each synchronised lecture with its teachers and rooms, as many as fit.
        const auto lines = synchronisedBoxLines(children, S::of());
        const int shown = multiSessionNameCount(area.h, lines.size());
        if (shown > 0) {
            // Rows are 13 px high and centred as a block: three rows in a height of 52 take 39 and
            // start 6.5 px down. The heading is moved 10 px right and narrowed as much, to make
            // room for the link icon at the top left.
            double top = area.y + (area.h - 13.0 * shown) / 2;
            for (int index = 0; index < shown; ++index, top += 13) {
                const bool head = index == 0;
                paintCentredLine(cr, widget, lines[static_cast<std::size_t>(index)], area.x + (head ? 10 : 0), top,
                                 area.w - (head ? 10 : 0), 13, head ? 10 : 9, head ? 700 : 400, 0xFF000000);
            }
        }
        if (area.w >= 12 && area.h >= 12) paintIcon(cr, "insert-link-symbolic", 12, 0xB3000000, area.x + 6, area.y + 6);
        paintStatusIcon(cr, statusIconOf(*session, options.unplaced), 0xB3000000, area);
        cr->restore();
        return;
    }

    const std::string label = board.getSessionLabel(session);
    const auto source = board.sourceOfSession(*session);
    // The source may be no group lecture, or missing altogether; the cast then gives null, which
    // is passed on as it is.
    const auto* groupSource = dynamic_cast<const GroupLecture*>(source.get());
    if (isMultiLectureSession(*session, groupSource)) {
        const std::uint32_t base = options.colorOverride ? *options.colorOverride : board.getSessionColor(session);
        const auto tones = SessionTones::fromBase(base);
        const auto area =
            paintFrame(cr, x, y, w, h, tones.background, {tones.accent}, options.selected, options.conflict, theme);
        const auto lines = multiLectureLines(*session, label);
        // All lines share the height equally, up to 14 px each. Four lines in 40 px get 10 each;
        // six would get under 7, and below 8 px no text is drawn at all, so the list is never
        // shown in part.
        const double share = lines.empty() ? 0 : std::min(14.0, area.h / static_cast<double>(lines.size()));
        if (share >= 8) {
            double top = area.y + (area.h - share * static_cast<double>(lines.size())) / 2;
            for (const auto& line : lines) {
                const bool first = line == lines.front();
                paintCentredLine(cr, widget, line, area.x, top, area.w, share, first ? 10 : 8, first ? 700 : 400,
                                 tones.foreground);
                top += share;
            }
        }
        // Unplaced multi-lecture and lecture boxes carry no status icon, while the synchronised
        // and meeting boxes leave that choice to statusIconOf.
        if (!options.unplaced)
            paintStatusIcon(cr, statusIconOf(*session, false), withAlpha(tones.foreground, 0.7), area);
        cr->restore();
        return;
    }

    if (dynamic_cast<const MeetingSession*>(session.get())) {
        const auto area =
            paintFrame(cr, x, y, w, h, 0xFFF1F3F5, {0xFF9AA2AD}, options.selected, options.conflict, theme);
        const ContentRect lineArea{area.x + 2, area.y + 2, std::max(0.0, area.w - 4), std::max(0.0, area.h - 4)};
        const auto lines =
            meetingLinesThatFit(SessionPresentationManager::get(session, board.entity().get()), lineArea.h);
        paintLines(cr, widget, lines, lineArea, 14, 12, 10, 9, 0xFF3A4049, withAlpha(0xFF3A4049, 0.8));
        paintStatusIcon(cr, statusIconOf(*session, options.unplaced, true), withAlpha(0xFF3A4049, 0.7), area);
        cr->restore();
        return;
    }

    // The pending session shows in the board's pending colour; the others in their lecture's.
    const bool pending = board.pendingSession && *board.pendingSession == *session;
    // An explicit override goes before both the pending and the lecture colour. The pending
    // session is recognised by comparing values, so another object equal to it counts too.
    const std::uint32_t base = options.colorOverride ? *options.colorOverride
                               : pending             ? board.getSessionColor(session)
                                                     : lectureBoxColor(*session);
    const auto tones = SessionTones::fromBase(base);
    const auto area =
        paintFrame(cr, x, y, w, h, tones.background, {tones.accent}, options.selected, options.conflict, theme);
    const ContentRect lineArea{area.x + 2, area.y + 2, std::max(0.0, area.w - 4), std::max(0.0, area.h - 4)};
    // A label from the board replaces the standard lines completely; the two are not mixed.
    const auto all = label.empty() ? SessionPresentationManager::get(session, board.entity().get()) : labelLines(label);
    const auto lines = lectureLinesThatFit(all, lineArea.h);
    paintLines(cr, widget, lines, lineArea, 14, 11, 10, 8, tones.foreground, tones.foreground);
    if (!options.unplaced) {
        paintStatusIcon(cr, statusIconOf(*session, false), withAlpha(tones.foreground, 0.7), area);
    }
    cr->restore();
}

// Meetings and plain lectures have no tooltip from here, nor has a null session; the empty string
// tells the caller to show nothing.
std::string sessionBoxTooltip(const BoardModel& board, const std::shared_ptr<Session>& session) {
    if (!session) return {};
    if (isSynchronisedMultiSession(*session)) return multiSessionTooltip(multiSessionChildren(*session));
    const auto source = board.sourceOfSession(*session);
    const auto* groupSource = dynamic_cast<const GroupLecture*>(source.get());
    if (isMultiLectureSession(*session, groupSource)) return multiLectureTooltip(*session, groupSource);
    return {};
}

}  // namespace morvalen
