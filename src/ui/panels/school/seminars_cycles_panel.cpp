/*
 * Shows both kinds of names as sections of one lazily built column and wires the buttons to the
 * model. At each refresh seminarsCyclesPage takes a snapshot of the names, flattens the sections
 * into a list of lines and gives the column callbacks over it: a height, a widget builder and a
 * key that tells changed lines from unchanged ones. A click starts an edit in the model, whose
 * rebuild request leads back to the same column. registerPanel ties this together by giving the
 * view's state and its widget one common model.
 */
#include "ui/panels/school/seminars_cycles_panel.h"

#include <gtkmm.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "generated/s.h"
#include "interfaces/task.h"
#include "ui/panels/flow_model_view.h"
#include "ui/panels/flow_panel_state.h"
#include "ui/panels/options/options_panel_helpers.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/school/seminars_cycles_model.h"
#include "ui/widgets/lazy_row_column.h"
#include "ui/widgets/row_action_icon.h"

namespace morvalen {
namespace {

using GroupingKind = SeminarsCyclesModel::Kind;

// These words go into widget names and line keys, such as "seminar-add", so they stay the same in
// every language.
const char* groupingKindName(GroupingKind kind) {
    return kind == GroupingKind::seminar ? "seminar" : "cycle";
}

// One name of a section, drawn as a slice of the section's card: the first slice carries the
// card's top edge, each slice its bottom edge (the divider to the next name). The row draws the
// name itself, ellipsized in the room its buttons leave, as a label there would: a screenful of
// rows is built again at every change, and a label widget per row was a fifth of that work; its
// rename and delete buttons are drawn icons (RowActionIcon) for the same reason.
// Assistive technologies read the name as the row's.
class GroupingNameRow : public Gtk::Box {
public:
    explicit GroupingNameRow(std::string name) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), _name(std::move(name)) {}

    const std::string& shownName() const noexcept { return _name; }

protected:
    // The box measures only its children, the icons, so the height the drawn text needs is added
    // here.
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        Gtk::Box::get_preferred_height_vfunc(minimum, natural);
        _holdText(minimum, natural);
    }
    // An ellipsized text does not wrap, so the width has no part in the height it needs.
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
        _holdText(minimum, natural);
    }
    // The cached layout was measured with the old style; dropping it makes the next _layout() call
    // build a new one.
    void on_style_updated() override {
        Gtk::Box::on_style_updated();
        _text.reset();
    }
    // Another screen can bring another resolution and other font settings, so the layout is
    // dropped here too.
    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override {
        Gtk::Box::on_screen_changed(previous);
        _text.reset();
    }
    // Draws the name between the left inset and the first visible button. With a row 400 wide,
    // insets of 12 and buttons starting at 336 and 364, right goes from 388 to 336, the spacing of
    // 4 makes it 332, and 320 remain for the text. With no room left, only the box itself is
    // drawn.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override {
        Gtk::Box::on_draw(context);
        const Gtk::Border inner = _inner();
        int right = get_allocated_width() - inner.get_right();
        for (Gtk::Widget* child : get_children()) {
            // A box has no window of its own, so its allocation and its children's share the
            // parent window's coordinates; the difference is the child's place within the row.
            // Taking the minimum makes the packing order irrelevant.
            if (child->get_visible())
                right = std::min(right, child->get_allocation().get_x() - get_allocation().get_x());
        }
        right -= get_spacing();
        const int width = right - inner.get_left();
        if (width <= 0) return false;
        const auto& text = _layout();
        // Pango counts in fractions of a pixel, SCALE to one, and cuts the text with an ellipsis
        // only when a width is set.
        text->set_width(width * Pango::SCALE);
        int textWidth = 0, textHeight = 0;
        text->get_pixel_size(textWidth, textHeight);
        // Centres the text between the insets: a row 51 high with 8 above and below has a room of
        // 35, so a text 17 high starts at 8 + 9 = 17.
        const int room = get_allocated_height() - inner.get_top() - inner.get_bottom();
        get_style_context()->render_layout(context, inner.get_left(), inner.get_top() + (room - textHeight) / 2, text);
        return false;
    }
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override {
        auto accessible = Gtk::Box::get_accessible_vfunc();
        if (accessible) accessible->set_name(_name);
        return accessible;
    }

