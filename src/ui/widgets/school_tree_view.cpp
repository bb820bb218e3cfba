/*
 * Draws a school's tree as one tall custom-painted area in a scroller, under a header with four
 * buttons, and turns presses into calls on the model. The model asks for a redraw, _refresh takes
 * a new frame from it, and only the rows that differ are queued for painting. Painting, hit tests
 * and tooltips share the same geometry, worked out from the current frame, so they agree on where
 * a badge or chevron lies. Text layouts and icons are cached until the style changes. Work put off
 * to a later turn of the main loop checks _alive before it touches the widget.
 */
#include "ui/widgets/school_tree_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "app/app_colors.h"
#include "interfaces/executor.h"
#include "services/localization/app_strings.h"
#include "ui/widgets/icon_only_button.h"
#include "ui/widgets/tick_callback.h"

namespace morvalen {

namespace {

constexpr int leftPadding = 8;
constexpr int rightPadding = 10;
// Width of the column at the start of a row: it holds the chevron, or the centred icon when the
// row has no chevron.
constexpr int leadingWidth = 18;
// Also the least width of a pill, so that a one-digit count gives a circle rather than a narrow
// oval.
constexpr int pillHeight = 18;
// Length of the scroll animation, a quarter of a second, in microseconds because the frame clock
// counts in them.
constexpr gint64 scrollMicros = 250000;
// Bounds the text caches of a large tree scrolled from end to end.
constexpr std::size_t cachedTextLimit = 2048;

// Maps a row's icon to a name looked up in the icon theme. Several values share a name, such as
// group and groupOutline, so those rows look the same. The null for none tells _drawRows to paint
// no icon.
const char* iconName(TreeIcon icon) {
    switch (icon) {
        case TreeIcon::none:
            return nullptr;
        case TreeIcon::school:
            return "go-home-symbolic";
        case TreeIcon::book:
            return "accessories-dictionary-symbolic";
        case TreeIcon::group:
            return "system-users-symbolic";
        case TreeIcon::groupOutline:
            return "system-users-symbolic";
        case TreeIcon::diversity:
            return "emoji-people-symbolic";
        case TreeIcon::libraryBooks:
            return "emblem-documents-symbolic";
        case TreeIcon::lecture:
            return "x-office-presentation-symbolic";
        case TreeIcon::subLecture:
            return "format-indent-more-symbolic";
        case TreeIcon::lectureOutline:
            return "x-office-document-symbolic";
        case TreeIcon::alternateRoute:
            return "media-playlist-shuffle-symbolic";
        case TreeIcon::person:
            return "system-users-symbolic";
        case TreeIcon::personOutline:
            return "avatar-default-symbolic";
        case TreeIcon::meetingRoom:
            return "user-home-symbolic";
        case TreeIcon::meetingRoomOutline:
            return "user-home-symbolic";
        case TreeIcon::folder:
            return "folder-symbolic";
        case TreeIcon::folderOutline:
            return "folder-open-symbolic";
        case TreeIcon::eventNote:
            return "x-office-calendar-symbolic";
        case TreeIcon::eventNoteOutline:
            return "x-office-calendar-symbolic";
    }
    // Reached only by a value outside the enum. With no default case, a compiler that checks
    // switches can point out an icon added without a name.
    return nullptr;
}

// Scales channels of 0 to 255 to the 0.0 to 1.0 that GDK uses: 51 becomes 0.2.
Gdk::RGBA rgba(const Rgba& c) {
    Gdk::RGBA colour;
    colour.set_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
    return colour;
}

Gdk::RGBA withAlpha(Gdk::RGBA colour, double alpha) {
    colour.set_alpha(alpha);
    return colour;
}

// Cubic easing over t from 0 to 1, slow at both ends. At 0.25 it gives 4 * 0.015625 = 0.0625, at
// 0.75 it gives 1 - 0.125 / 2 = 0.9375, and both branches meet at 0.5, so the motion has no jump
// in the middle.
double easeInOut(double t) {
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& colour) {
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
}

// Lays the path clockwise from the top right corner and leaves filling to the caller. Cairo joins
// each arc to the next with a straight line, which makes the sides. The radius must not exceed
// half the width or height, or the corners overlap.
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
    // Without a new sub-path, a current point left by earlier drawing would be joined to the first
    // arc by a stray line.
    cr->begin_new_sub_path();
    cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

// The header's icon buttons have no inner spacing of their own, so that the school's name keeps
// the room.
const Glib::RefPtr<Gtk::CssProvider>& compactButtonStyle() {
    static const Glib::RefPtr<Gtk::CssProvider> style = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data("button { padding: 1px; min-width: 22px; min-height: 22px; }");
        return provider;
    }();
    return style;
}

// Gives a header button its shared look. The image must outlive the call, as the constructor
// changes its icon afterwards. With focus on click off, a press leaves the keyboard focus where it
// was.
void prepareButton(Gtk::Button& button, Gtk::Image& image, const char* name) {
    button.get_style_context()->add_provider(compactButtonStyle(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_focus_on_click(false);
    button.set_name(name);
    image.set_pixel_size(18);
    showIconOnly(button, image);
    button.set_valign(Gtk::ALIGN_CENTER);
}

}  // namespace

// Builds the widgets, then hooks the model's requests to them, and last reads the colours and
// fills the header. The handlers capture this, so the destructor has to undo or outlast those that
// can fire late.
SchoolTreeView::SchoolTreeView(Executor& executor)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _model(executor), _executor(executor) {
    set_name("school-tree");
    const S texts = appStrings();

    _schoolIcon.set_from_icon_name("go-home-symbolic", Gtk::ICON_SIZE_MENU);
    _schoolIcon.set_pixel_size(16);
    _title.set_xalign(0);
    _title.set_ellipsize(Pango::ELLIPSIZE_END);
    _title.set_hexpand(true);
    _title.set_name("school-tree-title");
    // This button gets its icon and tooltip in _updateHeader, because they change with the state;
    // the other three are fixed and set here.
    prepareButton(_optional, _optionalIcon, "school-tree-optional-lectures");
    prepareButton(_pending, _pendingIcon, "school-tree-pending-groups");
    prepareButton(_expandAll, _expandAllIcon, "school-tree-expand-all");
    prepareButton(_collapseAll, _collapseAllIcon, "school-tree-collapse-all");
    _pendingIcon.set_from_icon_name("appointment-soon-symbolic", Gtk::ICON_SIZE_BUTTON);
    _expandAllIcon.set_from_icon_name("go-bottom-symbolic", Gtk::ICON_SIZE_BUTTON);
    _collapseAllIcon.set_from_icon_name("go-top-symbolic", Gtk::ICON_SIZE_BUTTON);
    _pending.set_tooltip_text(texts.schoolTreeViewShowPendingGroups());
    _expandAll.set_tooltip_text(texts.schoolTreeViewExpandAll());
    _collapseAll.set_tooltip_text(texts.schoolTreeViewCollapseAll());
    _optional.signal_clicked().connect([this] { _model.toggleOptionalLectures(); });
    _pending.signal_clicked().connect([this] { _model.revealPendingGroups(); });
    _expandAll.signal_clicked().connect([this] { _model.expandAll(); });
    _collapseAll.signal_clicked().connect([this] { _model.collapseAll(); });

    _headerRow.set_margin_start(leftPadding + 2);
    _headerRow.set_margin_end(4);
    _headerRow.set_margin_top(4);
    _headerRow.set_margin_bottom(4);
    _headerRow.pack_start(_schoolIcon, false, false, 2);
    _headerRow.pack_start(_title, true, true, 4);
    for (auto* button : {&_optional, &_pending, &_expandAll, &_collapseAll})
        _headerRow.pack_start(*button, false, false);
    _header.set_name("school-tree-header");
    _header.add(_headerRow);
    _header.set_visible_window(false);
    _header.add_events(Gdk::BUTTON_PRESS_MASK);
    _header.set_size_request(-1, rowHeight + 4);
    _header.signal_button_press_event().connect([this](GdkEventButton* event) {
        // A double click also sends a GDK_2BUTTON_PRESS after its two plain presses. Taking only
        // GDK_BUTTON_PRESS keeps that extra event from counting as a third tap.
        if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return false;
        _model.tapHeader((event->state & GDK_CONTROL_MASK) != 0);
        return true;
    });
    // Connected to run before the default handler (the final false), so the selection colour and
    // the 3 pixel accent bar lie under the title and buttons. Returning false lets the children be
    // drawn on top.
    _header.signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            if (_frame.header.selected) {
                setSource(cr, _colours.selection);
                cr->rectangle(0, 0, _header.get_allocated_width(), _header.get_allocated_height());
                cr->fill();
                setSource(cr, _colours.accent);
                cr->rectangle(0, 0, 3, _header.get_allocated_height());
                cr->fill();
            }
            return false;
        },
        false);

