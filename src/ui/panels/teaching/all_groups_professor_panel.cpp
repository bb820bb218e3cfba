/*
 * Lets the user choose one teacher and make that person the sole teacher of a course lecture in
 * the groups of its course. The state keeps only the chosen teacher's id and reads the school, the
 * lecture and the target group lectures again for each query, so it holds no copies that could go
 * stale. The view draws what the state answers; a choice or an assignment ends in the state's
 * change callback, which makes the view throw away its content and build it anew. The view holds a
 * plain reference to the state, so the state has to outlive it.
 */
#include "ui/panels/teaching/all_groups_professor_panel.h"

#include <gtkmm.h>

#include <algorithm>
#include <utility>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "generated/s.h"
#include "interfaces/messages_hook.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "ui/panels/panel_chrome.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/teaching/all_groups_professor.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// The panel's screen: the header, then in a scrolled, centred column the description and either
// the reason there is nothing to choose or the picker and the current teachers per group.
class AllGroupsProfessorPanelView : public Gtk::Box {
public:
    // The header, scroller and column are set up once here; later changes replace only what is
    // inside _content.
    explicit AllGroupsProfessorPanelView(AllGroupsProfessorPanelState& state)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _state(state), _header(S::of().allGroupsProfessorTitle()) {
        get_style_context()->add_class("mv-entity-panel");
        pack_start(_header, Gtk::PACK_SHRINK);
        _content.set_margin_top(16);
        _content.set_margin_bottom(16);
        _content.set_margin_start(16);
        _content.set_margin_end(16);
        _column.add(_content);
        _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        _scroller.add(_column);
        pack_start(_scroller, Gtk::PACK_EXPAND_WIDGET);
        // The state has a single callback slot, so a second view on the same state would silence
        // this one.
        _state.setOnChanged([this] { _build(); });
        _build();
        show_all();
    }
    // The callback captures this view, so it is cleared before the view goes; otherwise the next
    // change would call into a destroyed widget.
    ~AllGroupsProfessorPanelView() override { _state.setOnChanged(nullptr); }

private:
    // Starts from nothing each time, so no widget keeps its own state between builds: the
    // drop-down's selection and the button's sensitivity are read back from the state.
    void _build() {
        // get_children returns a separate list, so removing children does not disturb the loop.
        for (auto* child : _content.get_children()) {
            // Managed: taking it out of its box frees it.
            _content.remove(*child);
        }
        const S texts = S::of();
        auto* description = Gtk::make_managed<Gtk::Label>(texts.allGroupsProfessorDescription());
        description->set_xalign(0);
        description->set_line_wrap(true);
        // A tiny natural width keeps the long text from widening the panel; the label wraps at
        // whatever width the column gives it.
        description->set_max_width_chars(1);
        _content.pack_start(*description, Gtk::PACK_SHRINK);
        switch (_state.content()) {
            case AllGroupsProfessorPanelState::Content::noProfessors: {
                auto* error = Gtk::make_managed<Gtk::Label>(texts.allGroupsProfessorNoProfessors());
                error->set_xalign(0);
                error->set_line_wrap(true);
                error->set_max_width_chars(1);
                error->set_name("all-groups-no-professors");
                error->get_style_context()->add_class("mv-entity-error");
                _content.pack_start(*error, Gtk::PACK_SHRINK);
                break;
            }
            case AllGroupsProfessorPanelState::Content::noGroups: {
                auto* none = Gtk::make_managed<Gtk::Label>(texts.allGroupsProfessorNoGroups());
                none->set_xalign(0);
                none->set_name("all-groups-no-groups");
                _content.pack_start(*none, Gtk::PACK_SHRINK);
                break;
            }
            case AllGroupsProfessorPanelState::Content::picker:
                _buildPicker(texts);
                _content.pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
                _buildCurrentAssignments(texts);
                break;
        }
        // GTK 3 widgets start hidden, and the constructor's show_all covers only the first build,
        // so later builds have to show their own children.
        _content.show_all();
    }

