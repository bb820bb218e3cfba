/*
 * Holds two panels about student groups: one edits a group's tutor through a two-list selector,
 * the other shows the groups of a session or group lecture as cards with their sizes. Both states
 * load a snapshot in their constructors and read it again when the header's refresh button is
 * pressed. A tutor edit goes to the group first, then the tutor is read back from it and both
 * selector lists are rebuilt. The card view redraws through a callback from its state, while the
 * tutor state passes its lists to the selector model directly. Each view refers to its state
 * without owning it, so the state must live longer.
 */
#include "ui/panels/teaching/group_general_panel.h"

#include <gtkmm.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "ui/panels/panel_chrome.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/widgets/professor_selector_widget.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

// The tutor panel's screen: the header with its refresh button, then, with a margin of 16 pixels,
// the selector centred, at most 800 pixels wide and 400 high.
class GroupGeneralPanelView : public Gtk::Box {
public:
    // No change callback is registered here: the widget is built on the state's own selector
    // model, and that model is what the state fills.
    explicit GroupGeneralPanelView(GroupGeneralPanelState& state)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
          _header(S::of().lectureMgmtPanelsGeneralSettings()),
          _column(800),
          _selector(state.selector()) {
        get_style_context()->add_class("mv-entity-panel");
        _header.addRefresh(S::of().lectureMgmtPanelsRefresh(), [&state] { state.loadData(); });
        pack_start(_header, Gtk::PACK_SHRINK);
        _selector.set_size_request(-1, 400);
        _selector.set_valign(Gtk::ALIGN_START);
        _column.add(_selector);
        _column.set_margin_top(16);
        _column.set_margin_bottom(16);
        _column.set_margin_start(16);
        _column.set_margin_end(16);
        _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        _scroller.add(_column);
        pack_start(_scroller, Gtk::PACK_EXPAND_WIDGET);
        show_all();
    }

private:
    PanelHeaderBar _header;
    Gtk::ScrolledWindow _scroller;
    CentredColumn _column;
    ProfessorSelectorWidget _selector;
};

// The lecture groups panel's screen: the header with the count and the refresh button, then the
// cards of the groups or the empty state.
class LectureGroupPanelView : public Gtk::Box {
public:
    explicit LectureGroupPanelView(LectureGroupPanelState& state)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
          _state(state),
          _header(S::of().lectureMgmtPanelsEnrolledGroups()),
          _stack("system-users-symbolic", 48, S::of().lectureMgmtPanelsNoGroupsEnrolled()) {
        get_style_context()->add_class("mv-entity-panel");
        _header.addRefresh(S::of().lectureMgmtPanelsRefresh(), [this] { _state.loadGroups(); });
        pack_start(_header, Gtk::PACK_SHRINK);
        pack_start(_stack, Gtk::PACK_EXPAND_WIDGET);
        // Comes before _refresh, so that showEmpty has the last word on the stack rather than
        // show_all.
        show_all();
        // The state loaded its groups in its constructor, before this callback existed, so the
        // first drawing has to be asked for explicitly below.
        _state.setOnChanged([this] { _refresh(); });
        _refresh();
    }
    // Drops the callback that captures this view, so a later loadGroups on the state does not
    // reach a destroyed widget.
    ~LectureGroupPanelView() override { _state.setOnChanged(nullptr); }

private:
    // Old cards are cleared first; without that, each refresh would append the same groups again.
    void _refresh() {
        _header.setSubtitle(_state.countText());
        _stack.clearCards();
        for (const auto& card : _state.cards()) {
            auto* box = entityCardLine("system-users-symbolic", card.title, card.details);
            box->get_style_context()->add_class("mv-entity-card");
            _stack.addCard(*box);
        }
        _stack.showEmpty(_state.groups().empty());
    }

    LectureGroupPanelState& _state;
    PanelHeaderBar _header;
    EntityCardStack _stack;
};

}  // namespace

// ---- Group tutor ----

GroupGeneralPanel::GroupGeneralPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> group)
    : BasePanel(std::move(environment), "GroupGeneralPanel", PanelEntity{std::move(group), nullptr}) {}

std::unique_ptr<BasePanelState> GroupGeneralPanel::createState() {
    return std::make_unique<GroupGeneralPanelState>(std::static_pointer_cast<GroupGeneralPanel>(shared_from_this()));
}

void GroupGeneralPanel::registerPanel() {
    PanelFactory::registerBuilder("GroupGeneralPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<GroupGeneralPanel>(request.environment, request.entity);
    });
    PanelViews::registerStateView<GroupGeneralPanel, GroupGeneralPanelState>(
        [](GroupGeneralPanelState& state) { return std::make_unique<GroupGeneralPanelView>(state); });
    PanelFactory::registerBuilder("LectureGroupPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<LectureGroupPanel>(request.environment, request.entity);
    });
    PanelViews::registerStateView<LectureGroupPanel, LectureGroupPanelState>(
        [](LectureGroupPanelState& state) { return std::make_unique<LectureGroupPanelView>(state); });
}