    _rows.set_name("school-tree-rows");
    // A drawing area does not ask for these events by itself. Without the leave event the last
    // hovered row would stay tinted after the pointer has gone.
    _rows.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK);
    _rows.set_has_tooltip(true);
    _rows.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return _drawRows(cr); });
    _rows.signal_button_press_event().connect([this](GdkEventButton* event) { return _onPress(event); });
    _rows.signal_motion_notify_event().connect([this](GdkEventMotion* event) {
        const int index = static_cast<int>(event->y) / rowHeight;
        // Below the last row, or with no rows at all, the index becomes -1, which stands for no
        // hovered row.
        const int hover = index < static_cast<int>(_frame.rows.size()) ? index : -1;
        if (hover != _hoverIndex) {
            _setHover(hover);
        }
        return false;
    });
    _rows.signal_leave_notify_event().connect([this](GdkEventCrossing*) {
        _setHover(-1);
        return false;
    });
    // Asked by GTK while the pointer rests on the rows. Returning false for an empty text shows no
    // tooltip, which is the answer everywhere but on a pending badge.
    _rows.signal_query_tooltip().connect([this](int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
        const std::string text = tooltipAt(x, y);
        if (text.empty()) return false;
        tooltip->set_text(text);
        return true;
    });
    // No horizontal scrolling: the rows take the pane's width, and names too long for it are
    // shortened with an ellipsis.
    _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _scroller.set_vexpand(true);
    _scroller.add(_rows);

    pack_start(_header, false, false);
    pack_start(_divider, false, false);
    pack_start(_scroller, true, true);

    // The popover is anchored to the rows area, so the badge rectangle from _geometry can be
    // handed to it without converting coordinates.
    _popover.set_relative_to(_rows);
    _popover.set_position(Gtk::POS_BOTTOM);
    _popover.set_name("school-tree-problems");
    _popover.signal_closed().connect([this] { _model.popoverClosed(); });

    _model.setRedrawRequest([this] { _frames.request(); });
    _model.setPopoverCloseRequest([this] { _popover.popdown(); });
    _model.setScrollRequest([this] {
        // After this frame's layout, so that the rows area has its new height.
        const std::weak_ptr<bool> alive = _alive;
        // Idle priority comes after GTK's own layout and drawing in the main loop. The callback is
        // not tied to this widget's life, hence the check of _alive before this is used.
        Glib::signal_idle().connect_once(
            [this, alive] {
                if (const auto a = alive.lock(); a && *a) _scrollToSelection();
            },
            Glib::PRIORITY_DEFAULT_IDLE);
    });
    // A theme change can alter colours, font and icon artwork, so every cache made from them is
    // emptied. The colours are read first, because _updateHeader puts the accent into the title's
    // attributes.
    signal_style_updated().connect([this] {
        _readColours();
        _icons.clear();
        _iconSurfaces.clear();
        _dropTextCaches();
        _updateHeader();
        _rows.queue_draw();
    });
    // A new window's tree and its first tabs would make one long frame: the tabs come with the
    // frame after the tree's first.
    _model.setFirstSelectionScheduler([this](std::function<void()> job) { _afterFirstDrawnFrame(std::move(job)); });
    signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
            // Attaches to the frame clock on the first draw that finds jobs waiting. The null
            // check keeps later draws from connecting a second handler while one is still in
            // place.
            if (!_firstFrameJobs.empty() && _firstFrameClock == nullptr) {
                if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()))) {
                    // Holds a reference of its own, so the clock is still there for the disconnect
                    // even if the widget has lost it by then.
                    _firstFrameClock = GDK_FRAME_CLOCK(g_object_ref(clock));
                    _firstFrameHandler =
                        g_signal_connect(clock, "after-paint", G_CALLBACK(&SchoolTreeView::_firstFramePainted), this);
                }
            }
            return false;
        },
        false);
    // Colours come before the header, whose title takes the accent from them when it is selected.
    _readColours();
    _updateHeader();
    show_all();
}

