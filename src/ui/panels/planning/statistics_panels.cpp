/*
 * Builds the GTK pages of the school's and the single object's statistics tabs and registers both
 * panels. For each registered view one model is created and shared: the state object turns tab
 * events into calls on it, and the widget builder runs for the rebuilds the model asks for. The
 * school's page is built once and then updated in place, while the object's page is built anew
 * each time. Both start from statisticsPage() for the header and lay out their rows with
 * StatisticsTable.
 */
#include "ui/panels/planning/statistics_panels.h"

#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "generated/s.h"
#include "objects/mv_object.h"
#include "ui/panels/flow_model_view.h"
#include "ui/panels/flow_panel_state.h"
#include "ui/panels/panel_chrome.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/planning/statistics_model.h"
#include "ui/panels/summary_panel_widgets.h"
#include "ui/theme/program_styles.h"

namespace morvalen {
namespace {

namespace sw = summary_widgets;

// Recounts on every change record and whenever the tab comes back (change records keep it
// current meanwhile, so its first showing needs no recount of its own).
class SchoolStatisticsState : public FlowPanelState<SchoolStatisticsModel> {
public:
    using FlowPanelState<SchoolStatisticsModel>::FlowPanelState;
    // recount() only requests a rebuild; the counting itself happens when the page reads counts().
    void onDataChanged(const DataChange&) override { model()->recount(); }
    void onPanelShowing() override {
        // exchange returns the old flag while setting it, so the first call gives false and skips
        // the recount, and later calls give true.
        if (std::exchange(_shown, true)) model()->recount();
    }

private:
    bool _shown = false;
};

// Loads the table again whenever the tab comes back; change records leave it as it is.
class SummarizableStatisticsState : public FlowPanelState<SummarizableStatisticsModel> {
public:
    using FlowPanelState<SummarizableStatisticsModel>::FlowPanelState;
    // There is no first-showing check here: each call reads the table again, even just after the
    // model's constructor has read it.
    void onPanelShowing() override { model()->load(); }
};

// A heading cell on the shaded heading row; the outer cells round the card's top corners.
Gtk::Widget* statisticsHeadCell(const std::string& title, bool first, bool last) {
    auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    cell->get_style_context()->add_class("mv-summary-table-head");
    if (first) cell->get_style_context()->add_class("first");
    if (last) cell->get_style_context()->add_class("last");
    cell->set_hexpand(true);
    // GTK leaves a widget's margin unpainted, so the spacing is put on the label and the shade of
    // the surrounding box reaches the edges of the cell.
    auto* label = sw::text(title, true);
    label->set_margin_start(16);
    label->set_margin_end(16);
    label->set_margin_top(10);
    label->set_margin_bottom(10);
    // Without ellipsis the label asks for its full width, so a column never gets narrower than its
    // heading.
    label->set_ellipsize(Pango::ELLIPSIZE_NONE);
    cell->pack_start(*label, Gtk::PACK_SHRINK);
    return cell;
}

// A table under its shaded heading row; cells are added row by row below it.
class StatisticsTable {
public:
    // Puts the headings into grid row 0. With a single heading, that cell is both first and last
    // and gets both rounded corners.
    explicit StatisticsTable(const std::vector<std::string>& headers, const std::string& name) {
        _grid->set_name(name);
        // No spacing, so that the shaded heading cells and the divider lines join up without gaps.
        _grid->set_column_spacing(0);
        _grid->set_row_spacing(0);
        for (std::size_t column = 0; column < headers.size(); ++column) {
            _grid->attach(*statisticsHeadCell(headers[column], column == 0, column + 1 == headers.size()),
                          static_cast<int>(column), 0, 1, 1);
        }
    }
    void addRow(const std::vector<Gtk::Widget*>& cells) {
        // Counted up before use: data row n takes grid row 2n-1 for its divider and 2n for its
        // cells. The first row lands on 1 and 2, the second on 3 and 4, and row 0 stays with the
        // headings.
        ++_rows;
        auto* divider = Gtk::make_managed<Gtk::Box>();
        divider->get_style_context()->add_class("mv-summary-divider");
        divider->set_valign(Gtk::ALIGN_START);
        // The divider spans as many columns as the row has cells, and at least one, because a grid
        // child needs a positive width even when the row is empty.
        _grid->attach(*divider, 0, _rows * 2 - 1, static_cast<int>(std::max<std::size_t>(1, cells.size())), 1);
        for (std::size_t column = 0; column < cells.size(); ++column) {
            // These margins replace whatever the caller had set on the cell.
            cells[column]->set_margin_start(16);
            cells[column]->set_margin_end(16);
            cells[column]->set_margin_top(9);
            cells[column]->set_margin_bottom(9);
            cells[column]->set_hexpand(true);
            _grid->attach(*cells[column], static_cast<int>(column), _rows * 2, 1, 1);
        }
    }
    Gtk::Grid& grid() { return *_grid; }

private:
    // A managed widget belongs to the container it is added to, so the grid outlives this helper,
    // which callers keep only as a local while building.
    Gtk::Grid* _grid = Gtk::make_managed<Gtk::Grid>();
    // Data rows added so far, without the heading row.
    int _rows = 0;
};

// Makes the part both tabs share: a vertical page with its header bar and refresh button. The
// caller packs its content below. Widget names derive from the given name, so "school-statistics"
// also gives "school-statistics-title" and "school-statistics-subtitle".
Gtk::Box* statisticsPage(const std::string& title, const std::string& subtitle, const std::string& name,
                         std::function<void()> onRefresh) {
    installProgramStyles();
    const S texts = S::of();
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    page->set_name(name);
    page->get_style_context()->add_class("mv-summary-panel");
    auto* header = Gtk::make_managed<PanelHeaderBar>(title);
    header->title().set_name(name + "-title");
    header->setSubtitle(subtitle);
    header->subtitle().set_name(name + "-subtitle");
    header->addRefresh(texts.statisticsPanelRefreshStatistics(), std::move(onRefresh));
    page->pack_start(*header, Gtk::PACK_SHRINK);
    return page;
}

// The school's page: built once, then each recount only writes the title and the counts that
// changed into the labels it keeps (a page built again costs a frame on a large school).
class SchoolStatisticsPage {
public:
    // Fills the labels with current counts while building, so the first showing of the page needs
    // no update().
    explicit SchoolStatisticsPage(const std::shared_ptr<SchoolStatisticsModel>& model) {
        const S texts = S::of();
        // The refresh callback holds the model by shared pointer, so the model lives at least as
        // long as the callback.
        _page = statisticsPage(model->schoolName(), texts.statisticsPanelOverallSystemMetrics(), "school-statistics",
                               [model] { model->recount(); });
        // statisticsPage() returns just the box, so the title label has to be found again among
        // its children.
        _title = findTitle(*_page);
        // The order must match values(), because rows and figures are paired by index. A new row
        // needs an entry at the same position in both, and values() must not be shorter than this
        // list.
        const std::vector<std::pair<std::string, std::string>> rows = {
            {"courses", texts.courses()},
            {"groups", texts.groups()},
            {"lectures", texts.lectures()},
            {"professors", texts.professors()},
            {"rooms", texts.rooms()},
            {"meetings", texts.meetings()},
            {"unplaced", texts.statisticsPanelUnplacedSessions()},
        };
        StatisticsTable table({texts.statisticsPanelEntity(), texts.statisticsPanelSchoolCount()},
                              "school-statistics-table");
        const auto figures = values(model->counts());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto* label = sw::text(rows[i].second);
            auto* count = sw::text(std::to_string(figures[i]), true);
            // Named by the fixed key and not by the displayed text, so the name stays the same
            // when the wording changes.
            count->set_name("school-statistics-count:" + rows[i].first);
            _counts.push_back(count);
            table.addRow({label, count});
        }
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        body->set_margin_top(16);
        body->set_margin_bottom(16);
        body->set_margin_start(16);
        body->set_margin_end(16);
        auto* card = sw::card();
        card->pack_start(table.grid(), Gtk::PACK_SHRINK);
        body->pack_start(*card, Gtk::PACK_SHRINK);
        // The scroller takes all the height left under the header, so a long table scrolls while
        // the header stays in place.
        _page->pack_start(*sw::scroller(*body), Gtk::PACK_EXPAND_WIDGET);
    }

