/*
 * Draws the relations of one lecture, the row that adds new ones, and registers the builders and
 * views of two panels. The panel state creates the model from the panel's environment and entity,
 * and the view shares that model. Control runs in a circle: a combo box or button calls the model,
 * the model's change callback asks the body for a rebuild, and the rebuild reads the model again
 * and refills the widgets. The handlers therefore leave the cards alone and change the model only.
 * The session relations page stands outside this circle, since it is built once from fixed texts
 * and has no model.
 */
#include "ui/panels/sync/lecture_relationship_panel.h"

#include <gtkmm.h>

#include <string>
#include <utility>
#include <vector>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/course_lecture.h"
#include "objects/relations/lecture_relation.h"
#include "ui/panels/accessibility_helpers.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/sync/lecture_relations_model.h"
#include "ui/panels/sync/sync_panel_widgets.h"
#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"

namespace morvalen {
namespace {

// The mv_ colours are named colours that this string does not define, so another loaded style
// sheet has to supply them. The rule for a button's image inside a card is more specific than the
// one for a card's image, which is why the bin is grey-toned while the kind's icon keeps the
// accent colour.
constexpr const char* relationsPanelCss = R"css(
.mv-relations-add { padding: 16px; }
.mv-relations-field-label { font-size: 12px; color: @mv_text_secondary; }
.mv-relations-list { padding: 8px 16px 16px 16px; }
.mv-relations-heading { font-weight: bold; margin-top: 8px; }
.mv-relations-card { background-color: @mv_surface; border: 1px solid @mv_border; border-radius: 8px; padding: 8px 12px; }
.mv-relations-card-title { font-weight: 500; }
.mv-relations-card-subtitle { font-size: 12px; color: @mv_text_secondary; }
.mv-relations-card image { color: @mv_accent; }
.mv-relations-card button image { color: @mv_text_secondary; }
.mv-relations-empty label { color: @mv_text_secondary; }
.mv-relations-hint { font-size: 12px; }
.mv-session-relations-header { background-color: @mv_surface; border-bottom: 1px solid @mv_border; padding: 16px; }
.mv-session-relations-header label { font-size: 16px; font-weight: bold; }
)css";

// The label is managed and starts without a parent, so the caller must pack it into a container,
// which then owns it. An empty class list is allowed and leaves the label unstyled.
Gtk::Label* relationsLabel(const std::string& text, std::initializer_list<const char*> classes) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0.0f);
    for (const char* name : classes) label->get_style_context()->add_class(name);
    return label;
}

// The panel on screen: the add row over the relation sections or the empty state. A choice, an
// addition or a deletion rebuilds it in the next idle.
class LectureRelationshipPanelView : public Gtk::Box {
public:
    // The body receives a callback on this view before the combo boxes and the add button exist.
    // That holds because the body's constructor only stores the callback; the first run comes from
    // the last line here, when every widget that _rebuild touches has been made.
    explicit LectureRelationshipPanelView(std::shared_ptr<LectureRelationsModel> model)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
          _model(std::move(model)),
          _body({"relations-empty", "network-wired-disconnected-symbolic", 48,
                 S::of().lectureMgmtPanelsNoRelationshipsDefined(), S::of().lectureMgmtPanelsAddRelationshipHint()},
                "relations-list", "list", [this] { _rebuild(); }) {
        installProgramStyles();
        set_name("lecture-relationship-panel");
        get_style_context()->add_class("mv-panel");
        const S s = S::of();

        _addRow.get_style_context()->add_class("mv-relations-add");
        _fields.set_column_homogeneous(true);
        _fields.set_column_spacing(12);
        _fields.set_hexpand(true);
        auto* kindField = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        kindField->pack_start(*relationsLabel(s.lectureMgmtPanelsRelationshipType(), {"mv-relations-field-label"}),
                              Gtk::PACK_SHRINK);
        _kind.set_name("relations-kind");
        // The kind's own name is the row id and the localized label is only shown, so
        // get_active_id gives the model a language-independent kind.
        for (const auto& kind : LectureRelationsModel::kindNames()) {
            _kind.append(kind, LectureRelationsModel::kindLabel(kind));
        }
        kindField->pack_start(_kind, Gtk::PACK_SHRINK);
        auto* targetField = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        targetField->pack_start(*relationsLabel(s.lectureMgmtPanelsTargetLecture(), {"mv-relations-field-label"}),
                                Gtk::PACK_SHRINK);
        _target.set_name("relations-target");
        // A text cell asks for the full width of its text, so a long course and lecture name would
        // widen the whole panel. With an ellipsis the combo box can shrink.
        for (auto* cell : _target.get_cells()) {
            if (auto* text = dynamic_cast<Gtk::CellRendererText*>(cell)) {
                text->property_ellipsize() = Pango::ELLIPSIZE_END;
            }
        }
        targetField->pack_start(_target, Gtk::PACK_SHRINK);
        // With equal columns, spans of 2 and 3 share the width as two fifths for the kind and
        // three fifths for the target.
        _fields.attach(*kindField, 0, 0, 2, 1);
        _fields.attach(*targetField, 2, 0, 3, 1);
        _addRow.pack_start(_fields, Gtk::PACK_EXPAND_WIDGET);

        _add = sync_widgets::iconTextButton("relations-add", "list-add-symbolic", s.add());
        _add->set_valign(Gtk::ALIGN_END);
        _add->get_style_context()->add_class("suggested-action");
        _addRow.pack_start(*_add, Gtk::PACK_SHRINK);
        pack_start(_addRow, Gtk::PACK_SHRINK);
        pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);