// Marks the widget as gone first, so that idle and delayed callbacks still queued do nothing. The
// frame clock handler gets a raw pointer to this and has to be disconnected by hand. The three
// model callbacks are cleared while the widgets they use still exist.
SchoolTreeView::~SchoolTreeView() {
    *_alive = false;
    if (_firstFrameClock != nullptr) {
        g_signal_handler_disconnect(_firstFrameClock, _firstFrameHandler);
        g_object_unref(_firstFrameClock);
    }
    removeTickCallback(*this, _scrollTick);
    _model.setRedrawRequest(nullptr);
    _model.setScrollRequest(nullptr);
    _model.setPopoverCloseRequest(nullptr);
}

// ---- Redraws ----

void SchoolTreeView::_afterFirstDrawnFrame(std::function<void()> job) {
    if (!get_mapped()) {
        _executor.post(std::move(job));
        return;
    }
    _firstFrameJobs.push_back(std::move(job));
    // A tree that is mapped but never drawn (covered, of no size) holds its tabs up no longer.
    const std::weak_ptr<bool> alive = _alive;
    _executor.postDelayed(std::chrono::milliseconds(150), [this, alive] {
        if (const auto a = alive.lock(); a && *a) _runFirstFrameJobs();
    });
}

// Static, because a GLib signal takes a plain function; the widget comes back through the user
// data pointer.
void SchoolTreeView::_firstFramePainted(GdkFrameClock*, gpointer self) {
    static_cast<SchoolTreeView*>(self)->_runFirstFrameJobs();
}

// Disconnects before posting, so that one painted frame is enough and later frames cost nothing.
// Jobs that arrive afterwards make the draw handler attach again.
void SchoolTreeView::_runFirstFrameJobs() {
    if (_firstFrameClock != nullptr) {
        g_signal_handler_disconnect(_firstFrameClock, _firstFrameHandler);
        g_object_unref(_firstFrameClock);
        _firstFrameClock = nullptr;
    }
    // Posted: they run between this frame and the next, which draws what they build.
    for (auto& job : std::exchange(_firstFrameJobs, {})) _executor.post(std::move(job));
}

// Repaints just two row strips: the one losing the tint and the one gaining it. The old strip has
// to be queued before _hoverIndex is overwritten, or its position is lost. An index of -1 has no
// strip.
void SchoolTreeView::_setHover(int index) {
    if (index == _hoverIndex) return;
    const int width = _rows.get_allocated_width();
    if (_hoverIndex >= 0) _rows.queue_draw_area(0, _hoverIndex * rowHeight, width, rowHeight);
    _hoverIndex = index;
    if (_hoverIndex >= 0) _rows.queue_draw_area(0, _hoverIndex * rowHeight, width, rowHeight);
}

// Applies a redraw the model still owes, for callers that need current rows at once, as
// _scrollToSelection does; with nothing due it does no work.
void SchoolTreeView::refreshNow() {
    if (_model.redrawDue()) _refresh();
}