private:
    // Padding and border: where the content box starts.
    Gtk::Border _inner() const {
        // Both are read for the current state, since a style sheet may set other values for
        // another one.
        const auto style = get_style_context();
        const auto state = style->get_state();
        Gtk::Border inner = style->get_padding(state);
        const Gtk::Border border = style->get_border(state);
        inner.set_left(inner.get_left() + border.get_left());
        inner.set_right(inner.get_right() + border.get_right());
        inner.set_top(inner.get_top() + border.get_top());
        inner.set_bottom(inner.get_bottom() + border.get_bottom());
        return inner;
    }
    // Builds the layout at first use and keeps it for later measuring and drawing. The size
    // methods are const while create_pango_layout is not, hence the const_cast.
    const Glib::RefPtr<Pango::Layout>& _layout() const {
        if (!_text) {
            _text = const_cast<GroupingNameRow*>(this)->create_pango_layout(_name);
            _text->set_ellipsize(Pango::ELLIPSIZE_END);
        }
        return _text;
    }
    // Raises both heights to the text plus its insets and never lowers them: a text of 17 with 8
    // above and below needs 33, so a box asking for 26 gets 33 and one asking for 40 keeps 40.
    void _holdText(int& minimum, int& natural) const {
        int textWidth = 0, textHeight = 0;
        _layout()->get_pixel_size(textWidth, textHeight);
        const Gtk::Border inner = _inner();
        const int least = textHeight + inner.get_top() + inner.get_bottom();
        minimum = std::max(minimum, least);
        natural = std::max(natural, least);
    }

    std::string _name;
    // Null until the first measuring or drawing, and again after a change of style or screen;
    // mutable because const methods fill it.
    mutable Glib::RefPtr<Pango::Layout> _text;
};

Gtk::Widget* groupingNameRow(const std::shared_ptr<SeminarsCyclesModel>& model, GroupingKind kind,
                             const std::string& name, bool first, bool last, const S& texts) {
    auto* row = Gtk::make_managed<GroupingNameRow>(name);
    const auto style = row->get_style_context();
    style->add_class("mv-options-row");
    style->add_class("mv-options-card-slice");
    if (first) style->add_class("mv-options-card-first");
    if (last) style->add_class("mv-options-card-last");
    const std::string prefix = groupingKindName(kind);
    // The prefix keeps a seminar and a cycle of the same name apart: "seminar:Physics" and
    // "cycle:Physics".
    row->set_name(prefix + ":" + name);
    // The closures copy the model pointer and the name, because name refers into a snapshot that
    // the next refresh replaces.
    auto* remove = Gtk::make_managed<RowActionIcon>("user-trash-symbolic", texts.delete_(),
                                                    [model, kind, name] { model->remove(kind, name); });
    remove->set_name(prefix + "-delete:" + name);
    remove->get_style_context()->add_class("mv-options-danger-icon");
    // pack_end fills from the end inwards, so the delete icon, packed first, stands outermost and
    // the rename icon to its left.
    row->pack_end(*remove, Gtk::PACK_SHRINK);
    auto* rename = Gtk::make_managed<RowActionIcon>("document-edit-symbolic", texts.schoolLevelPanelsRename(),
                                                    [model, kind, name] { startTask(model->rename(kind, name)); });
    rename->set_name(prefix + "-rename:" + name);
    row->pack_end(*rename, Gtk::PACK_SHRINK);
    return row;
}

