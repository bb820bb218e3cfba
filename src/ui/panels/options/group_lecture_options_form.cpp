/*
 * Builds the options page of one group lecture as GTK widgets and ties it to a model. The panel
 * keeps the lecture as its entity object, and buildView makes one model that the panel state and
 * the widget view share. The view's callback lays the page out from what the model says at that
 * moment. The switch and the dropdown write back through the same model, which then asks for a
 * rebuild, so the widgets carry no values that must be kept in step. The widgets are managed: the
 * container they are packed into owns them.
 */
#include "ui/panels/options/group_lecture_options_form.h"

#include <gtkmm.h>

#include <utility>
#include <vector>

#include "generated/s.h"
#include "objects/group_lecture.h"
#include "ui/panels/flow_model_view.h"
#include "ui/panels/flow_panel_state.h"
#include "ui/panels/options/group_lecture_options_form_model.h"
#include "ui/panels/options/options_panel_helpers.h"

namespace morvalen {
namespace {

// Pixels asked for by the name column of an info row. The rows share it so that their values line
// up; as a size request it is a minimum, so a longer label still widens its own row.
constexpr int groupLectureFormLabelWidth = 160;

Gtk::Label* groupLectureFormHeading(const std::string& text) {
    auto* heading = Gtk::make_managed<Gtk::Label>(text);
    heading->set_xalign(0.0f);
    heading->get_style_context()->add_class("mv-options-section-title");
    heading->set_margin_top(8);
    return heading;
}

Gtk::Widget* groupLectureFormInfoRow(const std::string& label, const std::string& value) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* name = Gtk::make_managed<Gtk::Label>(label + ":");
    name->set_xalign(0.0f);
    name->set_size_request(groupLectureFormLabelWidth, -1);
    name->get_style_context()->add_class("mv-options-bold");
    row->pack_start(*name, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(value);
    text->set_xalign(0.0f);
    // The page never scrolls sideways, so a long value that could not wrap would raise the minimum
    // width of the whole page.
    text->set_line_wrap(true);
    text->set_selectable(true);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

// Reads the model afresh and makes a new widget tree at each call. The callbacks capture the
// shared pointer by value, so the model lives at least as long as the controls that write to it.
Gtk::Widget* groupLectureFormPage(const std::shared_ptr<GroupLectureOptionsFormModel>& model) {
    const S texts = S::of();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    column->set_margin_top(20);
    column->set_margin_bottom(20);
    column->set_margin_start(24);
    column->set_margin_end(24);
    // When the model hides the switch, its separator goes too, and the page starts with the
    // lecture information heading.
    if (model->showsPerformSwitch()) {
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        card->get_style_context()->add_class("mv-options-card");
        card->pack_start(
            *OptionsPanelHelpers::buildSwitchOption(texts.groupSublecturePanelPerformOptional(),
                                                    texts.groupLectureOptionsPanelPerformOptionalSubtitle(),
                                                    model->performs(), "group-lecture-perform-optional",
                                                    [model](bool performs) { model->setPerforms(performs); }),
            Gtk::PACK_SHRINK);
        column->pack_start(*card, Gtk::PACK_SHRINK);
        column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    }
    column->pack_start(*groupLectureFormHeading(texts.groupLectureOptionsPanelLectureInformation()), Gtk::PACK_SHRINK);
    auto* profileCard = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    profileCard->get_style_context()->add_class("mv-options-card");
    profileCard->pack_start(*OptionsPanelHelpers::buildDropdownOption<std::int64_t>(
                                model->profileRow(texts), texts.groupLectureOptionsPanelConstraintProfile(),
                                std::nullopt, "group-lecture-profile",
                                [model](std::optional<std::int64_t> profile) { model->chooseProfile(profile); }, true),
                            Gtk::PACK_SHRINK);
    column->pack_start(*profileCard, Gtk::PACK_SHRINK);
    for (const auto& [label, value] : model->lectureInformation(texts)) {
        column->pack_start(*groupLectureFormInfoRow(label, value), Gtk::PACK_SHRINK);
    }
    // Fetched once, because an empty list has to suppress the heading as well as the rows.
    const auto parent = model->parentLecture(texts);
    if (!parent.empty()) {
        column->pack_start(*groupLectureFormHeading(texts.groupSublecturePanelParentLecture()), Gtk::PACK_SHRINK);
        for (const auto& [label, value] : parent) {
            column->pack_start(*groupLectureFormInfoRow(label, value), Gtk::PACK_SHRINK);
        }
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // Sideways scrolling is off, so the column's minimum width becomes the scroller's; only the
    // height may exceed the visible area.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*column);
    scroller->set_name("group-lecture-options-form");
    return scroller;
}

}  // namespace

GroupLectureOptionsForm::GroupLectureOptionsForm(std::shared_ptr<DataEnvironment> environment,
                                                 std::shared_ptr<GroupLecture> lecture)
    : BasePanel(std::move(environment), "GroupLectureOptionsForm", PanelEntity{std::move(lecture), nullptr}) {}

std::shared_ptr<GroupLectureOptionsForm> GroupLectureOptionsForm::forPanel(const BasePanel& panel,
                                                                           const std::shared_ptr<MVObject>& entity) {
    // The cast gives null for a null entity as well as for an object of another type, so both end
    // in the null return.
    auto lecture = std::dynamic_pointer_cast<GroupLecture>(entity);
    if (!lecture) return nullptr;
    return std::make_shared<GroupLectureOptionsForm>(panel.environment(), std::move(lecture));
}

std::shared_ptr<GroupLecture> GroupLectureOptionsForm::lecture() const {
    // The entity is held under its base type and cast back here, so there is no second pointer to
    // the lecture to keep in step with it.
    return std::dynamic_pointer_cast<GroupLecture>(entity().object);
}

std::shared_ptr<GroupLectureOptionsFormModel> GroupLectureOptionsForm::createModel() const {
    return std::make_shared<GroupLectureOptionsFormModel>(environment(), lecture());
}

std::unique_ptr<BasePanelState> GroupLectureOptionsForm::createState() {
    // This state gets a model of its own, apart from the one that buildView shares with its
    // widget.
    return std::make_unique<FlowPanelState<GroupLectureOptionsFormModel>>(shared_from_this(), createModel());
}

PanelView GroupLectureOptionsForm::buildView(const std::shared_ptr<GroupLectureOptionsForm>& form) {
    // The state and the widget must share this one model: a second createModel call would give the
    // view a different model from the one its state holds.
    auto model = form->createModel();
    PanelView view;
    view.state = std::make_unique<FlowPanelState<GroupLectureOptionsFormModel>>(form, model);
    view.widget = makeFlowModelView(model, [model] { return groupLectureFormPage(model); });
    return view;
}

void GroupLectureOptionsForm::registerPanel() {
    PanelViews::registerView<GroupLectureOptionsForm>([](const std::shared_ptr<BasePanel>& panel) {
        // The cast is unchecked and relies on the registry calling this function only with panels
        // of the type it is registered for.
        return buildView(std::static_pointer_cast<GroupLectureOptionsForm>(panel));
    });
}

}  // namespace morvalen