// Compares the new frame with the shown one row by row. With a different number of rows it
// repaints everything, since rows below the change have moved. With the same number, a row is
// queued when its contents differ or when its pending count is no longer the one last painted.
void SchoolTreeView::_refresh() {
    // The tree hears of every notice of its document and window; most change no row. Only the
    // rows that read differently, or whose pending count moved, are painted again.
    SchoolTreeFrame next = _model.redraw();
    const bool sameRows = next.rows.size() == _frame.rows.size();
    // _headerShown is false until the first pass, so the header is filled in once even if the
    // first frame equals the empty one.
    const bool sameHeader = _headerShown && next.header == _frame.header;
    std::vector<std::size_t> changed;
    if (sameRows) {
        for (std::size_t i = 0; i < next.rows.size(); ++i) {
            if (!(next.rows[i] == _frame.rows[i])) changed.push_back(i);
        }
    }
    // The comparison above needed the old frame; from here on _frame is the new one, and indexes
    // in changed fit it because both have the same length.
    _frame = std::move(next);
    // The hovered row may have gone from the end of a shorter tree. No strip needs queuing for it,
    // as a change of length repaints all rows.
    if (_hoverIndex >= static_cast<int>(_frame.rows.size())) _hoverIndex = -1;
    if (!sameHeader) {
        _updateHeader();
        _headerShown = true;
        _header.queue_draw();
    }
    // The requested height tells the scroller how far it can scroll; the width of -1 leaves that
    // to the pane.
    _rows.set_size_request(-1, static_cast<int>(_frame.rows.size()) * rowHeight);
    if (!sameRows) {
        // -1 marks a row not painted since the rows were replaced. The check below skips such
        // rows, for there is no painted count to be out of date, and _drawRows stores the real
        // number when it reaches them.
        _drawnPending.assign(_frame.rows.size(), -1);
        _rows.queue_draw();
        return;
    }
    for (std::size_t i = 0; i < _frame.rows.size(); ++i) {
        // Pending counts come from the model and not from the row comparison above. If a row was
        // painted with 3 and the model now says 2, it is queued although the row itself may be
        // equal. An index listed twice only queues the same strip again.
        if (_drawnPending[i] >= 0 && _model.pendingFor(_frame.rows[i]) != _drawnPending[i]) changed.push_back(i);
    }
    const int width = _rows.get_allocated_width();
    for (const std::size_t i : changed) {
        _rows.queue_draw_area(0, static_cast<int>(i) * rowHeight, width, rowHeight);
    }
}

// Takes each colour from the theme by name and falls back, colour by colour, to the application's
// own palette, so a theme that defines only some of the names still works.
void SchoolTreeView::_readColours() {
    const auto context = get_style_context();
    const bool dark = [&] {
        Gdk::RGBA background;
        if (context->lookup_color("mv_surface", background)) {
            // The three channels sum to at most 3, so this asks whether their average is below one
            // half. A surface of 0.2 in each channel sums to 0.6 and counts as dark. A theme
            // without the surface colour counts as light.
            return background.get_red() + background.get_green() + background.get_blue() < 1.5;
        }
        return false;
    }();
    const AppColors& fallback = dark ? AppColors::dark() : AppColors::light();
    const auto named = [&](const char* name, const Rgba& otherwise) {
        Gdk::RGBA colour;
        return context->lookup_color(name, colour) ? colour : rgba(otherwise);
    };
    _colours.text = named("mv_text_primary", fallback.textPrimary);
    _colours.secondary = named("mv_text_secondary", fallback.textSecondary);
    _colours.accent = named("mv_accent", fallback.accent);
    _colours.selection = named("mv_accent_soft", fallback.accentSoft);
    _colours.danger = named("mv_danger", fallback.danger);
    const Gdk::RGBA warning = named("mv_warning", fallback.warning);
    _colours.pending = withAlpha(warning, dark ? 0.35 : 0.22);
    _colours.pendingText = _colours.text;
    // A faint tint of the text colour stands out on both light and dark surfaces, so hover needs
    // no separate value for each.
    _colours.hover = withAlpha(_colours.text, 0.05);
}

// Fills the title and the optional lectures button from the frame and the model. It runs when the
// frame's header changes and after a style change, and it does not queue the selection background;
// the caller does.
void SchoolTreeView::_updateHeader() {
    const S texts = appStrings();
    const auto& header = _frame.header;
    _title.set_text(header.title.empty() ? texts.schoolTreeViewNewTimetable() : header.title);
    // A long name is cut to the pane's width; the whole name shows on hovering.
    _title.set_tooltip_text(_title.get_text());
    Pango::AttrList attributes;
    // An absolute size is in device units rather than points, so the title stays 14 pixels high
    // whatever the font resolution.
    auto size = Pango::Attribute::create_attr_size_absolute(14 * PANGO_SCALE);
    attributes.insert(size);
    auto weight = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(header.weight));
    attributes.insert(weight);
    if (header.selected) {
        const auto& a = _colours.accent;
        auto colour = Pango::Attribute::create_attr_foreground(static_cast<guint16>(a.get_red_u()),
                                                               static_cast<guint16>(a.get_green_u()),
                                                               static_cast<guint16>(a.get_blue_u()));
        attributes.insert(colour);
    }
    // Replaces the whole attribute list, so the accent colour disappears by itself once the header
    // is no longer selected.
    _title.set_attributes(attributes);
    const bool shown = _model.showOptionalLectures();
    // The icon shows the present state while the tooltip names what a click will do: with optional
    // lectures shown, the open eye goes with the text for hiding them.
    _optionalIcon.set_from_icon_name(shown ? "view-reveal-symbolic" : "view-conceal-symbolic", Gtk::ICON_SIZE_BUTTON);
    _optionalIcon.set_pixel_size(18);
    _optional.set_tooltip_text(shown ? texts.schoolTreeViewHideOptionalLectures()
                                     : texts.schoolTreeViewShowOptionalLectures());
}

