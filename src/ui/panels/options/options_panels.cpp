/*
 * Builds the options pages and registers, for each of four panels, a builder that makes the panel
 * and a view that shows it. The course and professor views create one model and give it both to
 * the panel state and to the page, whose handlers call back into that model. The course page is
 * kept and compares text keys to decide which widgets to replace, while the professor page is
 * built whole each time its function runs. The other two views show constant rows and have no
 * model. Each registerPanel must have run before its panel can be made or shown through these
 * registrations.
 */
#include "ui/panels/options/options_panels.h"

#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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
#include "ui/widgets/choice_button.h"
#include "ui/widgets/icon_only_button.h"

namespace morvalen {
namespace {

// Builds the row of one topic as a managed widget. What it shows of the tile must also go into
// courseTopicKey, or a change would leave the old row standing.
Gtk::Widget* courseTopicTile(const std::shared_ptr<CourseOptionsModel>& model,
                             const CourseOptionsModel::TopicTile& tile, const S& texts) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->get_style_context()->add_class("mv-options-row");
    row->set_name("topic:" + tile.title);
    std::string subtitle;
    // Puts a line break before each line but the first: "a" and "b" become "a\nb", with no break
    // left at the end.
    for (const auto& line : tile.subtitleLines) subtitle += (subtitle.empty() ? "" : "\n") + line;
    row->pack_start(*OptionsPanelHelpers::buildRowTexts(tile.title, subtitle, tile.incomplete),
                    Gtk::PACK_EXPAND_WIDGET);
    auto* remove = flatIconButton("user-trash-symbolic", texts.delete_(), "topic-delete:" + tile.title);
    // The handlers take a copy of the id and a share of the model, since the tile reference need
    // not outlive this call while the buttons do.
    const auto topicId = tile.topicId;
    remove->signal_clicked().connect([model, topicId] { startTask(model->deleteTopic(topicId)); });
    // Children packed at the end are laid out from the edge inwards, so the delete button, packed
    // first, is outermost and the edit button stands before it.
    row->pack_end(*remove, Gtk::PACK_SHRINK);
    auto* edit = flatIconButton("document-edit-symbolic", texts.edit(), "topic-edit:" + tile.title);
    edit->signal_clicked().connect([model, topicId] { startTask(model->renameTopic(topicId)); });
    row->pack_end(*edit, Gtk::PACK_SHRINK);
    return row;
}

// Builds the heading and chips of one group. The chips are handed over as plain data with a
// callback each, and all of them are drawn by the one widget from buildChipFlow.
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
        // The callback receives the chip's new state and passes it on with both ids, the block's
        // group first and the chip's group second. The ids are copied because the block may be
        // gone by the time of a click.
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

// What a drop-down row offers (everything but its choice): rows that offer the same keep their
// widgets and only show the new choice.
std::string courseOptionValueText(const std::string& value) {
    return value;
}
// One overload per value type lets courseDropdownKey serve both kinds of drop-down. Both must be
// declared before that template, as a call with a plain integer finds only functions already
// visible there.
std::string courseOptionValueText(std::int64_t value) {
    return std::to_string(value);
}

// Joins the enabled flag with the value, label and italic mark of each entry, using control
// characters as separators so that neighbouring parts do not run together. The title and subtitle
// of the row are left out, so a change in them alone does not alter the key.
template <typename Value>
std::string courseDropdownKey(const OptionDropdown<Value>& dropdown) {
    std::string key = dropdown.enabled ? "on" : "off";
    for (const auto& entry : dropdown.entries) {
        key += '\x1f';
        // A missing value gets a mark of its own, which keeps it apart from an entry whose value
        // is an empty text.
        key += entry.value ? courseOptionValueText(*entry.value) : std::string("\x1e");
        key += '\x1f' + entry.label + (entry.italic ? "\x1di" : "");
    }
    return key;
}

// The leading word keeps topic keys apart from the "feeders" and "add" keys in the same card, even
// when a topic and a group have the same number. The id is included because the buttons act on it:
// two topics with equal texts still need separate rows.
std::string courseTopicKey(const CourseOptionsModel::TopicTile& tile) {
    std::string key =
        "topic\x1f" + std::to_string(tile.topicId) + '\x1f' + tile.title + (tile.incomplete ? "\x1d!" : "");
    for (const auto& line : tile.subtitleLines) key += '\x1f' + line;
    return key;
}

// Unlike a drop-down's key, this one includes what is selected, so toggling a chip changes the key
// and the block is built again. A selected, enabled chip adds "11" after its label, and the same
// chip switched off adds "01".
std::string courseFeederKey(const CourseOptionsModel::FeederBlock& block) {
    std::string key = "feeders\x1f" + std::to_string(block.groupId) + '\x1f' + block.heading;
    for (const auto& chip : block.chips) {
        key += '\x1f' + std::to_string(chip.groupId) + '\x1e' + chip.label + '\x1e' + (chip.selected ? '1' : '0') +
               (chip.enabled ? '1' : '0') + '\x1e' + chip.tooltip;
    }
    return key;
}

// The course options page. It stays on the screen from one refresh to the next and builds again
// only what changed: a drop-down whose choices are the same shows the new choice, and a topic or a
// feeder block is built again only when what it shows changed. A click on a feeder chip builds
// one block instead of the page.
class CourseOptionsPage : public Gtk::Box {
public:
    // Fills the page at once: with _form still null, this first update creates the form and then
    // its sections.
    explicit CourseOptionsPage(std::shared_ptr<CourseOptionsModel> model)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _model(std::move(model)) {
        update();
    }

