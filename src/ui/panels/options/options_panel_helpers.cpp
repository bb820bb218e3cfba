/*
 * Builds the widgets of the options pages and supplies the style sheet they are drawn with. Row
 * builders return a horizontal box with texts on the left and a control on the right; the section
 * builder stacks such rows in a bordered card under a title, and the form builder puts sections in
 * a centred column that scrolls under a fixed header. The widgets are managed, so the container
 * each is packed into owns it and the returned pointers are only borrowed. A section's rows can
 * later be matched to a new keyed list, which relies on the card being the section's last child.
 */
#include "ui/panels/options/options_panel_helpers.h"

#include <gtkmm.h>

#include <algorithm>
#include <utility>

#include "ui/panels/panel_views.h"
#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"
#include "ui/widgets/choice_button.h"
#include "ui/widgets/scrolling_layout.h"

namespace morvalen {
namespace {

// Limits both what the column asks for and what it takes, without its margins: with 20 pixels on
// each side it stops growing once the view is 840 wide.
constexpr int optionsColumnMaxWidth = 800;

// Slices stacked directly on each other share one line, as a slice has no top border unless it is
// the first. One that is both first and last needs the rule naming both classes: the two single
// rules would otherwise each set the corners, and the later one would leave the top square.
constexpr const char* optionsCss = R"css(
.mv-options-header { background-color: @mv_surface; border-bottom: 1px solid @mv_border; padding: 14px 20px; }
.mv-options-header label { font-size: 16px; font-weight: 700; }
.mv-options-section-title { font-size: 14px; font-weight: 700; }
.mv-options-card { background-color: @mv_surface; border: 1px solid @mv_border; border-radius: 12px; }
.mv-options-row { padding: 10px 16px; }
.mv-options-divided-above { border-top: 1px solid @mv_border; }
.mv-options-divided-below { border-bottom: 1px solid @mv_border; }
.mv-options-card-slice { background-color: @mv_surface; border: 1px solid @mv_border; border-top-width: 0;
  border-radius: 0; }
.mv-options-card-slice.mv-options-card-first { border-top-width: 1px; border-radius: 12px 12px 0 0; }
.mv-options-card-slice.mv-options-card-last { border-radius: 0 0 12px 12px; }
.mv-options-card-slice.mv-options-card-first.mv-options-card-last { border-radius: 12px; }
.mv-options-row-title { font-size: 14px; }
.mv-options-muted { color: alpha(@mv_text_primary, 0.6); font-size: 12px; }
.mv-options-error { color: @mv_danger; font-size: 12px; }
.mv-options-bold { font-weight: 700; }
.mv-options-chip { border-radius: 16px; padding: 2px 12px; border: 1px solid @mv_border; background-image: none;
  background-color: @mv_surface; color: @mv_text_primary; }
.mv-options-chip:checked { background-color: @mv_accent_soft; border-color: @mv_accent; }
.mv-options-chip:disabled { opacity: 0.55; }
.mv-options-primary-icon { color: @mv_accent; }
.mv-options-secondary-icon { color: @mv_info; }
.mv-options-danger-icon { color: @mv_danger; }
)css";

// A column that takes the width it is given up to 800 pixels and stays centred beyond that.
class OptionsCentredColumn : public Gtk::Box {
public:
    OptionsCentredColumn() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 24) {}

protected:
    // The outer max keeps the natural width from falling below the minimum, which GTK requires:
    // content that needs 900 pixels asks for 900, not 800.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Box::get_preferred_width_vfunc(minimum, natural);
        natural = std::max(minimum, std::min(natural, optionsColumnMaxWidth));
    }
    // Moves and narrows the box before the base class lays out the children: 1000 pixels at x 20
    // become 800 at x 120. The widget's allocated width is then 800 too, not the width it was
    // offered.
    void on_size_allocate(Gtk::Allocation& allocation) override {
        if (allocation.get_width() > optionsColumnMaxWidth) {
            allocation.set_x(allocation.get_x() + (allocation.get_width() - optionsColumnMaxWidth) / 2);
            allocation.set_width(optionsColumnMaxWidth);
        }
        Gtk::Box::on_size_allocate(allocation);
    }

