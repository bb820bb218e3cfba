/*
 * Shows a model's objects as a page with a search field, a table, a row of actions per object, an
 * empty state and statistics. Clicks and typing go to the model; its notifications come back to
 * _redraw, which brings the widgets in line with the model's state. The table's store holds row
 * numbers alone, and the column callbacks load the renderers from the model as the toolkit
 * measures or draws a row. Adding, editing and deleting run as coroutines, the last after a
 * question in a dialog. The functions at the end create the view and reach into it through a plain
 * widget.
 */
#include "ui/widgets/object_generator_list.h"

#include <gtkmm.h>

#include <cmath>
#include <map>
#include <tuple>

#include "environment/gui_environment.h"
#include "environment/messages_panel.h"
#include "interfaces/completion.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/entities/gtk_entity_dialogs.h"
#include "ui/dialogs/modal_dialog.h"
#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"
#include "ui/widgets/frame_refresh.h"
#include "ui/widgets/theme_icons.h"

namespace morvalen {
namespace {

// An id selector matches a set_name and a class selector an add_class in the code below. Renaming
// one side alone silently drops the style.
constexpr const char* objectListCss = R"css(
#object-generator-list { background-color: @mv_background; color: @mv_text_primary; }
.object-list-divider { background-color: @mv_border; min-height: 1px; }
#object-list-search { border-radius: 18px; font-size: 13px; min-height: 30px; padding-top: 0; padding-bottom: 0; }
.object-list-card { background-color: @mv_surface; border: 1px solid @mv_border; border-radius: 8px; }
#object-list-table, #object-list-table.view { background-color: @mv_surface; color: @mv_text_primary; }
#object-list-table header button { background-image: none; background-color: @mv_surface_muted;
  color: @mv_text_primary; border-color: @mv_border; font-weight: 600; padding: 6px 10px; }
#object-list-table.view:selected { background-color: @mv_accent_soft; color: @mv_text_primary; }
.object-list-muted-icon { color: alpha(@mv_text_primary, 0.4); }
.object-list-state-text { color: alpha(@mv_text_primary, 0.7); font-size: 15px; }
.object-list-stat-value { font-size: 18px; font-weight: 600; }
.object-list-stat-label { color: alpha(@mv_text_primary, 0.6); font-size: 12px; }
)css";

// Splits a colour packed as alpha, red, green, blue from the top byte down: 0xFF1B5E20 gives red
// 27/255, green 94/255, blue 32/255 and full opacity. A value without its top byte set paints
// nothing.
void setArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}

// The same split as setArgb, for calls that take a colour object.
Gdk::RGBA rgbaOf(std::uint32_t argb) {
    Gdk::RGBA colour;
    colour.set_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                    ((argb >> 24) & 0xFF) / 255.0);
    return colour;
}

// Symbolic theme icons recoloured, kept per name, size and colour.
Glib::RefPtr<Gdk::Pixbuf> objectListIcon(const std::string& name, int size, const Gdk::RGBA& colour) {
    static std::map<std::tuple<std::string, int, std::string>, Glib::RefPtr<Gdk::Pixbuf>> cache;
    // The colour is part of the key because it is painted into the picture: after a switch between
    // light and dark another entry is used.
    const auto key = std::make_tuple(name, size, colour.to_string());
    if (const auto found = cache.find(key); found != cache.end()) return found->second;
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    try {
        auto info = Gtk::IconTheme::get_default()->lookup_icon(name, size, Gtk::ICON_LOOKUP_FORCE_SIZE);
        if (info) {
            // One colour for all the roles of a symbolic icon, so it comes out in a single tone.
            bool symbolic = false;
            pixbuf = info.load_symbolic(colour, colour, colour, colour, symbolic);
        }
    } catch (const Glib::Error&) {
    }
    // A null from a missing icon or a failed load is kept too, so the lookup is not repeated at
    // each draw. Callers must test for null.
    cache[key] = pixbuf;
    return pixbuf;
}

// Tells a dark surface by its text: light text, with a channel average above one half, means the
// surface behind it is dark.
bool objectListDark(Gtk::Widget& widget) {
    const Gdk::RGBA fg = widget.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
    return (fg.get_red() + fg.get_green() + fg.get_blue()) / 3 > 0.5;
}

// Draws one Cell of the configurations: text, chip, or an avatar before the name.
class ObjectListCellRenderer : public Gtk::CellRenderer {
public:
    // A type of its own, so that the toolkit calls the drawing below.
    ObjectListCellRenderer() : Glib::ObjectBase(typeid(ObjectListCellRenderer)), Gtk::CellRenderer() {}