    Gtk::Widget* page() const { return _page; }

    // Reads the name and the counts again from the model. The subtitle, the row captions and the
    // table's structure stay as first built.
    void update(const SchoolStatisticsModel& model) {
        if (_title != nullptr) setIfOther(*_title, model.schoolName());
        const auto figures = values(model.counts());
        for (std::size_t i = 0; i < _counts.size() && i < figures.size(); ++i) {
            setIfOther(*_counts[i], std::to_string(figures[i]));
        }
    }

private:
    // Turns the named counts into a list in the row order of the constructor, so that building and
    // updating share one mapping.
    static std::vector<std::int64_t> values(const SchoolStatisticsCounts& counts) {
        return {counts.courses, counts.groups,   counts.lectures,        counts.professors,
                counts.rooms,   counts.meetings, counts.unplacedSessions};
    }
    // A label given the same text again would still lay itself out and ask for a new size.
    static void setIfOther(Gtk::Label& label, const std::string& text) {
        if (label.get_text() != text) label.set_text(text);
    }
    // Looks at direct children only and gives null when none is a header bar; update() then leaves
    // the title alone.
    static Gtk::Label* findTitle(Gtk::Box& page) {
        for (auto* child : page.get_children()) {
            if (auto* header = dynamic_cast<PanelHeaderBar*>(child)) return &header->title();
        }
        return nullptr;
    }