    // Brings the page in line with the model and can be called any number of times. The form must
    // come first because the sections are put into its column, and the sections go in order from
    // top to bottom because the place of the last depends on whether the middle one is present.
    void update() {
        const S texts = S::of();
        // These captions stand in for the language of the page. They are watched here because the
        // row keys hold no section titles or row titles; if one differs, the whole form is
        // replaced.
        const std::string textsKey = texts.optionsPanelsCourseOptions() + '\x1f' + texts.optionsPanelsGrouping() +
                                     '\x1f' + texts.courseDialogCycleLabel() + '\x1f' +
                                     texts.optionsPanelsTimeStructure() + '\x1f' + texts.optionsPanelsTimeCollection() +
                                     '\x1f' + texts.diverSectionTitle() + '\x1f' + texts.diverAddTopic();
        if (_form == nullptr || textsKey != _textsKey) _startAfresh(texts, textsKey);
        _updateGrouping(texts);
        _updateTimeStructure(texts);
        _updateDiversification(texts);
    }

private:
    // A section in its place among the present ones, or none.
    struct Slot {
        // The section's widget in the column, or null while the section is not shown. Test it
        // before using the other two fields, which keep their old values after the section is
        // removed.
        Gtk::Widget* section = nullptr;
        // The drop-down row inside the section; the diversification slot leaves this and the key
        // unset, since its rows are matched by syncSectionRows.
        Gtk::Widget* row = nullptr;
        std::string key;
    };

    // Replaces the form and forgets the sections that were in it. The slots have to be cleared
    // together with the form, because their pointers lead to widgets inside it, and a slot left
    // filled would make the next step update a row that is gone.
    void _startAfresh(const S& texts, const std::string& textsKey) {
        if (_form != nullptr) remove(*_form);
        _grouping = {};
        _timeStructure = {};
        _diversification = {};
        // Starts with no sections and receives the column, into which _place later puts them.
        _form = OptionsPanelHelpers::buildOptionsForm(texts.optionsPanelsCourseOptions(), {}, &_column);
        pack_start(*_form, Gtk::PACK_EXPAND_WIDGET);
        _form->show_all();
        _textsKey = textsKey;
    }

    // Swaps the slot's section for another, or just removes it when section is null; the position
    // then plays no part. The old one goes first, so the position counts only the sections that
    // stay.
    void _place(Slot& slot, Gtk::Widget* section, int position) {
        if (slot.section != nullptr) _column->remove(*slot.section);
        slot.section = section;
        if (section == nullptr) return;
        _column->pack_start(*section, Gtk::PACK_SHRINK);
        // Packing appends at the bottom, so the section has to be moved: a rebuilt grouping
        // section lands last and is then brought back to position 0.
        _column->reorder_child(*section, position);
        // Widgets start out hidden in this toolkit, and the page itself may already be on the
        // screen, so each new section is shown here.
        section->show_all();
    }