    // Borrowed from the model and set by the column's callback before the row is measured or
    // drawn. It points into what cellsOf returns, so that must stay in place meanwhile. Null
    // leaves the cell blank.
    const Cell* cell = nullptr;
    // Moves plain text to the right edge; chips and avatars ignore it.
    bool numeric = false;

protected:
    void get_preferred_width_vfunc(Gtk::Widget& widget, int& minimum, int& natural) const override {
        int width = 0;
        if (cell != nullptr) {
            auto layout = _layout(widget, *cell);
            int w = 0, h = 0;
            layout->get_pixel_size(w, h);
            width = w + _lead(*cell);
            // Ten pixels on each side of the text, as render_vfunc draws the chip.
            if (cell->kind == CellKind::chip) width += 20;
        }
        // The 16 is the margin of 8 at both ends. Text of 100 pixels after an initial avatar makes
        // 142, so the minimum is 76 and the natural width 158; beyond 320 the text is shortened
        // when drawn.
        minimum = std::min(width, 60) + 16;
        natural = std::min(width, 320) + 16;
    }
    // A fixed height that leaves room round the 32 pixel avatar; the actions renderer uses the
    // same one.
    void get_preferred_height_vfunc(Gtk::Widget&, int& minimum, int& natural) const override { minimum = natural = 44; }
    // Draws from left to right, with x as the place where the next part starts: the swatch, the
    // avatar disc, then the chip or the text. The steps of x must add up to what _lead reports, or
    // the measured width no longer fits.
    void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const Gdk::Rectangle&,
                      const Gdk::Rectangle& area, Gtk::CellRendererState) override {
        // Leaves before the save below, which both later exits pair with a restore.
        if (cell == nullptr) return;
        const Cell& c = *cell;
        const Gdk::RGBA fg = widget.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
        const bool dark = objectListDark(widget);
        double x = area.get_x() + 8;
        const double middle = area.get_y() + area.get_height() / 2.0;
        cr->save();
        cr->rectangle(area.get_x(), area.get_y(), area.get_width(), area.get_height());
        // Keeps a chip or text wider than the column out of the neighbouring cell.
        cr->clip();
        if (c.kind == CellKind::swatchAvatar) {
            setArgb(cr, c.swatchColor);
            cr->rectangle(x, middle - 12, 24, 24);
            // Keeps the path, so the outline is stroked round the same square.
            cr->fill_preserve();
            setArgb(cr, cells::grey400);
            cr->set_line_width(1);
            cr->stroke();
            // The square of 24 and a gap of 8.
            x += 32;
        }
        // A swatch avatar gets the disc as well, after its square: 32 + 42 is the 74 of _lead.
        if (c.kind == CellKind::initialAvatar || c.kind == CellKind::iconAvatar || c.kind == CellKind::swatchAvatar) {
            setArgb(cr, c.avatarBackground);
            cr->arc(x + 16, middle, 16, 0, 2 * M_PI);
            cr->fill();
            if (c.kind == CellKind::initialAvatar) {
                auto initial = widget.create_pango_layout(c.avatarText);
                Pango::FontDescription font = initial->get_context()->get_font_description();
                font.set_weight(Pango::WEIGHT_BOLD);
                initial->set_font_description(font);
                int w = 0, h = 0;
                initial->get_pixel_size(w, h);
                setArgb(cr, c.avatarForeground);
                // Centred on the disc by the measured size of the text, which may be more than one
                // letter.
                cr->move_to(x + 16 - w / 2.0, middle - h / 2.0);
                initial->show_in_cairo_context(cr);
            } else if (auto icon = objectListIcon(themeIconName(c.iconName), c.iconSize, rgbaOf(c.avatarForeground))) {
                // Covers the icon and the swatch avatars; when the icon is not found the disc
                // stays plain.
                Gdk::Cairo::set_source_pixbuf(cr, icon, x + 16 - icon->get_width() / 2.0,
                                              middle - icon->get_height() / 2.0);
                cr->paint();
            }
            // The disc of 32 and a gap of 10.
            x += 42;
        }
        auto layout = _layout(widget, c);
        const double room = area.get_x() + area.get_width() - x - 8;
        // A chip is not shortened, as its shape is sized from its text. With no room left the
        // layout keeps its full width and the clip cuts it.
        if (c.kind != CellKind::chip && room > 0) {
            layout->set_width(static_cast<int>(room * Pango::SCALE));
            layout->set_ellipsize(Pango::ELLIPSIZE_END);
        }
        int w = 0, h = 0;
        // Measured after the shortening, so that w is the width really shown, which the right
        // alignment below needs.
        layout->get_pixel_size(w, h);
        if (c.kind == CellKind::chip) {
            const bool on = c.chip == ChipState::emphasised;
            const std::uint32_t background = on ? (dark ? 0xFF1B5E20 : 0xFFE8F5E9) : (dark ? 0xFF424242 : 0xFFEEEEEE);
            const std::uint32_t text = on ? (dark ? 0xFFC8E6C9 : 0xFF2E7D32) : (dark ? 0xFFE0E0E0 : 0xFF616161);
            // Text of 40 by 16 pixels makes a chip of 60 by 22 with round ends of radius 11.
            const double width = w + 20, height = h + 6;
            const double top = middle - height / 2.0;
            const double radius = height / 2.0;
            setArgb(cr, background);
            // Left half circle from bottom to top; the next arc is joined to it by the top edge,
            // and closing the path draws the bottom edge.
            cr->arc(x + radius, top + radius, radius, M_PI / 2, 3 * M_PI / 2);
            cr->arc(x + width - radius, top + radius, radius, 3 * M_PI / 2, M_PI / 2);
            cr->close_path();
            cr->fill();
            setArgb(cr, text);
            cr->move_to(x + 10, middle - h / 2.0);
            layout->show_in_cairo_context(cr);
            // The chip ends here, so neither the right alignment nor the cell's own colour applies
            // to it.
            cr->restore();
            return;
        }
        // In a cell 100 wide starting at 0, text of 30 begins at 100 - 12 - 30 = 58. The larger
        // value wins, so long text does not start left of the normal margin.
        if (numeric && c.kind == CellKind::text) x = std::max(x, area.get_x() + area.get_width() - 12.0 - w);
        if (c.color) {
            std::uint32_t colour = *c.color;
            // The configurations' dark shades read badly on a dark surface: lighten them there.
            if (dark) {
                // Moves a channel half the way to white: 46 becomes 46 + 209 / 2 = 150, while 255
                // stays. The result is made opaque whatever alpha the cell gave.
                const auto lift = [](std::uint32_t channel) { return channel + (255 - channel) / 2; };
                colour = 0xFF000000u | (lift((colour >> 16) & 0xFF) << 16) | (lift((colour >> 8) & 0xFF) << 8) |
                         lift(colour & 0xFF);
            }
            setArgb(cr, colour);
        } else {
            cr->set_source_rgba(fg.get_red(), fg.get_green(), fg.get_blue(), fg.get_alpha());
        }
        cr->move_to(x, middle - h / 2.0);
        layout->show_in_cairo_context(cr);
        cr->restore();
    }

