#include "ui/panels/options/options_panels.h"

#include <gtkmm.h>

#include <utility>
#include <vector>

#include "generated/s.h"
#include "interfaces/task.h"
#include "ui/panels/flow_model_view.h"
#include "ui/panels/flow_panel_state.h"
#include "ui/panels/options/course_options_model.h"
#include "ui/panels/options/options_panel_helpers.h"
#include "ui/panels/options/professor_options_model.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/widgets/icon_only_button.h"

namespace morvalen {
namespace {

Gtk::Widget* courseTopicTile(const std::shared_ptr<CourseOptionsModel>& model,
                             const CourseOptionsModel::TopicTile& tile, const S& texts) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->get_style_context()->add_class("mv-options-row");
    row->set_name("topic:" + tile.title);
    std::string subtitle;
    for (const auto& line : tile.subtitleLines) subtitle += (subtitle.empty() ? "" : "\n") + line;
    row->pack_start(*OptionsPanelHelpers::buildRowTexts(tile.title, subtitle, tile.incomplete),
                    Gtk::PACK_EXPAND_WIDGET);
    auto* remove = flatIconButton("user-trash-symbolic", texts.delete_(), "topic-delete:" + tile.title);
    const auto topicId = tile.topicId;
    remove->signal_clicked().connect([model, topicId] { startTask(model->deleteTopic(topicId)); });
    row->pack_end(*remove, Gtk::PACK_SHRINK);
    auto* edit = flatIconButton("document-edit-symbolic", texts.edit(), "topic-edit:" + tile.title);
    edit->signal_clicked().connect([model, topicId] { startTask(model->renameTopic(topicId)); });
    row->pack_end(*edit, Gtk::PACK_SHRINK);
    return row;
}

Gtk::Widget* courseFeederBlock(const std::shared_ptr<CourseOptionsModel>& model,
                               const CourseOptionsModel::FeederBlock& block) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->get_style_context()->add_class("mv-options-row");
    column->set_name("feeders:" + std::to_string(block.groupId));
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("system-users-symbolic", Gtk::ICON_SIZE_BUTTON);
    icon->get_style_context()->add_class("mv-options-primary-icon");
    heading->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(block.heading);
    label->set_xalign(0.0f);
    label->get_style_context()->add_class("mv-options-bold");
    heading->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(*heading, Gtk::PACK_SHRINK);
    std::vector<OptionsChipFlow::Chip> chips;
    chips.reserve(block.chips.size());
    const auto diversificationId = block.groupId;
    for (const auto& chip : block.chips) {
        const auto normalId = chip.groupId;
        chips.push_back({chip.label, chip.selected, chip.enabled, chip.tooltip,
                         [model, diversificationId, normalId](bool selected) {
                             model->toggleFeeder(diversificationId, normalId, selected);
                         }});
    }
    column->pack_start(
        *OptionsPanelHelpers::buildChipFlow(std::move(chips), "feeder-chips:" + std::to_string(block.groupId)),
        Gtk::PACK_SHRINK);
    return column;
}

Gtk::Widget* courseOptionsPage(const std::shared_ptr<CourseOptionsModel>& model) {
    const S texts = S::of();
    std::vector<Gtk::Widget*> sections;
    sections.push_back(OptionsPanelHelpers::buildOptionSection(
        texts.optionsPanelsGrouping(),
        {OptionsPanelHelpers::buildDropdownOption<std::string>(
            model->cycleRow(texts), texts.courseDialogCycleLabel(), std::nullopt, "course-cycle",
            [model](std::optional<std::string> cycle) { model->chooseCycle(cycle); })}));
    if (model->showsTimeStructure()) {
        const auto row = model->timeCollectionRow();
        auto* widget = OptionsPanelHelpers::buildDropdownOption<std::int64_t>(
            row.dropdown, texts.optionsPanelsTimeCollection(), texts.optionsPanelsTimeCollectionSubtitle(),
            "course-time-collection",
            [model](std::optional<std::int64_t> id) { startTask(model->chooseTimeCollection(id)); });
        sections.push_back(OptionsPanelHelpers::buildOptionSection(texts.optionsPanelsTimeStructure(), {widget}));
    }
    if (model->showsDiversification()) {
        std::vector<Gtk::Widget*> rows;
        for (const auto& tile : model->topicTiles(texts)) rows.push_back(courseTopicTile(model, tile, texts));
        auto* addRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        addRow->get_style_context()->add_class("mv-options-row");
        auto* add = Gtk::make_managed<Gtk::Button>(texts.diverAddTopic());
        add->set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
        add->set_always_show_image(true);
        add->set_name("diver-add-topic");
        add->signal_clicked().connect([model] { startTask(model->addTopic()); });
        addRow->pack_start(*add, Gtk::PACK_SHRINK);
        rows.push_back(addRow);
        for (const auto& block : model->feederBlocks(texts)) rows.push_back(courseFeederBlock(model, block));
        sections.push_back(
            OptionsPanelHelpers::buildOptionSection(texts.diverSectionTitle(), rows, texts.diverTopicsSubtitle()));
    }
    return OptionsPanelHelpers::buildOptionsForm(texts.optionsPanelsCourseOptions(), sections);
}