    void _buildPicker(const S& texts) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* field = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        auto* label = Gtk::make_managed<Gtk::Label>(texts.allGroupsProfessorSelectHint());
        label->set_xalign(0);
        label->get_style_context()->add_class("mv-entity-muted");
        field->pack_start(*label, Gtk::PACK_SHRINK);
        auto* combo = Gtk::make_managed<Gtk::ComboBoxText>();
        combo->set_name("all-groups-professor");
        // Row n of the drop-down is entry n of this list. The handler below captures its own copy,
        // so the row number keeps pointing at the right teacher even if the school's list changes
        // meanwhile.
        const auto professors = _state.professors();
        const auto chosen = _state.chosen();
        // Stays -1, which selects no row, when nothing is chosen yet or the chosen teacher has
        // left the school.
        int active = -1;
        for (std::size_t index = 0; index < professors.size(); ++index) {
            combo->append(std::to_string(professors[index]->id), professors[index]->getName());
            if (chosen && professors[index]->id == chosen->id) active = static_cast<int>(index);
        }
        // Set before the handler is connected. The other way round, restoring the selection would
        // itself count as a choice and trigger another rebuild, again and again.
        combo->set_active(active);
        combo->signal_changed().connect([this, combo, professors] {
            const int index = combo->get_active_row_number();
            if (index < 0 || index >= static_cast<int>(professors.size())) return;
            // After this handler: the choice rebuilds the screen, this drop-down included.
            auto professor = professors[static_cast<std::size_t>(index)];
            // The view may be destroyed before the idle call runs, leaving the captured this
            // dangling. The weak pointer does not prolong the view's life; it only tells whether
            // the view still exists.
            Glib::signal_idle().connect_once([this, professor, alive = std::weak_ptr<bool>(_alive)] {
                if (alive.lock()) _state.choose(professor);
            });
        });
        field->pack_start(*combo, Gtk::PACK_SHRINK);
        row->pack_start(*field, Gtk::PACK_EXPAND_WIDGET);
        auto* button = Gtk::make_managed<Gtk::Button>(texts.allGroupsProfessorAssignButton());
        button->set_name("all-groups-assign");
        button->set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
        button->set_always_show_image(true);
        button->set_valign(Gtk::ALIGN_END);
        button->get_style_context()->add_class("suggested-action");
        // Computed once per build. That is enough because choose() rebuilds the screen, which
        // enables the button after the first choice.
        button->set_sensitive(_state.canAssign());
        button->signal_clicked().connect([this] {
            // Deferred for the same reason as the choice: assignToAll ends in a rebuild that frees
            // this very button while its click is still being handled.
            Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(_alive)] {
                if (alive.lock()) _state.assignToAll();
            });
        });
        row->pack_start(*button, Gtk::PACK_SHRINK);
        _content.pack_start(*row, Gtk::PACK_SHRINK);
    }

    void _buildCurrentAssignments(const S& texts) {
        auto* heading = Gtk::make_managed<Gtk::Label>(texts.allGroupsProfessorCurrent());
        heading->set_xalign(0);
        heading->get_style_context()->add_class("mv-entity-heading");
        _content.pack_start(*heading, Gtk::PACK_SHRINK);
        auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        frame->set_name("all-groups-rows");
        frame->get_style_context()->add_class("mv-entity-frame");
        bool first = true;
        for (const auto& entry : _state.currentAssignments()) {
            // Separators go between rows only: three rows get two lines, one row gets none.
            if (!first) frame->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
            first = false;
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            row->set_margin_top(10);
            row->set_margin_bottom(10);
            row->set_margin_start(12);
            row->set_margin_end(12);
            auto* group = Gtk::make_managed<Gtk::Label>(entry.groupName);
            group->set_xalign(0);
            row->pack_start(*group, Gtk::PACK_EXPAND_WIDGET);
            auto* teachers =
                Gtk::make_managed<Gtk::Label>(entry.professors.empty() ? texts.optionsPanelsNone() : entry.professors);
            teachers->set_xalign(1);
            // Panels do not scroll sideways, so a long list of names is cut with an ellipsis at
            // its end.
            teachers->set_ellipsize(Pango::ELLIPSIZE_END);
            if (entry.professors.empty()) teachers->get_style_context()->add_class("mv-entity-none");
            row->pack_end(*teachers, Gtk::PACK_SHRINK);
            frame->pack_start(*row, Gtk::PACK_SHRINK);
        }
        _content.pack_start(*frame, Gtk::PACK_SHRINK);
    }

    AllGroupsProfessorPanelState& _state;
    // The view holds the only lasting strong reference, so locking a weak pointer to it fails once
    // the view is gone. The value itself is not read.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    PanelHeaderBar _header;
    Gtk::ScrolledWindow _scroller;
    CentredColumn _column{800};
    Gtk::Box _content{Gtk::ORIENTATION_VERTICAL, 16};
};

}  // namespace

AllGroupsProfessorPanel::AllGroupsProfessorPanel(std::shared_ptr<DataEnvironment> environment,
                                                 std::shared_ptr<MVObject> courseLecture)
    : BasePanel(std::move(environment), "AllGroupsProfessorPanel", PanelEntity{std::move(courseLecture), nullptr}) {}

// shared_from_this needs the panel to be owned by a shared_ptr already, as it is when the builder
// below makes it.
std::unique_ptr<BasePanelState> AllGroupsProfessorPanel::createState() {
    return std::make_unique<AllGroupsProfessorPanelState>(
        std::static_pointer_cast<AllGroupsProfessorPanel>(shared_from_this()), panelMessages());
}

void AllGroupsProfessorPanel::registerPanel() {
    PanelFactory::registerBuilder("AllGroupsProfessorPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<AllGroupsProfessorPanel>(request.environment, request.entity);
    });
    PanelViews::registerView<AllGroupsProfessorPanel>([](const std::shared_ptr<BasePanel>& panel) {
        auto state = std::make_unique<AllGroupsProfessorPanelState>(
            std::static_pointer_cast<AllGroupsProfessorPanel>(panel), panelMessages());
        PanelView view;
        // The view binds to the object behind the pointer. Moving the unique_ptr afterwards hands
        // over ownership without moving that object, so the reference stays valid.
        view.widget = std::make_unique<AllGroupsProfessorPanelView>(*state);
        view.state = std::move(state);
        return view;
    });
}