private:
    // The width taken before the text. Keep it equal to the steps of x in render_vfunc.
    static int _lead(const Cell& c) {
        switch (c.kind) {
            case CellKind::initialAvatar:
            case CellKind::iconAvatar:
                return 42;
            case CellKind::swatchAvatar:
                return 74;
            default:
                return 0;
        }
    }
    // Used for measuring and for drawing alike, so both see the same font and width.
    static Glib::RefPtr<Pango::Layout> _layout(Gtk::Widget& widget, const Cell& c) {
        auto layout = widget.create_pango_layout(c.text);
        Pango::FontDescription font = layout->get_context()->get_font_description();
        // The number is taken as a Pango weight unchanged, so cells must give it on that scale,
        // where 400 is normal and 700 bold.
        font.set_weight(static_cast<Pango::Weight>(c.weight));
        if (c.monospace) font.set_family("monospace");
        // An absolute size in pixels: chips do not follow the size of the widget's font.
        if (c.kind == CellKind::chip) font.set_absolute_size(12 * Pango::SCALE);
        layout->set_font_description(font);
        return layout;
    }
};

// The edit and delete icons of a row; slot 0 from the left is edit when the row has it.
class ObjectListActionsRenderer : public Gtk::CellRenderer {
public:
    ObjectListActionsRenderer() : Glib::ObjectBase(typeid(ObjectListActionsRenderer)), Gtk::CellRenderer() {}

    static constexpr int pad = 8;
    static constexpr int icon = 20;
    static constexpr int gap = 8;
    // Set for the row at hand by the column's callback, like the cell of the other renderer.
    bool editable = false;
    bool deletable = false;

    // What a point at x from the cell's start hits: 1 edit, 2 delete, 0 nothing.
    static int hit(double x, bool editable, bool deletable) {
        const double editStart = pad;
        // Delete starts at 8 + 20 + 8 = 36 beside an edit icon, and at 8 when it stands alone.
        const double deleteStart = editable ? pad + icon + gap : pad;
        // Each icon answers 4 pixels beyond its sides. With both present edit covers 4 up to 32
        // and delete 32 up to 60, so they meet in the gap without overlapping.
        if (editable && x >= editStart - 4 && x < editStart + icon + 4) return 1;
        if (deletable && x >= deleteStart - 4 && x < deleteStart + icon + 4) return 2;
        return 0;
    }

protected:
    void get_preferred_width_vfunc(Gtk::Widget&, int& minimum, int& natural) const override {
        // Room for both icons, 16 + 40 + 8 = 64, whatever the row allows, so the column keeps its
        // width.
        minimum = natural = 2 * pad + 2 * icon + gap;
    }
    void get_preferred_height_vfunc(Gtk::Widget&, int& minimum, int& natural) const override { minimum = natural = 44; }
    void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const Gdk::Rectangle&,
                      const Gdk::Rectangle& area, Gtk::CellRendererState) override {
        const Gdk::RGBA fg = widget.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
        const bool dark = objectListDark(widget);
        const double top = area.get_y() + (area.get_height() - icon) / 2.0;
        // The positions drawn from here on must match those in hit, or clicks land beside the
        // icons.
        double x = area.get_x() + pad;
        if (editable) {
            if (auto pixbuf = objectListIcon(themeIconName("edit"), icon, fg)) {
                Gdk::Cairo::set_source_pixbuf(cr, pixbuf, x, top);
                cr->paint();
            }
            // Moves on even when the icon could not be loaded, because hit still counts its place.
            x += icon + gap;
        }
        if (deletable) {
            if (auto pixbuf =
                    objectListIcon(themeIconName("delete"), icon, rgbaOf(dark ? 0xFFEF5350 : cells::red700))) {
                Gdk::Cairo::set_source_pixbuf(cr, pixbuf, x, top);
                cr->paint();
            }
        }
    }
};