// ---- Geometry ----

const Pango::FontDescription& SchoolTreeView::_baseFont() const {
    // Read on first use and kept until _dropTextCaches. A new font only takes effect in the cached
    // layouts because they are dropped along with it.
    if (!_font) _font = const_cast<SchoolTreeView*>(this)->get_style_context()->get_font();
    return *_font;
}

void SchoolTreeView::_dropTextCaches() {
    _font.reset();
    _labels.clear();
    _pills.clear();
}

// Returns the cached layout for a label, keyed by text, weight and strikethrough. Colour is left
// out of the key because it is set on the Cairo context when drawing, so selected and plain rows
// share a layout. The reference lasts only until the cache is next emptied, which a later call may
// do at the limit; callers copy what they need straight away.
const SchoolTreeView::LabelText& SchoolTreeView::_labelLayout(const SchoolTreeRow& row) const {
    auto key = std::make_tuple(row.label, row.weight, row.struck);
    if (const auto found = _labels.find(key); found != _labels.end()) return found->second;
    // The whole cache goes at the limit rather than the oldest entries; the visible rows are
    // simply laid out again on their next use.
    if (_labels.size() >= cachedTextLimit) _labels.clear();
    auto layout = const_cast<Gtk::DrawingArea&>(_rows).create_pango_layout(row.label);
    Pango::FontDescription font = _baseFont();
    font.set_absolute_size(13 * PANGO_SCALE);
    font.set_weight(static_cast<Pango::Weight>(row.weight));
    layout->set_font_description(font);
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    // A line break inside a name must not start a second line, as every row has the same fixed
    // height.
    layout->set_single_paragraph_mode(true);
    if (row.struck) {
        Pango::AttrList attributes;
        auto strike = Pango::Attribute::create_attr_strikethrough(true);
        attributes.insert(strike);
        layout->set_attributes(attributes);
    }
    LabelText text;
    int height = 0;
    // Measured while the layout has no width set, so this is the full length of the name.
    // _drawRows later narrows the same layout, after which the full length could not be read from
    // it directly.
    layout->get_pixel_size(text.naturalWidth, height);
    text.layout = std::move(layout);
    return _labels.emplace(std::move(key), std::move(text)).first->second;
}

// Error and pending pills share these layouts: only the number matters, and _drawPill sets the
// ink. As with labels, the reference ends when the cache is emptied.
const Glib::RefPtr<Pango::Layout>& SchoolTreeView::_pillLayout(int count) const {
    if (const auto found = _pills.find(count); found != _pills.end()) return found->second;
    if (_pills.size() >= cachedTextLimit) _pills.clear();
    auto layout = const_cast<Gtk::DrawingArea&>(_rows).create_pango_layout(std::to_string(count));
    Pango::FontDescription font = _baseFont();
    font.set_absolute_size(11 * PANGO_SCALE);
    font.set_weight(Pango::WEIGHT_SEMIBOLD);
    layout->set_font_description(font);
    return _pills.emplace(count, std::move(layout)).first->second;
}

// Places the parts of one row in the coordinates of the rows area. The leading parts are laid from
// the left, the pills from the right, and the label gets what remains. The index must be within
// _frame.rows. Nothing is stored, since the pane's width and the pending count can change between
// calls.
SchoolTreeView::Geometry SchoolTreeView::_geometry(std::size_t index) const {
    const SchoolTreeRow& row = _frame.rows[index];
    Geometry g;
    const int width = std::max(1, _rows.get_allocated_width());
    const int top = static_cast<int>(index) * rowHeight;
    g.row = Gdk::Rectangle(0, top, width, rowHeight);
    const int x0 = leftPadding + row.indent;
    int x = x0;
    if (row.chevron != TreeChevron::none) {
        // With no indent and an icon size of 16, the chevron starts at 8, the icon at 8 + 18 + 2 =
        // 28 and the label at 28 + 16 + 4 = 48.
        g.chevron = Gdk::Rectangle(x0, top, leadingWidth, rowHeight);
        x = x0 + leadingWidth + 2;
        if (row.icon != TreeIcon::none) {
            g.icon = Gdk::Rectangle(x, top + (rowHeight - row.iconSize) / 2, row.iconSize, row.iconSize);
            x += row.iconSize + 4;
        }
    } else {
        // Without a chevron the icon is centred in the leading column: with no indent and a size
        // of 16 it starts at 8 + (18 - 16) / 2 = 9, and the label at 8 + 18 + 8 = 34.
        g.icon = Gdk::Rectangle(x0 + (leadingWidth - row.iconSize) / 2, top + (rowHeight - row.iconSize) / 2,
                                row.iconSize, row.iconSize);
        x = x0 + leadingWidth + 8;
    }
    int right = width - rightPadding;
    if (row.errorCount() > 0) {
        int tw = 0, th = 0;
        _pillLayout(row.errorCount())->get_pixel_size(tw, th);
        // Six pixels of room on each side of the number: a text 5 wide gives 17 and is raised to
        // 18, a text 10 wide gives 22. In a pane 200 wide, a pill of 18 starts at 172, and the
        // space left for the rest ends at 166.
        const int w = std::max(pillHeight, tw + 12);
        g.error = Gdk::Rectangle(right - w, top + (rowHeight - pillHeight) / 2, w, pillHeight);
        right = g.error.get_x() - 6;
    }
    int labelMax = std::max(0, right - x);
    const int natural = _labelLayout(row).naturalWidth;
    const int pending = _model.pendingFor(row);
    if (pending > 0) {
        int tw = 0, th = 0;
        _pillLayout(pending)->get_pixel_size(tw, th);
        const int w = std::max(pillHeight, tw + 12);
        // Searching backwards from position 0 tests only the start of the key, so "group:7"
        // matches and "subgroup:7" does not.
        const bool afterName = row.key.rfind("group:", 0) == 0;
        if (afterName) {
            // Room for the pill is taken off before the name is measured against it. With the
            // label at 48, the right edge at 166 and a pill of 20, the name may use 92. A name 50
            // wide puts the pill at 104, right behind it; a name 300 wide is cut to 92 and puts
            // the pill at 146, ending exactly at 166.
            labelMax = std::max(0, right - x - w - 6);
            g.pending =
                Gdk::Rectangle(x + std::min(natural, labelMax) + 6, top + (rowHeight - pillHeight) / 2, w, pillHeight);
        } else {
            // Other rows keep the pill at the right edge, or just left of the error pill, so the
            // counts line up whatever the names' lengths.
            g.pending = Gdk::Rectangle(right - w, top + (rowHeight - pillHeight) / 2, w, pillHeight);
            labelMax = std::max(0, g.pending.get_x() - 6 - x);
        }
    }
    g.labelWidth = std::min(natural, labelMax);
    g.label = Gdk::Rectangle(x, top, labelMax, rowHeight);
    return g;
}