    // Keeps the row when it offers the same entries and otherwise builds the whole section anew.
    // When the row is kept, the onChosen passed in is dropped and the earlier handler goes on
    // working.
    template <typename Value>
    void _updateDropdown(Slot& slot, int position, const OptionDropdown<Value>& dropdown, const std::string& section,
                         const std::string& title, const std::optional<std::string>& subtitle, const std::string& name,
                         std::function<void(std::optional<Value>)> onChosen) {
        const std::string key = courseDropdownKey(dropdown);
        // The kept row's handler looks up the index in the copy of the drop-down it was built
        // with. That stays right because the key covers each value and its order, so equal keys
        // mean that an index leads to the same value.
        if (slot.section != nullptr && key == slot.key) {
            if (auto* choice = OptionsPanelHelpers::rowChoice(*slot.row)) choice->setActive(dropdown.selected);
            return;
        }
        slot.row =
            OptionsPanelHelpers::buildDropdownOption<Value>(dropdown, title, subtitle, name, std::move(onChosen));
        slot.key = key;
        _place(slot, OptionsPanelHelpers::buildOptionSection(section, {slot.row}), position);
    }

    void _updateGrouping(const S& texts) {
        // The local copy lets the handler hold the model itself and not a pointer to this page.
        auto model = _model;
        _updateDropdown<std::string>(_grouping, 0, _model->cycleRow(texts), texts.optionsPanelsGrouping(),
                                     texts.courseDialogCycleLabel(), std::nullopt, "course-cycle",
                                     [model](std::optional<std::string> cycle) { model->chooseCycle(cycle); });
    }

    void _updateTimeStructure(const S& texts) {
        if (!_model->showsTimeStructure()) {
            // Repeating this while the section is already absent changes nothing.
            _place(_timeStructure, nullptr, 0);
            return;
        }
        // Position 1 is directly below the grouping section. If the diversification section
        // already stands there, inserting this one pushes it down to 2.
        auto model = _model;
        _updateDropdown<std::int64_t>(
            _timeStructure, 1, _model->timeCollectionRow().dropdown, texts.optionsPanelsTimeStructure(),
            texts.optionsPanelsTimeCollection(), texts.optionsPanelsTimeCollectionSubtitle(), "course-time-collection",
            [model](std::optional<std::int64_t> id) { startTask(model->chooseTimeCollection(id)); });
    }

    // Here the section stays and only its rows are matched, in contrast to the drop-down sections,
    // which are replaced whole when their entries change.
    void _updateDiversification(const S& texts) {
        if (!_model->showsDiversification()) {
            _place(_diversification, nullptr, 0);
            return;
        }
        // The section is created empty and only when absent. It goes to position 2 below a time
        // structure section, or to 1 when there is none; later it shifts by itself as that section
        // comes and goes.
        if (_diversification.section == nullptr) {
            _place(_diversification,
                   OptionsPanelHelpers::buildOptionSection(texts.diverSectionTitle(), {}, texts.diverTopicsSubtitle()),
                   _timeStructure.section != nullptr ? 2 : 1);
        }
        const auto model = _model;
        std::vector<OptionsPanelHelpers::KeyedRow> rows;
        for (auto& tile : _model->topicTiles(texts)) {
            // The key has to be taken before the tile is moved into the build function, since a
            // moved-from tile can no longer be relied on for its texts.
            auto key = courseTopicKey(tile);
            rows.push_back(
                {std::move(key), [model, tile = std::move(tile)] { return courseTopicTile(model, tile, S::of()); }});
        }
        // The constant key means this row is built once and then kept for as long as the section
        // stands. It separates the two groups of rows: with two topics and one feeder block the
        // order is topic, topic, add, feeders.
        rows.push_back({"add", [model] {
                            // The texts are fetched when the row is built, so the stored function
                            // holds no reference to the caller's texts.
                            const S shown = S::of();
                            auto* addRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
                            addRow->get_style_context()->add_class("mv-options-row");
                            auto* add = Gtk::make_managed<Gtk::Button>(shown.diverAddTopic());
                            add->set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
                            add->set_always_show_image(true);
                            add->set_name("diver-add-topic");
                            add->signal_clicked().connect([model] { startTask(model->addTopic()); });
                            addRow->pack_start(*add, Gtk::PACK_SHRINK);
                            return static_cast<Gtk::Widget*>(addRow);
                        }});
        for (auto& block : _model->feederBlocks(texts)) {
            // As with the tiles, the key comes before the move.
            auto key = courseFeederKey(block);
            rows.push_back(
                {std::move(key), [model, block = std::move(block)] { return courseFeederBlock(model, block); }});
        }
        OptionsPanelHelpers::syncSectionRows(*_diversification.section, rows);
    }

