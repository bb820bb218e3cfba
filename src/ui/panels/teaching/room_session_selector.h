#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/model_fwd.h"
#include "ui/panels/base_panel.h"

namespace morvalen {

// The rooms of the school as cards, one of them marked as the room of a session; tapping another
// card gives the session that room.
class RoomSessionSelector : public BasePanel {
public:
    RoomSessionSelector(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> session);

    std::unique_ptr<BasePanelState> createState() override;
    static void registerPanel();
};

class RoomSessionSelectorState : public BasePanelState {
public:
    struct Card {
        // The room's id in decimal: the form in which sessions name rooms.
        std::string key;
        std::string title;
        std::string subtitle;
        bool selected = false;
    };

    explicit RoomSessionSelectorState(std::shared_ptr<RoomSessionSelector> panel);

    // The session's room id while that room is in the school, else none.
    const std::optional<std::string>& selectedRoomId() const noexcept { return _selectedRoomId; }
    std::vector<std::shared_ptr<RoomInstance>> rooms() const;
    std::vector<Card> cards() const;
    // "Monday, 09:00" for a placed session, else "Session".
    std::string sessionDescription() const;
    // Gives the session the room of that key and records it; the marked card does nothing.
    void selectRoom(const std::string& key);

    void setOnChanged(std::function<void()> onChanged) { _onChanged = std::move(onChanged); }

private:
    std::shared_ptr<Session> _session() const;

    std::optional<std::string> _selectedRoomId;
    std::function<void()> _onChanged;
};

}  // namespace morvalen