// The delete question: Cancel (or Escape, or closing it) answers false, Delete true.
class ObjectListDeleteDialog : public ModalDialog {
public:
    // Shows the dialog and finishes with its answer. The parameters are references, so the caller
    // must keep them until then; _startDelete does, by awaiting with its strings in its own
    // coroutine.
    static Task<bool> ask(Gtk::Window& parent, Executor& executor, const std::string& title,
                          const std::string& question) {
        auto* dialog = new ObjectListDeleteDialog(parent, executor, title, question);
        // The wait is taken before the dialog appears, so no answer can come ahead of it.
        auto waiting = dialog->_answered.wait();
        dialog->_dialog.show();
        // Enter pressed without looking cancels rather than deletes.
        dialog->_cancel.grab_focus();
        co_return co_await waiting;
    }

private:
    ObjectListDeleteDialog(Gtk::Window& parent, Executor& executor, const std::string& title,
                           const std::string& question)
        : ModalDialog(parent, executor, title, true), _answered(executor) {
        const S t = appStrings();
        _dialog.set_name("object-list-delete-dialog");
        _dialog.set_default_size(420, -1);
        auto* heading = Gtk::make_managed<Gtk::Label>(title);
        heading->set_xalign(0);
        heading->get_style_context()->add_class("dialog-heading");
        _content().pack_start(*heading, false, false);
        auto* body = Gtk::make_managed<Gtk::Label>(question);
        body->set_name("object-list-delete-question");
        body->set_xalign(0);
        body->set_line_wrap(true);
        body->set_max_width_chars(50);
        _content().pack_start(*body, false, false);
        _addButton(_cancel, t.cancel(), "object-list-delete-cancel").signal_clicked().connect([this] {
            _answer(false);
        });
        _addButton(_delete, t.delete_(), "object-list-delete-confirm").signal_clicked().connect([this] {
            _answer(true);
        });
        _delete.get_style_context()->add_class("destructive-action");
        _content().show_all();
    }
    // Closing without a button has to answer too, or the coroutine in ask would wait on.
    void _dismissed() override { _answer(false); }
    void _answer(bool value) {
        // The first answer counts; a dismissal that follows a button's closing is ignored.
        if (_closed) return;
        // Completed before the closing, so nothing of the dialog is needed after _close.
        _answered.complete(value);
        _close();
    }

    Completion<bool> _answered;
    Gtk::Button _cancel;
    Gtk::Button _delete;
};

Gtk::Label* objectListLabel(const std::string& text, std::initializer_list<const char*> classes) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(60);
    for (const char* c : classes) label->get_style_context()->add_class(c);
    return label;
}

Gtk::Image* objectListStateIcon(const std::string& icon) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(themeIconName(icon), Gtk::ICON_SIZE_DIALOG);
    // The pixel size takes the place of the named icon size given above.
    image->set_pixel_size(64);
    image->get_style_context()->add_class("object-list-muted-icon");
    return image;
}