    std::shared_ptr<CourseOptionsModel> _model;
    // The captions the present form was built with.
    std::string _textsKey;
    // Null until the first update. It is a managed child of this page, so removing it from the
    // page also gives it up.
    Gtk::Widget* _form = nullptr;
    // Lies inside _form and is replaced along with it, so it must not be used before _startAfresh
    // has run.
    Gtk::Box* _column = nullptr;
    Slot _grouping;
    Slot _timeStructure;
    Slot _diversification;
};

// Builds both sections from the model's present rows and keeps no pointer to them, so showing a
// new state means calling it again. The handlers hold the model and pass on the chosen value, or
// none for the first entry.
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
    // This outer box is not managed, so the returned pointer owns it, and the managed page inside
    // lives as long as the box holds it.
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    page->pack_start(*managed, Gtk::PACK_EXPAND_WIDGET);
    page->show_all();
    return page;
}

// Makes the view of a panel whose page is built by a plain function. The cast is unchecked, so
// Panel must be the real type of the panel; the registration below names the same type twice for
// that reason.
template <typename Panel, typename Model>
PanelView optionsFlowView(const std::shared_ptr<BasePanel>& panel,
                          Gtk::Widget* (*page)(const std::shared_ptr<Model>&)) {
    auto model = std::static_pointer_cast<Panel>(panel)->createModel();
    PanelView view;
    // State and page share this one model. Calling the panel's createState() here would make a
    // second one, and changes made on the page would not reach it.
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

// Every call makes a new model for the panel's environment and entity, so two callers do not see
// each other's model.
std::shared_ptr<CourseOptionsModel> CourseOptionsPanel::createModel() const {
    return std::make_shared<CourseOptionsModel>(environment(), optionsEntity());
}

// The state made here has its own model, separate from the one that the registered view creates
// for its page.
std::unique_ptr<BasePanelState> CourseOptionsPanel::createState() {
    return std::make_unique<FlowPanelState<CourseOptionsModel>>(shared_from_this(), createModel());
}

// Registers under the same name that the constructor passes to its base; keep the two alike when
// renaming.
void CourseOptionsPanel::registerPanel() {
    PanelFactory::registerBuilder("CourseOptionsPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<CourseOptionsPanel>(request.environment, request.entity);
    });
    PanelViews::registerView<CourseOptionsPanel>([](const std::shared_ptr<BasePanel>& panel) {
        auto model = std::static_pointer_cast<CourseOptionsPanel>(panel)->createModel();
        PanelView view;
        view.state = std::make_unique<FlowPanelState<CourseOptionsModel>>(panel, model);
        // The page stays; each refresh the model asks for updates it in place.
        view.widget = makeFlowModelView(model, [model, page = static_cast<CourseOptionsPage*>(nullptr)]() mutable {
            if (page == nullptr) {
                page = Gtk::make_managed<CourseOptionsPage>(model);
            } else {
                page->update();
            }
            return static_cast<Gtk::Widget*>(page);
        });
        return view;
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

// The professor page has no update of its own, so the general flow view is enough and its function
// builds a new page on each run.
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
        // The captions are read once, when the view is made; nothing here updates the page
        // afterwards.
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
        // With no model to share, the state can come straight from the panel.
        view.state = panel->createState();
        view.widget = optionsOwnedPage(OptionsPanelHelpers::buildFixedPage(easyOptionsPage(S::of())));
        return view;
    });
}

}  // namespace morvalen