AllGroupsProfessorPanelState::AllGroupsProfessorPanelState(std::shared_ptr<AllGroupsProfessorPanel> panel,
                                                           MessagesHook* messages)
    : BasePanelState(std::move(panel)), _messages(messages) {}

// Null when the panel's entity is absent or is not a course lecture; the callers below treat that
// as nothing to assign.
std::shared_ptr<CourseLecture> AllGroupsProfessorPanelState::_lecture() const {
    return std::dynamic_pointer_cast<CourseLecture>(panel()->entity().object);
}

// Teachers are checked first, so a school with neither teachers nor matching groups reports the
// missing teachers. An entity that is no course lecture has no targets and ends up as noGroups.
AllGroupsProfessorPanelState::Content AllGroupsProfessorPanelState::content() const {
    const auto& school = panel()->environment()->school();
    if (!school || school->professors().empty()) return Content::noProfessors;
    if (targets().empty()) return Content::noGroups;
    return Content::picker;
}

std::vector<std::shared_ptr<Professor>> AllGroupsProfessorPanelState::professors() const {
    const auto& school = panel()->environment()->school();
    if (!school) return {};
    // A copy, so that sorting for display leaves the school's own order untouched.
    auto professors = school->professors();
    // Capitals come before small letters, so "Zed" precedes "adam". Teachers with equal names keep
    // their order in the school.
    std::stable_sort(professors.begin(), professors.end(),
                     [](const auto& a, const auto& b) { return a->getName() < b->getName(); });
    return professors;
}

std::vector<std::shared_ptr<GroupLecture>> AllGroupsProfessorPanelState::targets() const {
    const auto& school = panel()->environment()->school();
    const auto lecture = _lecture();
    if (!school || !lecture) return {};
    return courseLectureGroupTargets(*school, *lecture);
}

std::vector<AllGroupsProfessorPanelState::Row> AllGroupsProfessorPanelState::currentAssignments() const {
    std::vector<Row> rows;
    for (const auto& target : targets()) {
        Row row;
        // The label falls back from the group's name to the lecture's own name when there is no
        // group, and to a question mark when the result is empty.
        if (const auto group = target->studentGroup()) {
            row.groupName = group->getName();
        } else {
            row.groupName = target->getName();
        }
        if (row.groupName.empty()) row.groupName = "?";
        std::vector<std::string> names;
        for (const auto& professor : target->getProfessors()) names.push_back(professor->getName());
        row.professors = text::join(names, ", ");
        rows.push_back(std::move(row));
    }
    // The comparison is by character, so "Group 10" comes before "Group 2". Several lectures of
    // one group keep the order in which targets() gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.groupName < b.groupName; });
    return rows;
}

// Looks the id up on each call, so a teacher removed after being chosen gives null and canAssign
// turns false without any cleanup.
std::shared_ptr<Professor> AllGroupsProfessorPanelState::chosen() const {
    const auto& school = panel()->environment()->school();
    if (!_chosenId || !school) return nullptr;
    return school->findProfessorById(*_chosenId);
}

// A null teacher clears the choice. The callback runs before this returns and frees the current
// widgets, so a widget's signal handler has to defer the call.
void AllGroupsProfessorPanelState::choose(const std::shared_ptr<Professor>& professor) {
    _chosenId = professor ? std::optional<std::int64_t>(professor->id) : std::nullopt;
    _changed();
}

std::int64_t AllGroupsProfessorPanelState::assignToAll() {
    const auto professor = chosen();
    const auto lecture = _lecture();
    const auto& environment = panel()->environment();
    // Without a teacher, a lecture or a school nothing happens at all: no message, no record and
    // no rebuild.
    if (!professor || !lecture || !environment->school()) return 0;
    const std::int64_t count = assignProfessorToAllGroups(*environment->school(), *lecture, professor);
    if (count > 0) {
        // One record against the course lecture covers the whole operation, however many group
        // lectures took the teacher.
        environment->broadcastChange(DataChange(
            ChangeType::updated, "course_lecture", std::to_string(lecture->id), {},
            "Assigned " + professor->getName() + " to all groups of " + lecture->getName(), environment->clock()));
        environment->markAsChanged();
    }
    if (_messages) {
        // The wording is the same function of name and count in both cases; only the kind of
        // message differs. If none of five groups takes the teacher, the user gets a warning with
        // the count 0.
        const std::string text = S::of().allGroupsProfessorAssigned(professor->getName(), count);
        if (count > 0) {
            _messages->showSuccess(text, std::nullopt);
        } else {
            _messages->showWarning(text, std::nullopt);
        }
    }
    // Runs even when the count is 0, so the rows show what the targets hold after the attempt.
    _changed();
    return count;
}

// The callback is empty until a view attaches and again after that view is destroyed, and calling
// an empty std::function would throw.
void AllGroupsProfessorPanelState::_changed() {
    if (_onChanged) _onChanged();
}

}  // namespace morvalen