// The widgets are built once in the constructor, and _redraw then chooses among them. Two stacks
// are nested: _pages switches between the missing generator and the list, and _body, inside the
// list, between busy, table and empty.
class ObjectListView : public Gtk::Box {
public:
    ObjectListView(std::shared_ptr<ObjectListModelBase> model, std::shared_ptr<DataEnvironment> environment)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _model(std::move(model)), _environment(std::move(environment)) {
        installProgramStyles();
        const auto& texts = _model->texts();
        set_name("object-generator-list");
        get_accessible()->set_name(texts.managementView);
        _dialogs = std::make_shared<GtkEntityDialogs>(
            _environment->executor(), [this] { return dynamic_cast<Gtk::Window*>(get_toplevel()); },
            [] { return guiObjectListMessages()(); }, _environment);

        // Without a generator: the icon over the hint.
        auto* noGenerator = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        noGenerator->set_name("object-list-no-generator");
        noGenerator->set_halign(Gtk::ALIGN_CENTER);
        noGenerator->set_valign(Gtk::ALIGN_CENTER);
        noGenerator->pack_start(*objectListStateIcon(texts.icon), false, false);
        auto* hint = objectListLabel(texts.noGenerator, {"object-list-state-text"});
        hint->set_name("object-list-no-generator-text");
        noGenerator->pack_start(*hint, false, false);
        // The page names here and in _body are the strings _redraw selects by.
        _pages.add(*noGenerator, "no-generator");

        auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* divider = Gtk::make_managed<Gtk::Box>();
        divider->get_style_context()->add_class("object-list-divider");
        list->pack_start(*divider, false, false);
        auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        header->set_margin_top(12);
        header->set_margin_bottom(12);
        _search.set_name("object-list-search");
        _search.set_placeholder_text(texts.searchHint);
        _search.get_accessible()->set_name(texts.searchLabel);
        _search.set_icon_from_icon_name(themeIconName(texts.icon), Gtk::ENTRY_ICON_PRIMARY);
        _search.set_size_request(360, -1);
        _search.set_hexpand(false);
        _search.signal_changed().connect([this] {
            // Text written by _redraw also raises this signal and must not go back to the model as
            // a query.
            if (!_syncing) _model->setQuery(_search.get_text().raw());
        });
        _search.signal_icon_release().connect([this](Gtk::EntryIconPosition position, const GdkEventButton*) {
            // The icon at the end clears the search; the one in front is mere decoration and does
            // nothing.
            if (position == Gtk::ENTRY_ICON_SECONDARY) _model->clearSearch();
        });
        header->pack_start(_search, false, false);
        _add.set_name("object-list-add");
        _add.get_accessible()->set_name(texts.addNew);
        _add.set_image_from_icon_name(themeIconName("add"), Gtk::ICON_SIZE_BUTTON);
        _add.set_always_show_image(true);
        _add.set_label(texts.addEntity);
        _add.get_style_context()->add_class("suggested-action");
        _add.signal_clicked().connect([this] { _startAdd(); });
        header->pack_start(_add, false, false);
        list->pack_start(*header, false, false);

        // The body: busy, table or empty state.
        auto* busy = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        busy->set_halign(Gtk::ALIGN_CENTER);
        busy->set_valign(Gtk::ALIGN_CENTER);
        _spinner.set_size_request(32, 32);
        busy->pack_start(_spinner, false, false);
        busy->pack_start(*objectListLabel(texts.loading, {"object-list-state-text"}), false, false);
        _body.set_name("object-list-body");
        _body.add(*busy, "busy");

        // Creates the store and the columns, which the first _redraw at the end of this
        // constructor relies on.
        _buildTable();
        auto* card = Gtk::make_managed<Gtk::Frame>();
        card->set_shadow_type(Gtk::SHADOW_NONE);
        card->get_style_context()->add_class("object-list-card");
        _scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
        _scroller.add(_table);
        card->add(_scroller);
        _body.add(*card, "table");

        auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        empty->set_halign(Gtk::ALIGN_CENTER);
        empty->set_valign(Gtk::ALIGN_CENTER);
        auto* emptyIcon = objectListStateIcon(texts.icon);
        emptyIcon->get_style_context()->add_class("object-list-muted-icon");
        empty->pack_start(*emptyIcon, false, false);
        _emptyText.set_name("object-list-empty-text");
        _emptyText.set_line_wrap(true);
        _emptyText.set_justify(Gtk::JUSTIFY_CENTER);
        _emptyText.set_max_width_chars(60);
        _emptyText.get_style_context()->add_class("object-list-state-text");
        empty->pack_start(_emptyText, false, false);
        _emptyButton.set_name("object-list-empty-button");
        _emptyButton.set_halign(Gtk::ALIGN_CENTER);
        _emptyButton.set_always_show_image(true);
        _emptyButton.signal_clicked().connect([this] {
            // Decided at the click by the same test with which _redraw labels the button, so what
            // it says and what it does agree.
            if (_model->query().empty()) {
                _startAdd();
            } else {
                _model->clearSearch();
            }
        });
        empty->pack_start(_emptyButton, false, false);
        _body.add(*empty, "empty");
        list->pack_start(_body, true, true);

        // The statistics card.
        _statistics.set_name("object-list-statistics");
        _statistics.get_style_context()->add_class("object-list-card");
        auto* statisticsColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        statisticsColumn->set_margin_top(12);
        statisticsColumn->set_margin_bottom(12);
        statisticsColumn->set_margin_start(12);
        statisticsColumn->set_margin_end(12);
        auto* statisticsTitle = Gtk::make_managed<Gtk::Label>(texts.statistics);
        statisticsTitle->set_xalign(0);
        statisticsTitle->get_style_context()->add_class("dialog-heading");
        statisticsColumn->pack_start(*statisticsTitle, false, false);
        _tiles.set_selection_mode(Gtk::SELECTION_NONE);
        _tiles.set_row_spacing(16);
        _tiles.set_column_spacing(16);
        statisticsColumn->pack_start(_tiles, false, false);
        _statistics.add(*statisticsColumn);
        // Shown by hand, because the card is kept out of show_all below and its contents would
        // stay hidden with it.
        statisticsColumn->show_all();
        _statistics.set_margin_top(12);
        // Whether the card appears is up to _fillStatistics; a show_all on the view or on a
        // container round it must not reveal it.
        _statistics.set_no_show_all(true);
        list->pack_start(_statistics, false, false);

        _pages.add(*list, "list");
        pack_start(_pages, true, true);
        show_all();
        _connection = _model->addListener([this] { _redraw(); });
        // The model asks for a refresh through _frames, which calls its refreshIfDue once in a
        // coming frame, however many requests were made.
        _model->setRefreshRequest([this] { _frames.request(); });
        // The first state is drawn by hand, since the listener hears of later changes alone.
        _redraw();
    }
    ~ObjectListView() override {
        // The model is shared and may outlive the view. Both callbacks into the view are taken
        // away before close, so nothing the model does there can reach it.
        _connection.disconnect();
        _model->setRefreshRequest(nullptr);
        _model->close();
    }