int SchoolTreeView::_indexOf(const std::string& key) const {
    return _frame.indexOf(key);
}

// Like the three lookups below, it answers in the coordinates of the rows area, which do not shift
// with scrolling. A key not in the frame gives an empty rectangle.
Gdk::Rectangle SchoolTreeView::rowRectangle(const std::string& key) const {
    const int index = _indexOf(key);
    return index < 0 ? Gdk::Rectangle() : _geometry(static_cast<std::size_t>(index)).row;
}

Gdk::Rectangle SchoolTreeView::chevronRectangle(const std::string& key) const {
    const int index = _indexOf(key);
    return index < 0 ? Gdk::Rectangle() : _geometry(static_cast<std::size_t>(index)).chevron;
}

// Also empty for a row that is present but has no errors, so callers can test the width instead of
// checking the row first.
Gdk::Rectangle SchoolTreeView::errorBadgeRectangle(const std::string& key) const {
    const int index = _indexOf(key);
    return index < 0 ? Gdk::Rectangle() : _geometry(static_cast<std::size_t>(index)).error;
}

Gdk::Rectangle SchoolTreeView::pendingBadgeRectangle(const std::string& key) const {
    const int index = _indexOf(key);
    return index < 0 ? Gdk::Rectangle() : _geometry(static_cast<std::size_t>(index)).pending;
}

// Gives the text for a pending badge under the point, or an empty string anywhere else. The count
// is checked before the geometry is worked out, as most pointer positions need nothing more.
std::string SchoolTreeView::tooltipAt(int x, int y) const {
    // Integer division rounds towards zero, so a y just above the area would otherwise be taken
    // for row 0.
    if (y < 0) return {};
    const auto index = static_cast<std::size_t>(y / rowHeight);
    if (index >= _frame.rows.size()) return {};
    const auto& row = _frame.rows[index];
    const int pending = _model.pendingFor(row);
    if (pending <= 0) return {};
    const Geometry g = _geometry(index);
    const auto& p = g.pending;
    if (x >= p.get_x() && x < p.get_x() + p.get_width() && y >= p.get_y() && y < p.get_y() + p.get_height()) {
        return appStrings().fixSessionsPanelToPlaceBadgeTooltip(pending);
    }
    return {};
}

// ---- Painting ----

Glib::RefPtr<Gdk::Pixbuf> SchoolTreeView::_icon(const std::string& name, int size, const Gdk::RGBA& colour) {
    const std::string key = name + "/" + std::to_string(size) + "/" + colour.to_string();
    if (const auto found = _icons.find(key); found != _icons.end()) return found->second;
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    try {
        const auto theme = Gtk::IconTheme::get_default();
        const auto info = theme->lookup_icon(name, size, Gtk::ICON_LOOKUP_FORCE_SIZE);
        if (info) {
            bool symbolic = false;
            pixbuf = info.load_symbolic(colour, Gdk::RGBA(), Gdk::RGBA(), Gdk::RGBA(), symbolic);
        }
    } catch (const Glib::Error&) {
        pixbuf.reset();
    }
    // A missing or broken icon is stored as an empty pointer too, so the theme is not searched
    // again at each paint; a style change clears it and allows another try.
    _icons[key] = pixbuf;
    return pixbuf;
}

// Keeps the Cairo form of an icon beside the pixbuf cache, with the same key. The pixbuf alone
// still serves the popover, whose images take one.
Cairo::RefPtr<Cairo::Surface> SchoolTreeView::_iconSurface(const std::string& name, int size, const Gdk::RGBA& colour) {
    const std::string key = name + "/" + std::to_string(size) + "/" + colour.to_string();
    if (const auto found = _iconSurfaces.find(key); found != _iconSurfaces.end()) return found->second;
    Cairo::RefPtr<Cairo::Surface> surface;
    if (const auto pixbuf = _icon(name, size, colour)) {
        // As gdk_cairo_set_source_pixbuf makes it, once instead of at every paint.
        surface = Cairo::RefPtr<Cairo::Surface>(
            new Cairo::Surface(gdk_cairo_surface_create_from_pixbuf(pixbuf->gobj(), 1, nullptr), true));
    }
    _iconSurfaces[key] = surface;
    return surface;
}