public:
    // The width the column asks for itself, margins included, whatever width it was made to take.
    void ownWidth(int& minimum, int& natural) const {
        // Calls the vfunc directly because GTK's public width query would include the size request
        // that the scroll area sets on the column. That query also adds the margins, so here they
        // are added by hand.
        get_preferred_width_vfunc(minimum, natural);
        const int margins = get_margin_start() + get_margin_end();
        minimum += margins;
        natural += margins;
    }
};

// What scrolls the column: a layout holding it at the width it is given and at its height for
// that width. It scrolls by itself: no scrolled window around it (a fifth of opening the page)
// and no viewport around the column (a twentieth).
class OptionsScrollArea : public ScrollingLayout {
public:
    explicit OptionsScrollArea(OptionsCentredColumn& column) : _column(column) { put(column, 0, 0); }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    // Asked as the column asks, not as the width it was made to take: the page still narrows.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override { _column.ownWidth(minimum, natural); }
    // The height is ignored: the column's width follows from its content alone, and its height
    // follows from the width.
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        _column.ownWidth(minimum, natural);
    }
    // The order matters: the column's width request comes first, then its height for that width,
    // then the scrollable size, and only then the base class places the child using these values.
    void on_size_allocate(Gtk::Allocation& allocation) override {
        const int width = allocation.get_width();
        const int margins = _column.get_margin_start() + _column.get_margin_end();
        // The layout gives a child the size it asks for: the column asks for the whole width.
        if (width != _width) {
            // Remembered so that the request changes only when the view's width does; a new
            // request queues another layout.
            _width = width;
            // GTK adds margins outside a size request, so they are taken off here: a view of 1000
            // with margins of 20 requests 960.
            _column.set_size_request(std::max(1, width - margins), -1);
        }
        int minimum = 0, natural = 0;
        // Both the width passed and the height returned include the column's margins, so the
        // bottom margin can be scrolled into view.
        _column.get_preferred_height_for_width(width, minimum, natural);
        const int height = std::max(minimum, natural);
        set_size(static_cast<guint>(std::max(1, width)), static_cast<guint>(std::max(1, height)));
        ScrollingLayout::on_size_allocate(allocation);
        // A column that would rather be wider than the view (a narrow window) takes the view's width.
        if (_column.get_allocated_width() + margins != width) {
            // The box includes the margins, which size_allocate takes off itself. Views above 840
            // pixels also get here, since the column has cut itself to 800; it is then centred in
            // the same box again.
            Gtk::Allocation column(0, 0, width, height);
            _column.size_allocate(column);
        }
    }

private:
    OptionsCentredColumn& _column;
    // No real width is negative, so the first allocation always sets the column's request.
    int _width = -1;
};

// wrap: the text may run over lines (subtitles, and titles that may be long). A label that may
// wrap is measured at several widths each time it is laid out; a fixed short title stays on one
// line and is measured once.
Gtk::Label* optionsLabel(const std::string& text, std::initializer_list<const char*> classes, bool wrap = true) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0.0f);
    label->set_line_wrap(wrap);
    for (const char* name : classes) label->get_style_context()->add_class(name);
    return label;
}

Gtk::Box* optionsRowFrame() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    row->get_style_context()->add_class("mv-options-row");
    return row;
}

}  // namespace

// The text is a static literal: it stays valid for the whole run and must not be freed.
const char* style_sheets::options() {
    return optionsCss;
}

Gtk::Widget* OptionsPanelHelpers::buildOptionsHeader(const std::string& title) {
    installProgramStyles();
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    bar->set_name("options-header");
    bar->get_style_context()->add_class("mv-options-header");
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->set_xalign(0.0f);
    label->set_name("options-title");
    bar->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    return bar;
}