Gtk::Widget* groupingHeading(const std::shared_ptr<SeminarsCyclesModel>& model, GroupingKind kind, const S& texts) {
    const bool seminars = kind == GroupingKind::seminar;
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    // The cycles' section stands apart from the seminars' names above it.
    heading->set_margin_top(seminars ? 0 : 32);
    // The line heights in seminarsCyclesPage have to follow these margins: the 76 and 44 given
    // there for the two headings differ by exactly the top margin of 32.
    heading->set_margin_bottom(12);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(seminars ? "accessories-dictionary-symbolic" : "view-refresh-symbolic",
                             Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->get_style_context()->add_class(seminars ? "mv-options-primary-icon" : "mv-options-secondary-icon");
    heading->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title =
        Gtk::make_managed<Gtk::Label>(seminars ? texts.schoolLevelPanelsSeminars() : texts.schoolLevelPanelsCycles());
    title->set_xalign(0.0f);
    title->get_style_context()->add_class("mv-options-section-title");
    // The title takes the free width, which keeps the add button at the far end.
    heading->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* add = Gtk::make_managed<Gtk::Button>(seminars ? texts.schoolLevelPanelsAddSeminar()
                                                        : texts.schoolLevelPanelsAddCycle());
    add->set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
    // Without this, GTK's settings may hide the image of a button that also has a label.
    add->set_always_show_image(true);
    add->get_style_context()->add_class("suggested-action");
    add->set_name(std::string(groupingKindName(kind)) + "-add");
    // The closure shares ownership of the model, so the model lives at least as long as the
    // button.
    add->signal_clicked().connect([model, kind] { startTask(model->add(kind)); });
    heading->pack_end(*add, Gtk::PACK_SHRINK);
    return heading;
}

Gtk::Widget* groupingEmptyHint(GroupingKind kind, const S& texts) {
    const bool seminars = kind == GroupingKind::seminar;
    auto* hint = Gtk::make_managed<Gtk::Label>(seminars ? texts.schoolLevelPanelsNoSeminarsDefined()
                                                        : texts.schoolLevelPanelsNoCyclesDefined());
    hint->set_xalign(0.0f);
    hint->set_name(std::string(groupingKindName(kind)) + "-empty");
    hint->get_style_context()->add_class("mv-options-muted");
    return hint;
}

// What one line of the page shows: a section's heading, its empty hint, or one of its names.
struct GroupingLine {
    enum class Part { heading, empty, name } part;
    GroupingKind kind;
    // Position among the names of its kind; it has a meaning only for Part::name and stays 0 for
    // the others.
    std::size_t index = 0;
    // Set only for the final name of a section, which closes the card.
    bool last = false;
};

// Both sections on one column that builds only the lines in view: hundreds of names. The column
// stays from one refresh to the next and builds again only the lines that changed: a name added
// or renamed builds its own line and the lines whose place in the card changed.
Gtk::Widget* seminarsCyclesPage(const std::shared_ptr<SeminarsCyclesModel>& model, LazyRowColumn* column) {
    // Shared with the callbacks below, which the column calls after this function has returned. A
    // refresh makes new lists instead of changing these, so the callbacks of one refresh always
    // see names and lines that fit together.
    auto names = std::make_shared<std::vector<std::vector<std::string>>>();
    auto lines = std::make_shared<std::vector<GroupingLine>>();
    // This order puts the seminars at index 0 of names and the cycles at 1, which the lookups
    // below rely on. Two seminars and no cycles give five lines: heading, name 0, name 1 marked
    // last, heading, empty hint.
    for (const GroupingKind kind : {GroupingKind::seminar, GroupingKind::cycle}) {
        names->push_back(model->names(kind));
        const auto& shown = names->back();
        lines->push_back({GroupingLine::Part::heading, kind});
        if (shown.empty()) lines->push_back({GroupingLine::Part::empty, kind});
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // The only name of a section is both first and last, so it gets both ends of the card.
            lines->push_back({GroupingLine::Part::name, kind, i, i + 1 == shown.size()});
        }
    }
    // Null only on the first call; later calls pass the column in and just give it new rows.
    if (column == nullptr) {
        column = Gtk::make_managed<LazyRowColumn>(0, 20, 24, 24);
        column->set_name("groupings-lines");
    }
    // The texts a heading or a hint shows come from the language: another one builds them again.
    const std::string language = S::of().schoolLevelPanelsSeminars();
    column->setRows(
        lines->size(),
        [lines](std::size_t line, int) {
            // One height for each sort of line, known without building its widget. The cycles'
            // heading is higher by its top margin: 44 + 32 = 76.
            const auto& shown = (*lines)[line];
            if (shown.part == GroupingLine::Part::heading) return shown.kind == GroupingKind::seminar ? 44 : 76;
            return shown.part == GroupingLine::Part::empty ? 20 : 51;
        },
        [model, names, lines](std::size_t line, int) -> Gtk::Widget* {
            // Fetched when the line is built, which may be well after the refresh that set these
            // rows.
            const S texts = S::of();
            const auto& shown = (*lines)[line];
            const auto& sectionNames = (*names)[shown.kind == GroupingKind::seminar ? 0 : 1];
            switch (shown.part) {
                case GroupingLine::Part::heading:
                    return groupingHeading(model, shown.kind, texts);
                case GroupingLine::Part::empty:
                    return groupingEmptyHint(shown.kind, texts);
                case GroupingLine::Part::name:
                    break;
            }
            return groupingNameRow(model, shown.kind, sectionNames[shown.index], shown.index == 0, shown.last, texts);
        },
        [names, lines, language](std::size_t line) {
            // The key holds what the line's look depends on, so an equal key means the line can
            // stay. With "Seminars" as the language text, the first of two seminars, "Algebra",
            // has the fields seminar, name, 10, Algebra, Seminars. Appending a name turns the
            // former last one's second flag from 1 to 0, so that line is built again as well.
            const auto& shown = (*lines)[line];
            std::string key = groupingKindName(shown.kind);
            switch (shown.part) {
                case GroupingLine::Part::heading:
                    return key +
                           "\x1f"
                           "heading\x1f" +
                           language;
                // A hex escape swallows every hex digit after it: written in one piece, the e of
                // "empty" would become part of \x1f, so the literal is split.
                case GroupingLine::Part::empty:
                    return key +
                           "\x1f"
                           "empty\x1f" +
                           language;
                case GroupingLine::Part::name:
                    break;
            }
            const auto& sectionNames = (*names)[shown.kind == GroupingKind::seminar ? 0 : 1];
            // The first and the last name carry the card's edges.
            return key + "\x1fname\x1f" + (shown.index == 0 ? '1' : '0') + (shown.last ? '1' : '0') + '\x1f' +
                   sectionNames[shown.index] + '\x1f' + language;
        });
    return column;
}

}  // namespace