    ObjectListModelBase& model() const { return *_model; }

private:
    void _buildTable() {
        _table.set_name("object-list-table");
        _store = Gtk::ListStore::create(_record);
        _table.set_model(_store);
        _table.set_headers_clickable(true);
        // The table's own search while typing is switched off, as the page has a search field.
        _table.set_enable_search(false);
        _table.get_selection()->set_mode(Gtk::SELECTION_NONE);
        const auto& columns = _model->columns();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            auto* renderer = Gtk::make_managed<ObjectListCellRenderer>();
            renderer->numeric = columns[i].numeric;
            auto* column = Gtk::make_managed<Gtk::TreeViewColumn>(columns[i].label);
            column->pack_start(*renderer, true);
            column->set_resizable(true);
            column->set_clickable(true);
            // The first column takes the spare width.
            column->set_expand(i == 0);
            if (columns[i].numeric) column->set_alignment(1.0);
            // Runs before the toolkit measures or draws a cell of this column and points the
            // shared renderer at that row's cell.
            column->set_cell_data_func(*renderer, [this, renderer, i](Gtk::CellRenderer*, const Gtk::TreeIter& it) {
                const auto index = static_cast<std::size_t>((*it)[_record.index]);
                const auto& cells = _model->cellsOf(index);
                // A row with fewer cells than there are columns leaves the rest blank.
                renderer->cell = i < cells.size() ? &cells[i] : nullptr;
            });
            // The model does the sorting; the heading's arrow is set from its answer in _redraw.
            column->signal_clicked().connect([this, i] { _model->sortBy(i); });
            _table.append_column(*column);
            // Kept in the order of the model's columns and without the actions column, so a
            // position here equals sortColumnIndex.
            _columns.push_back(column);
        }
        _actions = Gtk::make_managed<ObjectListActionsRenderer>();
        auto* actions = Gtk::make_managed<Gtk::TreeViewColumn>(_model->texts().actions);
        actions->pack_start(*_actions, false);
        actions->set_clickable(false);
        actions->set_cell_data_func(*_actions, [this](Gtk::CellRenderer*, const Gtk::TreeIter& it) {
            const auto index = static_cast<std::size_t>((*it)[_record.index]);
            const auto& rows = _model->rows();
            // The store can still number a row the model has dropped, until _fillTable runs; such
            // a row shows no icons.
            _actions->editable = index < rows.size() && rows[index].editable;
            _actions->deletable = index < rows.size() && rows[index].deletable;
        });
        _table.append_column(*actions);
        _actionsColumn = actions;
        _table.add_events(Gdk::BUTTON_PRESS_MASK);
        // Connected ahead of the table's own handler by the false at the end. Returning true for a
        // hit on an icon keeps the click from the table.
        _table.signal_button_press_event().connect(
            [this](GdkEventButton* event) {
                // Double and triple clicks send events of further types besides their presses;
                // those are passed over.
                if (event->type != GDK_BUTTON_PRESS || event->button != 1) return false;
                const auto [row, action] = _actionAt(event->x, event->y);
                if (action == 1) _startEdit(row);
                if (action == 2) _startDelete(row);
                return action != 0;
            },
            false);
        _table.set_has_tooltip(true);
        _table.signal_query_tooltip().connect(
            [this](int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
                // A tooltip asked for from the keyboard has no pointer position to test.
                if (keyboard) return false;
                const auto text = tooltipAt(x, y);
                if (!text) return false;
                tooltip->set_text(*text);
                return true;
            });
    }

public:
    // The tooltip at a point of the table (its widget's coordinates): the edit or delete icon's.
    std::optional<std::string> tooltipAt(int x, int y) {
        int bx = 0, by = 0;
        // The tooltip's point counts from the widget's corner, headings included, while _actionAt
        // wants the rows' own window, as button events give it.
        _table.convert_widget_to_bin_window_coords(x, y, bx, by);
        const auto [row, action] = _actionAt(bx, by);
        if (action == 0) return std::nullopt;
        return action == 1 ? _model->texts().editTooltip : _model->texts().deleteTooltip;
    }

