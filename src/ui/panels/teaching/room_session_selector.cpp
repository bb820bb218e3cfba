/*
 * Lets the user give a session a room by clicking a card. The state finds the session and the
 * school through the panel, turns the rooms into cards, and on a choice changes the session and
 * broadcasts that change. The view keeps no copy of the rooms: it rebuilds its cards from the
 * state on each refresh. A click goes from the card through an idle callback to selectRoom, which
 * calls the view's _refresh back through _onChanged. The view holds the state by reference, so the
 * state must outlive it.
 */
#include "ui/panels/teaching/room_session_selector.h"

#include <gtkmm.h>

#include <exception>
#include <utility>

#include "board/board_geometry.h"
#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "time/mv_time.h"
#include "ui/panels/panel_chrome.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

// The panel's screen: the header with the session's time, then one card per room, or the empty
// state when the school has no room.
class RoomSessionSelectorView : public Gtk::Box {
public:
    explicit RoomSessionSelectorView(RoomSessionSelectorState& state)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
          _state(state),
          _header(S::of().specializedPanelsRoomSelection()),
          _stack("go-home-symbolic", 64, S::of().specializedPanelsNoRoomsAvailable()) {
        get_style_context()->add_class("mv-entity-panel");
        _header.setSubtitle(_state.sessionDescription());
        pack_start(_header, Gtk::PACK_SHRINK);
        _stack.emptyText().set_name("no-rooms-available");
        pack_start(_stack, Gtk::PACK_EXPAND_WIDGET);
        show_all();
        // The state keeps one callback, and this one captures the view, so the destructor must
        // clear it. The first _refresh fills the cards, since nothing has called back yet.
        _state.setOnChanged([this] { _refresh(); });
        _refresh();
    }
    // Without this reset a later selectRoom would call into a destroyed view.
    ~RoomSessionSelectorView() override { _state.setOnChanged(nullptr); }

private:
    // Rebuilds the whole screen from the state, so a moved mark needs no bookkeeping: the old
    // cards go and the new ones carry the right style.
    void _refresh() {
        _header.setSubtitle(_state.sessionDescription());
        _stack.clearCards();
        const auto cards = _state.cards();
        for (const auto& card : cards) {
            auto* box = Gtk::make_managed<Gtk::EventBox>();
            box->set_name("room-card-" + card.key);
            box->get_style_context()->add_class("mv-entity-card");
            if (card.selected) box->get_style_context()->add_class("selected");
            auto* line = entityCardLine("go-home-symbolic", card.title, card.subtitle, true);
            // An event box takes no padding from the style sheet: the line keeps the card's.
            line->set_margin_top(8);
            line->set_margin_bottom(8);
            line->set_margin_start(12);
            line->set_margin_end(12);
            if (card.selected) {
                auto* check = Gtk::make_managed<Gtk::Image>();
                check->set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
                check->get_style_context()->add_class("mv-entity-primary");
                line->pack_start(*check, Gtk::PACK_SHRINK);
            }
            box->add(*line);
            box->add_events(Gdk::BUTTON_PRESS_MASK);
            // The key is captured by value because card refers to an element of the local vector,
            // which is gone when the click comes. A double click also sends a GDK_2BUTTON_PRESS
            // event, which the type test leaves out.
            box->signal_button_press_event().connect([this, key = card.key](GdkEventButton* event) {
                if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
                // After this handler: the choice rebuilds the cards, this one included.
                Glib::signal_idle().connect_once([this, key, alive = std::weak_ptr<bool>(_alive)] {
                    // The weak pointer expires with the view, so a click still queued when the
                    // panel closes does nothing. Without that test, _state would be read through a
                    // destroyed view.
                    if (alive.lock()) _state.selectRoom(key);
                });
                return true;
            });
            _stack.addCard(*box);
        }
        // Called with false as well, so that the empty state is taken away again once there are
        // rooms.
        _stack.showEmpty(cards.empty());
    }

    RoomSessionSelectorState& _state;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    PanelHeaderBar _header;
    EntityCardStack _stack;
};

}  // namespace

RoomSessionSelector::RoomSessionSelector(std::shared_ptr<DataEnvironment> environment,
                                         std::shared_ptr<MVObject> session)
    : BasePanel(std::move(environment), "RoomSessionSelector", PanelEntity{std::move(session), nullptr}) {}

// shared_from_this needs a panel already owned by a shared_ptr, so this cannot be called from the
// panel's constructor.
std::unique_ptr<BasePanelState> RoomSessionSelector::createState() {
    return std::make_unique<RoomSessionSelectorState>(
        std::static_pointer_cast<RoomSessionSelector>(shared_from_this()));
}

