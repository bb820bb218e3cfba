/*
 * Shows and edits the teachers of one group lecture or meeting. The state reads both lists from
 * the model, hands them to a selector model and receives that selector's moves back as calls to
 * assign or unassign. Each move goes to the entity and ends in a rebuild, so the screen follows
 * what the model accepted and not what was clicked. Errors raised by the entity are logged and
 * stop there. The view only lays out the widget built over the state's selector, and registration
 * makes the panel and its view available by type.
 */
#include "ui/panels/teaching/lecture_general_panel.h"

#include <gtkmm.h>

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "environment/data_environment.h"
#include "exceptions/errors.h"
#include "generated/s.h"
#include "interfaces/messages_hook.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "ui/panels/panel_chrome.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/widgets/professor_selector_widget.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

// A sub-lecture's teachers change without its shared sessions hearing of it: they are told, so
// the board and the check work their resources out again.
void lectureGeneralTouchSubLectureSessions(GroupLecture& lecture) {
    // Other kinds of lecture leave here untouched; the cast serves as a type test.
    if (!dynamic_cast<GroupSubLecture*>(&lecture)) return;
    for (const auto& session : lecture.getSessions()) session->notifyListeners();
}

// Names compare by character code, so "Zed" sorts before "adam". Teachers with equal names keep
// the order the model gave them, which keeps their rows from swapping places between rebuilds.
void lectureGeneralSortByName(std::vector<std::shared_ptr<Professor>>& professors) {
    std::stable_sort(professors.begin(), professors.end(),
                     [](const auto& a, const auto& b) { return a->getName() < b->getName(); });
}

// The panel's screen: the header, then the selector centred and at most 800 pixels wide.
class LectureGeneralPanelView : public Gtk::Box {
public:
    explicit LectureGeneralPanelView(LectureGeneralPanelState& state)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
          _header(S::of().lectureMgmtPanelsProfessorAssignments()),
          _column(800),
          _selector(state.selector()) {
        get_style_context()->add_class("mv-entity-panel");
        pack_start(_header, Gtk::PACK_SHRINK);
        _column.set_margin_top(16);
        _column.set_margin_bottom(16);
        _column.set_margin_start(16);
        _column.set_margin_end(16);
        _column.add(_selector);
        pack_start(_column, Gtk::PACK_EXPAND_WIDGET);
        show_all();
    }

private:
    PanelHeaderBar _header;
    CentredColumn _column;
    ProfessorSelectorWidget _selector;
};

}  // namespace

LectureGeneralPanel::LectureGeneralPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity)
    : BasePanel(std::move(environment), "LectureGeneralPanel", PanelEntity{std::move(entity), nullptr}) {}

std::unique_ptr<BasePanelState> LectureGeneralPanel::createState() {
    // shared_from_this needs the panel to be owned by a shared_ptr already, as it is when the
    // registered builder makes it.
    return std::make_unique<LectureGeneralPanelState>(std::static_pointer_cast<LectureGeneralPanel>(shared_from_this()),
                                                      panelMessages());
}

void LectureGeneralPanel::registerPanel() {
    PanelFactory::registerBuilder("LectureGeneralPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<LectureGeneralPanel>(request.environment, request.entity);
    });
    PanelViews::registerView<LectureGeneralPanel>([](const std::shared_ptr<BasePanel>& panel) {
        auto state = std::make_unique<LectureGeneralPanelState>(std::static_pointer_cast<LectureGeneralPanel>(panel),
                                                                panelMessages());
        PanelView view;
        // The view is built from the state before the state is moved into the result. Moving the
        // unique_ptr leaves the object at its address, so references taken by the view stay valid.
        view.widget = std::make_unique<LectureGeneralPanelView>(*state);
        view.state = std::move(state);
        return view;
    });
}

// The selector's callbacks capture this, so the state must stay at one address for as long as the
// selector can call them. The panel is copied to the base, not moved, because the selector's clock
// is still read from it afterwards. The closing rebuild fills the lists before a view is attached.
LectureGeneralPanelState::LectureGeneralPanelState(std::shared_ptr<LectureGeneralPanel> panel, MessagesHook* messages)
    : BasePanelState(panel),
      _messages(messages),
      _selector(
          panel->environment()->clock(), [this](const auto& professor) { assignProfessor(professor); },
          [this](const auto& professor) { unassignProfessor(professor); }) {
    _selector.setEditable(editable());
    rebuild();
}

// A missing entity also counts as editable here, since the cast of null gives null; a move on it
// then ends in the StateError of the assign and unassign methods.
bool LectureGeneralPanelState::editable() const {
    return dynamic_cast<GroupMultiLecture*>(_entity().get()) == nullptr;
}