    // The widget pointers here are borrowed: GTK owns the widgets through their containers, so
    // they may be used only while the page exists.
    Gtk::Box* _page = nullptr;
    Gtk::Label* _title = nullptr;
    // One label per row, in the order of values().
    std::vector<Gtk::Label*> _counts;
};

// Makes a new widget for each call. Swatches and icons return from inside the switch; plain text
// leaves it and becomes a label below.
Gtk::Widget* statisticsCellWidget(const SummaryValue& value) {
    const StatisticsCell cell = statisticsCell(value);
    switch (cell.kind) {
        case StatisticsCell::Kind::swatch: {
            auto* swatch = sw::swatch(cell.color);
            swatch->set_name("statistics-swatch");
            return swatch;
        }
        case StatisticsCell::Kind::check:
        case StatisticsCell::Kind::cancel: {
            const bool yes = cell.kind == StatisticsCell::Kind::check;
            auto* image = Gtk::make_managed<Gtk::Image>();
            image->set_from_icon_name(yes ? "emblem-ok-symbolic" : "process-stop-symbolic", Gtk::ICON_SIZE_BUTTON);
            // Aligned to the start, since an image would otherwise sit in the middle of its
            // expanded cell and not in line with the text of other rows.
            image->set_halign(Gtk::ALIGN_START);
            image->set_name(yes ? "statistics-check" : "statistics-cancel");
            image->get_style_context()->add_class(yes ? "mv-summary-check" : "mv-summary-cancel");
            return image;
        }
        case StatisticsCell::Kind::text:
            break;
    }
    auto* label = sw::text(cell.text);
    label->set_ellipsize(Pango::ELLIPSIZE_NONE);
    return label;
}

// Shows the summary as "key: value" figures that flow onto further lines when the card is too
// narrow.
Gtk::Widget* summaryFiguresCard(const SummaryData& figures) {
    const S texts = S::of();
    auto* card = sw::card(10);
    card->set_name("statistics-summary");
    auto* title = sw::heading(texts.statisticsPanelSummary());
    title->set_margin_start(16);
    title->set_margin_top(12);
    card->pack_start(*title, Gtk::PACK_SHRINK);
    auto* divider = Gtk::make_managed<Gtk::Box>();
    divider->get_style_context()->add_class("mv-summary-divider");
    card->pack_start(*divider, Gtk::PACK_SHRINK);
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_column_spacing(24);
    flow->set_row_spacing(12);
    // Figures may differ in width, so one long figure does not set the width of all the others.
    flow->set_homogeneous(false);
    flow->set_max_children_per_line(16);
    flow->set_margin_start(16);
    flow->set_margin_end(16);
    flow->set_margin_bottom(12);
    for (const auto& [key, value] : figures) {
        auto* figure = Gtk::make_managed<Gtk::Label>();
        // The label parses its text as markup for the bold value, so key and value are escaped
        // first; an ampersand or angle bracket in a name would otherwise break the parsing.
        figure->set_markup(Glib::Markup::escape_text(key) + ": <b>" +
                           Glib::Markup::escape_text(statisticsValueText(value)) + "</b>");
        figure->set_name("statistics-figure:" + key);
        flow->add(*figure);
    }
    card->pack_start(*flow, Gtk::PACK_SHRINK);
    return card;
}

// Builds the complete page from the table the model holds at that moment. The refresh button calls
// load(), which reads the table again and leads to another call of this function.
Gtk::Widget* summarizableStatisticsView(const std::shared_ptr<SummarizableStatisticsModel>& model) {
    const S texts = S::of();
    auto* page = statisticsPage(model->title(), model->entityClass(), "entity-statistics", [model] { model->load(); });
    // Covers both a missing table and one that is empty. The header is already in place, so
    // refresh stays available. Past this point the table exists and may be dereferenced.
    if (!model->showsTable()) {
        page->pack_start(*sw::emptyState("x-office-spreadsheet-symbolic", texts.statisticsPanelNoDataAvailable(),
                                         "statistics-no-data"),
                         Gtk::PACK_EXPAND_WIDGET);
        return page;
    }
    // Refers to the model's own table, which load() replaces. It is used only during this build,
    // and the callbacks capture the model and not this reference.
    const auto& table = *model->table();
    StatisticsTable grid(table.headers, "entity-statistics-table");
    for (const auto& row : table.rows) {
        // Cells line up with the headings purely by position from the left; a shorter row leaves
        // its last columns empty.
        std::vector<Gtk::Widget*> cells;
        for (const auto& value : row) cells.push_back(statisticsCellWidget(value));
        grid.addRow(cells);
    }
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    body->set_margin_top(16);
    body->set_margin_bottom(16);
    body->set_margin_start(16);
    body->set_margin_end(16);
    auto* card = sw::card();
    // A wide table scrolls sideways within its card. Vertical scrolling is off and the natural
    // height is passed on, so the card shows all its rows and the page's outer scroller handles
    // the height.
    auto* sideways = Gtk::make_managed<Gtk::ScrolledWindow>();
    sideways->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    sideways->set_propagate_natural_height(true);
    sideways->add(grid.grid());
    card->pack_start(*sideways, Gtk::PACK_SHRINK);
    body->pack_start(*card, Gtk::PACK_SHRINK);
    // The summary is optional, and an empty one gets no card, which would show just its heading.
    if (table.summary && !table.summary->empty())
        body->pack_start(*summaryFiguresCard(*table.summary), Gtk::PACK_SHRINK);
    page->pack_start(*sw::scroller(*body), Gtk::PACK_EXPAND_WIDGET);
    return page;
}

}  // namespace