// Two registrations are made: the factory's builds the panel from its name, which is the same text
// the constructor passes to BasePanel, and the other pairs the state type with its view.
void RoomSessionSelector::registerPanel() {
    PanelFactory::registerBuilder("RoomSessionSelector", [](const PanelBuildRequest& request) {
        return std::make_shared<RoomSessionSelector>(request.environment, request.entity);
    });
    PanelViews::registerStateView<RoomSessionSelector, RoomSessionSelectorState>(
        [](RoomSessionSelectorState& state) { return std::make_unique<RoomSessionSelectorView>(state); });
}

// Works out the card to mark at the start. The session's stored room id comes first, and the
// assigned room object is asked only when there is no stored id. Without a session or a school the
// mark stays empty.
RoomSessionSelectorState::RoomSessionSelectorState(std::shared_ptr<RoomSessionSelector> panel)
    : BasePanelState(std::move(panel)) {
    const auto session = _session();
    const auto& school = this->panel()->environment()->school();
    if (!session || !school) return;
    std::optional<std::string> roomId = session->roomID;
    if (!roomId) {
        if (const auto room = session->getAssignedRoom()) roomId = std::to_string(room->id);
    }
    if (!roomId) return;
    // A room the school no longer has marks no card.
    for (const auto& room : school->rooms()) {
        if (std::to_string(room->id) == *roomId) _selectedRoomId = roomId;
    }
}

// Gives null when the panel's object is missing or is not a Session, so callers must test the
// result.
std::shared_ptr<Session> RoomSessionSelectorState::_session() const {
    return std::dynamic_pointer_cast<Session>(panel()->entity().object);
}

std::vector<std::shared_ptr<RoomInstance>> RoomSessionSelectorState::rooms() const {
    const auto& school = panel()->environment()->school();
    return school ? school->rooms() : std::vector<std::shared_ptr<RoomInstance>>{};
}

std::vector<RoomSessionSelectorState::Card> RoomSessionSelectorState::cards() const {
    const S texts = S::of();
    std::vector<Card> cards;
    for (const auto& room : rooms()) {
        Card card;
        card.key = std::to_string(room->id);
        // A room with an empty name still gets a visible title.
        card.title = room->getName().empty() ? texts.specializedPanelsUnnamedRoom() : room->getName();
        // Rooms carry a capacity but no equipment list: the line names the kind of card.
        card.subtitle = texts.room();
        card.selected = _selectedRoomId && *_selectedRoomId == card.key;
        cards.push_back(std::move(card));
    }
    return cards;
}

// Needs a scheduled session, an interval and a day that has a name, else it falls back to the
// general text. The day is an index into the names and the start is in minutes: 540 minutes is
// 09:00.
std::string RoomSessionSelectorState::sessionDescription() const {
    const S texts = S::of();
    const auto session = _session();
    if (!session || !session->isScheduled()) return texts.specializedPanelsSession();
    const auto interval = session->getInterval();
    const auto days = dayNames(7, texts);
    if (!interval || session->day >= static_cast<std::int64_t>(days.size())) return texts.specializedPanelsSession();
    return days[static_cast<std::size_t>(session->day)] + ", " +
           MVTime::fromMinutes(interval->getStartMinutes()).toString();
}

// Looks the key up among the school's present rooms, so a card whose room has gone since it was
// drawn changes nothing.
void RoomSessionSelectorState::selectRoom(const std::string& key) {
    if (_selectedRoomId && *_selectedRoomId == key) return;
    const auto session = _session();
    const auto& environment = panel()->environment();
    std::shared_ptr<RoomInstance> room;
    for (const auto& candidate : rooms()) {
        if (std::to_string(candidate->id) == key) room = candidate;
    }
    if (!session || !room) return;
    try {
        session->assignRoom(room);
        // A lecture session keeps its room object apart from the stored id: both change, and the
        // session works its resources out again.
        session->setRoomId(room->id);
        session->notifyListeners();
        // Set after the session has taken the room: if assignRoom or setRoomId throws, the old
        // mark stays. It is set before the broadcast, so listeners that read the state already see
        // the new room.
        _selectedRoomId = key;
        environment->broadcastChange(DataChange(
            ChangeType::updated, "session", std::to_string(session->id), {},
            "Session " + std::to_string(session->id) + " room set to " + room->getName(), environment->clock()));
    } catch (const std::exception& error) {
        LogSink::write(std::string("Failed to set the session's room: ") + error.what());
    }
    // Runs after a failure too, so the cards show whatever mark the state ended up with.
    if (_onChanged) _onChanged();
}

}  // namespace morvalen