private:
    // The row and the action (1 edit, 2 delete, 0 none) at a point of the table's rows.
    std::pair<std::size_t, int> _actionAt(double x, double y) {
        Gtk::TreeModel::Path path;
        Gtk::TreeViewColumn* column = nullptr;
        int cellX = 0, cellY = 0;
        if (!_table.get_path_at_pos(static_cast<int>(x), static_cast<int>(y), path, column, cellX, cellY)) {
            return {0, 0};
        }
        // The other columns have no actions, wherever the point falls in them.
        if (column != _actionsColumn || path.empty()) return {0, 0};
        // The list is flat, so the first number of the path is the row, and it equals the index
        // the store holds there.
        const auto row = static_cast<std::size_t>(path[0]);
        const auto& rows = _model->rows();
        if (row >= rows.size()) return {0, 0};
        return {row, ObjectListActionsRenderer::hit(cellX, rows[row].editable, rows[row].deletable)};
    }

    void _startAdd() {
        // One operation at a time: a second one is dropped, not queued.
        if (_model->busy()) return;
        startTask(_model->add(_dialogs));
    }
    void _startEdit(std::size_t row) {
        // The icons drawn in the table cannot be made insensitive as the add button is, so the
        // click is refused here.
        if (_model->busy()) return;
        startTask(_model->edit(row, _dialogs));
    }
    void _startDelete(std::size_t row) {
        if (_model->busy()) return;
        Executor& executor = _environment->executor();
        auto* self = this;
        // A coroutine made from a lambda finds its captures in the lambda, not in its own frame,
        // so remove must keep the lambda until the answer is in. The two strings are taken by
        // value and live in the frame.
        startTask(_model->remove(row, [self, &executor](std::string title, std::string question) -> Task<bool> {
            auto* window = dynamic_cast<Gtk::Window*>(self->get_toplevel());
            // With no window to ask in, the answer is that of Cancel.
            if (window == nullptr) co_return false;
            auto asking = ObjectListDeleteDialog::ask(*window, executor, title, question);
            co_return co_await asking;
        }));
    }

    // Brings all widgets in line with the model and may run at any notification, as it relies on
    // no earlier call.
    void _redraw() {
        const auto& texts = _model->texts();
        const auto body = _model->body();
        if (body == ObjectListBody::noGenerator) {
            _pages.set_visible_child("no-generator");
            // The hidden list keeps its old contents; the redraw that shows it again refreshes
            // them.
            return;
        }
        _pages.set_visible_child("list");
        _add.set_sensitive(!_model->busy());
        // The model's query is taken to be in lower case. Typing Abc gives abc, which counts as
        // equal, so the entry keeps its capitals and its cursor; a query cleared elsewhere differs
        // and is written into the entry.
        if (text::toLower(_search.get_text().raw()) != _model->query()) {
            _syncing = true;
            _search.set_text(_model->query());
            _syncing = false;
        }
        if (_model->query().empty()) {
            _search.unset_icon(Gtk::ENTRY_ICON_SECONDARY);
        } else {
            _search.set_icon_from_icon_name(themeIconName("clear"), Gtk::ENTRY_ICON_SECONDARY);
            _search.set_icon_tooltip_text(texts.clearSearch, Gtk::ENTRY_ICON_SECONDARY);
        }
        switch (body) {
            case ObjectListBody::busy:
                _spinner.start();
                _body.set_visible_child("busy");
                break;
            case ObjectListBody::table:
                // Stopped whenever the busy page is left, so the hidden spinner does not go on
                // animating.
                _spinner.stop();
                // Filled before it is shown, so the previous rows do not appear first.
                _fillTable();
                _body.set_visible_child("table");
                break;
            default:
                _spinner.stop();
                _emptyText.set_text(_model->emptyText());
                // One button serves two uses: adding when the list has nothing, clearing when the
                // search found nothing.
                if (_model->query().empty()) {
                    _emptyButton.set_label(texts.addEntity);
                    _emptyButton.set_image_from_icon_name(themeIconName("add"), Gtk::ICON_SIZE_BUTTON);
                    _emptyButton.get_style_context()->add_class("suggested-action");
                } else {
                    _emptyButton.set_label(texts.clearSearch);
                    _emptyButton.set_image_from_icon_name(themeIconName("clear"), Gtk::ICON_SIZE_BUTTON);
                    // The class has to be taken off again, because the same button may have worn
                    // it as the add button.
                    _emptyButton.get_style_context()->remove_class("suggested-action");
                }
                _emptyButton.set_sensitive(!_model->busy());
                _body.set_visible_child("empty");
                break;
        }
        // After the table's model is set again, which clears the headings' indicators.
        const auto sorted = _model->sortColumnIndex();
        for (std::size_t i = 0; i < _columns.size(); ++i) {
            // Without a sorted column the arrow goes from all headings.
            const bool on = sorted && *sorted == i;
            _columns[i]->set_sort_indicator(on);
            if (on) _columns[i]->set_sort_order(_model->ascending() ? Gtk::SORT_ASCENDING : Gtk::SORT_DESCENDING);
        }
        _fillStatistics();
    }

    // The store holds row numbers only: the cells are read from the model as rows are drawn, so
    // a refresh with as many rows as before only redraws.
    void _fillTable() {
        const std::size_t count = _model->rows().size();
        if (static_cast<std::size_t>(_store->children().size()) != count) {
            // Detached while it is refilled, so the table does not handle the rows one by one as
            // they are added.
            _table.unset_model();
            _store->clear();
            for (std::size_t i = 0; i < count; ++i) (*_store->append())[_record.index] = static_cast<int>(i);
            _table.set_model(_store);
            // Widths are fitted again when the number of rows changed, not at each refresh.
            _table.columns_autosize();
        }
        // With the same count the store raises no signal: renaming one of three rows leaves it at
        // 0, 1, 2, yet the cells read from the model differ.
        _table.queue_draw();
    }

    void _fillStatistics() {
        if (!_model->showsStatistics()) {
            _statistics.hide();
            return;
        }
        // The list of children is a copy, so removing them while walking it does no harm.
        for (Gtk::Widget* child : _tiles.get_children()) _tiles.remove(*child);
        for (const auto& [label, value] : _model->statistics()) {
            auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            auto* caption = Gtk::make_managed<Gtk::Label>(label);
            caption->get_style_context()->add_class("object-list-stat-label");
            auto* figure = Gtk::make_managed<Gtk::Label>(value);
            figure->get_style_context()->add_class("object-list-stat-value");
            tile->pack_start(*caption, false, false);
            tile->pack_start(*figure, false, false);
            _tiles.add(*tile);
        }
        _tiles.show_all();
        // Shown explicitly, as show_all passes the card by.
        _statistics.show();
    }

    struct Record : Gtk::TreeModelColumnRecord {
        Gtk::TreeModelColumn<int> index;
        // The column must be in the record before the store is created from it, since that fixes
        // the store's columns.
        Record() { add(index); }
    };

    std::shared_ptr<ObjectListModelBase> _model;
    std::shared_ptr<DataEnvironment> _environment;
    std::shared_ptr<GtkEntityDialogs> _dialogs;
    Gtk::Stack _pages;
    Gtk::Stack _body;
    Gtk::Entry _search;
    Gtk::Button _add;
    Gtk::Spinner _spinner;
    Gtk::ScrolledWindow _scroller;
    Gtk::TreeView _table;
    Record _record;
    Glib::RefPtr<Gtk::ListStore> _store;
    std::vector<Gtk::TreeViewColumn*> _columns;
    Gtk::TreeViewColumn* _actionsColumn = nullptr;
    ObjectListActionsRenderer* _actions = nullptr;
    Gtk::Label _emptyText;
    Gtk::Button _emptyButton;
    Gtk::Frame _statistics;
    Gtk::FlowBox _tiles;
    // True while _redraw writes the search entry.
    bool _syncing = false;
    Connection _connection;
    // The document's notifications read the objects again once per frame, and only on screen.
    FrameRefresh _frames{*this, [this] { _model->refreshIfDue(); }};
};

}  // namespace