        _body.emptyColumn().get_style_context()->add_class("mv-relations-empty");
        _body.emptyHint().get_style_context()->add_class("mv-relations-hint");
        pack_start(_body, Gtk::PACK_EXPAND_WIDGET);

        // Connected after the kinds were appended. The guard matters because _rebuild sets the
        // active row itself, which emits the same signal; passing that on would count as a choice,
        // request another rebuild and so repeat in every idle.
        _kind.signal_changed().connect([this] {
            if (!_filling) _model->chooseKind(_kind.get_active_id());
        });
        // The row number indexes _targets directly, because _rebuild fills both in one loop. With
        // no active row the number is -1, which the range check drops, so the model keeps its
        // target.
        _target.signal_changed().connect([this] {
            if (_filling) return;
            const int index = _target.get_active_row_number();
            if (index >= 0 && index < static_cast<int>(_targets.size())) {
                _model->chooseTarget(_targets[static_cast<std::size_t>(index)]);
            }
        });
        _add->signal_clicked().connect([this] { _model->addRelation(); });
        // A click on a card's delete button reaches this callback while that button is still
        // emitting. A direct rebuild would destroy the button in the middle of its own signal, so
        // only a request is made here.
        _model->setOnChanged([this] { _body.requestRebuild(); });
        // A Gtk::Stack switches by name only to a child that is visible, so both pages must be
        // shown before the first rebuild chooses one of them.
        show_all();
        _body.rebuildNow();
    }

    // The state shares the model and can keep it alive after this view is gone. The stored
    // callback captures this view, so it has to be cleared before the members are destroyed.
    ~LectureRelationshipPanelView() override { _model->setOnChanged(nullptr); }

private:
    // Brings the widgets in line with the model: first the two choices and the add button, then a
    // new set of cards. Nothing is carried over from the previous cards, so it can run at any time
    // outside the signals of those widgets.
    void _rebuild() {
        // Everything up to the reset of this flag changes the combo boxes from code and must not
        // be taken for a user's choice.
        _filling = true;
        _kind.set_active_id(_model->chosenKind());
        _targets = _model->availableTargets();
        _target.remove_all();
        // Stays -1 when no target is chosen or the chosen one is no longer offered, and then the
        // combo box shows no selection. The comparison is by pointer, not by id. If the chosen
        // lecture is the third of five, active becomes 2.
        int active = -1;
        for (std::size_t index = 0; index < _targets.size(); ++index) {
            _target.append(std::to_string(_targets[index]->id), LectureRelationsModel::targetLabel(*_targets[index]));
            if (_targets[index] == _model->chosenTarget()) active = static_cast<int>(index);
        }
        _target.set_active(active);
        _filling = false;
        // Adding needs both a lecture and a target, and addRelation clears the target, so the
        // rebuild after an addition disables the button again.
        _add->set_sensitive(_model->canAdd());

        // This destroys the previous box together with its cards, so no pointer to an earlier
        // heading, row or button may be kept across rebuilds.
        auto& list = _body.freshContent(8);
        list.get_style_context()->add_class("mv-relations-list");
        const S s = S::of();
        const auto sections = _model->sections();
        for (const auto& section : sections) {
            auto* heading = relationsLabel(section.label, {"mv-relations-heading"});
            // Named after the kind rather than the label, so the widget name is the same in every
            // language.
            heading->set_name("relations-section-" + section.kind);
            list.pack_start(*heading, Gtk::PACK_SHRINK);
            for (const auto& card : section.cards) {
                auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
                row->get_style_context()->add_class("mv-relations-card");
                auto* icon = Gtk::make_managed<Gtk::Image>();
                icon->set_from_icon_name(card.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
                // The section heading already gives the kind in words, so the icon adds nothing
                // for assistive tools.
                excludeFromSemantics(*icon);
                row->pack_start(*icon, Gtk::PACK_SHRINK);
                auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
                texts->set_valign(Gtk::ALIGN_CENTER);
                auto* title = relationsLabel(card.title, {"mv-relations-card-title"});
                title->set_ellipsize(Pango::ELLIPSIZE_END);
                texts->pack_start(*title, Gtk::PACK_SHRINK);
                if (card.subtitle) {
                    auto* subtitle = relationsLabel(*card.subtitle, {"mv-relations-card-subtitle"});
                    subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
                    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
                }
                row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
                auto* remove = Gtk::make_managed<Gtk::Button>();
                remove->set_name("relations-delete-" + std::to_string(card.relation->id));
                remove->set_relief(Gtk::RELIEF_NONE);
                remove->set_valign(Gtk::ALIGN_CENTER);
                remove->set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
                remove->set_tooltip_text(s.lectureMgmtPanelsRemoveRelationship());
                withActionButtonSemantics(*remove, s.lectureMgmtPanelsRemoveRelationship(),
                                          s.lectureMgmtPanelsRemoveRelationship());
                // The cards live in the local sections vector, which ends with this call, while
                // the click comes later. The handler therefore holds its own shared pointer, which
                // also keeps the relation alive while it is being deleted.
                const auto relation = card.relation;
                remove->signal_clicked().connect([this, relation] { _model->deleteRelation(relation); });
                row->pack_start(*remove, Gtk::PACK_SHRINK);
                list.pack_start(*row, Gtk::PACK_SHRINK);
            }
        }
        // Comes last because it shows every widget now in the content box; rows packed afterwards
        // would stay hidden. A lecture without any section gets the empty state.
        _body.showContent(!sections.empty());
    }

    // Shared with the panel state, so the chosen kind and target can outlast this view.
    std::shared_ptr<LectureRelationsModel> _model;
    sync_widgets::RebuiltBody _body;
    Gtk::Box _addRow{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Grid _fields;
    Gtk::ComboBoxText _kind;
    Gtk::ComboBoxText _target;
    // Owned by _addRow, into which it is packed; this is only a pointer for changing its
    // sensitivity.
    Gtk::Button* _add = nullptr;
    // Entry i is the lecture behind row i of _target. The two must be refilled together, or a
    // choice would pick the wrong lecture.
    std::vector<std::shared_ptr<CourseLecture>> _targets;
    // True only while _rebuild sets the combo boxes, and read by both of their handlers.
    bool _filling = false;
};

// Returns a page that owns its managed children, so releasing the returned pointer releases them
// all. There are no signals to connect, and the texts are read once, when the page is made.
std::unique_ptr<Gtk::Widget> sessionRelationsView() {
    installProgramStyles();
    const S s = S::of();
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    page->set_name("session-relations-panel");
    page->get_style_context()->add_class("mv-panel");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    header->get_style_context()->add_class("mv-session-relations-header");
    auto* title = relationsLabel(s.lectureMgmtPanelsSessionRelationships(), {});
    withPanelHeaderSemantics(*title, s.lectureMgmtPanelsSessionRelationships());
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    page->pack_start(*header, Gtk::PACK_SHRINK);
    auto* body = Gtk::make_managed<Gtk::Label>(s.lectureMgmtPanelsSessionRelationshipsDisplay());
    body->set_halign(Gtk::ALIGN_CENTER);
    body->set_valign(Gtk::ALIGN_CENTER);
    page->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
    page->show_all();
    return page;
}

}  // namespace

