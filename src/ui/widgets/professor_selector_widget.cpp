/*
 * Builds two lists with a column of two arrow buttons between them and keeps them in step with a
 * ProfessorSelectorModel. Row taps and arrow clicks go to the model alone; the widget does not
 * touch its own rows in answer. The model's change callback leads to refresh(), which reads sizes,
 * rows and the state of both arrows back from the model. The list titles are read once, while the
 * frames are built, so a refresh leaves them as they were.
 */
#include "ui/widgets/professor_selector_widget.h"

#include <gtkmm.h>

#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"

namespace morvalen {
namespace {

using Side = ProfessorSelectorModel::Side;

// The lists' frames, rows and arrows over the theme's colours, light and dark alike: the
// selected row's text in the danger red on a grey band, the arrows red with white icons.
constexpr const char* professorSelectorCss = R"css(
.mv-selector-frame { border: 1px solid @mv_border; border-radius: 8px; background-color: @mv_surface; }
.mv-selector-title { font-weight: bold; padding: 10px 12px; }
.mv-selector-empty { color: @mv_text_secondary; padding: 16px; }
.mv-selector-frame .mv-compact-row .mv-compact-title { font-size: 14px; }
.mv-selector-frame .mv-compact-row .mv-compact-detail { font-size: 12px; color: @mv_text_secondary; }
.mv-selector-frame .mv-compact-row:hover { background-color: alpha(@mv_text_primary, 0.04); }
.mv-selector-frame .mv-compact-row.selected { background-color: alpha(@mv_text_primary, 0.10); }
.mv-selector-frame .mv-compact-row.selected label { color: @mv_danger; }
button.mv-selector-arrow { background-image: none; background-color: @mv_danger; border-color: @mv_danger;
  color: #FFFFFF; min-width: 60px; min-height: 40px; border-radius: 6px; box-shadow: none; }
button.mv-selector-arrow image { color: #FFFFFF; }
button.mv-selector-arrow:hover { background-color: shade(@mv_danger, 1.08); }
button.mv-selector-arrow:disabled { background-color: alpha(@mv_danger, 0.35); border-color: transparent; }
button.mv-selector-arrow:disabled image { color: alpha(#FFFFFF, 0.8); }
)css";

}  // namespace

// The pointer is to a string constant that lives as long as the program, so the caller must not
// free it.
const char* style_sheets::professorSelector() {
    return professorSelectorCss;
}

// Packs the children from left to right in call order, then ties itself to the model and fills the
// lists. The tap handlers hold this widget and pass on the side with the row index, so the model
// alone decides what a tap means.
ProfessorSelectorWidget::ProfessorSelectorWidget(ProfessorSelectorModel& model)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      _model(model),
      _availableList(rowHeight, [this](std::size_t index) { _model.tap(Side::available, index); }),
      _assignedList(rowHeight, [this](std::size_t index) { _model.tap(Side::assigned, index); }) {
    installProgramStyles();
    get_style_context()->add_class("mv-professor-selector");
    pack_start(
        _buildList(Side::available, _availableFrame, _availableTitle, _availableStack, _availableList, _availableEmpty),
        Gtk::PACK_EXPAND_WIDGET);
    _buildControlButtons();
    _buttons.set_margin_start(8);
    _buttons.set_margin_end(8);
    pack_start(_buttons, Gtk::PACK_SHRINK);
    pack_start(
        _buildList(Side::assigned, _assignedFrame, _assignedTitle, _assignedStack, _assignedList, _assignedEmpty),
        Gtk::PACK_EXPAND_WIDGET);
    _model.setOnChanged([this] { refresh(); });
    // Must come before refresh(): a Gtk::Stack ignores a request to show a child that is itself
    // still hidden, so the choice between list and empty text would be lost.
    show_all();
    refresh();
}

// The model outlives the widget and its callback holds this widget's address, so the callback is
// taken out here; a later change would otherwise call refresh() on a destroyed object.
ProfessorSelectorWidget::~ProfessorSelectorWidget() {
    _model.setOnChanged(nullptr);
}

// Fills one half from the members passed in, so both sides share one layout and differ only in
// name, title and model side. Returns the same frame for the constructor to pack; the frame stays
// a member of the widget.
Gtk::Box& ProfessorSelectorWidget::_buildList(Side side, Gtk::Box& frame, Gtk::Label& title, Gtk::Stack& stack,
                                              CompactRowList& list, Gtk::Label& empty) {
    frame.get_style_context()->add_class("mv-selector-frame");
    frame.set_name(side == Side::available ? "available-professors" : "assigned-professors");
    title.set_text(_model.title(side));
    title.set_xalign(0);
    title.set_ellipsize(Pango::ELLIPSIZE_END);
    // Both halves ask for the same natural width, so the row splits them evenly.
    title.set_max_width_chars(1);
    title.get_style_context()->add_class("mv-selector-title");
    frame.pack_start(title, Gtk::PACK_SHRINK);
    frame.pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
    // Ellipsized, not wrapped: then both halves ask for the same natural width.
    empty.set_ellipsize(Pango::ELLIPSIZE_END);
    empty.set_max_width_chars(1);
    empty.set_justify(Gtk::JUSTIFY_CENTER);
    empty.set_halign(Gtk::ALIGN_FILL);
    empty.set_valign(Gtk::ALIGN_CENTER);
    empty.get_style_context()->add_class("mv-selector-empty");
    // _refreshList() switches the stack by these two child names, so they must match the ones used
    // there.
    stack.add(list, "list");
    stack.add(empty, "empty");
    frame.pack_start(stack, Gtk::PACK_EXPAND_WIDGET);
    return frame;
}

void ProfessorSelectorWidget::_buildControlButtons() {
    // At least 80 pixels wide, with no height asked for (-1). With the two 8 pixel margins set in
    // the constructor the column takes at least 96 pixels between the lists.
    _buttons.set_size_request(80, -1);
    _buttons.set_valign(Gtk::ALIGN_CENTER);
    const auto arrow = [](Gtk::Button& button, const char* icon, const char* name) {
        button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        // Without this the desktop setting that hides images in buttons could leave the arrow
        // blank, as it has no text.
        button.set_always_show_image(true);
        button.set_halign(Gtk::ALIGN_CENTER);
        button.set_name(name);
        button.get_style_context()->add_class("mv-selector-arrow");
    };
    arrow(_assign, "go-next-symbolic", "assign-professor");
    arrow(_unassign, "go-previous-symbolic", "unassign-professor");
    // Neither handler redraws: the arrows and lists change once the model reports a change.
    _assign.signal_clicked().connect([this] { _model.pressAssign(); });
    _unassign.signal_clicked().connect([this] { _model.pressUnassign(); });
    _buttons.pack_start(_assign, Gtk::PACK_SHRINK);
    _buttons.pack_start(_unassign, Gtk::PACK_SHRINK);
}

void ProfessorSelectorWidget::refresh() {
    _refreshList(Side::available);
    _refreshList(Side::assigned);
    // An arrow that cannot act is made insensitive, which also brings in the paler :disabled rules
    // of the style sheet.
    _assign.set_sensitive(_model.canAssign());
    _unassign.set_sensitive(_model.canUnassign());
}

void ProfessorSelectorWidget::_refreshList(Side side) {
    auto& rows = list(side);
    auto& stack = side == Side::available ? _availableStack : _assignedStack;
    auto& empty = emptyLabel(side);
    // The empty text is read again at each switch to it, while a filled list leaves the hidden
    // label's old text alone.
    if (_model.size(side) == 0) {
        empty.set_text(_model.emptyText(side));
        stack.set_visible_child("empty");
    } else {
        stack.set_visible_child("list");
    }
    // Called for a size of 0 too, so that the hidden list is also told that it has no rows. The
    // function captures the side by value and reads the model at each call, so a row shows the
    // selection as it is at that moment.
    rows.setRows(_model.size(side), [this, side](std::size_t index) {
        const auto row = _model.row(side, index);
        CompactRowList::Row shown;
        shown.title = row.name;
        shown.detail = row.seminar;
        shown.selected = row.selected;
        return shown;
    });
}

}  // namespace morvalen