// Draws at the box from _geometry, which sized it for this same count. The radius of half the pill
// height makes round ends, and the number is centred by its measured size: a text 8 wide in a box
// of 20 starts 6 in.
void SchoolTreeView::_drawPill(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& box, int count,
                               const Gdk::RGBA& fill, const Gdk::RGBA& ink) {
    roundedRectangle(cr, box.get_x(), box.get_y(), box.get_width(), box.get_height(), pillHeight / 2.0);
    setSource(cr, fill);
    cr->fill();
    const auto layout = _pillLayout(count);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    setSource(cr, ink);
    cr->move_to(box.get_x() + (box.get_width() - tw) / 2.0, box.get_y() + (box.get_height() - th) / 2.0);
    layout->show_in_cairo_context(cr);
}

// Paints only the rows that touch the clip area, so a long tree costs no more than what is
// visible. Backgrounds come first, then chevron, icon, label and pills, each over the one before.
bool SchoolTreeView::_drawRows(const Cairo::RefPtr<Cairo::Context>& cr) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cr->get_clip_extents(x1, y1, x2, y2);
    const std::size_t first = static_cast<std::size_t>(std::max(0.0, std::floor(y1 / rowHeight)));
    // Past-the-end index, with one row to spare. A clip from 2.5 to 4.2 row heights gives first 2
    // and last 6, so rows 2 to 5 are painted, and what falls outside the clip is cut off. The
    // minimum keeps the index within the frame.
    const std::size_t last = std::min(_frame.rows.size(), static_cast<std::size_t>(std::ceil(y2 / rowHeight)) + 1);
    const Gdk::RGBA white("#FFFFFF");
    for (std::size_t i = first; i < last; ++i) {
        const SchoolTreeRow& row = _frame.rows[i];
        const Geometry g = _geometry(i);
        if (row.selected) {
            setSource(cr, _colours.selection);
            cr->rectangle(0, g.row.get_y(), g.row.get_width(), rowHeight);
            cr->fill();
            setSource(cr, _colours.accent);
            cr->rectangle(0, g.row.get_y(), 3, rowHeight);
            cr->fill();
        } else if (static_cast<int>(i) == _hoverIndex) {
            setSource(cr, _colours.hover);
            cr->rectangle(0, g.row.get_y(), g.row.get_width(), rowHeight);
            cr->fill();
        }
        const Gdk::RGBA ink = row.selected ? _colours.accent : row.struck ? _colours.secondary : _colours.text;
        const Gdk::RGBA iconInk = row.selected ? _colours.accent : _colours.secondary;
        // Any other chevron value except none still reserves its column in _geometry but gets no
        // arrow, so its label lines up with those that have one.
        if (row.chevron == TreeChevron::open || row.chevron == TreeChevron::closed) {
            const int size = row.iconSize;
            const auto surface = _iconSurface(
                row.chevron == TreeChevron::open ? "pan-down-symbolic" : "pan-end-symbolic", size, iconInk);
            if (surface) {
                cr->set_source(surface, g.chevron.get_x() + (leadingWidth - size) / 2.0,
                               g.row.get_y() + (rowHeight - size) / 2.0);
                cr->paint();
            }
        }
        if (const char* name = iconName(row.icon)) {
            if (const auto surface = _iconSurface(name, row.iconSize, iconInk)) {
                cr->set_source(surface, g.icon.get_x(), g.icon.get_y());
                cr->paint();
            }
        }
        // Copies the layout pointer, which keeps the layout alive even if the cache is emptied by
        // a later lookup.
        const auto layout = _labelLayout(row).layout;
        // Set on every paint, because rows with the same text, weight and strikethrough share one
        // layout and may have different room. At least one pixel is asked for, since Pango takes a
        // negative width to mean no limit.
        layout->set_width(std::max(1, g.label.get_width()) * PANGO_SCALE);
        int lw = 0, lh = 0;
        layout->get_pixel_size(lw, lh);
        setSource(cr, ink);
        cr->move_to(g.label.get_x(), g.row.get_y() + (rowHeight - lh) / 2.0);
        layout->show_in_cairo_context(cr);
        const int pending = _model.pendingFor(row);
        // Records the count that was really painted, which _refresh compares with the model's to
        // find rows whose pill is out of date.
        if (i < _drawnPending.size()) _drawnPending[i] = pending;
        if (pending > 0) {
            _drawPill(cr, g.pending, pending, _colours.pending, _colours.pendingText);
        }
        if (row.errorCount() > 0) _drawPill(cr, g.error, row.errorCount(), _colours.danger, white);
    }
    return true;
}

// ---- Input ----