// The sections must be non-null and not yet in a container. If column is given, it receives the
// box holding the sections, so the caller can reach it later; the page still owns it. Everything
// is shown here, so sections need not be shown beforehand.
Gtk::Widget* OptionsPanelHelpers::buildOptionsForm(const std::string& title, const std::vector<Gtk::Widget*>& sections,
                                                   Gtk::Box** column) {
    installProgramStyles();
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    page->get_style_context()->add_class("mv-panel");
    page->pack_start(*buildOptionsHeader(title), Gtk::PACK_SHRINK);
    auto* centred = Gtk::make_managed<OptionsCentredColumn>();
    centred->set_margin_top(20);
    centred->set_margin_bottom(24);
    centred->set_margin_start(20);
    centred->set_margin_end(20);
    for (auto* section : sections) centred->pack_start(*section, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<OptionsScrollArea>(*centred);
    scroller->set_name("options-scroller");
    if (column != nullptr) *column = centred;
    page->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    page->show_all();
    return page;
}

// Rows must be non-null and without a parent. The row builders do not install the program's styles
// themselves; this call and the form's do.
Gtk::Widget* OptionsPanelHelpers::buildOptionSection(const std::string& title, const std::vector<Gtk::Widget*>& rows,
                                                     const std::optional<std::string>& subtitle) {
    installProgramStyles();
    auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    section->pack_start(*optionsLabel(title, {"mv-options-section-title"}, false), Gtk::PACK_SHRINK);
    if (subtitle) section->pack_start(*optionsLabel(*subtitle, {"mv-options-muted"}), Gtk::PACK_SHRINK);
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    card->get_style_context()->add_class("mv-options-card");
    // The thin line between rows is each later row's top border: no widget of its own to build.
    bool first = true;
    for (auto* row : rows) {
        if (!first) row->get_style_context()->add_class("mv-options-divided-above");
        first = false;
        card->pack_start(*row, Gtk::PACK_SHRINK);
    }
    // The card must stay the last child, after the title and the optional subtitle:
    // syncSectionRows finds it by that position.
    section->pack_start(*card, Gtk::PACK_SHRINK);
    return section;
}

// subtitleIsError only picks the subtitle's style and has no effect without one. wrapTitle
// concerns the title alone; a subtitle may always wrap.
Gtk::Widget* OptionsPanelHelpers::buildRowTexts(const std::string& title, const std::optional<std::string>& subtitle,
                                                bool subtitleIsError, bool boldTitle, bool wrapTitle) {
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* heading = optionsLabel(title, {"mv-options-row-title"}, wrapTitle);
    if (boldTitle) heading->get_style_context()->add_class("mv-options-bold");
    texts->pack_start(*heading, Gtk::PACK_SHRINK);
    if (subtitle) {
        texts->pack_start(*optionsLabel(*subtitle, {subtitleIsError ? "mv-options-error" : "mv-options-muted"}),
                          Gtk::PACK_SHRINK);
    }
    return texts;
}

Gtk::Widget* OptionsPanelHelpers::_dropdownRow(const std::vector<std::pair<std::string, bool>>& entries, int selected,
                                               bool enabled, const std::string& title,
                                               const std::optional<std::string>& subtitle, const std::string& name,
                                               std::function<void(int)> onChosen, bool boldTitle) {
    auto* row = optionsRowFrame();
    row->pack_start(*buildRowTexts(title, subtitle, false, boldTitle, false), Gtk::PACK_EXPAND_WIDGET);

    std::vector<ChoiceButton::Entry> choices;
    choices.reserve(entries.size());
    for (const auto& [label, italic] : entries) choices.push_back({label, italic});
    auto* choice = Gtk::make_managed<ChoiceButton>();
    // The entries and the selection are set before onChosen is connected, so filling the button
    // cannot call it.
    choice->setEntries(std::move(choices), selected);
    choice->set_name(name);
    choice->set_valign(Gtk::ALIGN_CENTER);
    // A minimum, not a fixed width: short entries still give a button 240 wide, and the height is
    // left to the widget.
    choice->set_size_request(240, -1);
    choice->set_sensitive(enabled);
    choice->signalChosen().connect(std::move(onChosen));
    row->pack_end(*choice, Gtk::PACK_SHRINK);
    return row;
}

// Looks only at the row's direct children, where _dropdownRow packs the button. Gives null for a
// row without one or a widget that is not a box.
ChoiceButton* OptionsPanelHelpers::rowChoice(Gtk::Widget& row) {
    auto* box = dynamic_cast<Gtk::Box*>(&row);
    if (box == nullptr) return nullptr;
    for (Gtk::Widget* child : box->get_children()) {
        if (auto* choice = dynamic_cast<ChoiceButton*>(child)) return choice;
    }
    return nullptr;
}

namespace {

constexpr const char* sectionRowKey = "mv-options-row-key";

// Null for a row that syncSectionRows did not build. The string belongs to the row and goes with
// it, so the pointer must not be kept.
const std::string* keyOfRow(Gtk::Widget& row) {
    return static_cast<const std::string*>(g_object_get_data(G_OBJECT(row.gobj()), sectionRowKey));
}

}  // namespace

// Keeps rows whose key is still wanted, builds the missing ones and removes the rest. With A, B, C
// held and C, A, D wanted, C and A stay, D is built, B is removed, and A, C, D is reordered to C,
// A, D. A kept row is not rebuilt, so changed content shows only under a new key or by updating
// the row itself. Rows packed by buildOptionSection have no key, so the first call replaces them.
void OptionsPanelHelpers::syncSectionRows(Gtk::Widget& section, const std::vector<KeyedRow>& rows) {
    auto* sectionBox = dynamic_cast<Gtk::Box*>(&section);
    if (sectionBox == nullptr) return;
    const auto parts = sectionBox->get_children();
    auto* card = parts.empty() ? nullptr : dynamic_cast<Gtk::Box*>(parts.back());
    if (card == nullptr) return;
    // Taken before anything is added, so the rows built below are not among those removed at the
    // end.
    std::vector<Gtk::Widget*> held = card->get_children();
    std::vector<Gtk::Widget*> wanted;
    wanted.reserve(rows.size());
    for (const auto& row : rows) {
        const auto found = std::find_if(held.begin(), held.end(), [&](Gtk::Widget* widget) {
            const std::string* key = widget != nullptr ? keyOfRow(*widget) : nullptr;
            return key != nullptr && *key == row.key;
        });
        if (found != held.end()) {
            // Clearing the slot afterwards marks the row as kept, and stops a second entry with
            // the same key from claiming the same widget; that entry gets a row of its own.
            wanted.push_back(*found);
            *found = nullptr;
            continue;
        }
        Gtk::Widget* built = row.build();
        // The row owns a copy of the key, as the caller's list may be gone by the next call;
        // GObject runs the deleter when the row is finalized.
        g_object_set_data_full(G_OBJECT(built->gobj()), sectionRowKey, new std::string(row.key),
                               [](gpointer key) { delete static_cast<std::string*>(key); });
        card->pack_start(*built, Gtk::PACK_SHRINK);
        built->show_all();
        wanted.push_back(built);
    }
    for (Gtk::Widget* gone : held) {
        // The card held the reference to a managed row, so unless something else holds one, the
        // row is destroyed here and pointers to it become invalid.
        if (gone != nullptr) card->remove(*gone);
    }
    const std::vector<Gtk::Widget*> order = card->get_children();
    // Nothing is moved when the order already fits. Otherwise rows are placed from the front, so
    // each move leaves the earlier positions settled.
    const bool inOrder = order == wanted;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!inOrder) card->reorder_child(*wanted[i], static_cast<int>(i));
        // The line between rows is each later row's top border.
        const auto style = wanted[i]->get_style_context();
        // A kept row may have changed place: in the example above, C loses its line on becoming
        // first and A gains one.
        const bool divided = style->has_class("mv-options-divided-above");
        if (i > 0 && !divided) style->add_class("mv-options-divided-above");
        if (i == 0 && divided) style->remove_class("mv-options-divided-above");
    }
}

