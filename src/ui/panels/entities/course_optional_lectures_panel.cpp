/*
 * Lists a course's lectures as cards on which a lecture is made optional or compulsory and, if
 * optional, the groups that take it are chosen. The model supplies card data; OptionalLecturesPage
 * turns it into rows for a LazyRowColumn, giving for each row an estimated height, a builder and a
 * key. Clicks go straight to the model by id, and the flow view calls update() to obtain the
 * widget to show. State, page and view of one place share a single model.
 */
#include "ui/panels/entities/course_optional_lectures_panel.h"

#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "generated/s.h"
#include "ui/panels/entities/optional_lectures_model.h"
#include "ui/panels/flow_model_view.h"
#include "ui/panels/flow_panel_state.h"
#include "ui/panels/options/options_panel_helpers.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/widgets/lazy_row_column.h"

namespace morvalen {
namespace {

// Builds the heading row for each lecture and stops there unless it is optional; then either the
// noGroups text or the chips follow. Handlers copy the ids instead of referring to the card,
// because the widget can outlive the list it was built from.
Gtk::Widget* optionalLectureCard(const std::shared_ptr<OptionalLecturesModel>& model,
                                 const OptionalLecturesModel::LectureCard& card) {
    auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    frame->get_style_context()->add_class("mv-options-card");
    frame->set_name("lecture:" + card.name);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    top->get_style_context()->add_class("mv-options-row");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(card.optional ? "view-list-symbolic" : "changes-prevent-symbolic",
                             Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->get_style_context()->add_class(card.optional ? "mv-options-primary-icon" : "mv-options-secondary-icon");
    top->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* name = Gtk::make_managed<Gtk::Label>(card.name);
    name->set_xalign(0.0f);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->get_style_context()->add_class("mv-options-bold");
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    auto* status = Gtk::make_managed<Gtk::Label>(card.status);
    status->set_xalign(0.0f);
    status->set_name("lecture-status:" + card.name);
    status->get_style_context()->add_class("mv-options-muted");
    texts->pack_start(*status, Gtk::PACK_SHRINK);
    top->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* action = Gtk::make_managed<Gtk::Button>(card.action);
    action->set_relief(Gtk::RELIEF_NONE);
    action->set_valign(Gtk::ALIGN_CENTER);
    action->set_name("lecture-action:" + card.name);
    const auto lectureId = card.lectureId;
    // The button's effect is fixed when the card is built: an optional lecture gets false, another
    // gets true. This stays right because the card's key contains the optional flag, so a switched
    // lecture gets a new card.
    const bool makeOptional = !card.optional;
    action->signal_clicked().connect([model, lectureId, makeOptional] { model->setOptional(lectureId, makeOptional); });
    top->pack_end(*action, Gtk::PACK_SHRINK);
    frame->pack_start(*top, Gtk::PACK_SHRINK);
    if (!card.optional) return frame;

    // The thin line under the heading is the heading row's bottom border.
    top->get_style_context()->add_class("mv-options-divided-below");
    if (card.noGroups) {
        auto* none = Gtk::make_managed<Gtk::Label>(*card.noGroups);
        none->set_xalign(0.0f);
        none->get_style_context()->add_class("mv-options-row");
        none->get_style_context()->add_class("mv-options-muted");
        frame->pack_start(*none, Gtk::PACK_SHRINK);
        return frame;
    }
    std::vector<OptionsChipFlow::Chip> chips;
    chips.reserve(card.chips.size());
    for (const auto& chip : card.chips) {
        const auto groupId = chip.groupId;
        // The chip hands over its new state, and the captured ids say which group of which lecture
        // it belongs to.
        chips.push_back({chip.label, chip.selected, chip.enabled, "", [model, lectureId, groupId](bool performs) {
                             model->setGroupPerforms(lectureId, groupId, performs);
                         }});
    }
    // The row's padding as margins: no box around the chips.
    auto* flow = OptionsPanelHelpers::buildChipFlow(std::move(chips), "chips:" + card.name);
    flow->set_margin_top(10);
    flow->set_margin_bottom(10);
    flow->set_margin_start(16);
    flow->set_margin_end(16);
    frame->pack_start(*flow, Gtk::PACK_SHRINK);
    return frame;
}

// A card's likely height before it is built: its heading row, and for an optional lecture the
// divider and the lines its chips wrap into.
int optionalLectureCardHeight(const OptionalLecturesModel::LectureCard& card, int width) {
    constexpr int headingRow = 62;
    constexpr int chipLine = 40;
    if (!card.optional) return headingRow;
    // One line of text below the divider: 62 + 1 + 38 = 101.
    if (card.noGroups || card.chips.empty()) return headingRow + 1 + 38;
    // Takes off the two side margins of 16; the floor of 120 keeps the estimate usable for a tiny
    // or zero width.
    const int room = std::max(120, width - 32);
    int lines = 1;
    int used = 0;
    for (const auto& chip : card.chips) {
        const int chipWidth = 34 + 8 * static_cast<int>(chip.label.size());
        if (used > 0 && used + chipWidth > room) {
            ++lines;
            used = 0;
        }
        used += chipWidth + 8;
    }
    // The 20 is the margin above and below the chips, and the last line has no gap of 8 after it.
    // Two lines give 62 + 1 + 20 + 80 - 8 = 155.
    return headingRow + 1 + 20 + lines * chipLine - 8;
}

// Everything a card shows and acts on: a card of the same key keeps its widget.
std::string optionalLectureCardKey(const OptionalLecturesModel::LectureCard& card) {
    // Separators keep neighbouring fields apart: id 1 with name "2a" differs from id 12 with name
    // "a". A missing noGroups gets a marker of its own, so it differs from an empty text. Whatever
    // a card newly shows must be added here too, or an outdated widget is kept.
    std::string key = std::to_string(card.lectureId) + '\x1f' + card.name + '\x1f' + (card.optional ? '1' : '0') +
                      '\x1f' + card.status + '\x1f' + card.action + '\x1f' + card.noGroups.value_or("\x1e");
    for (const auto& chip : card.chips) {
        key += '\x1f' + std::to_string(chip.groupId) + '\x1e' + chip.label + '\x1e' + (chip.selected ? '1' : '0') +
               (chip.enabled ? '1' : '0');
    }
    return key;
}

// The page: the hint of a course without lectures, or the cards on a column that builds only
// the cards in view (forty lectures of a dozen chips each). The column stays from one refresh to
// the next and builds again only the cards that changed: a chip's tap builds its own card.
class OptionalLecturesPage {
public:
    explicit OptionalLecturesPage(std::shared_ptr<OptionalLecturesModel> model) : _model(std::move(model)) {}

    Gtk::Widget* update() {
        const S texts = S::of();
        if (const auto empty = _model->emptyText(texts)) {
            // The view lets go of the column it showed: it is destroyed.
            _column = nullptr;
            auto* hint = Gtk::make_managed<Gtk::Label>(*empty);
            hint->set_name("optional-lectures-empty");
            hint->set_halign(Gtk::ALIGN_CENTER);
            hint->set_valign(Gtk::ALIGN_CENTER);
            hint->set_line_wrap(true);
            hint->set_justify(Gtk::JUSTIFY_CENTER);
            hint->get_style_context()->add_class("mv-options-muted");
            return hint;
        }
        // Made on the first list and again after a hint has replaced it. The shared _scroll value
        // lets a new column start where the old one stood.
        if (_column == nullptr) {
            _column = Gtk::make_managed<LazyRowColumn>(8, 16, 16, 16);
            _column->set_name("optional-lectures-cards");
            _column->keepScrollIn(_scroll);
        }
        // The three callbacks share this list and keep it alive after update() returns, since the
        // column builds rows later, as they come into view. Each refresh passes a new list.
        auto cards = std::make_shared<std::vector<OptionalLecturesModel::LectureCard>>(_model->cards(texts));
        const auto model = _model;
        _column->setRows(
            cards->size(),
            [cards](std::size_t row, int width) { return optionalLectureCardHeight((*cards)[row], width); },
            [model, cards](std::size_t row, int) { return optionalLectureCard(model, (*cards)[row]); },
            [cards](std::size_t row) { return optionalLectureCardKey((*cards)[row]); });
        return _column;
    }

private:
    std::shared_ptr<OptionalLecturesModel> _model;
    // Where the list of cards stands, kept also when the column is made anew.
    std::shared_ptr<double> _scroll = std::make_shared<double>(0.0);
    // Not owned: the container that shows the managed column destroys it, so this must be reset
    // once the column is no longer shown.
    LazyRowColumn* _column = nullptr;
};

}  // namespace

CourseOptionalLecturesPanel::CourseOptionalLecturesPanel(std::shared_ptr<DataEnvironment> environment,
                                                         std::shared_ptr<MVObject> entity)
    : BasePanel(std::move(environment), "CourseOptionalLecturesPanel", PanelEntity{std::move(entity), nullptr}) {}

// Each call gives a new, independent model, so code that needs state and widget to agree must call
// it once and share the result.
std::shared_ptr<OptionalLecturesModel> CourseOptionalLecturesPanel::createModel() const {
    return std::make_shared<OptionalLecturesModel>(environment(), entity().object);
}

std::unique_ptr<BasePanelState> CourseOptionalLecturesPanel::createState() {
    return std::make_unique<FlowPanelState<OptionalLecturesModel>>(shared_from_this(), createModel());
}

void CourseOptionalLecturesPanel::registerPanel() {
    PanelFactory::registerBuilder("CourseOptionalLecturesPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<CourseOptionalLecturesPanel>(request.environment, request.entity);
    });
    PanelViews::registerView<CourseOptionalLecturesPanel>([](const std::shared_ptr<BasePanel>& panel) {
        // This one model goes to both the state and the page. Calling createState() here would
        // give the state a second model that the widget never sees.
        auto model = std::static_pointer_cast<CourseOptionalLecturesPanel>(panel)->createModel();
        PanelView view;
        view.state = std::make_unique<FlowPanelState<OptionalLecturesModel>>(panel, model);
        auto page = std::make_shared<OptionalLecturesPage>(model);
        // The callback holds the page, which keeps its column and scroll position alive from one
        // refresh to the next.
        view.widget = makeFlowModelView(model, [page] { return page->update(); });
        return view;
    });
}

}  // namespace morvalen