Gtk::Widget* professorOptionsPage(const std::shared_ptr<ProfessorOptionsModel>& model) {
    const S texts = S::of();
    std::vector<Gtk::Widget*> sections;
    sections.push_back(OptionsPanelHelpers::buildOptionSection(
        texts.optionsPanelsGrouping(),
        {OptionsPanelHelpers::buildDropdownOption<std::string>(
            model->seminarRow(texts), texts.professorDialogSeminarLabel(), std::nullopt, "professor-seminar",
            [model](std::optional<std::string> seminar) { model->chooseSeminar(seminar); })}));
    sections.push_back(OptionsPanelHelpers::buildOptionSection(
        texts.optionsPanelsConstraints(),
        {OptionsPanelHelpers::buildDropdownOption<std::int64_t>(
            model->profileRow(texts), texts.professorDialogProfileLabel(), texts.optionsPanelsProfileSubtitle(),
            "professor-profile", [model](std::optional<std::int64_t> profile) { model->chooseProfile(profile); })}));
    return OptionsPanelHelpers::buildOptionsForm(texts.optionsPanelsProfessorOptions(), sections);
}

// A page owned by the container that shows it (the builders' widgets are managed).
std::unique_ptr<Gtk::Widget> optionsOwnedPage(Gtk::Widget* managed) {
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    page->pack_start(*managed, Gtk::PACK_EXPAND_WIDGET);
    page->show_all();
    return page;
}

template <typename Panel, typename Model>
PanelView optionsFlowView(const std::shared_ptr<BasePanel>& panel,
                          Gtk::Widget* (*page)(const std::shared_ptr<Model>&)) {
    auto model = std::static_pointer_cast<Panel>(panel)->createModel();
    PanelView view;
    view.state = std::make_unique<FlowPanelState<Model>>(panel, model);
    view.widget = makeFlowModelView(model, [model, page] { return page(model); });
    return view;
}

}  // namespace

BaseOptionsPanel::BaseOptionsPanel(std::shared_ptr<DataEnvironment> environment, std::string panelClass,
                                   std::shared_ptr<MVObject> entity)
    : BasePanel(std::move(environment), std::move(panelClass), PanelEntity{std::move(entity), nullptr}) {}

CourseOptionsPanel::CourseOptionsPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity)
    : BaseOptionsPanel(std::move(environment), "CourseOptionsPanel", std::move(entity)) {}

std::shared_ptr<CourseOptionsModel> CourseOptionsPanel::createModel() const {
    return std::make_shared<CourseOptionsModel>(environment(), optionsEntity());
}

std::unique_ptr<BasePanelState> CourseOptionsPanel::createState() {
    return std::make_unique<FlowPanelState<CourseOptionsModel>>(shared_from_this(), createModel());
}

void CourseOptionsPanel::registerPanel() {
    PanelFactory::registerBuilder("CourseOptionsPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<CourseOptionsPanel>(request.environment, request.entity);
    });
    PanelViews::registerView<CourseOptionsPanel>([](const std::shared_ptr<BasePanel>& panel) {
        return optionsFlowView<CourseOptionsPanel, CourseOptionsModel>(panel, &courseOptionsPage);
    });
}

ProfessorOptionsPanel::ProfessorOptionsPanel(std::shared_ptr<DataEnvironment> environment,
                                             std::shared_ptr<MVObject> entity)
    : BaseOptionsPanel(std::move(environment), "ProfessorOptionsPanel", std::move(entity)) {}

std::shared_ptr<ProfessorOptionsModel> ProfessorOptionsPanel::createModel() const {
    return std::make_shared<ProfessorOptionsModel>(environment(), optionsEntity());
}

std::unique_ptr<BasePanelState> ProfessorOptionsPanel::createState() {
    return std::make_unique<FlowPanelState<ProfessorOptionsModel>>(shared_from_this(), createModel());
}

void ProfessorOptionsPanel::registerPanel() {
    PanelFactory::registerBuilder("ProfessorOptionsPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<ProfessorOptionsPanel>(request.environment, request.entity);
    });
    PanelViews::registerView<ProfessorOptionsPanel>([](const std::shared_ptr<BasePanel>& panel) {
        return optionsFlowView<ProfessorOptionsPanel, ProfessorOptionsModel>(panel, &professorOptionsPage);
    });
}

GroupLectureOptionsPanel::GroupLectureOptionsPanel(std::shared_ptr<DataEnvironment> environment,
                                                   std::shared_ptr<MVObject> entity)
    : BaseOptionsPanel(std::move(environment), "GroupLectureOptionsPanel", std::move(entity)) {}

void GroupLectureOptionsPanel::registerPanel() {
    PanelFactory::registerBuilder("GroupLectureOptionsPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<GroupLectureOptionsPanel>(request.environment, request.entity);
    });
    PanelViews::registerView<GroupLectureOptionsPanel>([](const std::shared_ptr<BasePanel>& panel) {
        PanelView view;
        view.state = panel->createState();
        view.widget = optionsOwnedPage(OptionsPanelHelpers::buildFixedPage(groupLectureOptionsPage(S::of())));
        return view;
    });
}

EasyOptionsPanel::EasyOptionsPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity)
    : BaseOptionsPanel(std::move(environment), "EasyOptionsPanel", std::move(entity)) {}

void EasyOptionsPanel::registerPanel() {
    PanelFactory::registerBuilder("EasyOptionsPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<EasyOptionsPanel>(request.environment, request.entity);
    });
    PanelViews::registerView<EasyOptionsPanel>([](const std::shared_ptr<BasePanel>& panel) {
        PanelView view;
        view.state = panel->createState();
        view.widget = optionsOwnedPage(OptionsPanelHelpers::buildFixedPage(easyOptionsPage(S::of())));
        return view;
    });
}

}  // namespace morvalen