Gtk::Widget* OptionsPanelHelpers::buildNumberOption(const FixedNumberRow& row, const std::string& name) {
    auto* frame = optionsRowFrame();
    frame->pack_start(*buildRowTexts(row.label, std::nullopt), Gtk::PACK_EXPAND_WIDGET);
    auto* field = Gtk::make_managed<Gtk::Entry>();
    field->set_name(name);
    field->set_text(std::to_string(row.value));
    field->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
    field->set_width_chars(6);
    field->set_alignment(1.0f);
    field->set_valign(Gtk::ALIGN_CENTER);
    // Nothing keeps the number: the row shows its value and takes no input.
    field->set_sensitive(false);
    frame->pack_end(*field, Gtk::PACK_SHRINK);
    return frame;
}

// Without a callback the switch only shows its value and cannot be changed.
Gtk::Widget* OptionsPanelHelpers::buildSwitchOption(const std::string& title,
                                                    const std::optional<std::string>& subtitle, bool value,
                                                    const std::string& name, std::function<void(bool)> onToggled) {
    auto* row = optionsRowFrame();
    row->pack_start(*buildRowTexts(title, subtitle), Gtk::PACK_EXPAND_WIDGET);
    auto* toggle = Gtk::make_managed<Gtk::Switch>();
    toggle->set_name(name);
    // Set before the handler is connected, so the starting value does not call onToggled. A later
    // set_active from code that changes the state does call it, just as a click does.
    toggle->set_active(value);
    toggle->set_valign(Gtk::ALIGN_CENTER);
    if (onToggled) {
        // The handler belongs to the switch's own signal, so the captured pointer does not outlive
        // the widget. The property has already changed when it runs, so get_active gives the new
        // state.
        toggle->property_active().signal_changed().connect(
            [toggle, onToggled = std::move(onToggled)] { onToggled(toggle->get_active()); });
    } else {
        toggle->set_sensitive(false);
    }
    row->pack_end(*toggle, Gtk::PACK_SHRINK);
    return row;
}