const char* style_sheets::objectList() {
    return objectListCss;
}

// Gives a function that looks the environment up at each call, so it can be handed out before
// there is one and yields null as long as there is none.
ObjectListMessages guiObjectListMessages() {
    return []() -> MessagesHook* {
        GUIEnvironment* gui = GUIEnvironment::instance();
        return gui != nullptr ? &gui->messagesPanel() : nullptr;
    };
}

// Null for a widget that is not such a list. The pointer is borrowed: the view holds a share in
// the model, the caller gets none.
ObjectListModelBase* objectListModelOf(Gtk::Widget& view) {
    auto* list = dynamic_cast<ObjectListView*>(&view);
    return list != nullptr ? &list->model() : nullptr;
}

// The point counts from the table's corner, not the view's. No value means another kind of widget,
// or no icon at that point.
std::optional<std::string> objectListTooltipAt(Gtk::Widget& view, int x, int y) {
    auto* list = dynamic_cast<ObjectListView*>(&view);
    return list != nullptr ? list->tooltipAt(x, y) : std::nullopt;
}

// The caller owns the view, and destroying it closes the model. The class itself stays private to
// this code, which is why the two functions above take a plain widget.
std::unique_ptr<Gtk::Widget> makeObjectListView(std::shared_ptr<ObjectListModelBase> model,
                                                std::shared_ptr<DataEnvironment> environment) {
    return std::make_unique<ObjectListView>(std::move(model), std::move(environment));
}

}  // namespace morvalen