// The pointer is copied to the base rather than moved, because the selector's initialiser still
// reads the clock through it. The selector's callbacks capture this state, so it has to stay at
// one address. The first load waits for the body, where the selector is ready to receive lists.
GroupGeneralPanelState::GroupGeneralPanelState(std::shared_ptr<GroupGeneralPanel> panel)
    : BasePanelState(panel),
      _selector(
          panel->environment()->clock(), [this](const auto& professor) { assignTutor(professor); },
          [this](const auto& professor) { removeTutor(professor); }, S::of().lectureMgmtPanelsAvailableTutors(),
          S::of().lectureMgmtPanelsAssignedTutors()) {
    loadData();
}

// Null when the panel's entity is missing or is not a student group; loading then shows no tutor,
// and edits do nothing.
std::shared_ptr<StudentGroup> GroupGeneralPanelState::_group() const {
    return std::dynamic_pointer_cast<StudentGroup>(panel()->entity().object);
}

// The teacher list is a copy, so teachers added to the school later appear only after another
// load. Removed ones are already filtered out whenever the lists are rebuilt.
void GroupGeneralPanelState::loadData() {
    const auto group = _group();
    _tutor = group ? group->getTutor() : nullptr;
    const auto& school = panel()->environment()->school();
    _professors = school ? school->professors() : std::vector<std::shared_ptr<Professor>>{};
    _rebuild();
}

std::string GroupGeneralPanelState::entityName(const Professor& professor) {
    // The placeholder also serves as the sort key, so nameless teachers are sorted under its text
    // instead of coming first as empty names would.
    const std::string name = professor.getName();
    return name.empty() ? S::of().lectureMgmtPanelsUnnamed() : name;
}

// A list of no or one entry, because the selector takes lists on both sides although a group has a
// single tutor.
std::vector<std::shared_ptr<Professor>> GroupGeneralPanelState::assignedTutors() const {
    if (!_tutor) return {};
    return {_tutor};
}

// Starts from the copied list but checks it against the live school. With A, B and C copied, B as
// tutor and C removed since, only A is offered. The lookup must return the same object, so a
// different teacher that now has the same id is left out too.
std::vector<std::shared_ptr<Professor>> GroupGeneralPanelState::availableTutors() const {
    const auto& school = panel()->environment()->school();
    std::vector<std::shared_ptr<Professor>> available;
    for (const auto& professor : _professors) {
        if (_tutor && professor->id == _tutor->id) continue;
        // A teacher removed from the school since the copy was taken cannot become a tutor.
        if (!school || school->findProfessorById(professor->id) != professor) continue;
        available.push_back(professor);
    }
    // Each name is read once and kept beside its teacher, so sorting does not fetch names again
    // for every comparison.
    std::vector<std::pair<std::string, std::shared_ptr<Professor>>> named;
    named.reserve(available.size());
    // The move is only a cast at this point; the pointer is emptied inside emplace_back, after
    // entityName has already read the teacher.
    for (auto& professor : available) named.emplace_back(entityName(*professor), std::move(professor));
    // Compares names alone. Comparing whole pairs would order teachers of the same name by their
    // addresses, whereas this keeps the school's order.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The entries left here were moved from and are null, so they are cleared before the sorted
    // ones go in.
    available.clear();
    for (auto& entry : named) available.push_back(std::move(entry.second));
    return available;
}

// A replaced tutor needs no separate removal: once _tutor is the new one, the rebuild lists the
// old one as available again, if the school still has it.
void GroupGeneralPanelState::assignTutor(const std::shared_ptr<Professor>& professor) {
    const auto group = _group();
    if (!group || !professor) return;
    // A refusal is logged and goes no further, so it does not escape through the selector's
    // callback.
    try {
        group->setTutor(professor);
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error assigning tutor: ") + error.what());
    }
    // What the group holds now, whether or not the call succeeded.
    _tutor = group->getTutor();
    _rebuild();
}

void GroupGeneralPanelState::removeTutor(const std::shared_ptr<Professor>& professor) {
    const auto group = _group();
    // Ignores a request that no longer fits: with tutor 7 in place, removing 9 does nothing. The
    // comparison is against the tutor last read into the panel.
    if (!group || !professor || !_tutor || professor->id != _tutor->id) return;
    try {
        group->setTutor(nullptr);
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error removing tutor: ") + error.what());
    }
    // Read back instead of assumed empty: if the group threw and kept its tutor, that teacher
    // stays in the assigned list.
    _tutor = group->getTutor();
    _rebuild();
}

// Both lists come from the same _tutor and are set together, so a teacher cannot appear on both
// sides.
void GroupGeneralPanelState::_rebuild() {
    _selector.setLists(availableTutors(), assignedTutors());
}

// ---- Lecture groups ----