Gtk::Widget* OptionsPanelHelpers::buildFixedPage(const FixedOptionsPage& page) {
    std::vector<Gtk::Widget*> sections;
    int index = 0;
    for (const auto& section : page.sections) {
        std::vector<Gtk::Widget*> rows;
        for (const auto& [number, toggle] : section.rows) {
            // The index runs on through the whole page, which keeps names distinct between
            // sections: after a section of two rows, the next one starts at options-row-2. An
            // entry with neither number nor toggle adds no row but still uses up an index.
            const std::string name = "options-row-" + std::to_string(index++);
            if (number) rows.push_back(buildNumberOption(*number, name));
            // No callback is passed, so the switches of a fixed page are shown insensitive, like
            // its number fields.
            if (toggle) rows.push_back(buildSwitchOption(toggle->label, std::nullopt, toggle->value, name));
        }
        sections.push_back(buildOptionSection(section.title, rows));
    }
    return buildOptionsForm(page.title, sections);
}

// The flow takes over the chips with their callbacks and uses its default style class, which the
// sheet above defines, and its default spacing.
Gtk::Widget* OptionsPanelHelpers::buildChipFlow(std::vector<OptionsChipFlow::Chip> chips, const std::string& name) {
    installProgramStyles();
    auto* flow = Gtk::make_managed<OptionsChipFlow>(std::move(chips));
    flow->set_name(name);
    return flow;
}

}  // namespace morvalen