// The text is a constant with static lifetime, so callers may keep the pointer.
const char* style_sheets::lectureRelations() {
    return relationsPanelCss;
}

LectureRelationshipPanel::LectureRelationshipPanel(std::shared_ptr<DataEnvironment> environment,
                                                   std::shared_ptr<MVObject> entity)
    : BasePanel(std::move(environment), "LectureRelationshipPanel", PanelEntity{std::move(entity), nullptr}) {}

// shared_from_this needs a panel that is already held by a shared pointer, as the registered
// builder makes it. A panel on the stack could not create its state.
std::unique_ptr<BasePanelState> LectureRelationshipPanel::createState() {
    return std::make_unique<LectureRelationshipPanelState>(
        std::static_pointer_cast<LectureRelationshipPanel>(shared_from_this()));
}

// Each panel needs two entries under matching types: a builder that makes the panel from a
// request, and a view that draws it. The lambdas capture nothing, so they do not depend on any
// object's lifetime.
void LectureRelationshipPanel::registerPanel() {
    PanelFactory::registerBuilder("LectureRelationshipPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<LectureRelationshipPanel>(request.environment, request.entity);
    });
    PanelViews::registerStateView<LectureRelationshipPanel, LectureRelationshipPanelState>(
        [](LectureRelationshipPanelState& state) {
            return std::make_unique<LectureRelationshipPanelView>(state.model());
        });
    PanelFactory::registerBuilder("SessionRelationsPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<SessionRelationsPanel>(request.environment);
    });
    // This panel has no state class of its own, so it uses the plain registration and fills in
    // both the state and the widget itself.
    PanelViews::registerView<SessionRelationsPanel>([](const std::shared_ptr<BasePanel>& panel) {
        PanelView view;
        view.state = panel->createState();
        view.widget = sessionRelationsView();
        return view;
    });
}

// The panel is copied into the base rather than moved, because the next initializer still reads
// its environment and entity. Each state gets a model of its own, so two states of one panel keep
// separate choices.
LectureRelationshipPanelState::LectureRelationshipPanelState(std::shared_ptr<LectureRelationshipPanel> panel)
    : BasePanelState(panel),
      _model(std::make_shared<LectureRelationsModel>(panel->environment(), panel->entity().object)) {}

LectureRelationshipPanelState::~LectureRelationshipPanelState() = default;

SessionRelationsPanel::SessionRelationsPanel(std::shared_ptr<DataEnvironment> environment)
    : BasePanel(std::move(environment), "SessionRelationsPanel") {}

}  // namespace morvalen
