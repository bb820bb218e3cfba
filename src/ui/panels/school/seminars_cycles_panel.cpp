#include "ui/panels/school/seminars_cycles_panel.h"

#include <gtkmm.h>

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

namespace morvalen {
namespace {

using GroupingKind = SeminarsCyclesModel::Kind;

const char* groupingKindName(GroupingKind kind) {
    return kind == GroupingKind::seminar ? "seminar" : "cycle";
}

Gtk::Button* groupingIconButton(const char* icon, const std::string& tooltip, const std::string& name,
                                const char* styleClass = nullptr) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->set_name(name);
    button->set_valign(Gtk::ALIGN_CENTER);
    if (styleClass != nullptr) button->get_style_context()->add_class(styleClass);
    return button;
}

Gtk::Widget* groupingNamesCard(const std::shared_ptr<SeminarsCyclesModel>& model, GroupingKind kind,
                               const std::vector<std::string>& names, const S& texts) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    card->get_style_context()->add_class("mv-options-card");
    card->set_name(std::string(groupingKindName(kind)) + "-names");
    bool first = true;
    for (const auto& name : names) {
        if (!first) {
            auto* divider = Gtk::make_managed<Gtk::Box>();
            divider->get_style_context()->add_class("mv-options-divider");
            card->pack_start(*divider, Gtk::PACK_SHRINK);
        }
        first = false;
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        row->get_style_context()->add_class("mv-options-row");
        auto* label = Gtk::make_managed<Gtk::Label>(name);
        label->set_xalign(0.0f);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
        const std::string prefix = groupingKindName(kind);
        auto* remove = groupingIconButton("user-trash-symbolic", texts.delete_(), prefix + "-delete:" + name,
                                          "mv-options-danger-icon");
        remove->signal_clicked().connect([model, kind, name] { model->remove(kind, name); });
        row->pack_end(*remove, Gtk::PACK_SHRINK);
        auto* rename =
            groupingIconButton("document-edit-symbolic", texts.schoolLevelPanelsRename(), prefix + "-rename:" + name);
        rename->signal_clicked().connect([model, kind, name] { startTask(model->rename(kind, name)); });
        row->pack_end(*rename, Gtk::PACK_SHRINK);
        card->pack_start(*row, Gtk::PACK_SHRINK);
    }
    return card;
}

Gtk::Widget* groupingSection(const std::shared_ptr<SeminarsCyclesModel>& model, GroupingKind kind, const S& texts) {
    const bool seminars = kind == GroupingKind::seminar;
    auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(seminars ? "accessories-dictionary-symbolic" : "view-refresh-symbolic",
                             Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->get_style_context()->add_class(seminars ? "mv-options-primary-icon" : "mv-options-secondary-icon");
    heading->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title =
        Gtk::make_managed<Gtk::Label>(seminars ? texts.schoolLevelPanelsSeminars() : texts.schoolLevelPanelsCycles());
    title->set_xalign(0.0f);
    title->get_style_context()->add_class("mv-options-section-title");
    heading->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* add = Gtk::make_managed<Gtk::Button>(seminars ? texts.schoolLevelPanelsAddSeminar()
                                                        : texts.schoolLevelPanelsAddCycle());
    add->set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
    add->set_always_show_image(true);
    add->get_style_context()->add_class("suggested-action");
    add->set_name(std::string(groupingKindName(kind)) + "-add");
    add->signal_clicked().connect([model, kind] { startTask(model->add(kind)); });
    heading->pack_end(*add, Gtk::PACK_SHRINK);
    section->pack_start(*heading, Gtk::PACK_SHRINK);

    const auto names = model->names(kind);
    if (names.empty()) {
        auto* hint = Gtk::make_managed<Gtk::Label>(seminars ? texts.schoolLevelPanelsNoSeminarsDefined()
                                                            : texts.schoolLevelPanelsNoCyclesDefined());
        hint->set_xalign(0.0f);
        hint->set_name(std::string(groupingKindName(kind)) + "-empty");
        hint->get_style_context()->add_class("mv-options-muted");
        section->pack_start(*hint, Gtk::PACK_SHRINK);
    } else {
        section->pack_start(*groupingNamesCard(model, kind, names, texts), Gtk::PACK_SHRINK);
    }
    return section;
}

Gtk::Widget* seminarsCyclesPage(const std::shared_ptr<SeminarsCyclesModel>& model) {
    const S texts = S::of();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 32);
    column->set_margin_top(20);
    column->set_margin_bottom(24);
    column->set_margin_start(24);
    column->set_margin_end(24);
    column->pack_start(*groupingSection(model, GroupingKind::seminar, texts), Gtk::PACK_SHRINK);
    column->pack_start(*groupingSection(model, GroupingKind::cycle, texts), Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*column);
    return scroller;
}

}  // namespace

SeminarsCyclesPanel::SeminarsCyclesPanel(std::shared_ptr<DataEnvironment> environment)
    : BasePanel(std::move(environment), "SeminarsCyclesPanel") {}

std::shared_ptr<SeminarsCyclesModel> SeminarsCyclesPanel::createModel() const {
    return std::make_shared<SeminarsCyclesModel>(environment());
}

std::unique_ptr<BasePanelState> SeminarsCyclesPanel::createState() {
    return std::make_unique<FlowPanelState<SeminarsCyclesModel>>(shared_from_this(), createModel());
}

void SeminarsCyclesPanel::registerPanel() {
    PanelFactory::registerBuilder("SeminarsCyclesPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<SeminarsCyclesPanel>(request.environment);
    });
    PanelViews::registerView<SeminarsCyclesPanel>([](const std::shared_ptr<BasePanel>& panel) {
        auto model = std::static_pointer_cast<SeminarsCyclesPanel>(panel)->createModel();
        PanelView view;
        view.state = std::make_unique<FlowPanelState<SeminarsCyclesModel>>(panel, model);
        view.widget = makeFlowModelView(model, [model] { return seminarsCyclesPage(model); });
        return view;
    });
}

}  // namespace morvalen