bool SchoolTreeView::_onPress(GdkEventButton* event) {
    if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS || event->y < 0) return false;
    const auto index = static_cast<std::size_t>(event->y / rowHeight);
    if (index >= _frame.rows.size()) return false;
    const Geometry g = _geometry(index);
    // A copy, not a reference: the row is passed to the model, and a refresh while it reacts would
    // replace _frame.rows.
    const SchoolTreeRow row = _frame.rows[index];
    const auto inside = [&](const Gdk::Rectangle& r) {
        // Parts a row lacks have an empty rectangle, so the width test rules them out. The right
        // and bottom edges are exclusive, so touching parts do not both claim a point.
        return r.get_width() > 0 && event->x >= r.get_x() && event->x < r.get_x() + r.get_width() &&
               event->y >= r.get_y() && event->y < r.get_y() + r.get_height();
    };
    if (row.errorCount() > 0 && inside(g.error)) {
        _openPopover(index, g.error);
        return true;
    }
    // A row without an expansion key has nothing to toggle, so a press on its chevron falls
    // through to the tap below.
    if (row.expansionKey && (row.chevron == TreeChevron::open || row.chevron == TreeChevron::closed) &&
        inside(g.chevron)) {
        _model.toggleRow(row);
        return true;
    }
    _model.tapRow(row, (event->state & GDK_CONTROL_MASK) != 0);
    return true;
}

// Builds the list of problems afresh each time, one button for each, and opens it at the badge.
// The index must be within the frame; a row with no problem list leaves the popover alone.
void SchoolTreeView::_openPopover(std::size_t index, const Gdk::Rectangle& badge) {
    const auto problems = _frame.rows[index].errors;
    if (!problems) return;
    // A popover holds a single child, so the previous list has to go before the new one is added.
    if (_popover.get_child() != nullptr) _popover.remove();
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    list->set_margin_top(4);
    list->set_margin_bottom(4);
    for (const auto& problem : *problems) {
        auto* entry = Gtk::make_managed<Gtk::Button>();
        entry->set_relief(Gtk::RELIEF_NONE);
        entry->set_size_request(-1, 36);
        entry->get_style_context()->add_class("school-tree-problem");
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        if (const auto pixbuf = _icon("dialog-error-symbolic", 16, _colours.danger)) icon->set(pixbuf);
        auto* text = Gtk::make_managed<Gtk::Label>(problem->title());
        text->set_xalign(0);
        text->set_line_wrap(true);
        text->set_lines(2);
        text->set_ellipsize(Pango::ELLIPSIZE_END);
        text->set_max_width_chars(36);
        Pango::AttrList attributes;
        auto size = Pango::Attribute::create_attr_size_absolute(12 * PANGO_SCALE);
        attributes.insert(size);
        text->set_attributes(attributes);
        line->pack_start(*icon, false, false);
        line->pack_start(*text, true, true);
        entry->add(*line);
        // Captured by value, because the click comes later, when the frame and its list may
        // already have been replaced.
        const TimetableProblem chosen = *problem;
        entry->signal_clicked().connect([this, chosen] {
            _popover.popdown();
            _model.chooseProblem(chosen);
        });
        list->pack_start(*entry, false, false);
    }
    list->show_all();
    _popover.add(*list);
    _popover.set_pointing_to(badge);
    _popover.popup();
    _model.popoverOpened(problems);
}

// ---- Scrolling ----

void SchoolTreeView::_scrollToSelection() {
    refreshNow();
    const int anchor = _frame.anchorIndex();
    if (anchor < 0 || !_rows.get_mapped()) return;
    const auto adjustment = _scroller.get_vadjustment();
    const double page = adjustment->get_page_size();
    if (page <= 0) return;
    const double top = static_cast<double>(anchor) * rowHeight;
    const double value = adjustment->get_value();
    if (top >= value && top + rowHeight <= value + page) return;
    // The key is kept rather than the index, since rows may be added or removed above it while the
    // animation runs.
    _scrollTarget = _frame.rows[static_cast<std::size_t>(anchor)].key;
    _scrollFrom = value;
    // Zero tells the next tick to start timing from its own frame. If an animation is already
    // running, it is thereby sent to the new target from the present position, and no second
    // callback is added.
    _scrollStart = 0;
    if (_scrollTick != 0) return;
    _scrollTick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& frameClock) {
        const gint64 now = frameClock->get_frame_time();
        if (_scrollStart == 0) _scrollStart = now;
        const double t = std::clamp(static_cast<double>(now - _scrollStart) / scrollMicros, 0.0, 1.0);
        // Looked up afresh at each tick, so the scroll follows a row that moves. If the row has
        // left the tree, the index is -1 and the animation stops where it is.
        const int row = _scrollTarget ? _indexOf(*_scrollTarget) : -1;
        const auto vertical = _scroller.get_vadjustment();
        if (row >= 0) {
            const double shown = vertical->get_page_size();
            // Aims to put the middle of the row in the middle of the page. For row 10 and a page
            // six rows high, that is 10.5 - 3, so the page starts 7.5 rows down.
            const double wanted = row * rowHeight + rowHeight / 2.0 - shown / 2.0;
            const double lowest = vertical->get_lower();
            // When everything fits on the page, the upper bound less the page size can fall below
            // the lower one. The inner maximum prevents that, because std::clamp needs its limits
            // in order.
            const double target = std::clamp(wanted, lowest, std::max(lowest, vertical->get_upper() - shown));
            vertical->set_value(_scrollFrom + (target - _scrollFrom) * easeInOut(t));
        }
        if (t >= 1.0 || row < 0) {
            // Returning false removes the callback, so its id is cleared here; otherwise the
            // destructor would try to remove it again and a later scroll would think one was still
            // running.
            _scrollTick = 0;
            _scrollTarget.reset();
            return false;
        }
        return true;
    });
}

}  // namespace morvalen