// An entity that is neither a lecture nor a meeting gives an empty list.
std::vector<std::shared_ptr<Professor>> LectureGeneralPanelState::assignedProfessors() const {
    std::vector<std::shared_ptr<Professor>> assigned;
    const auto& entity = _entity();
    try {
        if (auto* lecture = dynamic_cast<GroupLecture*>(entity.get())) {
            // A multi-lecture answers the teachers of its sub-lectures.
            assigned = lecture->professors();
        } else if (auto* meeting = dynamic_cast<Meeting*>(entity.get())) {
            assigned = meeting->getProfessors();
        }
        lectureGeneralSortByName(assigned);
    } catch (const std::exception& error) {
        LogSink::write(std::string("Failed to read professors: ") + error.what());
        // A failure while sorting can leave names half ordered, so the list is dropped whole.
        assigned.clear();
    }
    return assigned;
}

std::vector<std::shared_ptr<Professor>> LectureGeneralPanelState::availableProfessors() const {
    const auto& school = panel()->environment()->school();
    if (!school) return {};
    // Teachers are matched by id and not by pointer. With school teachers 4, 7 and 9 and teacher 7
    // assigned, 4 and 9 remain available.
    std::set<std::int64_t> assignedIds;
    for (const auto& professor : assignedProfessors()) assignedIds.insert(professor->id);
    std::vector<std::shared_ptr<Professor>> available;
    for (const auto& professor : school->professors()) {
        if (assignedIds.count(professor->id) == 0) available.push_back(professor);
    }
    lectureGeneralSortByName(available);
    return available;
}

void LectureGeneralPanelState::assignProfessor(const std::shared_ptr<Professor>& professor) {
    if (!professor) return;
    const auto& entity = _entity();
    try {
        // Thrown inside the try, so a move on a multi-lecture is logged and still reaches the
        // rebuild, which puts the selector back in line with the model.
        if (!editable()) throw StateError("the teachers of a multi-lecture are those of its sub-lectures");
        if (auto lecture = std::dynamic_pointer_cast<GroupLecture>(entity)) {
            const std::string professorId = std::to_string(professor->id);
            // By id: the lecture's sessions then work their resources out again.
            lecture->addProfessorID(professorId);
            // Success is judged from the teacher's side. For lecture 12, a list of "5" and "12"
            // means the link was taken; a list of "5" alone means it was refused.
            const auto taught = professor->lectureIDs();
            if (std::find(taught.begin(), taught.end(), std::to_string(lecture->id)) == taught.end()) {
                // The teacher refused the link: the id comes off again, so the lecture does not
                // show a teacher whose timetable lacks it.
                if (lecture->hasProfessor(professor)) lecture->removeProfessorID(professorId);
                if (_messages) {
                    _messages->showWarning(S::of().lectureMgmtPanelsProfessorRefused(professor->getName()),
                                           std::nullopt);
                }
            }
            // Comes after the refusal has been undone, so the sessions work from the final list of
            // teachers.
            lectureGeneralTouchSubLectureSessions(*lecture);
        } else if (auto meeting = std::dynamic_pointer_cast<Meeting>(entity)) {
            meeting->addProfessor(professor);
        } else {
            throw StateError("the entity has no professor list");
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("Failed to assign professor: ") + error.what());
    }
    rebuild();
}

// Mirrors assignProfessor without the refusal check: the entity removes the teacher, sub-lecture
// sessions are told, and an error is logged.
void LectureGeneralPanelState::unassignProfessor(const std::shared_ptr<Professor>& professor) {
    if (!professor) return;
    const auto& entity = _entity();
    try {
        if (!editable()) throw StateError("the teachers of a multi-lecture are those of its sub-lectures");
        if (auto lecture = std::dynamic_pointer_cast<GroupLecture>(entity)) {
            lecture->removeProfessorID(std::to_string(professor->id));
            lectureGeneralTouchSubLectureSessions(*lecture);
        } else if (auto meeting = std::dynamic_pointer_cast<Meeting>(entity)) {
            meeting->removeProfessor(professor);
        } else {
            throw StateError("the entity has no professor list");
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("Failed to unassign professor: ") + error.what());
    }
    // Reached after a failure too, so both lists show what the entity really holds.
    rebuild();
}

// The available list reads the assigned teachers itself, so one rebuild reads them twice; nothing
// is cached between the two.
void LectureGeneralPanelState::rebuild() {
    _selector.setLists(availableProfessors(), assignedProfessors());
}

}  // namespace morvalen
