/*
 * Shows and edits the rooms of one object that can hold rooms. The state keeps the selected room,
 * the selected assignment and the last tap, and reads everything else afresh from the object. Taps
 * and arrows change the selection or call the object's own assign and remove; the lists are
 * compared before and after, and a real change is told to the sessions and broadcast. Each such
 * step ends in the change hook, through which the view copies the lists again and redraws. The
 * view must be destroyed before its state, because it clears that hook on the way out.
 */
#include "ui/panels/teaching/room_selector.h"

#include <gtkmm.h>

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "exceptions/errors.h"
#include "generated/s.h"
#include "interfaces/messages_hook.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/room.h"
#include "objects/roomable.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "ui/panels/panel_chrome.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"
#include "ui/widgets/compact_row_list.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

// The @mv_ colours are not defined in this text, so it must be loaded together with a sheet that
// defines them. Order matters for rows: the hover and selected rules have equal weight, so the
// later selected rule keeps its background under the pointer. The disabled arrow rule wins over
// the assign and unassign colours through its extra pseudo-class, wherever it stands.
constexpr const char* roomSelectorCss = R"css(
.mv-room-frame { border: 1px solid @mv_border; border-radius: 8px; background-color: @mv_surface; }
.mv-room-heading { font-weight: bold; padding: 10px 12px; }
.mv-room-empty { color: @mv_text_secondary; padding: 16px; }
.mv-room-frame .mv-compact-row .mv-compact-title { font-size: 14px; }
.mv-room-frame .mv-compact-row .mv-compact-suffix { font-size: 12px; font-style: italic; color: @mv_text_secondary; }
.mv-room-frame .mv-compact-row .mv-compact-icon { color: @mv_text_secondary; }
.mv-room-frame .mv-compact-row:hover { background-color: alpha(@mv_text_primary, 0.04); }
.mv-room-frame .mv-compact-row.selected { background-color: @mv_accent_soft; }
.mv-room-frame .mv-compact-row.selected .mv-compact-title { color: @mv_accent; }
.mv-room-frame .mv-compact-row.selected .mv-compact-suffix { color: alpha(@mv_accent, 0.8); }
button.mv-room-arrow { background-image: none; min-width: 60px; min-height: 40px; border-radius: 6px; box-shadow: none;
  color: #FFFFFF; }
button.mv-room-arrow image { color: #FFFFFF; }
button.mv-room-assign { background-color: @mv_accent; border-color: @mv_accent; }
button.mv-room-unassign { background-color: @mv_danger; border-color: @mv_danger; }
button.mv-room-arrow:disabled { background-color: alpha(@mv_text_secondary, 0.35); border-color: transparent; }
button.mv-room-arrow:disabled image { color: alpha(#FFFFFF, 0.8); }
)css";

// Takes the base object so that it serves both the school's rooms and the room held by an
// assignment.
std::string roomSelectorRoomName(const MVObject& room) {
    return room.getName();
}

// The panel's screen: the header across it, then three columns centred and at most 800 pixels
// wide: available rooms, the arrows, assigned rooms.
class RoomSelectorView : public Gtk::Box {
public:
    static constexpr int rowHeight = 36;

    explicit RoomSelectorView(RoomSelectorState& state)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
          _state(state),
          _header(S::of().roomRequirements()),
          _availableList(rowHeight,
                         [this](std::size_t index) {
                             // The index refers to the list copied at the last refresh; the bound
                             // check drops a tap on a row that this copy no longer has.
                             if (index < _available.size()) _state.tapAvailable(_available[index]);
                         }),
          _assignedList(rowHeight, [this](std::size_t index) {
              if (index < _assignments.size()) _state.tapAssigned(_assignments[index]);
          }) {
        installProgramStyles();
        get_style_context()->add_class("mv-entity-panel");
        pack_start(_header, Gtk::PACK_SHRINK);
        const S texts = S::of();
        auto* columns = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        columns->pack_start(_column(texts.availableRooms(), texts.noAvailableRooms(), _availableStack, _availableList,
                                    _availableEmpty, "available-rooms"),
                            Gtk::PACK_EXPAND_WIDGET);
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        // The arrows keep a requested width of 80 pixels while the two columns share what is left.
        buttons->set_size_request(80, -1);
        buttons->set_valign(Gtk::ALIGN_CENTER);
        buttons->set_margin_start(8);
        buttons->set_margin_end(8);
        _arrow(_assign, "go-next-symbolic", "assign-room", "mv-room-assign");
        _arrow(_unassign, "go-previous-symbolic", "unassign-room", "mv-room-unassign");
        _assign.signal_clicked().connect([this] { _state.assignSelected(); });
        _unassign.signal_clicked().connect([this] { _state.unassignSelected(); });
        buttons->pack_start(_assign, Gtk::PACK_SHRINK);
        buttons->pack_start(_unassign, Gtk::PACK_SHRINK);
        columns->pack_start(*buttons, Gtk::PACK_SHRINK);
        columns->pack_start(_column(texts.assignedRooms(), texts.noRoomsAssigned(), _assignedStack, _assignedList,
                                    _assignedEmpty, "assigned-rooms"),
                            Gtk::PACK_EXPAND_WIDGET);
        _centre.add(*columns);
        _centre.set_margin_top(16);
        _centre.set_margin_bottom(16);
        _centre.set_margin_start(16);
        _centre.set_margin_end(16);
        pack_start(_centre, Gtk::PACK_EXPAND_WIDGET);
        // Must come before the first refresh: a Gtk::Stack switches to a named child only when
        // that child is visible.
        show_all();
        // The hook is set once the widgets are complete, since a change reported through it
        // redraws all of them. Setting it draws nothing, hence the direct refresh after it.
        _state.setOnChanged([this] { refresh(); });
        refresh();
    }
    // The hook captures this view, so it is taken away before the view's widgets go.
    ~RoomSelectorView() override { _state.setOnChanged(nullptr); }

    // Copies the state's lists first and draws from them. The rows and the assignments both come
    // from assignments(), in the same order, so row 2 on screen is element 2 of _assignments when
    // it is tapped.
    void refresh() {
        _available = _state.availableRooms();
        _assignments = _state.assignments();
        const auto rows = _state.assignedRows();
        const auto& selectedRoom = _state.selectedRoom();
        _availableStack.set_visible_child(_available.empty() ? "empty" : "list");
        // The selected room is captured as its own shared_ptr, so a row built later does not
        // depend on the state's current selection.
        _availableList.setRows(_available.size(), [this, selectedRoom](std::size_t index) {
            CompactRowList::Row row;
            row.title = roomSelectorRoomName(*_available[index]);
            // Compared by id, so the mark does not depend on both pointers being the same object.
            row.selected = selectedRoom && selectedRoom->id == _available[index]->id;
            return row;
        });
        _assignedStack.set_visible_child(rows.empty() ? "empty" : "list");
        // The rows are copied into the closure because the local vector ends with this call.
        _assignedList.setRows(rows.size(), [rows](std::size_t index) {
            CompactRowList::Row row;
            row.title = rows[index].name;
            row.suffix = rows[index].sourceLabel;
            row.trailingIcon = rows[index].locked ? "changes-prevent-symbolic" : "";
            row.selected = rows[index].selected;
            return row;
        });
        // The double tap follows the same conditions as the arrows, so a greyed arrow means that
        // two taps will not do it either.
        _assign.set_sensitive(_state.canAssign());
        _assign.set_tooltip_text(_state.assignTooltip());
        _unassign.set_sensitive(_state.canUnassign());
    }

private:
    static void _arrow(Gtk::Button& button, const char* icon, const char* name, const char* kind) {
        button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        button.set_always_show_image(true);
        button.set_halign(Gtk::ALIGN_CENTER);
        button.set_name(name);
        button.get_style_context()->add_class("mv-room-arrow");
        button.get_style_context()->add_class(kind);
    }

    // Builds one framed column around widgets that the view owns as members, so that refresh can
    // reach them. The frame itself is managed and belongs to the box it is packed into. The
    // stack's child names "list" and "empty" are the ones refresh switches between.
    Gtk::Box& _column(const std::string& heading, const std::string& emptyText, Gtk::Stack& stack, CompactRowList& list,
                      Gtk::Label& empty, const char* name) {
        auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        frame->set_name(name);
        frame->get_style_context()->add_class("mv-room-frame");
        auto* title = Gtk::make_managed<Gtk::Label>(heading);
        title->set_xalign(0);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        // Both columns ask for the same natural width, so they split the row evenly.
        title->set_max_width_chars(1);
        title->get_style_context()->add_class("mv-room-heading");
        frame->pack_start(*title, Gtk::PACK_SHRINK);
        frame->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
        empty.set_text(emptyText);
        // Ellipsized, not wrapped: then both columns ask for the same natural width.
        empty.set_ellipsize(Pango::ELLIPSIZE_END);
        empty.set_max_width_chars(1);
        empty.set_justify(Gtk::JUSTIFY_CENTER);
        empty.set_valign(Gtk::ALIGN_CENTER);
        empty.get_style_context()->add_class("mv-room-empty");
        stack.add(list, "list");
        stack.add(empty, "empty");
        frame->pack_start(stack, Gtk::PACK_EXPAND_WIDGET);
        return *frame;
    }

    // Held by reference: the state must outlive this view, whose destructor still calls it.
    RoomSelectorState& _state;
    PanelHeaderBar _header;
    CentredColumn _centre{800};
    Gtk::Stack _availableStack;
    Gtk::Stack _assignedStack;
    CompactRowList _availableList;
    CompactRowList _assignedList;
    Gtk::Label _availableEmpty;
    Gtk::Label _assignedEmpty;
    Gtk::Button _assign;
    Gtk::Button _unassign;
    // The lists as last drawn. Tap callbacks look up their row index here, so these change
    // together with the rows.
    std::vector<std::shared_ptr<RoomInstance>> _available;
    std::vector<RoomAssignment> _assignments;
};

}  // namespace

const char* style_sheets::roomSelector() {
    return roomSelectorCss;
}

// The type of the object decides where its sessions are found; an object of another type tells
// nobody. The sessions are copied into a local list before the first is told, so a listener that
// changes the object's own session list does not disturb the loop.
void notifySessionsDrawingRoomsFrom(MVObject& object) {
    std::vector<std::shared_ptr<Session>> sessions;
    if (auto* session = dynamic_cast<Session*>(&object)) {
        session->notifyListeners();
        return;
    }
    if (auto* lecture = dynamic_cast<GroupLecture*>(&object)) {
        sessions = lecture->getSessions();
    } else if (auto* courseLecture = dynamic_cast<CourseLecture*>(&object)) {
        // A course lecture reaches its sessions through its group lectures. Two group lectures
        // with 3 and 2 sessions give 5 to tell.
        for (const auto& groupLecture : courseLecture->groupLectures()) {
            for (const auto& session : groupLecture->getSessions()) sessions.push_back(session);
        }
    } else if (auto* group = dynamic_cast<StudentGroup*>(&object)) {
        sessions = group->getSessions();
    } else if (auto* meeting = dynamic_cast<Meeting*>(&object)) {
        sessions = meeting->getSessions();
    }
    for (const auto& session : sessions) {
        if (session) session->notifyListeners();
    }
}

RoomSelector::RoomSelector(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> roomable)
    : BasePanel(std::move(environment), "RoomSelector", PanelEntity{std::move(roomable), nullptr}) {}

std::unique_ptr<BasePanelState> RoomSelector::createState() {
    return std::make_unique<RoomSelectorState>(std::static_pointer_cast<RoomSelector>(shared_from_this()),
                                               panelMessages());
}

void RoomSelector::registerPanel() {
    PanelFactory::registerBuilder("RoomSelector", [](const PanelBuildRequest& request) {
        return std::make_shared<RoomSelector>(request.environment, request.entity);
    });
    PanelViews::registerView<RoomSelector>([](const std::shared_ptr<BasePanel>& panel) {
        auto state =
            std::make_unique<RoomSelectorState>(std::static_pointer_cast<RoomSelector>(panel), panelMessages());
        PanelView view;
        // The view takes a reference to the state, so it is built while the local pointer still
        // holds it; the move afterwards does not change the state's address.
        view.widget = std::make_unique<RoomSelectorView>(*state);
        view.state = std::move(state);
        return view;
    });
}

RoomSelectorState::RoomSelectorState(std::shared_ptr<RoomSelector> panel, MessagesHook* messages)
    : BasePanelState(std::move(panel)), _messages(messages) {}

// A cast across to the room interface. Null means there is no entity or it cannot hold rooms, and
// callers check for it. The pointer does not own: the panel's entity keeps the object alive.
Roomable* RoomSelectorState::_roomable() const {
    return dynamic_cast<Roomable*>(panel()->entity().object.get());
}

bool RoomSelectorState::_takesAnyRoom() const {
    // A student group ignores the placeholder: offering it would assign nothing.
    return dynamic_cast<StudentGroup*>(panel()->entity().object.get()) == nullptr;
}

// A selection from an earlier showing may no longer fit the model, so both are cleared before the
// redraw.
void RoomSelectorState::onPanelShowing() {
    _selectedRoom = nullptr;
    _selectedAssignment.reset();
    _changed();
}

// Asks the object each time, own and inherited rooms together. On an error the panel shows no
// rooms, and hasOwnAssignment then answers false as well.
std::vector<RoomAssignment> RoomSelectorState::assignments() const {
    auto* roomable = _roomable();
    if (!roomable) return {};
    try {
        return roomable->getEnhancedRoomAssignments();
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error getting enhanced assignments: ") + error.what());
        return {};
    }
}

std::vector<std::shared_ptr<RoomInstance>> RoomSelectorState::availableRooms() const {
    const auto& school = panel()->environment()->school();
    if (!school) return {};
    std::set<std::int64_t> assigned;
    for (const auto& assignment : assignments()) {
        // An assignment can come without a room, and then it blocks nothing.
        if (assignment.room()) assigned.insert(assignment.room()->id);
    }
    std::vector<std::shared_ptr<RoomInstance>> rooms;
    for (const auto& room : school->rooms()) {
        // The placeholder is left out here because it is put in front separately; otherwise it
        // could appear twice. With rooms 3, 5 and 8 and room 5 assigned, a lecture in a school
        // that uses rooms is offered the placeholder, 3 and 8, and a student group 3 and 8.
        if (room && room->id != School::anyRoomId && assigned.count(room->id) == 0) rooms.push_back(room);
    }
    std::stable_sort(rooms.begin(), rooms.end(),
                     [](const auto& a, const auto& b) { return roomSelectorRoomName(*a) < roomSelectorRoomName(*b); });
    // The placeholder comes first even when assigned: the entity decides what it takes.
    if (school->isUseRooms && _takesAnyRoom()) rooms.insert(rooms.begin(), Room::any());
    return rooms;
}

// Inherited rooms do not count, so a lecture that only inherits a room can still be given one of
// its own.
bool RoomSelectorState::hasOwnAssignment() const {
    const auto all = assignments();
    return std::any_of(all.begin(), all.end(), [](const RoomAssignment& a) { return !a.inherited(); });
}

// One own room at most: the present one has to be removed before another can be assigned.
bool RoomSelectorState::canAssign() const {
    return _selectedRoom != nullptr && !hasOwnAssignment();
}

bool RoomSelectorState::canUnassign() const {
    return _selectedAssignment && !_selectedAssignment->inherited();
}

// Follows the own assignment and not the selection, so with nothing selected and no own room the
// arrow is disabled yet still says what it does.
std::string RoomSelectorState::assignTooltip() const {
    return hasOwnAssignment() ? S::of().roomSelectorUnassignFirst() : S::of().roomSelectorAssignSelectedRoom();
}

std::string RoomSelectorState::sourceLabel(RoomAssignmentSource source) {
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // here when a source is added.
    switch (source) {
        case RoomAssignmentSource::session:
            return "Session";
        case RoomAssignmentSource::groupLecture:
            return "Group Lecture";
        case RoomAssignmentSource::courseLecture:
            return "Course Lecture";
        case RoomAssignmentSource::studentGroup:
            return "Student Group";
        case RoomAssignmentSource::none:
            break;
    }
    return "";
}

std::vector<RoomSelectorState::AssignedRow> RoomSelectorState::assignedRows() const {
    std::vector<AssignedRow> rows;
    for (const auto& assignment : assignments()) {
        AssignedRow row;
        row.name = assignment.room() ? roomSelectorRoomName(*assignment.room()) : "";
        const std::string label = sourceLabel(assignment.source());
        // The label "Session" becomes "(Session)"; an empty label stays empty, so no bare brackets
        // are shown.
        row.sourceLabel = label.empty() ? "" : "(" + label + ")";
        row.locked = assignment.inherited();
        // The kept selection is compared by value with the freshly read assignments, so it still
        // finds its row after a redraw.
        row.selected = _selectedAssignment && *_selectedAssignment == assignment;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Tells a single tap from a double one by row key and time. The first tap acts at once, without
// waiting to see whether a second follows. Taps on one row at 0 and 300 ms give single, then
// double; at 0 and 400 ms they give two singles, because the limit itself is excluded. Taps on
// rows A, B, A are three singles, since only the last key is kept. An empty doubleTap makes each
// tap a single one.
void RoomSelectorState::_handleTap(const std::string& key, const std::function<void()>& single,
                                   const std::function<void()>& doubleTap) {
    // Monotonic time, so a change of the system clock cannot make or break a double tap.
    const auto now = panel()->environment()->clock().monotonicNow();
    if (doubleTap && _lastTapKey && *_lastTapKey == key && now - _lastTapTime < doubleTapLimit) {
        // Forgetting the row makes a third quick tap start a new pair instead of counting as
        // another double.
        _lastTapKey.reset();
        doubleTap();
        return;
    }
    _lastTapKey = key;
    _lastTapTime = now;
    single();
}

void RoomSelectorState::tapAvailable(const std::shared_ptr<RoomInstance>& room) {
    if (!room) return;
    std::function<void()> doubleTap;
    // With an own room present no double tap is offered, so quick taps just toggle the selection.
    if (!hasOwnAssignment()) {
        doubleTap = [this, room] {
            // Set again on purpose: the first tap of the pair toggles. If room 5 was already
            // selected, that tap cleared it, and without this line there would be nothing to
            // assign.
            _selectedRoom = room;
            assignSelected();
        };
    }
    _handleTap(
        "avail:" + std::to_string(room->id),
        [this, room] {
            _selectedRoom = _selectedRoom && _selectedRoom->id == room->id ? nullptr : room;
            _changed();
        },
        doubleTap);
}

// The closures hold a copy of the assignment, because the argument may refer to an element of the
// view's list, which the redraw replaces.
void RoomSelectorState::tapAssigned(const RoomAssignment& assignment) {
    std::function<void()> doubleTap;
    if (!assignment.inherited()) {
        doubleTap = [this, assignment] {
            _selectedAssignment = assignment;
            unassignSelected();
        };
    }
    // An assignment without a room uses id 0 in its key.
    const std::string key = "assigned:" + std::to_string(assignment.room() ? assignment.room()->id : 0);
    _handleTap(
        key,
        [this, assignment] {
            if (_selectedAssignment && *_selectedAssignment == assignment) {
                _selectedAssignment.reset();
            } else {
                _selectedAssignment = assignment;
            }
            _changed();
        },
        doubleTap);
}

// Does not check canAssign itself: the disabled arrow and the missing double tap keep that rule,
// and the object has the last word.
void RoomSelectorState::assignSelected() {
    if (!_selectedRoom) return;
    // A copy of the pointer, since the selection is cleared before the room's id and name are used
    // for the broadcast.
    const auto room = _selectedRoom;
    auto* roomable = _roomable();
    const auto& environment = panel()->environment();
    try {
        if (!roomable) throw StateError("the entity has no rooms");
        // Taken before the call, as the comparison below is how a silent refusal is noticed.
        const auto before = roomable->getEnhancedRoomAssignments();
        roomable->assignRoom(room);
        // Also cleared when the object ignored the room. If assignRoom throws, this line is
        // skipped and the room stays selected.
        _selectedRoom = nullptr;
        // The entity decides: a lecture that already has a room, or a group given the
        // placeholder, ignores the call, and then nothing is recorded.
        if (roomable->getEnhancedRoomAssignments() != before) {
            // The sessions are told before the broadcast, so their listeners have run by the time
            // others hear of the change.
            notifySessionsDrawingRoomsFrom(*panel()->entity().object);
            environment->broadcastChange(DataChange(ChangeType::updated, "room", std::to_string(room->id), {},
                                                    "Assigned room " + roomSelectorRoomName(*room),
                                                    environment->clock()));
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("Failed to assign room: ") + error.what());
    }
    _changed();
}

void RoomSelectorState::unassignSelected() {
    if (!_selectedAssignment) return;
    // An inherited room belongs to the object it comes from. The user gets a warning, where
    // messages exist, and the selection stays as it was, so no redraw is needed.
    if (_selectedAssignment->inherited()) {
        if (_messages) _messages->showWarning(S::of().roomSelectorCannotDeleteInherited(), std::nullopt);
        return;
    }
    // Null when the assignment has no room or holds another kind of object; that case is thrown
    // below and logged.
    const auto room = std::dynamic_pointer_cast<RoomInstance>(_selectedAssignment->room());
    auto* roomable = _roomable();
    const auto& environment = panel()->environment();
    try {
        if (!roomable || !room) throw StateError("the entity has no such room");
        const auto before = roomable->getEnhancedRoomAssignments();
        roomable->removeRoom(room);
        // The local room pointer still holds the room after this, so its id and name can be used
        // for the broadcast.
        _selectedAssignment.reset();
        if (roomable->getEnhancedRoomAssignments() != before) {
            notifySessionsDrawingRoomsFrom(*panel()->entity().object);
            environment->broadcastChange(DataChange(ChangeType::updated, "room", std::to_string(room->id), {},
                                                    "Removed room " + roomSelectorRoomName(*room),
                                                    environment->clock()));
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("Failed to unassign room: ") + error.what());
    }
    // Reached after a failure as well, so the columns and arrows match what the object holds.
    _changed();
}

void RoomSelectorState::_changed() {
    // Empty before a view is attached and after it is destroyed; the state works without one.
    if (_onChanged) _onChanged();
}

}  // namespace morvalen