SchoolStatisticsPanel::SchoolStatisticsPanel(std::shared_ptr<DataEnvironment> environment)
    : BasePanel(std::move(environment), "SchoolStatisticsPanel") {}

std::shared_ptr<SchoolStatisticsModel> SchoolStatisticsPanel::createModel() const {
    return std::make_shared<SchoolStatisticsModel>(environment());
}

// A state made here gets a model of its own, whereas the registered view shares one model between
// state and widget. shared_from_this() requires the panel to be held by a shared pointer already.
std::unique_ptr<BasePanelState> SchoolStatisticsPanel::createState() {
    return std::make_unique<SchoolStatisticsState>(shared_from_this(), createModel());
}

void SchoolStatisticsPanel::registerPanel() {
    // The key is the same text that the constructor passes to BasePanel.
    PanelFactory::registerBuilder("SchoolStatisticsPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<SchoolStatisticsPanel>(request.environment);
    });
    PanelViews::registerView<SchoolStatisticsPanel>([](const std::shared_ptr<BasePanel>& panel) {
        // The cast is unchecked and relies on the view being registered for exactly this panel
        // class. The one model goes to both state and widget, so a recount requested by the state
        // reaches the page on screen.
        auto model = std::static_pointer_cast<SchoolStatisticsPanel>(panel)->createModel();
        PanelView view;
        view.state = std::make_unique<SchoolStatisticsState>(panel, model);
        // The page stays; each recount the model asks for updates it in place.
        view.widget = makeFlowModelView(model, [model, page = std::shared_ptr<SchoolStatisticsPage>()]() mutable {
            // The captured pointer starts out null and, as the lambda is mutable, keeps its value
            // between calls. The first call builds the page, later ones update it, and each
            // returns the same widget.
            if (!page) {
                page = std::make_shared<SchoolStatisticsPage>(model);
            } else {
                page->update(*model);
            }
            return page->page();
        });
        return view;
    });
}

SummarizableStatisticsPanel::SummarizableStatisticsPanel(std::shared_ptr<DataEnvironment> environment,
                                                         std::shared_ptr<MVObject> entity)
    : BasePanel(std::move(environment), "SummarizableStatisticsPanel", PanelEntity{std::move(entity), nullptr}) {}

std::shared_ptr<SummarizableStatisticsModel> SummarizableStatisticsPanel::createModel() const {
    // The object may be null; the model then has no table and shows its substitute title.
    return std::make_shared<SummarizableStatisticsModel>(environment(), entity().object);
}

std::unique_ptr<BasePanelState> SummarizableStatisticsPanel::createState() {
    return std::make_unique<SummarizableStatisticsState>(shared_from_this(), createModel());
}

void SummarizableStatisticsPanel::registerPanel() {
    PanelFactory::registerBuilder("SummarizableStatisticsPanel", [](const PanelBuildRequest& request) {
        // The object chosen in the request is the one whose table the tab shows.
        return std::make_shared<SummarizableStatisticsPanel>(request.environment, request.entity);
    });
    PanelViews::registerView<SummarizableStatisticsPanel>([](const std::shared_ptr<BasePanel>& panel) {
        auto model = std::static_pointer_cast<SummarizableStatisticsPanel>(panel)->createModel();
        PanelView view;
        view.state = std::make_unique<SummarizableStatisticsState>(panel, model);
        // No page is kept here, unlike the school's view: a new table can have other rows and
        // columns, so each rebuild returns a new widget tree.
        view.widget = makeFlowModelView(model, [model] { return summarizableStatisticsView(model); });
        return view;
    });
}

}  // namespace morvalen