LectureGroupPanel::LectureGroupPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity)
    : BasePanel(std::move(environment), "LectureGroupPanel", PanelEntity{std::move(entity), nullptr}) {}

std::unique_ptr<BasePanelState> LectureGroupPanel::createState() {
    return std::make_unique<LectureGroupPanelState>(std::static_pointer_cast<LectureGroupPanel>(shared_from_this()));
}

namespace {

// The size of one group in this lesson: the students of the group's own lecture of it (a joint
// session's lecture belongs to one of its groups; the others take theirs of the same course lecture).
std::int64_t studentsOf(const StudentGroup* group, MVObject* entity) {
    // Tries the most direct source first: the lecture itself, then a child session of the group,
    // then the session's lecture, and last the group's own lecture of the same course lecture.
    if (!group) return 0;
    std::shared_ptr<GroupLecture> lecture;
    // For this kind of entity the panel lists only the lecture's own group, so the lecture's size
    // is the right one without comparing groups.
    if (auto* asLecture = dynamic_cast<GroupLecture*>(entity)) {
        return asLecture->numStudents();
    }
    if (auto* multi = dynamic_cast<MultiSession*>(entity)) {
        // Synchronised lessons: the group's own child session tells its lecture.
        for (const auto& child : multi->getChildSessions(2)) {
            const auto own = child ? std::dynamic_pointer_cast<GroupLecture>(child->getLecture()) : nullptr;
            if (own && own->studentGroup().get() == group) return own->numStudents();
        }
    }
    // A multi-session without a matching child is not finished above; it gets this attempt too if
    // it is also a Session.
    if (auto* session = dynamic_cast<Session*>(entity)) {
        lecture = std::dynamic_pointer_cast<GroupLecture>(session->getLecture());
        // The parent lecture is asked only when the session's own lecture is missing or is not a
        // group lecture.
        if (!lecture) lecture = std::dynamic_pointer_cast<GroupLecture>(session->getParentLecture());
    }
    if (!lecture) return 0;
    // Say a joint session's lecture belongs to group A with 24 students, and group B has its own
    // lecture of the same course lecture with 30. A is answered here with 24; B goes through the
    // loop below and gets 30.
    if (lecture->studentGroup().get() == group) return lecture->numStudents();
    for (const auto& own : group->getLectures()) {
        // The id is tested before it is compared, so two lectures that both lack a course lecture
        // do not count as a match.
        if (own && own->courseLectureID() && own->courseLectureID() == lecture->courseLectureID()) {
            return own->numStudents();
        }
    }
    // No lecture of the group's own was found, so the size of the session's lecture stands in for
    // it.
    return lecture->numStudents();
}

}  // namespace

LectureGroupPanelState::LectureGroupPanelState(std::shared_ptr<LectureGroupPanel> panel) : BasePanelState(panel) {
    loadGroups();
}

void LectureGroupPanelState::loadGroups() {
    const auto& entity = panel()->entity().object;
    try {
        // An entity of neither kind leaves _groups untouched, which means empty, since nothing
        // else fills it.
        if (auto* session = dynamic_cast<Session*>(entity.get())) {
            _groups = session->getGroups();
        } else if (auto* lecture = dynamic_cast<GroupLecture*>(entity.get())) {
            const auto group = lecture->studentGroup();
            _groups = group ? std::vector<std::shared_ptr<StudentGroup>>{group}
                            : std::vector<std::shared_ptr<StudentGroup>>{};
        }
        _studentCounts.clear();
        // Null groups get a count as well, namely 0, which keeps both lists aligned by index.
        for (const auto& group : _groups) _studentCounts.push_back(studentsOf(group.get(), entity.get()));
    } catch (const std::exception& error) {
        // The list on screen stays as it was.
        LogSink::write(std::string("Failed to read groups: ") + error.what());
    }
    // Called after a failure too, and skipped during construction, when no view has attached yet.
    if (_onChanged) _onChanged();
}

std::string LectureGroupPanelState::countText() const {
    return S::of().lectureMgmtPanelsGroupCount(static_cast<long long>(_groups.size()));
}

std::string LectureGroupPanelState::groupName(const StudentGroup& group) {
    const std::string name = group.getName();
    return name.empty() ? S::of().lectureMgmtPanelsUnnamedGroup() : name;
}

std::vector<LectureGroupPanelState::Card> LectureGroupPanelState::cards() const {
    std::vector<Card> cards;
    cards.reserve(_groups.size());
    for (std::size_t i = 0; i < _groups.size(); ++i) {
        // Skips the card but not the index, so the groups that follow still meet their own counts.
        if (!_groups[i]) continue;
        // There can be fewer counts than groups if an exception ended the counting early. With
        // three groups and two counts, the third card shows 0.
        const std::int64_t students = i < _studentCounts.size() ? _studentCounts[i] : 0;
        cards.push_back(Card{groupName(*_groups[i]), S::of().lectureMgmtPanelsStudentCount(students)});
    }
    return cards;
}

}  // namespace morvalen