// The name matches the one registerPanel gives the factory.
SeminarsCyclesPanel::SeminarsCyclesPanel(std::shared_ptr<DataEnvironment> environment)
    : BasePanel(std::move(environment), "SeminarsCyclesPanel") {}

// Each call makes a new model; callers that need a common one have to pass it on.
std::shared_ptr<SeminarsCyclesModel> SeminarsCyclesPanel::createModel() const {
    return std::make_shared<SeminarsCyclesModel>(environment());
}

// shared_from_this needs the panel to be owned by a shared_ptr already, as it is when the
// registered builder makes it.
std::unique_ptr<BasePanelState> SeminarsCyclesPanel::createState() {
    return std::make_unique<FlowPanelState<SeminarsCyclesModel>>(shared_from_this(), createModel());
}

void SeminarsCyclesPanel::registerPanel() {
    PanelFactory::registerBuilder("SeminarsCyclesPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<SeminarsCyclesPanel>(request.environment);
    });
    PanelViews::registerView<SeminarsCyclesPanel>([](const std::shared_ptr<BasePanel>& panel) {
        // The state is made here and not through createState, which would make a second model: the
        // widget would then watch one model and the state hold another. The cast is unchecked and
        // relies on the view being registered for this very type.
        auto model = std::static_pointer_cast<SeminarsCyclesPanel>(panel)->createModel();
        PanelView view;
        view.state = std::make_unique<FlowPanelState<SeminarsCyclesModel>>(panel, model);
        // The column stays; each refresh the model asks for updates it in place.
        view.widget = makeFlowModelView(model, [model, column = static_cast<LazyRowColumn*>(nullptr)]() mutable {
            // column lives in the mutable closure: null at the first run, afterwards the column
            // made then. The downcast holds because seminarsCyclesPage returns that column itself.
            column = static_cast<LazyRowColumn*>(seminarsCyclesPage(model, column));
            return static_cast<Gtk::Widget*>(column);
        });
        return view;
    });
}

}  // namespace morvalen
